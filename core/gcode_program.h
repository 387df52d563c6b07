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
// Every target is tracked in absolute whole sensor pulses per axis, and each
// expanded line moves by the difference of two rounded targets, so rounding
// never accumulates: the values written are whole multiples of the machine's
// travel per pulse, which job preparation turns back into the same pulses.
#include "core/line_table.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo {

class MachineSettings;

// A line the conversion refuses. what() is the German message for the user,
// naming the file line (from 1) and the word.
class GcodeError : public std::runtime_error {
public:
    GcodeError(std::size_t fileLine, std::string word, const std::string& message)
        : std::runtime_error(message), fileLine_(fileLine), word_(std::move(word)) {}
    // 1-based line of the file.
    std::size_t fileLine() const { return fileLine_; }
    // The word refused as it stands in the file ("G41", "#1", "O100", ...).
    const std::string& word() const { return word_; }

private:
    std::size_t fileLine_;
    std::string word_;
};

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
// ExpansionError past kMaxExpandedLines / kMaxExpandedBytes.
GcodeProgram convertGcode(LineTable fileLines, const MachineSettings& settings);

// Reads the file (FileError when it cannot be read; a file larger than the
// bound is refused with a German message) and converts it as above.
GcodeProgram readGcodeFile(const std::string& path, const MachineSettings& settings);

// True for the names ending in ".ngc", ".nc", ".gcode" or ".tap" (any case).
bool isGcodeFileName(const std::string& path);

} // namespace tarvelo
