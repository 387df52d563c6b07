/*
 * Decides whether a path is read as G-code and loads such a file, echoing its conversion notes to
 * stderr under the command's name.
 */
#include "cli_gcode.h"

#include <iostream>

namespace tarvelo::cli {

bool readsAsGcode(const std::string& path, bool gcodeOption)
{
    return gcodeOption || isGcodeFileName(path);
}

GcodeProgram loadGcode(const char* command, const std::string& path, const MachineSettings& settings)
{
    GcodeProgram program = readGcodeFile(path, settings);
    for (const std::string& note : program.notes)
        std::cerr << command << ": " << note << '\n';
    return program;
}

} // namespace tarvelo::cli
