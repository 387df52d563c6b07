// tarvelo-cli buffer FILE.cnc [--ini FILE] (or a G-code file): for each line of the expanded list,
// the move buffer the machine would run for it, its lines joined by blanks.
#include "cli_commands.h"
#include "cli_gcode.h"
#include "cli_settings.h"

#include "core/expansion.h"
#include "core/job_preparation.h"
#include "core/machine_settings.h"
#include "core/script_file.h"
#include "core/settings_file_check.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace tarvelo::cli {

namespace {

namespace fs = std::filesystem;

// Prefix for every message that fail passes to reportFailure, so each error line names the
// sub-command.
const char* const kName = "tarvelo-cli buffer";

// A few lines copied millions of times, each a long staircase, would write
// terabytes; the output is bounded like the expanded list.
constexpr std::size_t kMaxOutputBytes = 256u * 1024u * 1024u;

// Filled only by readArguments: the one positional argument becomes scriptPath, --ini fills
// iniPath, and --gcode sets gcode, which readsAsGcode weighs together with the path.
struct BufferOptions {
    std::string scriptPath;
    std::string iniPath; // empty: the usual settings file
    bool gcode = false;
};

// A nullopt here makes runBuffer print the usage line and return 2. No settings file is read
// before the command line has been accepted.
std::optional<BufferOptions> parseOptions(const Args& args)
{
    BufferOptions options;
    if (!readArguments(args, options.scriptPath, {{"--ini", &options.iniPath}}, {{"--gcode", &options.gcode}}))
        return std::nullopt;
    return options;
}

// Entries are separated by single blanks, with none leading or trailing: {"a","b","c"} gives "a b
// c". An empty buffer gives "", which still prints as an empty line, so each line of output stays
// matched to one line of the expanded list.
std::string joined(const std::vector<std::string>& buffer)
{
    std::string line;
    for (const auto& entry : buffer) {
        if (!line.empty())
            line += ' ';
        line += entry;
    }
    return line;
}

int fail(const std::string& message)
{
    return reportFailure(kName, message);
}

} // namespace

int runBuffer(const Args& args)
{
    const auto options = parseOptions(args);
    if (!options) {
        std::cerr << "Aufruf: tarvelo-cli buffer FILE.cnc|FILE.ngc [--gcode] [--ini FILE]\n";
        return 2;
    }

    std::string iniPath;
    try {
        iniPath = settingsFileToRead(options->iniPath);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    // iniFound is only used to add the --ini hint when preparing a line fails.
    std::error_code ec;
    const bool iniFound = fs::is_regular_file(iniPath, ec);

    std::vector<std::string> expanded;
    MachineSettings settings;
    try {
        // Settings are loaded before either branch because loadGcode takes them, and prepareLine
        // uses them for every line below.
        loadAllSettings(iniPath, settings);
        if (readsAsGcode(options->scriptPath, options->gcode))
            expanded = loadGcode(kName, options->scriptPath, settings).expanded.toVector();
        else
            expanded = buildExpandedList(readScriptFile(options->scriptPath).lines);
    } catch (const std::exception& e) {
        return fail(errorText(e));
    }

    // The same vector is handed to prepareLine for every line. What it holds after each call is
    // what gets printed for that line.
    std::vector<std::string> buffer;
    std::size_t written = 0;
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        try {
            prepareLine(expanded[i], settings, buffer);
        } catch (const std::exception& e) {
            // Lines are counted from 1 for the reader, so the first expanded line (i = 0) is
            // reported as "Zeile 1".
            std::string message = "Zeile " + std::to_string(i + 1) +
                                  " der aufgel\xC3\xB6sten Liste (\"" + expanded[i] +
                                  "\"): " + errorText(e);
            // The hint is added only for a JobPreparationError while no regular settings file
            // exists, since only then can missing settings explain the failure.
            if (dynamic_cast<const JobPreparationError*>(&e) && !iniFound)
                message += "\nKeine Einstellungsdatei gefunden (" + iniPath +
                           "). Bitte die Einstellungsdatei mit --ini DATEI angeben.";
            // Flushing first makes the lines already printed appear before the failure message.
            std::cout.flush();
            return fail(message);
        }
        const std::string out = joined(buffer);
        // The +1 counts the newline, so "a b" adds 4 bytes. The sum is checked before printing, so
        // the line that would cross the limit is never written.
        written += out.size() + 1;
        if (written > kMaxOutputBytes) {
            std::cout.flush();
            return fail("Die Ausgabe w\xC3\xBCrde bei Zeile " + std::to_string(i + 1) +
                        " der aufgel\xC3\xB6sten Liste mehr als " +
                        std::to_string(kMaxOutputBytes / (1024 * 1024)) +
                        " MiB umfassen und wurde dort abgebrochen. Bitte die Wiederholzahlen "
                        "oder die Wege des Programms verkleinern.");
        }
        std::cout << out << '\n';
        // Checking after each line stops at the first failed write rather than expanding the rest
        // for nothing.
        if (!std::cout)
            return fail("Die Ausgabe konnte nicht geschrieben werden.");
    }
    std::cout.flush();
    return std::cout ? 0 : fail("Die Ausgabe konnte nicht geschrieben werden.");
}

} // namespace tarvelo::cli
