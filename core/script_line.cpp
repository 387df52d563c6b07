#include "core/script_line.h"

namespace tarvelo {

namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset of character number `index` (from 0); the text's size when the
// text has fewer characters.
std::size_t byteOffsetOfCharacter(std::string_view utf8, std::size_t index)
{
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
    return from + byteOffsetOfCharacter(utf8.substr(from), characters);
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

std::string commandCode(std::string_view line) { return characterSlice(line, 5, 3); }

bool isPlaceholder(std::string_view line)
{
    return characterCount(line) == 5 && line.back() == ' ';
}

std::string operandText(std::string_view line, char key, int offset)
{
    // Keys are ASCII, and ASCII bytes never occur inside a UTF-8 sequence, so a
    // byte search finds the first character equal to the key.
    const std::size_t keyAt = line.find(key);
    if (keyAt == std::string_view::npos)
        return {};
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
