// tarvelo-cli export FILE.cnc -o OUT.ngc [--ini FILE] [--feed F]: the script as
// plain RS274 G-code for other controllers.
#include "cli_commands.h"
#include "cli_settings.h"

#include "core/gcode_export.h"
#include "core/script_file.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace tarvelo::cli {
namespace {

namespace fs = std::filesystem;

const char* const kUsageLine = "Aufruf: tarvelo-cli export FILE.cnc -o OUT.ngc [--ini FILE] [--feed F]\n";

struct ExportOptions {
    std::string scriptPath;
    std::string outPath;
    std::string iniPath;
    std::string feed; // empty: from the settings file
};

std::optional<ExportOptions> parseOptions(const Args& args)
{
    ExportOptions options;
    if (!readArguments(args, options.scriptPath,
                       {{"-o", &options.outPath}, {"--ini", &options.iniPath}, {"--feed", &options.feed}}) ||
        options.outPath.empty())
        return std::nullopt;
    return options;
}

int fail(const std::string& message) { return reportFailure("tarvelo-cli export", message); }

} // namespace

int runExport(const Args& args)
{
    const auto options = parseOptions(args);
    if (!options) {
        std::cerr << kUsageLine;
        return 2;
    }
    std::string iniPath;
    try {
        iniPath = settingsFileToRead(options->iniPath);
    } catch (const std::exception& e) {
        return fail(e.what());
    }

    GcodeExportOptions exportOptions;
    exportOptions.sourceName = fs::path(options->scriptPath).filename().string();
    if (options->feed.empty())
        exportOptions.feed = exportFeedFromSettings(iniPath);
    else if (!parseExportFeed(options->feed, exportOptions.feed))
        return fail("Der Vorschub \"" + options->feed +
                    "\" ist keine Zahl über 0 (mm/min). Bitte z. B. --feed 300 angeben.");
    try {
        writeGcodeFile(options->outPath, readScriptFile(options->scriptPath).lines, exportOptions);
    } catch (const std::exception& e) {
        return fail(errorText(e));
    }
    return 0;
}

} // namespace tarvelo::cli
