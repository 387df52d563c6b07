#pragma once
// The layout of one script line and the one reading rule every reader uses.
//
//   N001 G01  X10  Y2,5  Z0
//   ^^^^ number, blank, command code at positions 6..8, operands from 9 on
//
// Positions count characters (code points of the UTF-8 text), not bytes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

inline constexpr std::string_view kStartLine = "N000 G91";
inline constexpr int kMaxScriptLines = 1000;

// 5 -> "005", 42 -> "042", 1234 -> "1234".
std::string lineNumberText(int number);
// "N" + number text + " ".
std::string linePrefix(int number);

// The three characters at positions 6 to 8; empty for a placeholder line.
std::string commandCode(std::string_view line);
bool isPlaceholder(std::string_view line);

// The operand found at the first occurrence of key anywhere in the line, starting
// offset characters after the key (1 = right after it) and running to the next
// blank or the end of the line. A key that does not occur yields an empty text.
std::string operandText(std::string_view line, char key, int offset = 1);

// The remark of a "REM" line: from two characters after the first "M" to the end.
std::string remarkText(std::string_view line);
// The text between the first and the second double quote (to the end if unclosed;
// see quotedTextClosed).
std::string quotedText(std::string_view line);
bool quotedTextClosed(std::string_view line);

// The commands of the script: "G91", "G00" ... "M09".
bool isScriptCommand(std::string_view code);

// A line that every reader passes over although it carries something: its
// command code is none of the script's commands (a hand-edited line whose
// number has four digits, a lower-case code, a line without its number), so
// the preview, the job and the export skip it without a word.
struct UnreadableLine {
    std::size_t index = 0; // in the list, from 0
    std::string text;      // the line as it stands
    std::string reason;    // German, no full stop at the end
};

// Why the readers cannot take line; nothing for a line they read, a
// placeholder or an empty line.
std::optional<std::string> unreadableReason(std::string_view line);
std::vector<UnreadableLine> unreadableLines(const std::vector<std::string>& lines);
// One line for the status bar: the first of them, and how many more there are.
std::string unreadableLinesNote(const std::vector<UnreadableLine>& lines);
// The message before a job or an export: the lines (the first ten) with their
// reasons, and what to do.
std::string unreadableLinesMessage(const std::vector<UnreadableLine>& lines);

// Character helpers on UTF-8 text.
std::size_t characterCount(std::string_view utf8);
// Characters [first, first + count) counted from 0; clipped to the text.
std::string characterSlice(std::string_view utf8, std::size_t first, std::size_t count);

} // namespace tarvelo
