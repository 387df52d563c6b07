#pragma once
// The expanded list: the script with its loops unrolled and its texts lettered.
// The preview draws it and the machine runs it, line by line.
#include <stdexcept>
#include <string>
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

// Loop expansion: every "L00" line becomes its start marker, n copies of the
// range with "Q" for "N", and its end marker. Throws ExpansionError or ConversionError.
std::vector<std::string> expandLoops(const std::vector<std::string>& script);

// Both steps as the preview and the job build the list: loops first (or a plain
// copy when there is no loop line), then texts (when there is a text line).
// Throws ExpansionError or ConversionError.
std::vector<std::string> buildExpandedList(const std::vector<std::string>& script);

} // namespace tarvelo
