#pragma once
// The first stage of reading a G-code file: its bytes as lines, and one line
// as words. The conversion and the list that shows a refused file both take
// the file's lines from here, so the line a refusal names is the line the list
// marks, with its characters as the file means them.
#include "core/line_table.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

// The file's lines in UTF-8 (see gcode::splitLines). Throws FileError when the
// file cannot be read or is larger than kMaxGcodeFileBytes.
LineTable readGcodeLines(const std::string& path);

// True for the names ending in ".ngc", ".nc", ".gcode" or ".tap" (any case).
bool isGcodeFileName(const std::string& path);

namespace gcode {

// Numbers are read, and targets tracked, in millimetres of extended
// precision, as job preparation reads its fields.
using Extended = long double;

// The bytes of a file as lines. CAM programs write ASCII or UTF-8, split at
// CR LF, LF or a lone CR; a file with a byte-order mark or with bytes that are
// no UTF-8 is read as a script file is (its mark, else Windows-1252).
LineTable splitLines(std::string_view bytes);

struct Word {
    char letter = 0; // upper case
    Extended value = 0;
    std::string text; // as in the file, blanks removed ("G01", "X-1.5")
};

struct ParsedLine {
    std::vector<Word> words;
    std::string comment; // the first comment, for hold messages
    bool percent = false; // the line is a lone "%"
};

// Reads one line (fileLine from 1, for messages) into parsed, reusing its
// storage. Throws GcodeError for what is no word: an unclosed comment,
// parameters, expressions, block delete, O words, a letter without a number.
void parseLine(std::size_t fileLine, std::string_view line, ParsedLine& parsed);

} // namespace gcode
} // namespace tarvelo
