#include "core/lettering.h"

#include "core/expansion.h"
#include "core/glyph_table.h"
#include "core/numbers.h"
#include "core/script_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

using Lines = std::vector<std::string>;

const std::string kStart(kTextStartMarker);
const std::string kEnd(kTextEndMarker);

std::string textLine(const std::string& text, const std::string& height = "10",
                     const std::string& depth = "1", const std::string& spacing = "2")
{
    return "N001 GT0 H" + height + " Z" + depth + " A" + spacing + " \"" + text + "\"";
}

TEST(Lettering, LetterIWithItsLabelsAndMarkers)
{
    const Lines expected = {kStart,
                            "Q000 G01  X0  Y0  Z-1",
                            "Q001 G01  X0  Y10  Z0",
                            "Q002 G01  X0  Y0  Z1",
                            "Q003 G00  X2  Y-10  Z0",
                            kEnd};
    EXPECT_EQ(letterTextLine(textLine("I")), expected);
}

TEST(Lettering, LetterAScalesWithTheHeightAndAddsTheSpacing)
{
    const Lines expected = {kStart,
                            "Q000 G01  X0  Y0  Z-1",
                            "Q001 G01  X3  Y10  Z0",
                            "Q002 G01  X3  Y-10  Z0",
                            "Q003 G00  X-1  Y3  Z1",
                            "Q004 G01  X-4  Y0  Z0",
                            "Q005 G01  X0  Y0  Z1",
                            "Q006 G00  X7  Y-3  Z0",
                            kEnd};
    EXPECT_EQ(letterTextLine(textLine("A")), expected);
    // H 9: the advance is the single number 4,5 + A.
    EXPECT_EQ(letterTextLine(textLine("A", "9")).at(7), "Q006 G00  X6,5  Y-2,7  Z0");
}

TEST(Lettering, LengthsAreRoundedInExtendedPrecision)
{
    // 14 * .225 * 10 is 31.5 in double and rounds to 32; in extended it is just
    // below 31.5 and rounds to 31. The bowl of "B" must get 3,1.
    const Lines b = letterTextLine(textLine("B", "14"));
    EXPECT_EQ(b.at(3), "Q002 G01  X3,1  Y0  Z0");
    EXPECT_EQ(b.at(4), "Q003 G02  R3,1  AW0  EW180");
    EXPECT_EQ(b.at(5), "Q004 G01  X-3,1  Y0  Z0");
}

TEST(Lettering, UnusualValuesOfTheTable)
{
    struct Case {
        std::string text, height, spacing;
        std::size_t index;
        std::string line;
    };
    const Case cases[] = {
        // "Q" ends with A - .1, one number with its own sign.
        {"Q", "10", "0", 11, "Q011 G00  X-1  Y0  Z0"},
        {"Q", "10", "2", 11, "Q011 G00  X1  Y0  Z0"},
        // The full stop is 0,1 mm whatever the height.
        {".", "50", "2", 2, "Q002 G01  X0,1  Y0  Z0"},
        {".", "8", "2", 2, "Q002 G01  X0,1  Y0  Z0"},
        // The blank is only an advance, numbered from 001.
        {" ", "10", "2", 1, "Q001 G00  X5  Y0  Z0"},
        // Lower case and glyphs that start with an approach number from 001.
        {"i", "10", "2", 1, "Q001 G01  X0  Y0  Z-1"},
        {"i", "10", "2", 4, "Q004 G01  X0  Y-0,1  Z0"},
        {"L", "10", "2", 1, "Q001 G00  X0  Y10  Z0"},
        // A counter-clockwise arc keeps its angles as the table writes them.
        {"6", "10", "2", 3, "Q003 G03  R10  AW316  EW265"},
    };
    for (const Case& c : cases) {
        const Lines lines = letterTextLine(textLine(c.text, c.height, "1", c.spacing));
        ASSERT_GT(lines.size(), c.index) << c.text;
        EXPECT_EQ(lines[c.index], c.line) << c.text << " H" << c.height << " A" << c.spacing;
    }
}

TEST(Lettering, DepthIsCopiedAsWrittenNeverConverted)
{
    for (const std::string depth : {"0,5", "abc"}) {
        const Lines lines = letterTextLine(textLine("K", "10", depth));
        EXPECT_EQ(lines.at(1), "Q000 G01  X0  Y0  Z-" + depth);
        EXPECT_EQ(lines.at(3), "Q002 G00  X5  Y0  Z" + depth);       // the jump
        EXPECT_EQ(lines.at(7), "Q006 G01  X0  Y0  Z" + depth);       // the lift
    }
}

TEST(Lettering, CharactersWithoutGlyphAndEmptyTexts)
{
    EXPECT_EQ(letterTextLine(textLine("A#B")), letterTextLine(textLine("AB")));
    EXPECT_EQ(letterTextLine(textLine("Aä,B")), letterTextLine(textLine("AB")));
    EXPECT_NE(letterTextLine(textLine("a")), letterTextLine(textLine("A")));
    EXPECT_EQ(letterTextLine(textLine("#")), (Lines{kStart, kEnd}));
    EXPECT_EQ(letterTextLine(textLine("Ü")), (Lines{kStart, kEnd}));
    // An empty text, or one without its closing quote, gives no line at all.
    EXPECT_TRUE(letterTextLine(textLine("")).empty());
    EXPECT_TRUE(letterTextLine("N001 GT0 H10 Z1 A2 \"ABC").empty());
    EXPECT_TRUE(letterTextLine("N001 GT0 H10 Z1 A2").empty());
    EXPECT_EQ(letterLineCount("N001 GT0 H10 Z1 A2 \"ABC"), 0u);
}

TEST(Lettering, HeightOrSpacingThatIsNoWholeNumberStops)
{
    EXPECT_THROW(letterTextLine(textLine("A", "10,5")), ConversionError);
    EXPECT_THROW(letterTextLine(textLine("A", "10", "1", "x")), ConversionError);
    EXPECT_THROW(letterTextLine("N001 GT0 Z1 A2 \"A\""), ConversionError);
    try {
        machText({"N000 G91", textLine("A", "1.5")});
        ADD_FAILURE() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.text(), "1.5");
        EXPECT_NE(std::string(e.what()).find("Zeile N001"), std::string::npos) << e.what();
    }
}

TEST(Lettering, MachTextReplacesTextLinesAndPassesEverythingElse)
{
    const Lines list = {"N000 G91",
                        "N000 REM >>> Start Auflösung <<<",
                        textLine("I"),
                        "Q001 GT0 H10 Z1 A2 \"I\"",
                        "Q000 REM >>> Ende Auflösung <<<",
                        "N002 G01  X1  Y0  Z0",
                        textLine("")};
    const Lines lettered = letterTextLine(textLine("I"));
    Lines expected = {list[0], list[1]};
    expected.insert(expected.end(), lettered.begin(), lettered.end());
    expected.insert(expected.end(), lettered.begin(), lettered.end());
    expected.push_back(list[4]);
    expected.push_back(list[5]);
    EXPECT_EQ(machText(list), expected);
}

TEST(Lettering, TextsBeyondTheLimitAreRefused)
{
    // "E" has eleven moves: 200000 of them are 2.2 million lines.
    EXPECT_THROW(machText({textLine(std::string(200000, 'E'))}), ExpansionError);
}

TEST(GlyphTable, CoversExactlyTheCharactersOfTheTextDialog)
{
    std::set<char> expected = {' ', '-', '+', '=', '.'};
    for (char c = 'A'; c <= 'Z'; ++c)
        expected.insert(c);
    for (char c = 'a'; c <= 'z'; ++c)
        expected.insert(c);
    for (char c = '0'; c <= '9'; ++c)
        expected.insert(c);
    std::set<char> actual;
    for (const Glyph& glyph : glyphTable())
        actual.insert(glyph.character);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(findGlyph('#'), nullptr);
    EXPECT_EQ(findGlyph('\xC3'), nullptr);
}

// Where the tool stands after a list of generated lines, and whether the plunges
// and lifts keep it at the engraving depth exactly while it engraves.
struct Walk {
    double x = 0.0;
    double y = 0.0;
    int depth = 0; // plunges minus lifts
    std::string fault;
};

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

Walk walkGlyph(const Lines& lines)
{
    Walk walk;
    auto fault = [&](const std::string& line, const std::string& what) {
        if (walk.fault.empty())
            walk.fault = what + " in \"" + line + "\"";
    };
    for (const std::string& line : lines) {
        if (line == kStart || line == kEnd)
            continue;
        const std::string code = commandCode(line);
        const bool down = walk.depth == 1;
        if (code == "G02" || code == "G03") {
            if (!down)
                fault(line, "arc above the workpiece");
            const double r = parseDecimal(operandText(line, 'R'));
            const double a = radians(static_cast<double>(parseInteger(operandText(line, 'A', 2))));
            const double e = radians(static_cast<double>(parseInteger(operandText(line, 'E', 2))));
            walk.x += r * (std::sin(e) - std::sin(a));
            walk.y += r * (std::cos(e) - std::cos(a));
            continue;
        }
        const double x = parseDecimal(operandText(line, 'X'));
        const double y = parseDecimal(operandText(line, 'Y'));
        const std::string z = operandText(line, 'Z');
        if (code == "G01" && z == "-1") {
            if (down || x != 0.0 || y != 0.0)
                fault(line, "plunge while down");
            walk.depth = 1;
        } else if (code == "G01" && z == "1") {
            if (!down || x != 0.0 || y != 0.0)
                fault(line, "lift while up");
            walk.depth = 0;
        } else if (code == "G01" && z == "0") {
            if (!down)
                fault(line, "stroke above the workpiece");
        } else if (code == "G00" && z == "1") {
            if (!down)
                fault(line, "jump while up");
        } else if (code == "G00" && z == "0") {
            if (down)
                fault(line, "rapid move in the workpiece");
        } else {
            fault(line, "unexpected line");
        }
        walk.x += x;
        walk.y += y;
    }
    return walk;
}

TEST(GlyphTable, EveryGlyphEngravesAtDepthAndEndsOnTheBaselineOrWhereTheTableSays)
{
    // At H 1000 every length of the table is a whole number of millimetres, so
    // the offsets below are the table's own geometry. The glyphs that do not come
    // back to the baseline are kept as they are: jobs rely on where they end.
    const std::map<char, double> offBaseline = {
        {'S', -7.157}, {'s', -5.294}, {'y', 3.393}, {'6', 2.704}, {'9', -0.557}};
    for (const Glyph& glyph : glyphTable()) {
        const std::string c(1, glyph.character);
        const Lines lines = letterTextLine(textLine(c, "1000", "1", "0"));
        ASSERT_EQ(lines.size(), glyph.moves.size() + 2) << c;
        // Labels run on from 000 or 001 without a gap.
        const int first = std::stoi(lines[1].substr(1, 3));
        for (std::size_t i = 1; i + 1 < lines.size(); ++i)
            EXPECT_EQ(lines[i].substr(0, 4), "Q" + lineNumberText(first + static_cast<int>(i) - 1))
                << c;
        const Walk walk = walkGlyph(lines);
        EXPECT_EQ(walk.fault, "") << c << ": " << glyph.source;
        EXPECT_EQ(walk.depth, 0) << c << " does not end at the height it began";
        const auto odd = offBaseline.find(glyph.character);
        const double expectedY = odd == offBaseline.end() ? 0.0 : odd->second;
        EXPECT_NEAR(walk.y, expectedY, 0.001) << c << ": " << glyph.source;
        // With no spacing, "I", "i" and "j" end right at their stem; none goes back.
        EXPECT_GE(walk.x, -0.001) << c << " ends left of where it began";
    }
}

TEST(GlyphTable, UpperCaseLettersThatStartWithThePlungeCountFromZero)
{
    for (const Glyph& glyph : glyphTable()) {
        const Lines lines = letterTextLine(textLine(std::string(1, glyph.character)));
        const bool fromZero = glyph.character >= 'A' && glyph.character <= 'Z' &&
                              glyph.moves.front().kind == GlyphMoveKind::Plunge;
        EXPECT_EQ(lines.at(1).substr(0, 4), fromZero ? "Q000" : "Q001") << glyph.character;
    }
}

} // namespace
} // namespace tarvelo
