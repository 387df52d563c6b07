/*
 * Reads and builds the fixed-column lines of a CNC script, counting positions in UTF-8 characters:
 * a number field, a command code at characters 6 to 8, and operands found by their key letter.
 * byteOffsetOfCharacter and advanceCharacters turn character positions into byte offsets for the
 * slicing helpers. unreadableReason explains in German why a line would be skipped.
 * unreadableLines gathers those reasons, and the note and message functions turn them into
 * status-bar and dialog text.
 */
#include "core/script_line.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tarvelo {

namespace {

// Continuation bytes have the form 10xxxxxx and every other byte starts a character, so counting
// the others counts characters.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset of character number `index` (from 0); the text's size when the
// text has fewer characters.
std::size_t byteOffsetOfCharacter(std::string_view utf8, std::size_t index)
{
    // Example: in "Ä1" (bytes C3 84 31), character 1 starts at byte 2, and character 5 gives the
    // size, 3.
    std::size_t byte = 0;
    std::size_t seen = 0;
    while (byte < utf8.size()) {
        if (!isContinuationByte(utf8[byte])) {
            if (seen == index)
                return byte;
            ++seen;
        }
        ++byte;
    }
    return utf8.size();
}

// Byte offset `characters` characters after the character starting at `from`.
std::size_t advanceCharacters(std::string_view utf8, std::size_t from, std::size_t characters)
{
    // The offset is counted in the text from `from` on and added back, so it stays relative to the
    // whole text.
    return from + byteOffsetOfCharacter(utf8.substr(from), characters);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string quoted(std::string_view text) { return "\xE2\x80\x9E" + std::string(text) + "\xE2\x80\x9C"; }

// The most lines a message names one by one.
constexpr std::size_t kNamedLines = 10;

std::string describe(const UnreadableLine& line)
{
    return "Zeile " + std::to_string(line.index + 1) + " " + quoted(line.text) + " \xE2\x80\x93 " + line.reason;
}

} // namespace

std::string lineNumberText(int number)
{
    std::string text = std::to_string(number);
    while (text.size() < 3)
        text.insert(text.begin(), '0');
    return text;
}

std::string linePrefix(int number) { return "N" + lineNumberText(number) + " "; }

// Characters 5 to 7, counted from 0, are positions 6 to 8: "N001 G01 X10" gives G01, and a line of
// five characters gives an empty code.
std::string commandCode(std::string_view line) { return characterSlice(line, 5, 3); }

bool isPlaceholder(std::string_view line)
{
    // Exactly five characters ending in a blank, as in "N005 ". The count of five also keeps
    // back() off an empty line.
    return characterCount(line) == 5 && line.back() == ' ';
}

std::string operandText(std::string_view line, char key, int offset)
{
    // Keys are ASCII, and ASCII bytes never occur inside a UTF-8 sequence, so a
    // byte search finds the first character equal to the key.
    const std::size_t keyAt = line.find(key);
    if (keyAt == std::string_view::npos)
        return {};
    // An offset of zero or less starts the operand at the key itself. Example: "N001 G01  X10
    // Y2,5" with key Y and offset 1 gives "2,5".
    const std::size_t start =
        advanceCharacters(line, keyAt, offset > 0 ? static_cast<std::size_t>(offset) : 0);
    const std::string_view rest = line.substr(start);
    return std::string(rest.substr(0, rest.find(' ')));
}

std::string remarkText(std::string_view line)
{
    const std::size_t m = line.find('M');
    if (m == std::string_view::npos)
        return {};
    // In "N001 REM hello" the first M belongs to REM, and two characters later the remark begins,
    // giving "hello".
    return std::string(line.substr(advanceCharacters(line, m, 2)));
}

std::string quotedText(std::string_view line)
{
    const std::size_t open = line.find('"');
    if (open == std::string_view::npos)
        return {};
    const std::string_view rest = line.substr(open + 1);
    return std::string(rest.substr(0, rest.find('"')));
}

bool quotedTextClosed(std::string_view line)
{
    const std::size_t open = line.find('"');
    return open != std::string_view::npos &&
           line.find('"', open + 1) != std::string_view::npos;
}

bool isScriptCommand(std::string_view code)
{
    static constexpr std::array<std::string_view, 13> kCommands{"G91", "G00", "G01", "G02", "G03", "G04", "REM",
                                                                "L00", "GT0", "M03", "M05", "M07", "M09"};
    // Exact and case-sensitive, which lets unreadableReason recognise a lower-case code by
    // retrying in upper case.
    return std::find(kCommands.begin(), kCommands.end(), code) != kCommands.end();
}

std::optional<std::string> unreadableReason(std::string_view line)
{
    const std::string code = commandCode(line);
    if (isScriptCommand(code) || isPlaceholder(line))
        return std::nullopt;
    std::size_t digits = 0;
    // digits counts the digits right after a leading N, e.g. 4 for "N1000 G01", whose characters 6
    // to 8 are then " G0".
    if (!line.empty() && line.front() == 'N')
        while (digits + 1 < line.size() && isDigit(line[digits + 1]))
            ++digits;
    if (code.empty()) {
        // Shorter than a command: harmless unless something besides a number is there.
        const bool onlyNumber = std::all_of(line.begin(), line.end(),
                                            [](char c) { return c == 'N' || c == ' ' || isDigit(c); });
        // An empty line or "N12" passes here, while "ab" is too short.
        if (onlyNumber)
            return std::nullopt;
        return std::string("die Zeile ist zu kurz, an Stelle 6 bis 8 steht kein Befehl");
    }
    // The number field is judged before the code, because a wrong number shifts the code out of
    // characters 6 to 8.
    if (line.front() != 'N')
        return "die Zeile beginnt nicht mit " + quoted("N") +
               " und der Nummer, so steht der Befehl nicht an Stelle 6 bis 8";
    if (digits > 3)
        return "die Zeilennummer hat " + std::to_string(digits) +
               " Ziffern statt drei, so steht der Befehl nicht an Stelle 6 bis 8";
    if (digits > 0 && digits < 3)
        return "die Zeilennummer hat " + std::to_string(digits) +
               (digits == 1 ? " Ziffer" : " Ziffern") + " statt drei, so steht der Befehl nicht an Stelle 6 bis 8";
    std::string upper = code;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    // Lines reaching this point passed the number checks, so "N001 g01" is reported as lower case
    // and any other code as unknown.
    if (isScriptCommand(upper))
        return "der Befehl " + quoted(code) + " ist kleingeschrieben, die Maschine kennt nur " + quoted(upper);
    return "an Stelle 6 bis 8 steht " + quoted(code) + ", kein Befehl des Skripts";
}

std::vector<UnreadableLine> unreadableLines(const std::vector<std::string>& lines)
{
    std::vector<UnreadableLine> found;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (std::optional<std::string> reason = unreadableReason(lines[i]))
            found.push_back({i, lines[i], std::move(*reason)});
    return found;
}

std::string unreadableLinesNote(const std::vector<UnreadableLine>& lines)
{
    if (lines.empty())
        return {};
    std::string note = "Nicht lesbar, wird \xC3\xBC" "bergangen: " + describe(lines.front());
    // Two entries add the singular remark, and more add the count of the rest.
    if (lines.size() == 2)
        note += " (und 1 weitere Zeile)";
    else if (lines.size() > 2)
        note += " (und " + std::to_string(lines.size() - 1) + " weitere Zeilen)";
    return note;
}

std::string unreadableLinesMessage(const std::vector<UnreadableLine>& lines)
{
    if (lines.empty())
        return {};
    std::string message = lines.size() == 1
        ? std::string("Diese Zeile kann die Maschine nicht lesen; Vorschau, Fr\xC3\xA4sen und Export "
                      "\xC3\xBC" "bergehen sie:\n")
        : "Diese " + std::to_string(lines.size()) +
              " Zeilen kann die Maschine nicht lesen; Vorschau, Fr\xC3\xA4sen und Export \xC3\xBC" "bergehen sie:\n";
    // With 13 entries, ten are named and the closing line tells of 3 more.
    for (std::size_t i = 0; i < lines.size() && i < kNamedLines; ++i)
        message += "\n" + describe(lines[i]);
    if (lines.size() > kNamedLines)
        message += "\n\xE2\x80\xA6 und " + std::to_string(lines.size() - kNamedLines) + " weitere";
    message += lines.size() == 1
        ? "\n\nBitte die Zeile im Skript l\xC3\xB6schen und mit dem Befehlsfenster neu eingeben."
        : "\n\nBitte die Zeilen im Skript l\xC3\xB6schen und mit den Befehlsfenstern neu eingeben.";
    return message;
}

std::size_t characterCount(std::string_view utf8)
{
    std::size_t count = 0;
    for (char c : utf8)
        if (!isContinuationByte(c))
            ++count;
    return count;
}

std::string characterSlice(std::string_view utf8, std::size_t first, std::size_t count)
{
    const std::size_t begin = byteOffsetOfCharacter(utf8, first);
    const std::size_t end = advanceCharacters(utf8, begin, count);
    return std::string(utf8.substr(begin, end - begin));
}

} // namespace tarvelo
