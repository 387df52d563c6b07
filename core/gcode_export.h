#pragma once
// Export of a script as plain RS274 G-code for other controllers: the expanded
// list (loops unrolled, texts lettered), each line as the machine would run it,
// in millimetres and relative moves as the script has them.
#include <string>
#include <vector>

namespace tarvelo {

struct GcodeExportOptions {
    std::string sourceName;   // named in the comment header
    double feed = 300.0;      // F word of G1/G2/G3, mm/min
};

// The feed when neither the command line nor the settings file gives one, and
// where the settings file gives it: section "Export", key "Vorschub" (mm/min).
inline constexpr double kDefaultExportFeed = 300.0;
inline constexpr const char* kExportSection = "Export";
inline constexpr const char* kExportFeedKey = "Vorschub";

// The G-code program, one string per line (no line ends). Per line of the
// expanded list:
//   "G00  X  Y  Z"   G0 Z+z, G0 X Y, G0 Z-z (lift, traverse, lower, as the machine does)
//   "G01" infeed     G1 Z (X and Y texts both exactly "0")
//   "G01"            G1 X Y (the Z text is not used, as on the machine)
//   "G02"/"G03"      G2/G3 X Y I J: the arc starts at the tool, the point at
//                    angle AW (clockwise from +Y) of a circle of radius R; an
//                    arc that sweeps nothing is left out with a remark
//   "G04 H"          G4 P in seconds
//   "M03" ...        M3, M5, M7, M9
//   "REM"            a comment
// and nothing for "G91" and placeholders. The program ends with M5 M9 M2.
// Throws ExpansionError or ConversionError (what() is a German message).
std::vector<std::string> exportGcode(const std::vector<std::string>& script, const GcodeExportOptions& options);

// The G-code of one line of the expanded list (rules above), appended to out.
void gcodeForLine(const std::string& line, double feed, std::vector<std::string>& out);

// The feed from the settings file text: a decimal comma or point, above 0.
// Returns false for anything else.
bool parseExportFeed(const std::string& text, double& feed);

// The feed the settings file at iniPath gives ([Export] Vorschub), or
// kDefaultExportFeed when it gives none or none that is usable.
double exportFeedFromSettings(const std::string& iniPath);

// exportGcode written to outPath (line ends "\n") through a temporary file, so
// a failed export never destroys an older file. Throws what exportGcode throws
// and FileError.
void writeGcodeFile(const std::string& outPath, const std::vector<std::string>& script,
                    const GcodeExportOptions& options);

// A millimetre value as G-code writes it: a point, at most four decimals,
// no trailing zeros, never "-0".
std::string gcodeNumber(double value);

} // namespace tarvelo
