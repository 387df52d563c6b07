#pragma once
// The bounds of the expanded list, shared by the loop expansion and the
// lettering, which both make it grow.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace tarvelo {

// A loop or text that cannot be expanded (a range past the end of the script,
// an expanded list beyond kMaxExpandedLines or kMaxExpandedBytes). what() is a German message for the user.
class ExpansionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Nested ranges full of texts can explode; past this the list is refused.
inline constexpr std::size_t kMaxExpandedLines = 2'000'000;
// A loop that copies long lines can explode in size while its line count stays
// small; the text of all lines together (without line ends) is bounded as well.
inline constexpr std::size_t kMaxExpandedBytes = 128u * 1024u * 1024u;

// A G-code file from a CAM program is converted once, line by line, and never
// copied by loops: its bounds come from the memory of a small PC (4 GB), not
// from the loop explosions the bounds above guard a script against. A 3-D
// surfacing file of ten million lines (about 200 MB) makes about as many move
// lines; at these bounds the file and its move lines take about 2 GB.
inline constexpr std::size_t kMaxGcodeFileBytes = 512u * 1024u * 1024u;
inline constexpr std::size_t kMaxGcodeMoveLines = 40'000'000;
inline constexpr std::size_t kMaxGcodeMoveBytes = 1024u * 1024u * 1024u;

// The German refusal of an expanded list beyond kMaxExpandedLines; `cause` is
// the start of the sentence ("Die Schleife in Zeile N006").
std::string expandedListTooLongMessage(const std::string& cause);
// The same for a list beyond kMaxExpandedBytes of text.
std::string expandedListTooLargeMessage(const std::string& cause);

} // namespace tarvelo
