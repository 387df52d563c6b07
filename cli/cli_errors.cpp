#include "cli_commands.h"

#include "core/expansion.h"
#include "core/machine_settings.h"
#include "core/settings_file_check.h"

#include <filesystem>
#include <system_error>

namespace tarvelo::cli {

std::string errorText(const std::exception& error)
{
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return kOutOfMemoryMessage;
    return error.what();
}

std::optional<std::string> findSettingsFile(const std::string& explicitIni, std::string& iniPath)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!explicitIni.empty() && !fs::exists(explicitIni, ec))
        return "Die Einstellungsdatei \"" + explicitIni + "\" gibt es nicht. Bitte den Pfad bei --ini pr\xC3\xBC" "fen.";
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    iniPath = settingsFilePath(explicitIni, ec ? std::string() : self.parent_path().string());
    if (const auto problem = settingsFileProblem(iniPath))
        return *problem + " Bitte den Pfad bei --ini pr\xC3\xBC" "fen.";
    return std::nullopt;
}

} // namespace tarvelo::cli
