// The glyph table of the standard lettering (DIN 6776 style single strokes).
//
// One row per glyph, the moves in order, separated by semicolons:
//   dn / up          plunge / lift by the depth
//   ln x, y          engraved stroke        jp x, y   jump, lifted by the depth
//   mv x, y          rapid move at the current height (approach, advance)
//   cw r a->e        clockwise arc          ccw r a->e  counter-clockwise arc
// Numbers are fractions of the letter height H; "A" is the spacing; "0.1 mm" is
// a fixed length. Upper case and digits are 1 high, the x-height is .6, the
// descenders reach -.3. Each glyph ends with the advance to the next glyph's
// origin; that advance is what the row says, even where a glyph does not come
// back exactly to the baseline ("S", "s", "y", "6", "9").
//
// The rows are kept as text so that they can be read against the drawing sheet
// of the lettering; they are parsed once, on first use.
#include "core/glyph_table.h"

#include <array>
#include <stdexcept>
#include <string>

namespace tarvelo {

namespace {

// A row as written: glyph holds the single character as text and moves holds the
// semicolon-separated moves; both views point at string literals, so they stay valid for the whole
// program and Glyph::source can keep them.
struct GlyphRow {
    std::string_view glyph;
    std::string_view moves;
};

// clang-format off
constexpr GlyphRow kGlyphRows[] = {
    {"A", "dn; ln .3, 1; ln .3, -1; jp -.1, .3; ln -.4, 0; up; mv .5 + A, -.3"},
    {"B", "dn; ln 0, 1; ln .225, 0; cw .225 0->180; ln -.225, 0; ln .275, 0; cw .275 0->180; ln -.275, 0; up; mv .5 + A, 0"},
    {"C", "mv .5, 0; dn; ln -.2, 0; cw .3 180->270; ln 0, .4; cw .3 270->360; ln .2, 0; up; mv A, -1"},
    {"D", "dn; ln 0, 1; ln .2, 0; cw .3 0->90; ln 0, -.4; cw .3 90->180; ln -.2, 0; up; mv .5 + A, 0"},
    {"E", "dn; ln 0, 1; ln .5, 0; ln -.5, 0; ln 0, -.45; ln .5, 0; ln -.5, 0; ln 0, -.55; ln .5, 0; up; mv A, 0"},
    {"F", "dn; ln 0, 1; ln .5, 0; ln -.5, 0; ln 0, -.45; ln .5, 0; ln -.5, 0; ln 0, -.55; up; mv .5 + A, 0"},
    {"G", "mv .55, 1; dn; ln -.25, 0; ccw .3 360->270; ln 0, -.4; ccw .3 270->180; ln .25, 0; ln 0, .55; ln -.25, 0; up; mv .25 + A, -.55"},
    {"H", "dn; ln 0, 1; ln 0, -.55; ln .5, 0; ln 0, .55; ln 0, -1; up; mv A, 0"},
    {"I", "dn; ln 0, 1; up; mv A, -1"},
    {"J", "dn; ln .2, 0; ccw .3 180->90; ln 0, .7; up; mv A, -1"},
    {"K", "dn; ln 0, 1; jp .5, 0; ln -.5, -.6; jp .15, .175; ln .35, -.575; up; mv A, 0"},
    {"L", "mv 0, 1; dn; ln 0, -1; ln .5, 0; up; mv A, 0"},
    {"M", "dn; ln 0, 1; ln .3, -.45; ln .3, .45; ln 0, -1; up; mv A, 0"},
    {"N", "dn; ln 0, 1; ln .5, -1; jp 0, 1; ln 0, -1; up; mv A, 0"},
    {"O", "mv 0, .25; dn; ln 0, .5; cw .25 270->360; cw .25 0->90; ln 0, -.5; cw .25 90->270; up; mv .5 + A, -.25"},
    {"P", "dn; ln 0, 1; ln .275, 0; cw .225 0->180; ln -.275, 0; up; mv .5 + A, -.55"},
    {"Q", "mv 0, .25; dn; ln 0, .5; cw .25 270->360; cw .25 0->90; ln 0, -.5; cw .25 90->270; jp .4, -.1; ln .2, -.15; up; mv A - .1, 0"},
    {"R", "dn; ln 0, 1; ln .275, 0; cw .225 0->180; ln -.275, 0; ln .3, 0; ln .2, -.55; up; mv A, 0"},
    {"S", "mv 0, .15; dn; ccw .15 270->180; ln .175, 0; ccw .2 180->45; ln -.4, .32; cw .2 225->360; ln .15, 0; cw .15 0->90; up; mv A, -.86"},
    {"T", "mv .25, 0; dn; ln 0, 1; ln -.25, 0; ln .5, 0; up; mv A, -1"},
    {"U", "mv 0, 1; dn; ln 0, -.75; ccw .25 270->90; ln 0, .75; up; mv A, -1"},
    {"V", "mv 0, 1; dn; ln .25, -1; ln .25, 1; up; mv A, -1"},
    {"W", "mv 0, 1; dn; ln .15, -1; ln .2, .45; ln .2, -.45; ln .15, 1; up; mv A, -1"},
    {"X", "dn; ln .6, 1; jp -.6, 0; ln .6, -1; up; mv A, 0"},
    {"Y", "mv .3, 0; dn; ln 0, .55; ln -.3, .45; jp .3, -.45; ln .3, .45; up; mv A, -1"},
    {"Z", "mv 0, 1; dn; ln .6, 0; ln -.6, -1; ln .6, 0; up; mv A, 0"},
    {" ", "mv .3 + A, 0"},
    {"-", "mv 0, .5; dn; ln .5, 0; up; mv A, -.5"},
    {"+", "mv 0, .5; dn; ln .5, 0; ln -.25, 0; ln 0, .25; ln 0, -.5; up; mv .25 + A, -.25"},
    {"=", "mv 0, .3; dn; ln .5, 0; jp -.5, .4; ln .5, 0; up; mv A, -.7"},
    {".", "dn; ln 0.1 mm, 0; up; mv A, 0"},
    {"0", "mv 0, .25; dn; ln 0, .5; cw .25 270->360; cw .25 0->90; ln 0, -.5; cw .25 90->270; up; mv .5 + A, -.25"},
    {"1", "mv 0, .7; dn; ln .3, .3; ln 0, -1; up; mv A, 0"},
    {"2", "mv 0, .75; dn; cw .25 270->360; cw .25 0->90; ln 0, -.1; ln -.5, -.65; ln .5, 0; up; mv A, 0"},
    {"3", "mv 0, 1; dn; ln .15, 0; cw .25 0->180; ln -.15, 0; ln .15, 0; cw .25 0->180; ln -.15, 0; up; mv .5 + A, 0"},
    {"4", "mv .3, 1; dn; ln -.3, -.7; ln .5, 0; ln -.15, 0; ln 0, .15; ln 0, -.45; up; mv .15 + A, 0"},
    {"5", "mv .5, 1; dn; ln -.5, 0; ln 0, -.4; ln .2, 0; cw .3 0->180; ln -.2, 0; up; mv .5 + A, 0"},
    {"6", "mv .4, 1; dn; ccw 1 316->265; ccw .25 255->0; ccw .25 360->250; up; mv .485 + A, -.17"},
    {"7", "mv 0, .8; dn; ln 0, .2; ln .5, 0; ln -.4, -1; up; mv .4 + A, 0"},
    {"8", "mv .275, 0; dn; ccw .275 180->0; ccw .275 360->180; jp 0, .56; ccw .225 180->0; ccw .225 360->180; up; mv .275 + A, -.56"},
    {"9", "mv .2, 0; dn; ccw 1 135->87; ccw .25 90->360; ccw .25 360->90; up; mv A, -.76"},
    {"a", "mv .4, .15; dn; cw .15 90->180; ln -.1, 0; cw .15 180->270; ln 0, .3; cw .15 270->360; ln .25, 0; ln 0, -.45; ccw .15 270->180; up; mv A, 0"},
    {"b", "dn; ln 0, 1; ln 0, -.4; ln .25, 0; cw .15 0->90; ln 0, -.3; cw .15 90->180; ln -.25, 0; up; mv .4 + A, 0"},
    {"c", "mv .4, 0; dn; ln -.25, 0; cw .15 180->270; ln 0, .3; cw .15 270->360; ln .25, 0; up; mv A, -.6"},
    {"d", "mv .4, 1; dn; ln 0, -1; ln -.25, 0; cw .15 180->270; ln 0, .3; cw .15 270->360; ln .25, 0; up; mv A, -.6"},
    {"e", "mv .4, 0; dn; ln -.25, 0; cw .15 180->270; ln 0, .25; cw .2 270->360; cw .2 0->90; ln 0, -.15; ln -.4, 0; up; mv .4 + A, -.25"},
    {"f", "mv .3, 1; dn; ln -.05, 0; ccw .15 360->270; ln 0, -.15; ln -.1, 0; ln .3, 0; ln -.2, 0; ln 0, -.7; up; mv .2 + A, 0"},
    {"g", "mv .4, .15; dn; cw .15 90->180; ln -.1, 0; cw .15 180->270; ln 0, .3; cw .15 270->360; ln .25, 0; ln 0, -.7; cw .15 90->180; ln -.25, 0; up; mv .4 + A, .25"},
    {"h", "dn; ln 0, 1; ln 0, -.4; ln .25, 0; cw .15 0->90; ln 0, -.45; up; mv A, 0"},
    {"i", "dn; ln 0, .7; jp 0, .3; ln 0, -.01; up; mv A, -.99"},
    {"j", "mv -.2, -.15; dn; ln .05, 0; ccw .15 180->90; ln 0, .7; jp 0, .3; ln 0, -.01; up; mv A, -.99"},
    {"k", "dn; ln 0, 1; ln 0, -.7; ln .4, .3; jp -.25, -.2; ln .25, -.4; up; mv A, 0"},
    {"l", "mv 0, 1; dn; ln 0, -.85; ccw .15 270->180; up; mv A, 0"},
    {"m", "dn; ln 0, .6; ln .3, 0; ln 0, -.6; ln 0, .6; ln .15, 0; cw .15 0->90; ln 0, -.45; up; mv A, 0"},
    {"n", "dn; ln 0, .6; ln .25, 0; cw .15 0->90; ln 0, -.45; up; mv A, 0"},
    {"o", "mv 0, .2; dn; ln 0, .2; cw .2 270->360; cw .2 0->90; ln 0, -.2; cw .2 90->270; up; mv .4 + A, -.2"},
    {"p", "dn; ln 0, -.3; ln 0, .9; ln .25, 0; cw .15 0->90; ln 0, -.3; cw .15 90->180; ln -.25, 0; up; mv .4 + A, 0"},
    {"q", "mv .4, -.3; dn; ln 0, .9; ln -.25, 0; ccw .15 360->270; ln 0, -.3; ccw .15 270->180; ln .25, 0; up; mv A, 0"},
    {"r", "dn; ln 0, .6; ln .25, 0; cw .15 0->90; up; mv A, -.45"},
    {"s", "mv 0, .09; dn; ccw .09 270->180; ln .1, 0; ccw .12 180->45; ln -.24, .19; cw .12 225->360; ln .09, 0; cw .09 0->90; up; mv A, -.515"},
    {"t", "mv .1, 1; dn; ln 0, -.3; ln -.1, 0; ln .3, 0; ln -.2, 0; ln 0, -.7; up; mv .2 + A, 0"},
    {"u", "mv 0, .6; dn; ln 0, -.45; ccw .15 270->180; ln .25, 0; ln 0, .6; up; mv A, -.6"},
    {"v", "mv 0, .6; dn; ln .2, -.6; ln .2, .6; up; mv A, -.6"},
    {"w", "mv 0, .6; dn; ln .2, -.6; ln .1, .4; ln .1, -.4; ln .2, .6; up; mv A, -.6"},
    {"x", "dn; ln .4, .6; jp -.4, 0; ln .4, -.6; up; mv A, 0"},
    {"y", "mv 0, .6; dn; ln .2, -.6; jp .2, .6; ln -.25, -.75; cw .15 115->180; up; mv .39 + A, .24"},
    {"z", "mv 0, .6; dn; ln .4, 0; ln -.4, -.6; ln .4, 0; up; mv A, 0"},
};
// clang-format on

[[noreturn]] void badRow(const GlyphRow& row, std::string_view what)
{
    // Every parse failure ends here with a std::logic_error naming the glyph, for example glyph
    // table, row "B": bad number "2x"; no row is skipped or repaired.
    throw std::logic_error("glyph table, row \"" + std::string(row.glyph) + "\": " +
                           std::string(what));
}

std::string_view trim(std::string_view text)
{
    // Only blanks are stripped; a tab or other white space stays and later fails the number or
    // move checks.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// ".225" -> 225 / 1000 in extended precision. Both operands are exact and the
// division rounds once, so the result is the nearest extended value to the
// decimal, which is what the rounding of the stroke lengths relies on.
long double parseFraction(const GlyphRow& row, std::string_view text)
{
    // An empty part, as before the comma in "ln , 1", is refused here, before the digit loop.
    if (text.empty())
        badRow(row, "missing number");
    // Digits build one integer whichever side of the point they are on, and each digit after the
    // point multiplies the denominator by ten: "1.5" gives 15 / 10, ".225" gives 225 / 1000, "1"
    // gives 1 / 1.
    unsigned long long numerator = 0;
    unsigned long long denominator = 1;
    bool afterPoint = false;
    bool anyDigit = false;
    for (char c : text) {
        // Only the first point is skipped; a second one reaches the digit check and is refused, as
        // in "1.2.3".
        if (c == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (!isDigit(c))
            badRow(row, "bad number \"" + std::string(text) + "\"");
        numerator = numerator * 10 + static_cast<unsigned>(c - '0');
        if (afterPoint)
            denominator *= 10;
        anyDigit = true;
    }
    // A lone "." gets through the loop without a digit and is refused here.
    if (!anyDigit)
        badRow(row, "bad number \"" + std::string(text) + "\"");
    return static_cast<long double>(numerator) / static_cast<long double>(denominator);
}

// Sorts one coordinate or radius into its kind by testing the forms in a fixed order: exact "0",
// exact "A", a " mm" suffix, a " + A" suffix, an "A - " prefix, and last a signed fraction. ".5 +
// A" gives FractionPlusSpacing with fraction .5; "-.3" gives a negative Fraction of .3.
GlyphValue parseValue(const GlyphRow& row, std::string_view text)
{
    text = trim(text);
    GlyphValue value;
    constexpr std::string_view kMm = " mm";
    constexpr std::string_view kPlusSpacing = " + A";
    constexpr std::string_view kSpacingMinus = "A - ";
    // Only the exact text "0" yields Zero; "0.0" or "-0" would become a Fraction of zero.
    if (text == "0")
        return value;
    if (text == "A") {
        value.kind = GlyphValueKind::Spacing;
    } else if (text.ends_with(kMm)) {
        // The fixed length is kept as text, not as a number, with its decimal point turned into a
        // comma: "0.1 mm" gives fixedText "0,1".
        value.kind = GlyphValueKind::FixedMillimetres;
        value.fixedText = std::string(text.substr(0, text.size() - kMm.size()));
        for (char& c : value.fixedText)
            if (c == '.')
                c = ',';
    } else if (text.ends_with(kPlusSpacing)) {
        value.kind = GlyphValueKind::FractionPlusSpacing;
        value.fraction = parseFraction(row, text.substr(0, text.size() - kPlusSpacing.size()));
    } else if (text.starts_with(kSpacingMinus)) {
        // The fraction after "A - " is stored unsigned; "A - .1" stores .1, and only the kind
        // records that it is taken from the spacing.
        value.kind = GlyphValueKind::SpacingMinusFraction;
        value.fraction = parseFraction(row, text.substr(kSpacingMinus.size()));
    } else {
        value.kind = GlyphValueKind::Fraction;
        // The minus sign is kept apart from the magnitude, so fraction is never negative; "-1"
        // gives negative true and fraction 1.
        value.negative = text.starts_with('-');
        value.fraction = parseFraction(row, text.substr(value.negative ? 1 : 0));
    }
    return value;
}

int parseAngle(const GlyphRow& row, std::string_view text)
{
    // One to three decimal digits, so an angle reads as 0 to 999; the table's angles, such as 360
    // and 316, fit.
    if (text.empty() || text.size() > 3)
        badRow(row, "bad angle \"" + std::string(text) + "\"");
    int angle = 0;
    for (char c : text) {
        if (!isDigit(c))
            badRow(row, "bad angle \"" + std::string(text) + "\"");
        angle = angle * 10 + (c - '0');
    }
    return angle;
}

// "x, y"
void parsePoint(const GlyphRow& row, std::string_view text, GlyphMove& move)
{
    const std::size_t comma = text.find(',');
    // Exactly one comma: "x, y" splits there, and parseValue trims both halves, so "ln .3, 1"
    // gives x .3 and y 1. A missing or a second comma is refused.
    if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos)
        badRow(row, "expected \"x, y\" in \"" + std::string(text) + "\"");
    move.x = parseValue(row, text.substr(0, comma));
    move.y = parseValue(row, text.substr(comma + 1));
}

// "r a->e"
void parseArc(const GlyphRow& row, std::string_view text, GlyphMove& move)
{
    // "cw .225 0->180" arrives as ".225 0->180": the first blank ends the radius and the arrow
    // separates start 0 from end 180; the arrow must come after that blank.
    text = trim(text);
    const std::size_t blank = text.find(' ');
    const std::size_t arrow = text.find("->");
    if (blank == std::string_view::npos || arrow == std::string_view::npos || arrow < blank)
        badRow(row, "expected \"r a->e\" in \"" + std::string(text) + "\"");
    move.x = parseValue(row, text.substr(0, blank));
    // The radius is stored in the x field and must be a plain unsigned fraction, so forms such as
    // "0", "A", ".1 + A" or "-.2" are refused as radii.
    if (move.x.kind != GlyphValueKind::Fraction || move.x.negative)
        badRow(row, "an arc radius is an unsigned fraction");
    // Blanks around the angles are trimmed, so "0 -> 180" reads the same as "0->180".
    move.startAngle = parseAngle(row, trim(text.substr(blank + 1, arrow - blank - 1)));
    move.endAngle = parseAngle(row, trim(text.substr(arrow + 2)));
}

GlyphMove parseMove(const GlyphRow& row, std::string_view text)
{
    // The move's name is the text up to the first blank and rest is everything after it (empty
    // when there is no blank), so "mv .3 + A, 0" gives "mv" and ".3 + A, 0".
    text = trim(text);
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    const std::string_view rest =
        blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
    GlyphMove move;
    // Plunge and lift carry no values; their GlyphValue fields stay Zero.
    if (word == "dn" || word == "up") {
        if (!rest.empty())
            badRow(row, "\"dn\" and \"up\" take no values");
        move.kind = word == "dn" ? GlyphMoveKind::Plunge : GlyphMoveKind::Lift;
    } else if (word == "ln" || word == "jp" || word == "mv") {
        move.kind = word == "ln"   ? GlyphMoveKind::Stroke
                    : word == "jp" ? GlyphMoveKind::Jump
                                   : GlyphMoveKind::Approach;
        parsePoint(row, rest, move);
    } else if (word == "cw" || word == "ccw") {
        move.kind = word == "cw" ? GlyphMoveKind::ArcCw : GlyphMoveKind::ArcCcw;
        parseArc(row, rest, move);
    } else {
        // An empty move, as from two semicolons in a row, arrives here with an empty name and is
        // refused.
        badRow(row, "unknown move \"" + std::string(word) + "\"");
    }
    return move;
}

Glyph parseRow(const GlyphRow& row)
{
    // The one-ASCII-character rule keeps every character code below 128, which is what lets
    // findGlyph index an array of 128 entries.
    if (row.glyph.size() != 1 || static_cast<unsigned char>(row.glyph.front()) >= 128)
        badRow(row, "a glyph is one ASCII character");
    Glyph glyph;
    glyph.character = row.glyph.front();
    glyph.source = row.moves;
    std::string_view rest = row.moves;
    // Splits at each semicolon, and the last segment runs to the end. A trailing semicolon leaves
    // rest empty and ends the loop without an extra move, while an empty moves string gives a
    // glyph with no moves.
    while (!rest.empty()) {
        const std::size_t semicolon = rest.find(';');
        glyph.moves.push_back(parseMove(row, rest.substr(0, semicolon)));
        rest = semicolon == std::string_view::npos ? std::string_view{}
                                                   : rest.substr(semicolon + 1);
    }
    return glyph;
}

std::vector<Glyph> parseTable()
{
    std::vector<Glyph> table;
    for (const GlyphRow& row : kGlyphRows) {
        // Each row is checked against the glyphs parsed before it, so a repeated character is
        // refused and the table keeps the rows' order.
        for (const Glyph& earlier : table)
            if (earlier.character == row.glyph.front())
                badRow(row, "glyph listed twice");
        table.push_back(parseRow(row));
    }
    return table;
}

} // namespace

const std::vector<Glyph>& glyphTable()
{
    // As a function-local static, the table is built on the first call and, by the C++ rules, only
    // once even with concurrent callers; if parseTable throws, the next call tries again. The
    // vector is never changed afterwards, so pointers into it stay valid.
    static const std::vector<Glyph> table = parseTable();
    return table;
}

const Glyph* findGlyph(char character)
{
    // Looked up once per character of every text in every preview pass.
    static const std::array<const Glyph*, 128> byCharacter = [] {
        // Value-initialised to null pointers, so a character without a row, such as '@', maps to
        // nullptr; each glyph then fills the slot of its code, 'A' at 65.
        std::array<const Glyph*, 128> index{};
        for (const Glyph& glyph : glyphTable())
            index[static_cast<unsigned char>(glyph.character)] = &glyph;
        return index;
    }();
    const auto code = static_cast<unsigned char>(character);
    // A char with the high bit set converts to 128 to 255, past the array, and gets nullptr
    // without reading out of range.
    return code < byCharacter.size() ? byCharacter[code] : nullptr;
}

} // namespace tarvelo
