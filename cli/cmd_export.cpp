// tarvelo-cli export FILE -o OUT.ngc [--ini FILE] [--feed F] [--gcode]: the
// job (a script, or a G-code file as the machine runs it) as plain RS274
// G-code for other controllers, in the pulses of the machine the settings file
// describes.
#include "cli_commands.h"
#include "cli_gcode.h"
#include "cli_settings.h"

#include "core/gcode_export.h"
#include "core/job_preparation.h"
#include "core/machine_settings.h"
#include "core/script_file.h"
#include "core/script_line.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace tarvelo::cli {
namespace {

namespace fs = std::filesystem;

const char* const kUsageLine = "Aufruf: tarvelo-cli export FILE.cnc -o OUT.ngc [--ini FILE] [--feed F] [--gcode]\n";

struct ExportOptions {
    std::string scriptPath;
    std::string outPath;
    std::string iniPath;
    std::string feed; // empty: from the settings file
    bool gcode = false;
};

std::optional<ExportOptions> parseOptions(const Args& args)
{
    ExportOptions options;
    if (!readArguments(args, options.scriptPath,
                       {{"-o", &options.outPath}, {"--ini", &options.iniPath}, {"--feed", &options.feed}},
                       {{"--gcode", &options.gcode}}) ||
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
    std::error_code ec;
    const bool iniFound = fs::is_regular_file(iniPath, ec);

    GcodeExportOptions exportOptions;
    exportOptions.sourceName = fs::path(options->scriptPath).filename().string();
    if (options->feed.empty())
        exportOptions.feed = exportFeedFromSettings(iniPath);
    else if (!parseExportFeed(options->feed, exportOptions.feed))
        return fail("Der Vorschub \"" + options->feed +
                    "\" ist keine Zahl über 0 (mm/min). Bitte z. B. --feed 300 angeben.");
    try {
        // What the machine does depends on its travel per pulse: the export
        // reads it from the settings file, as a job would.
        MachineSettings settings;
        loadAllSettings(iniPath, settings);
        std::vector<std::string> program;
        try {
            if (readsAsGcode(options->scriptPath, options->gcode)) {
                const GcodeProgram gcode = loadGcode("tarvelo-cli export", options->scriptPath, settings);
                program = exportExpandedGcode(gcode.expanded, exportOptions, settings);
            } else {
                const std::vector<std::string> script = readScriptFile(options->scriptPath).lines;
                // Lines the machine cannot read are left out of the export, as out of a job: said, not hidden.
                if (const auto unreadable = unreadableLines(script); !unreadable.empty())
                    std::cerr << "tarvelo-cli export: " << unreadableLinesMessage(unreadable) << '\n';
                program = exportGcode(script, exportOptions, settings);
            }
        } catch (const std::exception& e) {
            std::string message = errorText(e);
            if (!iniFound && (dynamic_cast<const GcodeExportError*>(&e) || dynamic_cast<const JobPreparationError*>(&e)))
                message += "\nKeine Einstellungsdatei gefunden (" + iniPath +
                           "). Bitte die Einstellungsdatei mit --ini DATEI angeben.";
            return fail(message);
        }
        writeGcodeFile(options->outPath, program);
    } catch (const std::exception& e) {
        return fail(errorText(e));
    }
    return 0;
}

} // namespace tarvelo::cli
