// tarvelo-cli: check, expand, prepare and draw scripts without a window.
#include "cli_commands.h"

#include "tarvelo_version.h"

#include <cstring>
#include <iostream>
#include <string>

namespace {

// Printed to stderr when the command is missing or unknown, and to stdout only for --help or -h.
const char* const kUsage =
    "Aufruf: tarvelo-cli BEFEHL [OPTIONEN]\n"
    "\n"
    "Befehle:\n"
    "  expand FILE.cnc                  die aufgelöste Liste, eine Zeile je Zeile\n"
    "  buffer FILE.cnc [--ini FILE]     je Zeile der aufgelösten Liste ihr Fahrpuffer\n"
    "  render FILE.cnc -o OUT.png [--ini FILE] [--zoom N] [--size WxH]\n"
    "         [--scroll X,Y] [--tool D] [--find K]\n"
    "                                   die Vorschau als PNG; gibt XPos YPos ZPosmm aus\n"
    "  export FILE.cnc -o OUT.ngc [--ini FILE] [--feed F] [--gcode]\n"
    "                                   das Programm als G-Code (RS274) für andere Steuerungen\n"
    "  run FILE.cnc [--ini FILE] [--trace] [--answer yes|no]\n"
    "                                   der Fräsvorgang auf der simulierten Maschine\n"
    "                                   in virtueller Zeit; gibt Maschinenzeit,\n"
    "                                   Impulse und Tischposition aus\n"
    "  run FILE.cnc --machine [--port WAHL] [--ini FILE] [--answer yes|no]\n"
    "                                   der Fräsvorgang an der Maschine der Einstellungen\n"
    "                                   (oder --port) in Echtzeit; Strg+C bricht ab\n"
    "\n"
    "G-Code-Dateien (RS274 aus einem CAM-Programm) nehmen expand, buffer, render und\n"
    "run an jeder Stelle von FILE.cnc: erkannt an .ngc, .nc, .gcode oder .tap, sonst\n"
    "mit --gcode. Sie werden mit dem Weg zwischen zwei Signalen aus der\n"
    "Einstellungsdatei (--ini) in Fahrzeilen umgesetzt; Hinweise dazu (Vorschub F und\n"
    "Drehzahl S werden nicht beachtet, M8 schaltet die Kühlung wie M7) stehen auf\n"
    "stderr. run hält bei M0, M1 und M6 wie mit \"Pause\", schreibt die Meldung als\n"
    "\"Hinweis!: TEXT\" auf stderr und fährt wie nach \"Fortsetzen\" weiter.\n"
    "\n"
    "  --help      diese Hilfe\n"
    "  --version   die Version\n";

} // namespace

// Dispatches on argv[1]: status 0 for help or version, 2 for a missing or unknown command,
// otherwise whatever the chosen command returns.
int main(int argc, char* argv[])
{
    // With no command at all the usage goes to stderr with status 2, the same answer as an unknown
    // command, so a caller can tell a usage mistake from success.
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string command = argv[1];
    // Only the first argument is checked for help and version; in "tarvelo-cli expand --help" the
    // --help is passed on among the command's arguments.
    if (command == "--help" || command == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "--version") {
        std::cout << "tarvelo-cli " << tarvelo::kVersion << "\n";
        return 0;
    }
    // The command's arguments start after the command name: for "tarvelo-cli render a.cnc -o
    // x.png" the range argv+2 to argv+argc holds "a.cnc -o x.png".
    tarvelo::cli::Args args(argv + 2, argv + argc);
    if (command == "expand") return tarvelo::cli::runExpand(args);
    if (command == "buffer") return tarvelo::cli::runBuffer(args);
    if (command == "render") return tarvelo::cli::runRender(args);
    if (command == "export") return tarvelo::cli::runExport(args);
    if (command == "run") return tarvelo::cli::runRun(args);
    // The unknown name is echoed in quotes before the usage, so a typo is visible in the error
    // output.
    std::cerr << "tarvelo-cli: unbekannter Befehl \"" << command << "\"\n" << kUsage;
    return 2;
}
