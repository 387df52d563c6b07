#include "core/lettering.h"

#include "core/expansion_limits.h"
#include "core/glyph_table.h"
#include "core/numbers.h"
#include "core/script_line.h"

#include <string_view>
#include <unordered_map>

namespace tarvelo {

namespace {

// The three values of a text line besides its text. The depth stays text: it is
// copied into the plunge, lift and jump lines exactly as the user wrote it.
struct TextParameters {
    long long height = 0;
    std::string depth;
    long double spacing = 0.0L;
};

TextParameters readParameters(std::string_view textLine)
{
    TextParameters parameters;
    parameters.depth = operandText(textLine, 'Z');
    try {
        parameters.height = parseInteger(operandText(textLine, 'H'));
        parameters.spacing = static_cast<long double>(parseInteger(operandText(textLine, 'A')));
    } catch (const ConversionError& e) {
        // The same error, told where it stands; a copy from a loop keeps its line's digits.
        throw ConversionError(e.text(), "Text in Zeile N" + characterSlice(textLine, 1, 3) +
                                            ": " + e.what());
    }
    return parameters;
}

// Without its closing quote a text line has no text at all.
std::string textOf(std::string_view textLine)
{
    return quotedTextClosed(textLine) ? quotedText(textLine) : std::string{};
}

// A fraction of the letter height rounded to a tenth of a millimetre. Computed
// in extended precision, step by step: H times f, then times 10, then rounded
// half to even. Where 10*f*H is a half in decimal, the extended value of f
// decides (H 14, f .225 gives 3,1; in double it would be 3,2), and the strokes
// of existing jobs depend on that.
long double scaledLength(long double fraction, long long height)
{
    const long double product = static_cast<long double>(height) * fraction;
    const long double tenths = product * 10.0L;
    return static_cast<long double>(roundHalfEvenLD(tenths)) / 10.0L;
}

std::string numberText(long double value) { return formatGeneral(static_cast<double>(value)); }

std::string valueText(const GlyphValue& value, const TextParameters& parameters)
{
    switch (value.kind) {
    case GlyphValueKind::Zero:
        return "0";
    case GlyphValueKind::Fraction:
        return (value.negative ? "-" : "") +
               numberText(scaledLength(value.fraction, parameters.height));
    case GlyphValueKind::FractionPlusSpacing:
        return numberText(scaledLength(value.fraction, parameters.height) + parameters.spacing);
    case GlyphValueKind::Spacing:
        return numberText(parameters.spacing);
    case GlyphValueKind::SpacingMinusFraction:
        return numberText(parameters.spacing - scaledLength(value.fraction, parameters.height));
    case GlyphValueKind::FixedMillimetres:
        return value.fixedText;
    }
    return "0";
}

std::string pointText(const GlyphMove& move, const TextParameters& parameters)
{
    return " X" + valueText(move.x, parameters) + "  Y" + valueText(move.y, parameters);
}

std::string arcText(const GlyphMove& move, const TextParameters& parameters)
{
    return " R" + valueText(move.x, parameters) + "  AW" + std::to_string(move.startAngle) +
           "  EW" + std::to_string(move.endAngle);
}

// The line after its label: command code and operands.
std::string moveText(const GlyphMove& move, const TextParameters& parameters)
{
    switch (move.kind) {
    case GlyphMoveKind::Plunge:
        return "G01  X0  Y0  Z-" + parameters.depth;
    case GlyphMoveKind::Lift:
        return "G01  X0  Y0  Z" + parameters.depth;
    case GlyphMoveKind::Stroke:
        return "G01 " + pointText(move, parameters) + "  Z0";
    case GlyphMoveKind::Jump:
        return "G00 " + pointText(move, parameters) + "  Z" + parameters.depth;
    case GlyphMoveKind::Approach:
        return "G00 " + pointText(move, parameters) + "  Z0";
    case GlyphMoveKind::ArcCw:
        return "G02 " + arcText(move, parameters);
    case GlyphMoveKind::ArcCcw:
        return "G03 " + arcText(move, parameters);
    }
    return {};
}

// Upper-case letters that begin with the plunge number their lines from 000,
// every other glyph from 001. Nothing reads the labels; they only keep the
// generated lines recognisable.
int firstLabel(const Glyph& glyph)
{
    const bool upperCase = glyph.character >= 'A' && glyph.character <= 'Z';
    const bool startsWithPlunge =
        !glyph.moves.empty() && glyph.moves.front().kind == GlyphMoveKind::Plunge;
    return upperCase && startsWithPlunge ? 0 : 1;
}

void appendGlyph(const Glyph& glyph, const TextParameters& parameters,
                 std::vector<std::string>& out)
{
    int label = firstLabel(glyph);
    for (const GlyphMove& move : glyph.moves)
        out.push_back("Q" + lineNumberText(label++) + " " + moveText(move, parameters));
}

bool isTextLine(std::string_view line) { return commandCode(line) == "GT0"; }

} // namespace

std::size_t letterLineCount(std::string_view textLine)
{
    const std::string text = textOf(textLine);
    if (text.empty())
        return 0;
    std::size_t count = 2; // the markers
    // Every byte of a multi-byte UTF-8 character is >= 0x80 and the table holds
    // ASCII only, so looking up byte by byte skips such characters whole.
    for (char c : text)
        if (const Glyph* glyph = findGlyph(c))
            count += glyph->moves.size();
    return count;
}

std::vector<std::string> letterTextLine(std::string_view textLine)
{
    const std::string text = textOf(textLine);
    const TextParameters parameters = readParameters(textLine);
    std::vector<std::string> out;
    if (text.empty())
        return out;
    out.reserve(letterLineCount(textLine));
    out.emplace_back(kTextStartMarker);
    // A character without a glyph gives no lines and no advance.
    for (char c : text)
        if (const Glyph* glyph = findGlyph(c))
            appendGlyph(*glyph, parameters, out);
    out.emplace_back(kTextEndMarker);
    return out;
}

std::vector<std::string> machText(const std::vector<std::string>& list)
{
    // Count first, so that a list of texts too long to hold is refused before
    // any of it is built.
    std::size_t total = 0;
    for (const std::string& line : list) {
        total += isTextLine(line) ? letterLineCount(line) : 1;
        if (total > kMaxExpandedLines)
            throw ExpansionError(expandedListTooLongMessage("Die Texte des Programms"));
    }
    // Then the bytes. The strokes of a text do not depend on the first character
    // of its line, so the copies a loop made are lettered once for the count.
    std::unordered_map<std::string_view, std::size_t> strokeBytes;
    std::size_t bytes = 0;
    for (const std::string& line : list) {
        if (!isTextLine(line)) {
            bytes += line.size();
        } else {
            const std::string_view key = std::string_view(line).substr(1);
            auto found = strokeBytes.find(key);
            if (found == strokeBytes.end()) {
                std::size_t size = 0;
                for (const std::string& stroke : letterTextLine(line))
                    size += stroke.size();
                found = strokeBytes.emplace(key, size).first;
            }
            bytes += found->second;
        }
        if (bytes > kMaxExpandedBytes)
            throw ExpansionError(expandedListTooLargeMessage("Die Texte des Programms"));
    }
    std::vector<std::string> out;
    out.reserve(total);
    for (const std::string& line : list) {
        if (!isTextLine(line)) {
            out.push_back(line);
            continue;
        }
        std::vector<std::string> strokes = letterTextLine(line);
        out.insert(out.end(), std::make_move_iterator(strokes.begin()),
                   std::make_move_iterator(strokes.end()));
    }
    return out;
}

} // namespace tarvelo
