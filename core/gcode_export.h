#pragma once
// Export of a job as plain RS274 G-code for other controllers: the expanded
// list (loops unrolled, texts lettered, or a G-code file as converted), each
// line as the machine runs it, in millimetres and relative moves.
//
// What the machine does depends on its travel per sensor pulse: every move is
// first turned into the machine's pulses (core/job_preparation) and written as
// those pulses times the travel. The tool's absolute position is kept in whole
// ten-thousandths of a millimetre, the precision written, and every relative
// value is the difference of two such rounded positions, so the rounding never
// accumulates however long the program is.
#include "core/line_table.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvelo {

class MachineSettings;

struct GcodeExportOptions {
    std::string sourceName;   // named in the comment header
    double feed = 300.0;      // F word of G1/G2/G3, mm/min
};

// A line of the expanded list (or the feed) that cannot be written as G-code
// meaning what the machine does. what() is the German message for the user,
// naming the line.
class GcodeExportError : public std::runtime_error {
public:
    GcodeExportError(std::size_t expandedIndex, const std::string& message)
        : std::runtime_error(message), expandedIndex_(expandedIndex)
    {
    }
    // 0-based line of the expanded list; kNoLine for the feed.
    std::size_t expandedIndex() const { return expandedIndex_; }
    static constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

private:
    std::size_t expandedIndex_;
};

// The feed when neither the command line nor the settings file gives one, and
// where the settings file gives it: section "Export", key "Vorschub" (mm/min).
inline constexpr double kDefaultExportFeed = 300.0;
inline constexpr const char* kExportSection = "Export";
inline constexpr const char* kExportFeedKey = "Vorschub";

// The largest absolute position written, in mm. rs274 reads every number as a
// double, which holds four decimals exactly only below 2^53 ten-thousandths;
// half of that keeps every relative move (the difference of two positions)
// inside it as well.
inline constexpr long long kMaxExportTenThousandths = 4'503'599'627'370'496LL; // 2^52

// The G-code program, one string per line (no line ends). Per line of the
// expanded list, with the pulses job preparation makes of it:
//   "G00  X  Y  Z"   G0 Z (lift), G0 X, G0 Y, G0 Z (lower), each axis alone as
//                    the machine moves it; an axis that moves no pulse is left out
//   "G01"            G1 Z, or G1 X Y to where the machine's staircase ends
//   "G02"/"G03"      G2/G3 X Y I J to where the machine's traced arc ends, the
//                    centre as near the arc's own centre as start and end allow;
//                    an arc the machine traces no pulse of is a remark
//   "G04 H"          G4 P in seconds, as long as the machine waits (a pause
//                    below 0 waits 0 ms: "G4 P0")
//   "M03" ...        M3, M5, M7, M9
//   "REM"            a comment
// and nothing for "G91" and placeholders. The program ends with M5 M9 M2.
// Throws GcodeExportError for a value that cannot be written (a position
// beyond kMaxExportTenThousandths, a feed that is not finite or written as
// F0), and for a line job preparation refuses (the reason follows).
std::vector<std::string> exportExpandedGcode(LineView expanded,
                                             const GcodeExportOptions& options, const MachineSettings& settings);

// The script expanded as the job expands it, then exported as above. Throws
// ExpansionError or ConversionError for a script that does not expand.
std::vector<std::string> exportGcode(const std::vector<std::string>& script, const GcodeExportOptions& options,
                                     const MachineSettings& settings);

// The feed from the settings file text: a decimal comma or point, above 0.
// Returns false for anything else.
bool parseExportFeed(const std::string& text, double& feed);

// The feed the settings file at iniPath gives ([Export] Vorschub), or
// kDefaultExportFeed when it gives none or none that is usable.
double exportFeedFromSettings(const std::string& iniPath);

// The program (exportGcode or exportExpandedGcode) written to outPath (line
// ends "\n") through a temporary file, so a failed export never destroys an
// older file. Throws FileError.
void writeGcodeFile(const std::string& outPath, const std::vector<std::string>& program);

// A number as G-code writes it: a point, at most four decimals, no trailing
// zeros, never "-0", every digit written however large. Not for NaN or
// infinity (the export refuses those before).
std::string gcodeNumber(double value);

} // namespace tarvelo
