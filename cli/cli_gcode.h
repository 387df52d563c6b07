#pragma once
// G-code files (RS274 from a CAM program) wherever tarvelo-cli takes a script:
// recognised by their name or by --gcode, converted once with the travel per
// pulse of the settings file into the expanded list.
#include "core/gcode_program.h"

#include <string>

namespace tarvelo {
class MachineSettings;
}

namespace tarvelo::cli {

// True when FILE is read as G-code: --gcode was given or the name ends in
// ".ngc", ".nc", ".gcode" or ".tap".
bool readsAsGcode(const std::string& path, bool gcodeOption);

// Reads and converts the file; its notes (feeds ignored, M8 on the coolant
// output) go to stderr as "COMMAND: NOTE". Throws FileError, GcodeError and the
// errors of convertGcode.
GcodeProgram loadGcode(const char* command, const std::string& path, const MachineSettings& settings);

} // namespace tarvelo::cli
