/*
 * Tests expandLoops and buildExpandedList, which turn a script of numbered lines into the flat
 * list that a run works through. A loop line L00 A Nx B Ny Wn is replaced by two marker lines
 * enclosing n copies of lines x to y, each copy renumbered with Q, while the range itself stays
 * where it is. buildExpandedList also replaces each GT0 text line with its lettering between text
 * markers, and firstExpandedLineOf maps a script line to its first line in that list. Numbers that
 * do not convert raise ConversionError, while ranges past the script and lists over the line or
 * byte limits raise ExpansionError.
 */
#include "core/expansion.h"
#include "core/lettering.h"
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

using Lines = std::vector<std::string>;

// The markers are held as strings so the expected lists can mix them with literal lines.
const std::string kStart(kLoopStartMarker);
const std::string kEnd(kLoopEndMarker);

TEST(LoopExpansion, CopiesTheRangeAtTheLoopLineAndKeepsTheRangeInPlace)
{
    const Lines script = {"N000 G91", "N001 G01  X10  Y0  Z0", "N002 L00 A N001  B N001  W3"};
    const Lines expected = {"N000 G91",
                            "N001 G01  X10  Y0  Z0",
                            kStart,
                            "Q001 G01  X10  Y0  Z0",
                            "Q001 G01  X10  Y0  Z0",
                            "Q001 G01  X10  Y0  Z0",
                            kEnd};
    // The loop line itself does not appear; its markers and the copies take its place. Each copy
    // keeps its source number behind a Q, so Q001 appears three times.
    EXPECT_EQ(expandLoops(script), expected);
    // Without text lines, both functions give the same list.
    EXPECT_EQ(buildExpandedList(script), expected);
}

TEST(LoopExpansion, RangeAfterTheLoopLineIsCopiedAheadOfItself)
{
    const Lines script = {"N000 G91", "N001 L00 A N002  B N003  W2", "N002 G01  X1  Y0  Z0",
                          "N003 G04 H500"};
    const Lines expected = {"N000 G91",      kStart,          "Q002 G01  X1  Y0  Z0",
                            "Q003 G04 H500", "Q002 G01  X1  Y0  Z0", "Q003 G04 H500",
                            kEnd,            "N002 G01  X1  Y0  Z0", "N003 G04 H500"};
    // The copies of N002 and N003 are placed at the loop line, ahead of the originals, which still
    // follow in their own place.
    EXPECT_EQ(expandLoops(script), expected);
}

TEST(LoopExpansion, LoopLinesAreKnownByTheirCommandCodeOnly)
{
    // A remark that talks about a loop, and a script without loops or texts,
    // come out line for line.
    const Lines script = {"N000 G91", "N001 REM L00 A N001  B N001  W5", "N002 G01  X1  Y2  Z0",
                          "N003 "};
    EXPECT_EQ(buildExpandedList(script), script);
    EXPECT_EQ(expandLoops(script), script);
}

TEST(LoopExpansion, LoopLineInsideAnotherRangeIsCopiedInert)
{
    const Lines script = {"N000 G91", "N001 G01  X1  Y0  Z0", "N002 L00 A N001  B N001  W2",
                          "N003 L00 A N001  B N002  W1"};
    const Lines expected = {"N000 G91",
                            "N001 G01  X1  Y0  Z0",
                            kStart,
                            "Q001 G01  X1  Y0  Z0",
                            "Q001 G01  X1  Y0  Z0",
                            kEnd,
                            kStart,
                            "Q001 G01  X1  Y0  Z0",
                            "Q002 L00 A N001  B N001  W2",
                            kEnd};
    // The N003 loop copies its range N001 to N002. Inside that copy, the loop line N002 comes out
    // as the plain line Q002 and is not expanded again, while the original N002 still expands in
    // its own place.
    EXPECT_EQ(expandLoops(script), expected);
}

TEST(LoopExpansion, NoCopiesGiveOnlyTheMarkers)
{
    // b < a needs no line of the range, so even a range past the end is harmless.
    for (const std::string loop : {"N002 L00 A N001  B N000  W3", "N002 L00 A N001  B N001  W0",
                                   "N002 L00 A N007  B N005  W3", "N002 L00 A N001  B N-01  W3"}) {
        const Lines script = {"N000 G91", "N001 G01  X1  Y0  Z0", loop};
        const Lines expected = {"N000 G91", "N001 G01  X1  Y0  Z0", kStart, kEnd};
        // An empty count, a negative end or a start past the end all give an empty range, so no
        // line of it is ever looked up.
        EXPECT_EQ(expandLoops(script), expected) << loop;
    }
}

TEST(LoopExpansion, TextInsideARangeIsLetteredForEveryCopy)
{
    const Lines script = {"N000 G91", "N001 GT0 H10 Z1 A2 \"I\"", "N002 L00 A N001  B N001  W2"};
    const Lines list = buildExpandedList(script);
    // These are the lettering lines of one "I" for H10 Z1 A2, numbered from Q000 within the text.
    const Lines glyphI = {"Q000 G01  X0  Y0  Z-1", "Q001 G01  X0  Y10  Z0",
                          "Q002 G01  X0  Y0  Z1", "Q003 G00  X2  Y-10  Z0"};
    Lines expected = {"N000 G91"};
    auto appendText = [&] {
        expected.emplace_back(kTextStartMarker);
        expected.insert(expected.end(), glyphI.begin(), glyphI.end());
        expected.emplace_back(kTextEndMarker);
    };
    // The original text is lettered once in its own place, then once more for each of the two
    // copies inside the loop markers.
    appendText();
    expected.push_back(kStart);
    appendText();
    appendText();
    expected.push_back(kEnd);
    EXPECT_EQ(list, expected);
}

TEST(LoopExpansion, FirstExpandedLineOfEveryScriptLineIsWhereItsLinesBegin)
{
    // Loops over texts (every copy with its own start marker), a range after
    // its loop line, a loop without copies, texts with and without letters.
    const Lines scripts[] = {
        {"N000 G91", "N001 GT0 H10 Z1 A2 \"IL\"", "N002 L00 A N001  B N001  W2", "N003 G01 X1 Y0 Z0"},
        {"N000 G91", "N001 L00 A N002  B N003  W3", "N002 G01 X1 Y0 Z0", "N003 GT0 H10 Z1 A2 \"I\"",
         "N004 L00 A N002  B N002  W0", "N005 GT0 H10 Z1 A2 \"\"", "N006 G01 X0 Y1 Z0"},
    };
    for (const Lines& script : scripts) {
        const Lines list = buildExpandedList(script);
        // Asking for the index one past the last script line gives the size of the list.
        EXPECT_EQ(firstExpandedLineOf(script, script.size()), list.size());
        for (std::size_t k = 0; k < script.size(); ++k) {
            const std::size_t first = firstExpandedLineOf(script, k);
            ASSERT_LT(first, list.size()) << script[k];
            // Characters 5 to 7 hold the command code that follows "Nnnn ".
            const std::string code = script[k].substr(5, 3);
            // A loop line begins at its loop marker and a text line at its text marker. A text
            // with no letters produces no lines, so its first line is where the next script line
            // begins. Every other line maps to itself.
            const std::string expected = code == "L00"   ? std::string(kLoopStartMarker)
                                         : code != "GT0" ? script[k]
                                         : script[k].find("\"\"") == std::string::npos
                                             ? std::string(kTextStartMarker)
                                             : script[k + 1]; // no letters: the next line
            EXPECT_EQ(list[first], expected) << script[k];
        }
    }
}

TEST(LoopExpansion, RangePastTheScriptIsRefusedWithTheLoopLineNamed)
{
    struct Case {
        std::string loop;
        std::string mentions;
    };
    const Case cases[] = {
        {"N003 L00 A N001  B N004  W2", "N004"},  // b is the size of the script
        {"N003 L00 A N004  B N012  W2", "N012"},
        {"N003 L00 A N-01  B N001  W2", "N-01"},  // a negative index is outside too
    };
    for (const Case& c : cases) {
        const Lines script = {"N000 G91", "N001 G01  X1  Y0  Z0", "N002 M03", c.loop};
        try {
            expandLoops(script);
            ADD_FAILURE() << "no error for " << c.loop;
        } catch (const ExpansionError& e) {
            const std::string message = e.what();
            // The message names the loop line, the bound that is outside, and the last line N003
            // where the script ends.
            EXPECT_NE(message.find("Zeile N003"), std::string::npos) << message;
            EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
            EXPECT_NE(message.find("endet aber bei Zeile N003"), std::string::npos) << message;
        }
    }
}

TEST(LoopExpansion, NegativeCountMakesNoCopies)
{
    const Lines script = {"N000 G91", "N001 G01  X1  Y0  Z0", "N002 L00 A N001  B N001  W-3"};
    // Written out, the two markers are REM lines numbered N000 and Q000.
    EXPECT_EQ(expandLoops(script),
              (Lines{"N000 G91", "N001 G01  X1  Y0  Z0", "N000 REM >>> Start Aufl\xC3\xB6sung <<<",
                     "Q000 REM >>> Ende Aufl\xC3\xB6sung <<<"}));
}

TEST(LoopExpansion, NumbersThatDoNotConvertStopTheExpansion)
{
    for (const std::string loop :
         {"N002 L00 A N001  B N001  W3,5", "N002 L00 A N001  B N001  W",
          "N002 L00 A Nx01  B N001  W2", "N002 L00 A N001  B N001  W99999999999999999999",
          "N002 L00 A N001"}) {
        const Lines script = {"N000 G91", "N001 G01  X1  Y0  Z0", loop};
        // buildExpandedList fails on the same inputs. The cases are a decimal count, a missing
        // count, a letter in a line number, a count beyond long long, and a loop line cut short
        // after A.
        EXPECT_THROW(buildExpandedList(script), ConversionError) << loop;
        try {
            expandLoops(script);
            ADD_FAILURE() << "no error for " << loop;
        } catch (const ConversionError& e) {
            EXPECT_NE(std::string(e.what()).find("Zeile N002"), std::string::npos) << e.what();
        }
    }
}

TEST(LoopExpansion, HugeCountsAreRefusedBeforeAnythingIsBuilt)
{
    for (const std::string loop :
         {"N003 L00 A N001  B N001  W99999999", "N003 L00 A N001  B N002  W9223372036854775807",
          "N003 L00 A N001  B N002  W1000000"}) {
        const Lines script = {"N000 G91", "N001 G01  X1  Y0  Z0", "N002 M03", loop};
        try {
            expandLoops(script);
            ADD_FAILURE() << "no error for " << loop;
        } catch (const ExpansionError& e) {
            const std::string message = e.what();
            // Counts far past the limit, up to the largest long long, are refused with the limit
            // shown as 2.000.000 and the loop line named.
            EXPECT_NE(message.find("2.000.000"), std::string::npos) << message;
            EXPECT_NE(message.find("N003"), std::string::npos) << message;
        }
    }
}

TEST(LoopExpansion, LimitCountsEveryLineOfTheList)
{
    // Two script lines and two markers around the copies: the list is exactly
    // the limit with one copy fewer than the refused count.
    const long long fitting = static_cast<long long>(kMaxExpandedLines) - 4;
    const auto script = [](long long count) {
        return Lines{"N000 G91", "N001 M03", "N002 L00 A N001  B N001  W" + std::to_string(count)};
    };
    EXPECT_EQ(expandLoops(script(fitting)).size(), kMaxExpandedLines);
    // One copy more than fitting passes kMaxExpandedLines by exactly one line and is refused.
    EXPECT_THROW(expandLoops(script(fitting + 1)), ExpansionError);
}

TEST(LoopExpansion, LetteringBeyondTheLimitIsRefused)
{
    // 30000 letters "I" give 120002 lines per text, 99 copies and the original
    // about twelve million: refused while counting, before a line is built.
    const Lines script = {"N000 G91", "N001 GT0 H10 Z1 A2 \"" + std::string(30000, 'I') + "\"",
                          "N002 L00 A N001  B N001  W99"};
    // expandLoops leaves text lines unlettered: two script lines, two markers and 99 copies make
    // 103.
    EXPECT_EQ(expandLoops(script).size(), 103u);
    try {
        buildExpandedList(script);
        ADD_FAILURE() << "no error";
    } catch (const ExpansionError& e) {
        EXPECT_NE(std::string(e.what()).find("2.000.000"), std::string::npos) << e.what();
    }
}

TEST(LoopExpansion, ListsOfTooManyBytesAreRefusedBeforeAnythingIsBuilt)
{
    // Few lines, but each copy is long: a remark of 1000 characters copied two
    // million times would be 2 GB. Refused by its size, with the loop named;
    // a long line copied within the limit still expands.
    const std::string remark = "N001 REM " + std::string(1000, 'x');
    const auto script = [&](long long count) {
        return Lines{"N000 G91", remark, "N002 L00 A N001  B N001  W" + std::to_string(count)};
    };
    try {
        expandLoops(script(1999990));
        ADD_FAILURE() << "no error";
    } catch (const ExpansionError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("MiB"), std::string::npos) << message;
        EXPECT_NE(message.find("N002"), std::string::npos) << message;
    }
    // The largest count whose copies of the remark stay under kMaxExpandedBytes, less one copy as
    // margin. It expands to that many copies plus the two script lines and two markers.
    const long long fitting = static_cast<long long>(kMaxExpandedBytes / remark.size()) - 1;
    EXPECT_EQ(expandLoops(script(fitting)).size(), static_cast<std::size_t>(fitting) + 4);
    // Two loops that each fit but together do not.
    Lines twoLoops = script(fitting);
    twoLoops.push_back("N003 L00 A N001  B N001  W" + std::to_string(fitting));
    // The byte limit applies to the whole list, so the second loop's copies are added to the first
    // loop's.
    EXPECT_THROW(expandLoops(twoLoops), ExpansionError);
}

TEST(LoopExpansion, LetteringOfTooManyBytesIsRefused)
{
    // A text of long stroke lines (the depth is copied as written into every
    // plunge and lift) copied often: few lines, many bytes.
    const Lines script = {"N000 G91",
                          "N001 GT0 H10 Z" + std::string(200000, '1') + " A2 \"IIIIII\"",
                          "N002 L00 A N001  B N001  W99"};
    try {
        buildExpandedList(script);
        ADD_FAILURE() << "no error";
    } catch (const ExpansionError& e) {
        EXPECT_NE(std::string(e.what()).find("MiB"), std::string::npos) << e.what();
    }
}

TEST(Expansion, OutOfMemoryMessageReadsWordForWord)
{
    EXPECT_EQ(std::string(kOutOfMemoryMessage),
              "Der Arbeitsspeicher reicht dafür nicht aus. Bitte die Wiederholzahlen verkleinern "
              "oder die Texte kürzen.");
}

} // namespace
} // namespace tarvelo
