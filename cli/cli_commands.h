#pragma once
// Each sub-command gets its arguments after the sub-command's name and returns
// the exit status. Errors go to stderr with a non-zero status.
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::cli {

using Args = std::vector<std::string>;

int runExpand(const Args& args);
int runBuffer(const Args& args);
int runRender(const Args& args);
int runExport(const Args& args);

// The German text of an error that ends a command: its own message, or for an
// exhausted memory (std::bad_alloc, whose what() is no sentence) the program's.
std::string errorText(const std::exception& error);

// The settings file a command reads: the one given with --ini (empty: the
// usual search beside the program and in the configuration folder) into
// iniPath. Returns the German reason when it is missing or unusable.
std::optional<std::string> findSettingsFile(const std::string& explicitIni, std::string& iniPath);

} // namespace tarvelo::cli
