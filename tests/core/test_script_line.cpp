/*
 * Checks the helpers that read single script lines and the checks that flag lines the machine
 * cannot read. Lines start with "N" and a three-digit number. The command code sits at character
 * positions six to eight. Operands are found after their key letter. Remarks and quoted text are
 * read from fixed points. unreadableReason judges one line, and unreadableLines collects the
 * flagged lines of a script with zero-based indices. The note and the message then render that
 * list counting from one. Every position and offset counts UTF-8 characters, so an umlaut counts
 * as one.
 */
#include <gtest/gtest.h>

#include "core/script_line.h"

namespace tarvelo {
namespace {

TEST(ScriptLine, LineNumberTextPadsToThreeDigits)
{
    EXPECT_EQ(lineNumberText(0), "000");
    EXPECT_EQ(lineNumberText(5), "005");
    EXPECT_EQ(lineNumberText(42), "042");
    EXPECT_EQ(lineNumberText(999), "999");
    // Numbers past 999 are not cut to three digits; the fourth digit is what later shifts the
    // command code and makes such a line unreadable.
    EXPECT_EQ(lineNumberText(1000), "1000");
    EXPECT_EQ(lineNumberText(12345), "12345");
    EXPECT_EQ(linePrefix(7), "N007 ");
    EXPECT_EQ(linePrefix(0) + "G91", kStartLine);
}

TEST(ScriptLine, CommandCodeIsPositionsSixToEight)
{
    // Positions are one-based: in "N001 G01" characters one to five are "N001 ", so six to eight
    // give "G01". The "Q003" case shows the first letter plays no part in reading the code.
    const struct { const char* line; const char* code; } cases[] = {
        {"N000 G91", "G91"},
        {"N001 G01  X10  Y2,5  Z0", "G01"},
        {"N006 L00 A N001  B N005  W3", "L00"},
        {"N000 REM >>> Text Start <<<", "REM"},
        {"Q003 G02  R5  AW0  EW180", "G02"},
        {"N007 M03", "M03"},
        {"N007 ", ""},   // placeholder
        {"N007 G", "G"}, // a short line gives what is there
        {"", ""},
        // A four-digit number shifts the code out of place; readers see " G0".
        {"N1000 G01  X1  Y0  Z0", " G0"},
        // Positions count characters: "Ä" is two bytes but one position.
        {"N001 ÄÖÜ G01", "ÄÖÜ"},
        {"NÄ01 G01", "G01"},
    };
    // The line is streamed so a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(commandCode(c.line), c.code) << c.line;
}

TEST(ScriptLine, PlaceholderIsNumberAndBlankAlone)
{
    // A placeholder is the number and one blank with nothing after. A missing blank ("N005") or a
    // lone command letter ("N005 M") is not one.
    EXPECT_TRUE(isPlaceholder("N005 "));
    EXPECT_FALSE(isPlaceholder("N005 G01  X1  Y0  Z0"));
    EXPECT_FALSE(isPlaceholder("N005"));
    EXPECT_FALSE(isPlaceholder(""));
    EXPECT_FALSE(isPlaceholder("N005 M"));
}

TEST(ScriptLine, OperandsFollowTheReadingRule)
{
    // The offset counts characters from the key to the operand's start. The operand ends at the
    // next blank or the line's end. Example: key 'A', offset 3 on "A N001" skips "A N" and gives
    // "001". Offset 2 on "AW0" skips "AW" and gives "0".
    const struct { const char* line; char key; int offset; const char* expected; } cases[] = {
        {"N001 G01  X10  Y2,5  Z0", 'X', 1, "10"},
        {"N001 G01  X10  Y2,5  Z0", 'Y', 1, "2,5"},
        {"N001 G01  X10  Y2,5  Z0", 'Z', 1, "0"},
        {"N003 G01  X0  Y0  Z-1,5", 'X', 1, "0"},
        {"N003 G01  X0  Y0  Z-1,5", 'Y', 1, "0"},
        {"N003 G01  X0  Y0  Z-1,5", 'Z', 1, "-1,5"},
        {"N002 G04 H500", 'H', 1, "500"},
        {"N006 L00 A N001  B N005  W3", 'A', 3, "001"},
        {"N006 L00 A N001  B N005  W3", 'B', 3, "005"},
        {"N006 L00 A N001  B N005  W3", 'W', 1, "3"},
        {"N004 G02  R12,5  AW0  EW90", 'R', 1, "12,5"},
        {"N004 G02  R12,5  AW0  EW90", 'A', 2, "0"},
        {"N004 G02  R12,5  AW0  EW90", 'E', 2, "90"},
        {"N004 G03  R3  AW360  EW270", 'A', 2, "360"},
        {"N008 GT0 H10 Z1 A2 \"AB C\"", 'H', 1, "10"},
        {"N008 GT0 H10 Z1 A2 \"AB C\"", 'Z', 1, "1"},
        {"N008 GT0 H10 Z1 A2 \"AB C\"", 'A', 1, "2"},
        {"N001 G01  X10  Y2,5  Z0", 'R', 1, ""},   // key absent
        {"N001 G01  X", 'X', 1, ""},                // key at the end
        {"N001 G01  X", 'X', 5, ""},                // offset beyond the end
        // The first occurrence wins, wherever it stands.
        {"N001 REM X marks  X5", 'X', 1, ""},
        // Offsets count characters, not bytes.
        {"N001 REM Aß7 rest", 'A', 2, "7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(operandText(c.line, c.key, c.offset), c.expected)
            << c.line << " key " << c.key;
}

// The text starts two characters after the first 'M'. In "N000 REM >>>" the 'M' is character
// eight, so the remark begins at ten. Leading and trailing blanks are kept. A line with no 'M'
// gives an empty remark.
TEST(ScriptLine, RemarkIsReadWholeFromTwoAfterTheFirstM)
{
    EXPECT_EQ(remarkText("N000 REM >>> Text Start <<<"), ">>> Text Start <<<");
    EXPECT_EQ(remarkText("N012 REM  zwei  Blanks "), " zwei  Blanks ");
    EXPECT_EQ(remarkText("N012 REM Größe ändern"), "Größe ändern");
    EXPECT_EQ(remarkText("N012 REM "), "");
    EXPECT_EQ(remarkText("N012 REM"), "");
    EXPECT_EQ(remarkText("N012 G01"), "");
}

// An unclosed quote yields the rest of the line, and only quotedTextClosed tells it apart from a
// closed one. A line without quotes gives empty text and false.
TEST(ScriptLine, QuotedTextLiesBetweenTheFirstTwoQuotes)
{
    EXPECT_EQ(quotedText("N008 GT0 H10 Z1 A2 \"Hallo Welt\""), "Hallo Welt");
    EXPECT_TRUE(quotedTextClosed("N008 GT0 H10 Z1 A2 \"Hallo Welt\""));
    EXPECT_EQ(quotedText("N008 GT0 H10 Z1 A2 \"\""), "");
    EXPECT_TRUE(quotedTextClosed("N008 GT0 H10 Z1 A2 \"\""));
    EXPECT_EQ(quotedText("N008 GT0 H10 Z1 A2 \"offen"), "offen");
    EXPECT_FALSE(quotedTextClosed("N008 GT0 H10 Z1 A2 \"offen"));
    EXPECT_EQ(quotedText("N008 GT0 H10 Z1 A2"), "");
    EXPECT_FALSE(quotedTextClosed("N008 GT0 H10 Z1 A2"));
    EXPECT_EQ(quotedText("N008 GT0 \"a\" \"b\""), "a");
}

// characterSlice takes a zero-based start and a count. "aÄbÖc" from 1 for 3 gives "ÄbÖ". A count
// past the end is clipped to "c", and a start past the end gives "".
TEST(ScriptLine, CharacterHelpersCountCodePoints)
{
    EXPECT_EQ(characterCount(""), 0u);
    EXPECT_EQ(characterCount("N001 Ä"), 6u);
    EXPECT_EQ(characterCount("€"), 1u);
    EXPECT_EQ(characterSlice("aÄbÖc", 1, 3), "ÄbÖ");
    EXPECT_EQ(characterSlice("aÄbÖc", 4, 10), "c");
    EXPECT_EQ(characterSlice("aÄbÖc", 9, 2), "");
    EXPECT_EQ(characterSlice("aÄbÖc", 0, 0), "");
}

// Lines the readers pass over although they carry something are named with
// why; what the program writes, placeholders and bare numbers are not.
TEST(ScriptLine, UnreadableLinesAreNamedWithTheirReason)
{
    const struct {
        const char* line;
        // Only a part of the reason is matched, so its wording may grow around it.
        const char* reasonPart; // nullptr: readable
    } cases[] = {
        {"N000 G91", nullptr},
        {"N001 G01  X10  Y2,5  Z0", nullptr},
        {"N002 G01 X1 Y0 Z0", nullptr}, // one blank less: the keys still find the fields
        {"N003 GT0 H10 Z1 A2 \"AB\"", nullptr},
        {"N004 REM frei", nullptr},
        {"N005 L00 A N001  B N002  W2", nullptr},
        {"N006 M09", nullptr},
        {"N007 ", nullptr},
        {"", nullptr},
        {"N008", nullptr},
        {"N1000 G01  X10  Y0  Z0", "die Zeilennummer hat 4 Ziffern statt drei"},
        {"N12345 M03", "die Zeilennummer hat 5 Ziffern statt drei"},
        {"N01 G01  X10  Y0  Z0", "die Zeilennummer hat 2 Ziffern statt drei"},
        {"N1 M03", "die Zeilennummer hat 1 Ziffer statt drei"},
        {"N001 g01  X10  Y0  Z0", "der Befehl \u201Eg01\u201C ist kleingeschrieben, die Maschine kennt nur \u201EG01\u201C"},
        {"N001 G05  X1", "an Stelle 6 bis 8 steht \u201EG05\u201C, kein Befehl des Skripts"},
        {"G01  X10  Y0  Z0", "die Zeile beginnt nicht mit \u201EN\u201C"},
        {"M03", "die Zeile ist zu kurz"},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> reason = unreadableReason(c.line);
        if (!c.reasonPart) {
            EXPECT_FALSE(reason) << c.line << ": " << *reason;
            continue;
        }
        // ASSERT leaves the whole test, so the find below is never reached with an empty reason.
        ASSERT_TRUE(reason) << c.line;
        EXPECT_NE(reason->find(c.reasonPart), std::string::npos) << c.line << ": " << *reason;
    }
}

TEST(ScriptLine, UnreadableLinesAreListedCountedFromOneInNoteAndMessage)
{
    const std::vector<std::string> script{"N000 G91", "N001 G01  X10  Y0  Z0", "N002 REM x",
                                          "N1000 G01  X10  Y0  Z0", "N004 g04 H5"};
    const std::vector<UnreadableLine> found = unreadableLines(script);
    // Of the five lines, only the four-digit number and the lowercase command are flagged.
    ASSERT_EQ(found.size(), 2u);
    // Indices are zero-based: the fourth line has index 3, while the note and message say "Zeile
    // 4".
    EXPECT_EQ(found[0].index, 3u);
    EXPECT_EQ(found[0].text, "N1000 G01  X10  Y0  Z0");
    EXPECT_EQ(found[1].index, 4u);

    // The note names only the first line and counts the rest; with two found that is "1 weitere
    // Zeile" in the singular.
    EXPECT_EQ(unreadableLinesNote(found),
              "Nicht lesbar, wird \u00FCbergangen: Zeile 4 \u201EN1000 G01  X10  Y0  Z0\u201C \u2013 die "
              "Zeilennummer hat 4 Ziffern statt drei, so steht der Befehl nicht an Stelle 6 bis 8 "
              "(und 1 weitere Zeile)");
    EXPECT_EQ(unreadableLinesMessage(found),
              "Diese 2 Zeilen kann die Maschine nicht lesen; Vorschau, Fr\u00E4sen und Export \u00FCbergehen sie:\n"
              "\nZeile 4 \u201EN1000 G01  X10  Y0  Z0\u201C \u2013 die Zeilennummer hat 4 Ziffern statt drei, so "
              "steht der Befehl nicht an Stelle 6 bis 8"
              "\nZeile 5 \u201EN004 g04 H5\u201C \u2013 der Befehl \u201Eg04\u201C ist kleingeschrieben, die "
              "Maschine kennt nur \u201EG04\u201C"
              "\n\nBitte die Zeilen im Skript l\u00F6schen und mit den Befehlsfenstern neu eingeben.");
    // A script with nothing unreadable gives an empty list, and an empty list gives an empty note.
    EXPECT_TRUE(unreadableLines({"N000 G91", "N001 M03"}).empty());
    EXPECT_EQ(unreadableLinesNote({}), "");

    // A long list names ten lines and counts the rest.
    const std::vector<UnreadableLine> many = unreadableLines(std::vector<std::string>(13, "N0001 M03"));
    // Thirteen four-digit lines: the message names the first ten and counts the other three. The
    // note names one and counts twelve.
    const std::string message = unreadableLinesMessage(many);
    EXPECT_NE(message.find("Zeile 10 "), std::string::npos);
    EXPECT_EQ(message.find("Zeile 11 "), std::string::npos);
    EXPECT_NE(message.find("\u2026 und 3 weitere"), std::string::npos);
    EXPECT_NE(unreadableLinesNote(many).find("(und 12 weitere Zeilen)"), std::string::npos);
}

} // namespace
} // namespace tarvelo
