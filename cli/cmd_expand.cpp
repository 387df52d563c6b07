// tarvelo-cli expand FILE.cnc: the expanded list of a script, as the preview
// draws it and the machine runs it.
#include "cli_commands.h"

#include "core/expansion.h"
#include "core/file_error.h"
#include "core/numbers.h"
#include "core/script_file.h"

#include <iostream>
#include <string>

namespace tarvelo::cli {

namespace {

const char* const kExpandUsage =
    "Aufruf: tarvelo-cli expand FILE.cnc\n"
    "\n"
    "Gibt die aufgelöste Liste des CNC-Scripts aus, eine Zeile je Zeile (UTF-8):\n"
    "Schleifen ausgerollt, Texte in Normschrift-Striche zerlegt.\n"
    "\n"
    "  --help   diese Hilfe\n";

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
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kExpandUsage;
        return 0;
    }
    if (args.empty())
        return usageError("Bitte eine Script-Datei (.cnc) angeben.");
    if (args.size() > 1)
        return usageError("Zu viele Angaben: bitte genau eine Script-Datei angeben.");
    if (args[0].starts_with("-"))
        return usageError("Unbekannte Option \"" + args[0] + "\".");

    std::vector<std::string> list;
    try {
        list = buildExpandedList(readScriptFile(args[0]).lines);
    } catch (const FileError& e) {
        return failure(e.what());
    } catch (const ExpansionError& e) {
        return failure(e.what());
    } catch (const ConversionError& e) {
        return failure(e.what());
    } catch (const std::exception& e) {
        return failure(errorText(e));
    }
    for (const std::string& line : list)
        std::cout << line << '\n';
    std::cout.flush();
    if (!std::cout)
        return failure("Die Ausgabe konnte nicht geschrieben werden.");
    return 0;
}

} // namespace tarvelo::cli
