#pragma once
// An RS274 G-code file from a CAM program, converted once, when it is opened,
// into lines of the expanded list that job preparation and the preview already
// understand. The file itself is never edited: the window shows its lines as
// they stand and runs the converted list.
//
// The converted list keeps the layout of an expanded script so that every
// reader of expanded lines works unchanged: the first line that a file line
// makes begins with "N000 ", every further one with "Q000 " (as the copies of a
// loop do), and a file line that moves nothing (a comment, a mode word, a
// blank line) makes one "N000 REM ..." line. So expandedLineOwners() of the
// list gives 1 + the 0-based file line of each expanded line.
//
// A rapid (G0) is written as straight lines like a cut, so the machine runs it
// as before, each of its lines ending in kRapidMark: the preview draws them as
// positioning moves, every other reader ignores the remark.
//
// Every target is tracked in absolute whole sensor pulses per axis, and each
// expanded line moves by the difference of two rounded targets, so rounding
// never accumulates: the values written are whole multiples of the machine's
// travel per pulse, which job preparation turns back into the same pulses.
//
// The reading runs in stages: gcode_reader (lines and words), gcode_block
// (one line's words and their checks), gcode_pulse_path (moves on the pulse
// grid), gcode_arc (arcs); the conversion here ties them together line by line.
#include "core/gcode_reader.h"
#include "core/gcode_refusal.h"
#include "core/line_table.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

class MachineSettings;

// The end of every expanded line of a G-code rapid.
inline constexpr std::string_view kRapidMark = "  (G0)";

// Whether an expanded line is part of a G-code rapid.
inline bool isConvertedRapid(std::string_view line)
{
    return line.ends_with(kRapidMark);
}

// M0, M1 or M6 Tn: the job holds before expanded line expandedIndex (0-based)
// as the pause button holds it, shows message, and "Fortsetzen" goes on. A tool
// change holds before the first line of its file line, a stop (M0, M1) after
// the last; a stop on the last moving line holds at expanded.size().
struct GcodeHold {
    std::size_t expandedIndex = 0;
    std::string message;
};

struct GcodeProgram {
    LineTable fileLines;   // the file's lines as they stand (UTF-8), for the list
    LineTable expanded;    // the converted expanded list
    // For every file line, the 0-based index in `expanded` of its first line,
    // and last the size of `expanded`: file line i stands for the expanded
    // lines [lineStarts[i], lineStarts[i + 1]). Lines after M2/M30 stand for
    // none.
    std::vector<std::size_t> lineStarts;
    std::vector<GcodeHold> holds;         // ordered by expandedIndex
    // Remarks the window shows once in its status bar and tarvelo-cli on
    // stderr: feeds and speeds ignored, M8 on the one coolant output.
    std::vector<std::string> notes;
};

// Converts the file's lines with the travel per pulse of settings. Throws
// GcodeError for the first line it refuses (nothing is converted then),
// ConversionError or JobPreparationError for unusable travel settings, and
// ExpansionError past kMaxGcodeMoveLines / kMaxGcodeMoveBytes.
GcodeProgram convertGcode(LineTable fileLines, const MachineSettings& settings);

// The same for program.fileLines, into the rest of program, which is empty.
// When it throws, program.fileLines are as they were.
void convertGcodeLines(GcodeProgram& program, const MachineSettings& settings);

// Reads the file's lines with readGcodeLines (FileError when it cannot be
// read; a file larger than the bound is refused with a German message) and
// converts them as above.
GcodeProgram readGcodeFile(const std::string& path, const MachineSettings& settings);

} // namespace tarvelo
