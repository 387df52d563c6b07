#pragma once
// The expanded list: the script with its loops unrolled and its texts lettered.
// The preview draws it and the machine runs it, line by line.
#include <string>
#include <string_view>
#include <vector>

#include "core/expansion_limits.h"
#include "core/line_table.h"

namespace tarvelo {

// The markers that frame the copies of one loop.
inline constexpr std::string_view kLoopStartMarker = "N000 REM >>> Start Auflösung <<<";
inline constexpr std::string_view kLoopEndMarker = "Q000 REM >>> Ende Auflösung <<<";

// Loop expansion: every "L00" line becomes its start marker, n copies of the
// range with "Q" for "N", and its end marker. Throws ExpansionError or ConversionError.
std::vector<std::string> expandLoops(const std::vector<std::string>& script);

// Both steps as the preview and the job build the list: loops first (or a plain
// copy when there is no loop line), then texts (when there is a text line).
// Throws ExpansionError or ConversionError.
std::vector<std::string> buildExpandedList(const std::vector<std::string>& script);

// Where each line of the expanded list comes from: for every line, 1 + the
// 0-based index of its script line, i.e. the number of lines beginning with "N"
// at or before it. A loop's start marker takes the place of its "L" line and
// its "Q" copies and end marker follow it, so they belong to the loop line.
std::vector<int> expandedLineOwners(LineView expanded);

// For every script line, the 0-based index in buildExpandedList(script) of its
// first line, and last the size of the whole list: script line i stands for the
// lines [starts[i], starts[i + 1]). Counted as firstExpandedLineOf says.
// Throws ConversionError for a loop line buildExpandedList refuses as well.
std::vector<std::size_t> expandedLineStarts(const std::vector<std::string>& script);

// The 0-based index in buildExpandedList(script) of the first line that comes
// from the 0-based script line scriptIndex, counted from the script: a text
// line (a loop's copy of one too) stands for its strokes and markers, a loop
// line for its markers and copies, every other line for itself. A line that
// leaves no line (a text without letters) gives the index of what follows it;
// an index past the script the size of the whole list. Throws ConversionError
// for a loop line buildExpandedList refuses as well.
std::size_t firstExpandedLineOf(const std::vector<std::string>& script, std::size_t scriptIndex);

// What the user reads when the memory ran out all the same (std::bad_alloc).
inline constexpr const char* kOutOfMemoryMessage =
    "Der Arbeitsspeicher reicht daf\xC3\xBCr nicht aus. Bitte die Wiederholzahlen verkleinern "
    "oder die Texte k\xC3\xBCrzen.";

} // namespace tarvelo
