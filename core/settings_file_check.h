#pragma once
// Whether a settings file can be read as one. A missing file is no problem (every
// value takes its default: the machine counts as not set up); a folder, a device,
// a file without read permission or a huge one is, and the user must hear of it
// instead of silently getting the defaults.
#include <optional>
#include <string>

namespace tarvelo {

// The German reason why the file at path cannot be used, or nothing when it can
// be read or does not exist.
std::optional<std::string> settingsFileProblem(const std::string& path);

} // namespace tarvelo
