// tarvelo-cli expand FILE.cnc: the expanded list of a script, as the preview
// draws it and the machine runs it.
#include "cli_commands.h"
#include "cli_gcode.h"
#include "cli_settings.h"

#include "core/expansion.h"
#include "core/file_error.h"
#include "core/gcode_program.h"
#include "core/machine_settings.h"
#include "core/numbers.h"
#include "core/script_file.h"

#include <iostream>
#include <string>
#include <string_view>

namespace tarvelo::cli {

namespace {

// Printed to stdout for --help and to stderr after every usage error, which also returns 2.
const char* const kExpandUsage =
    "Aufruf: tarvelo-cli expand FILE.cnc\n"
    "        tarvelo-cli expand FILE.ngc [--gcode] [--ini FILE]\n"
    "\n"
    "Gibt die aufgelöste Liste des CNC-Scripts aus, eine Zeile je Zeile (UTF-8):\n"
    "Schleifen ausgerollt, Texte in Normschrift-Striche zerlegt.\n"
    "Eine G-Code-Datei (.ngc, .nc, .gcode, .tap oder mit --gcode) wird mit dem\n"
    "Weg zwischen zwei Signalen aus der Einstellungsdatei in Fahrzeilen umgesetzt.\n"
    "\n"
    "  --gcode      die Datei als G-Code (RS274) lesen, wie sie auch hei\xC3\x9Ft\n"
    "  --ini FILE   die Einstellungsdatei (nur f\xC3\xBCr G-Code)\n"
    "  --help       diese Hilfe\n";

// Usage errors return 2 and repeat the help text; failure returns 1 with only the message.
int usageError(const std::string& message)
{
    std::cerr << "tarvelo-cli expand: " << message << "\n\n" << kExpandUsage;
    return 2;
}

int failure(const std::string& message)
{
    std::cerr << "tarvelo-cli expand: " << message << "\n";
    return 1;
}

} // namespace

int runExpand(const Args& args)
{
    // Help is given only when it is the sole argument. "--help" among other arguments falls into
    // the unknown-option branch and becomes a usage error.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kExpandUsage;
        return 0;
    }
    if (args.empty())
        return usageError("Bitte eine Script-Datei (.cnc) angeben.");
    std::string file;
    std::string iniPath;
    bool gcode = false;
    // Options may appear in any order. --ini consumes the next argument and refuses an empty one.
    // Any other argument starting with "-" is refused, so a file name beginning with "-" cannot be
    // given. A second positional argument is refused as well.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--gcode") {
            gcode = true;
        } else if (args[i] == "--ini") {
            if (i + 1 >= args.size() || args[i + 1].empty())
                return usageError("Nach --ini fehlt die Einstellungsdatei.");
            iniPath = args[++i];
        } else if (args[i].starts_with("-")) {
            return usageError("Unbekannte Option \"" + args[i] + "\".");
        } else if (!file.empty()) {
            return usageError("Zu viele Angaben: bitte genau eine Script-Datei angeben.");
        } else {
            file = args[i];
        }
    }
    // Reached when only options were given, e.g. "expand --gcode".
    if (file.empty())
        return usageError("Bitte eine Script-Datei (.cnc) angeben.");

    std::vector<std::string> list;
    try {
        // Only the G-code branch reads settings. A script expands without them, so --ini with a
        // script is accepted and has no effect.
        if (readsAsGcode(file, gcode)) {
            MachineSettings settings;
            loadAllSettings(settingsFileToRead(iniPath), settings);
            list = loadGcode("tarvelo-cli expand", file, settings).expanded.toVector();
        } else {
            list = buildExpandedList(readScriptFile(file).lines);
        }
    } catch (const FileError& e) {
        return failure(e.what());
    } catch (const ExpansionError& e) {
        return failure(e.what());
    } catch (const ConversionError& e) {
        return failure(e.what());
    } catch (const std::exception& e) {
        return failure(errorText(e));
    }
    // A rapid's lines carry a mark for the preview only: the list is printed
    // as the machine runs it.
    for (const std::string& line : list)
        std::cout << (isConvertedRapid(line) ? std::string_view(line).substr(0, line.size() - kRapidMark.size())
                                             : std::string_view(line))
                  << '\n';
    // Flushing before the stream test catches a write that failed while still in the buffer.
    std::cout.flush();
    if (!std::cout)
        return failure("Die Ausgabe konnte nicht geschrieben werden.");
    return 0;
}

} // namespace tarvelo::cli
