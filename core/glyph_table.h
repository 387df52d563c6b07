#pragma once
// The glyph table of the single-stroke standard lettering: for every character
// that can be engraved, its moves relative to the glyph's origin. Lengths are
// fractions of the letter height H (see lettering.cpp for how they are scaled).
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

enum class GlyphMoveKind {
    Plunge,   // dn:  lower the tool by the depth
    Lift,     // up:  raise the tool by the depth
    Stroke,   // ln:  engraved straight stroke
    Jump,     // jp:  rapid move inside a glyph, lifted by the depth
    Approach, // mv:  rapid move at the current height (approach or advance)
    ArcCw,    // cw:  clockwise arc
    ArcCcw,   // ccw: counter-clockwise arc
};

enum class GlyphValueKind {
    Zero,                 // 0
    Fraction,             // f or -f: f times H, rounded to a tenth
    FractionPlusSpacing,  // f + A
    Spacing,              // A
    SpacingMinusFraction, // A - f
    FixedMillimetres,     // a length that does not scale, e.g. the full stop's 0.1 mm
};

struct GlyphValue {
    GlyphValueKind kind = GlyphValueKind::Zero;
    bool negative = false;          // a minus sign written in front of the number
    long double fraction = 0.0L;    // nearest extended value to the table's decimal
    std::string fixedText;          // FixedMillimetres: the text as it goes into the line
};

struct GlyphMove {
    GlyphMoveKind kind = GlyphMoveKind::Plunge;
    GlyphValue x;      // ln, jp, mv; the radius of an arc
    GlyphValue y;      // ln, jp, mv
    int startAngle = 0; // arcs: whole degrees, clockwise from straight up
    int endAngle = 0;
};

struct Glyph {
    char character = ' ';
    std::string_view source; // the row as written in the table, for messages and tests
    std::vector<GlyphMove> moves;
};

// All glyphs, in table order. Built once from the rows in glyph_table.cpp.
const std::vector<Glyph>& glyphTable();

// The glyph of a character (case-sensitive), or nullptr when it has none.
const Glyph* findGlyph(char character);

} // namespace tarvelo
