#pragma once
// The expanded list: the script with its loops unrolled and its texts lettered.
// The preview draws it and the machine runs it, line by line.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

// A loop or text that cannot be expanded (a range past the end of the script,
// an expanded list beyond kMaxExpandedLines). what() is a German message for the user.
class ExpansionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Nested ranges full of texts can explode; past this the list is refused.
inline constexpr std::size_t kMaxExpandedLines = 2'000'000;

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

// The German refusal of an expanded list beyond kMaxExpandedLines; `cause` is
// the start of the sentence ("Die Schleife in Zeile N006").
std::string expandedListTooLongMessage(const std::string& cause);

} // namespace tarvelo
