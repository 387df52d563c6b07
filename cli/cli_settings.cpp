/*
 * Finds the settings file a command reads: a path given with --ini must exist, otherwise
 * settingsFilePath chooses one using the executable's folder, and any problem it reports becomes
 * an error.
 */
#include "cli_settings.h"

#include "core/machine_settings.h"
#include "core/settings_file_check.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace tarvelo::cli {

namespace fs = std::filesystem;

std::string executableDir()
{
    std::error_code ec;
    // If the link can't be read, ec holds the error and an empty folder is passed on instead of
    // throwing.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

std::string settingsFileToRead(const std::string& explicitPath)
{
    std::error_code ec;
    if (!explicitPath.empty() && !fs::exists(explicitPath, ec))
        throw std::runtime_error("Die Einstellungsdatei \"" + explicitPath +
                                 "\" gibt es nicht. Bitte den Pfad bei --ini pr\xC3\xBC" "fen.");
    const std::string path = settingsFilePath(explicitPath, executableDir());
    if (const auto problem = settingsFileProblem(path))
        throw std::runtime_error(*problem + " Bitte den Pfad bei --ini pr\xC3\xBC" "fen.");
    return path;
}

} // namespace tarvelo::cli
