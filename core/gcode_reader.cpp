/*
 * Turns a G-code file's bytes into lines and each line into letter-number words and one comment,
 * refusing, with a German message naming the piece, whatever the later stages cannot run.
 * splitLines splits strict UTF-8 text itself and leaves anything else to decodeScript. parseLine
 * walks one trimmed line and hands each letter to readWord, which gathers the number and tries the
 * fast readPlainNumber before from_chars. readGcodeLines joins the bounded file read to
 * splitLines, and isGcodeFileName picks files by extension.
 */
#include "core/gcode_reader.h"

#include "core/atomic_file.h"
#include "core/expansion_limits.h"
#include "core/gcode_refusal.h"
#include "core/script_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <charconv>
#include <cmath>

namespace tarvelo {
namespace gcode {
namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isUtf8(std::string_view bytes)
{
    // The lead byte gives the sequence length, the smallest value that length may encode and its
    // first value bits; each continuation byte then adds six bits.
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned minimum = 0;
        unsigned value = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            minimum = 0x80;
            value = c & 0x1Fu;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            minimum = 0x800;
            value = c & 0x0Fu;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            minimum = 0x10000;
            value = c & 0x07u;
        } else {
            // A continuation byte (10xxxxxx) or a byte from 0xF8 up cannot start a sequence.
            return false;
        }
        // A sequence cut off by the end of the bytes is not UTF-8.
        if (i + length > n)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (d & 0x3Fu);
        }
        // An overlong form fails the minimum: C0 80 decodes to 0, below 0x80.
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isLetter(char c)
{
    const char u = upper(c);
    return u >= 'A' && u <= 'Z';
}

// The text of a refused piece that is no word: from i up to the next blank,
// at most a few characters.
std::string pieceAt(std::string_view line, std::size_t i)
{
    std::size_t end = i;
    // At most 16 bytes, then on to the end of a multi-byte character, so the message never splits
    // one.
    while (end < line.size() && !isBlank(line[end]) && end - i < 16)
        ++end;
    // Keep a UTF-8 sequence whole.
    while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
        ++end;
    // At least one byte, so a refusal always names something.
    return std::string(line.substr(i, std::max<std::size_t>(end - i, 1)));
}

// A number as CAM programs write it: an optional minus, at most 19 digits
// that count, at most 27 after the point. Its digits make a whole number
// below 2^64 and the power of ten is exact in Extended, so the one division
// rounds exactly as from_chars does; anything else is left to from_chars,
// which is many times slower on the hundreds of thousands of words of a file.
bool readPlainNumber(const char* text, std::size_t length, Extended& value)
{
    // 10^0 to 10^27, built once; each is exact in Extended.
    static const auto kPowersOfTen = [] {
        std::array<Extended, 28> powers{};
        Extended p = 1;
        for (Extended& power : powers) {
            power = p;
            p *= 10;
        }
        return powers;
    }();
    // Example "-012.50": the leading zero is skipped, whole becomes 1250 with fraction 2, and 1250
    // / 100 gives -12.5.
    std::size_t i = 0;
    const bool negative = length > 0 && text[0] == '-';
    if (negative)
        ++i;
    std::uint64_t whole = 0;
    int counted = 0;   // digits in whole, leading zeros not counted
    int fraction = 0;  // digits after the point
    bool point = false;
    bool digits = false;
    for (; i < length; ++i) {
        const char c = text[i];
        if (c == '.') {
            if (point)
                return false;
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        digits = true;
        // Leading zeros are not counted, but after the point they still shift the value: "0.005"
        // gives whole 5, fraction 3.
        if (whole == 0 && c == '0') {
            if (point)
                ++fraction;
            continue;
        }
        // Nineteen digits stay below 10^19, which is less than 2^64; more go to from_chars.
        if (++counted > 19)
            return false;
        whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
        if (point)
            ++fraction;
    }
    // A lone "." or "-" has no digits; 28 or more fraction digits have no entry in the table.
    if (!digits || fraction >= static_cast<int>(kPowersOfTen.size()))
        return false;
    const Extended magnitude = static_cast<Extended>(whole) / kPowersOfTen[static_cast<std::size_t>(fraction)];
    value = negative ? -magnitude : magnitude;
    return true;
}

// Reads the word whose letter stands at line[i] (the line's blanks at either
// end cut off at last) and returns where the next piece begins.
std::size_t readWord(std::size_t fileLine, std::string_view line, std::size_t i, std::size_t last, Word& word)
{
    // word.text collects the letter and every character of the number as written, blanks left out,
    // for messages.
    word.letter = upper(line[i]);
    word.text += word.letter;
    std::size_t j = i + 1;
    // RS274 ignores blanks inside a word ("X 1 0.5" is X10.5).
    char number[64];
    std::size_t length = 0;
    bool digits = false;
    bool point = false;
    bool sign = false;
    for (; j < last; ++j) {
        const char d = line[j];
        if (isBlank(d))
            continue;
        // A sign is taken only before any digit or point; a '+' is kept in the text but never
        // passed to the number.
        if ((d == '+' || d == '-') && length == 0 && !sign) {
            sign = true;
        } else if (d >= '0' && d <= '9') {
            digits = true;
        } else if (d == '.' && !point) {
            point = true;
        } else {
            // Any other character, such as the next word's letter, ends the number.
            break;
        }
        word.text += d;
        if (d != '+' && length + 1 < sizeof number)
            number[length++] = d;
    }
    // An O word is refused even when its number reads well.
    if (word.letter == 'O')
        refuse(fileLine, pieceAt(line, i), unsupported("Unterprogramme und Programmschleifen (O-W\xC3\xB6rter)"));
    // With no digit, a following '#' or '[' gets its own message, anything else the general one.
    if (!digits) {
        if (j < last && (line[j] == '#' || line[j] == '['))
            refuse(fileLine, word.text + pieceAt(line, j),
                   unsupported(line[j] == '#' ? "Parameter (#)" : "Ausdr\xC3\xBC" "cke in eckigen Klammern"));
        refuse(fileLine, word.text,
               "nach dem Buchstaben steht keine Zahl. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
    }
    // On the fast path from_chars is never called.
    if (readPlainNumber(number, length, word.value))
        return j;
    const auto [end, error] = std::from_chars(number, number + length, word.value);
    // from_chars must use every gathered character and give a finite value.
    if (error != std::errc() || end != number + length || !std::isfinite(word.value))
        refuse(fileLine, word.text,
               "die Zahl ist zu gro\xC3\x9F. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
    return j;
}

} // namespace

LineTable splitLines(std::string_view bytes)
{
    // A byte order mark or bytes that are not strict UTF-8 are left to decodeScript.
    if (bytes.starts_with("\xEF\xBB\xBF") || !isUtf8(bytes))
        return LineTable(decodeScript(bytes).lines);
    LineTable lines;
    // One line per LF plus one, and all the bytes, reserved up front.
    lines.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1, bytes.size());
    std::size_t start = 0;
    const std::size_t n = bytes.size();
    while (start < n) {
        // CR, LF and CRLF each end one line: "a\r\nb" gives "a" and "b". A final line break makes
        // no empty last line, and empty bytes make no lines.
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = n;
        lines.push_back(bytes.substr(start, end - start));
        if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

void parseLine(std::size_t fileLine, std::string_view line, ParsedLine& parsed)
{
    // Clearing first lets the caller reuse one ParsedLine for every line.
    parsed.words.clear();
    parsed.comment.clear();
    parsed.percent = false;
    std::size_t first = 0;
    while (first < line.size() && isBlank(line[first]))
        ++first;
    std::size_t last = line.size();
    while (last > first && isBlank(line[last - 1]))
        --last;
    // Only a line that is exactly "%" after trimming is the tape mark.
    if (last - first == 1 && line[first] == '%') {
        parsed.percent = true;
        return;
    }
    std::size_t i = first;
    while (i < last) {
        const char c = line[i];
        if (isBlank(c)) {
            ++i;
        } else if (c == '(') {
            // The first ')' closes the comment, so comments do not nest.
            const std::size_t close = line.find(')', i + 1);
            if (close == std::string_view::npos)
                refuse(fileLine, pieceAt(line, i),
                       "der Kommentar wird nicht mit \xE2\x80\x9E)\xE2\x80\x9C geschlossen. Bitte die "
                       "Klammer in der Datei erg\xC3\xA4nzen.");
            // Only the line's first comment is kept; later ones are read past.
            if (parsed.comment.empty())
                parsed.comment = std::string(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (c == ';') {
            // A ';' comment runs to the trimmed end of the line, and nothing after it is read.
            if (parsed.comment.empty())
                parsed.comment = std::string(line.substr(i + 1, last - i - 1));
            break;
        } else if (c == '#') {
            refuse(fileLine, pieceAt(line, i), unsupported("Parameter (#)"));
        } else if (c == '[') {
            refuse(fileLine, pieceAt(line, i), unsupported("Ausdr\xC3\xBC" "cke in eckigen Klammern"));
        } else if (c == '/') {
            refuse(fileLine, "/", unsupported("Das Ausblenden von S\xC3\xA4tzen (/)"));
        } else if (isLetter(c)) {
            Word word;
            i = readWord(fileLine, line, i, last, word);
            parsed.words.push_back(std::move(word));
        } else {
            refuse(fileLine, pieceAt(line, i),
                   "dieses Zeichen geh\xC3\xB6rt nicht zu einem G-Code-Wort. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
        }
    }
}

} // namespace gcode

LineTable readGcodeLines(const std::string& path)
{
    // The whole file is read in one piece, bounded by kMaxGcodeFileBytes.
    return gcode::splitLines(readWholeFile(path, kMaxGcodeFileBytes));
}

bool isGcodeFileName(const std::string& path)
{
    // The extension is what follows the last dot, and only when that dot comes after the last '/':
    // "a.b/file" has none.
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string extension;
    for (std::size_t i = dot + 1; i < path.size(); ++i)
        extension += gcode::upper(path[i]);
    // Compared upper-cased, so "part.ngc" and "part.Gcode" both count.
    return extension == "NGC" || extension == "NC" || extension == "GCODE" || extension == "TAP";
}

} // namespace tarvelo
