#pragma once
// The settings file a sub-command reads: --ini FILE when given (it must exist),
// else the program's usual one.
#include <string>

namespace tarvelo::cli {

// The folder of tarvelo-cli itself.
std::string executableDir();

// The path of the settings file to read. Throws std::runtime_error with a
// German message when an explicit path names nothing, or when the file is no
// settings file that can be read (a folder, a device, too large).
std::string settingsFileToRead(const std::string& explicitPath);

} // namespace tarvelo::cli
