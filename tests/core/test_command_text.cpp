/*
 * Tests the text helpers behind the command dialogs: counting and snapping the pulses of a length,
 * the checks that refuse a dialog's input, and the builders that write each command line. A check
 * returns a Check that is empty when the input is accepted and otherwise holds the message text,
 * caption and icon. textOf turns both outcomes into one string so that tables can compare them.
 * Lengths use a decimal comma as in the settings file, and configured() sets a travel per pulse
 * for all three axes.
 */
#include <gtest/gtest.h>

#include "core/command_text.h"

#include <string>

namespace tarvelo {
namespace {

const char* kXTravel = "0,04347826087"; // 23 pulses per millimetre, rounded up a little

MachineSettings configured()
{
    MachineSettings s;
    s.setText(Setting::XTakt, kXTravel);
    s.setText(Setting::YTakt, kXTravel);
    s.setText(Setting::ZTakt, "0,25");
    return s;
}

// An empty Check means accepted, and the placeholder "(accepted)" lets acceptances and refusals
// share one expected column.
std::string textOf(const Check& c) { return c ? c->text : std::string("(accepted)"); }

// Typing a length shows its pulses; leaving the field snaps it to them.
TEST(CommandText, LengthsShowTheirPulsesAndSnapToThem)
{
    const struct {
        const char* travel;
        const char* typed;
        long long pulses;
        const char* snapped;
    } cases[] = {
        {kXTravel, "10", 230, "10"},   {kXTravel, "0,5", 11, "0,478"},
        {kXTravel, "2,5", 57, "2,478"}, {kXTravel, "-3", -69, "-3"},
        {kXTravel, "5", 115, "5"},      {"0,25", "1,3", 5, "1,25"},
        {"0,25", "0,375", 2, "0,5"},    {"0,25", "0,125", 0, "0"},
        {"0,25", "-0,125", 0, "0"},
    };
    for (const auto& c : cases) {
        // The typed length is divided by the travel and rounded, with halves going to the even
        // count: 0,375 / 0,25 = 1,5 gives 2, while 0,125 / 0,25 = 0,5 and -0,5 both give 0.
        // Because the travel is a little over 1/23, 10 gives 230 pulses but 0,5 gives 11.
        const auto pulses = pulseCount(c.typed, c.travel);
        ASSERT_TRUE(pulses) << c.typed;
        EXPECT_EQ(*pulses, c.pulses) << c.typed;
        // The pulses go back in as text, as a label would show them. snappedLength multiplies them
        // by the travel, so 11 × 0,04347826087 = 0,47826… is written as "0,478" and 230 pulses
        // come back as "10".
        EXPECT_EQ(snappedLength(c.travel, std::to_string(*pulses)), c.snapped) << c.typed;
    }
}

TEST(CommandText, WhatCannotBeComputedLeavesLabelAndFieldAlone)
{
    // An empty text, a lone sign or comma, a decimal point instead of a comma, and letters all
    // give no count.
    for (const char* typed : {"", "-", ",", "1.5", "abc"})
        EXPECT_FALSE(pulseCount(typed, kXTravel)) << typed;
    // A zero, empty or non-numeric travel gives no count, so the division never runs with a zero
    // divisor.
    for (const char* travel : {"0", "0,0", "", "x"})
        EXPECT_FALSE(pulseCount("10", travel)) << travel;
    EXPECT_FALSE(pulseCount("1E300", "1E-300")); // more pulses than can be counted
    EXPECT_FALSE(snappedLength("x", "12"));
    // An empty pulse text gives no snapped length, just as an unreadable travel does.
    EXPECT_FALSE(snappedLength(kXTravel, ""));
}

TEST(CommandText, StraightMovesAreWrittenInTheirLayout)
{
    // Fields are joined with two spaces. The axes a command does not move are written as 0: Z for
    // a line, and X and Y for a Z infeed.
    EXPECT_EQ(lineCommand("10", "2,5"), "G01  X10  Y2,5  Z0");
    EXPECT_EQ(positioningCommand("-3", "0", "5"), "G00  X-3  Y0  Z5");
    EXPECT_EQ(zInfeedCommand("-1,5"), "G01  X0  Y0  Z-1,5");
}

// The zero tests compare the texts as typed, after the travel check.
TEST(CommandText, StraightMoveChecksRefuseInTheirOrder)
{
    // Copies with one axis travel set to 0 stand for an unconfigured machine, one per axis that
    // the checks below need.
    const MachineSettings ok = configured();
    MachineSettings noY = ok;
    noY.setText(Setting::YTakt, "0");
    MachineSettings noZ = ok;
    noZ.setText(Setting::ZTakt, "0");
    const std::string zero = "X und Y=0 macht keinen Sinn!";

    EXPECT_EQ(textOf(checkLine(ok, "0", "0")), zero);
    // "0,0" is not the text "0", so it passes the zero test even though its value is zero.
    EXPECT_EQ(textOf(checkLine(ok, "0,0", "0")), "(accepted)");
    EXPECT_EQ(textOf(checkLine(ok, "0", "2")), "(accepted)");
    EXPECT_EQ(textOf(checkLine(noZ, "1", "2")), "(accepted)"); // the line needs no Z travel
    // The travel check runs first, so an all-zero line on a machine without Y travel gets the
    // configuration message instead of the zero refusal.
    EXPECT_EQ(textOf(checkLine(noY, "0", "0")), kConfigurationMessage);

    EXPECT_EQ(textOf(checkPositioning(ok, "0", "0")), zero); // Z alone is refused
    // A positioning move needs Z travel, unlike a line, so the missing Z travel is reported even
    // for X=1.
    EXPECT_EQ(textOf(checkPositioning(noZ, "1", "0")), kConfigurationMessage);

    EXPECT_EQ(textOf(checkZInfeed(ok, "0")), "Z=0 macht keinen Sinn!");
    EXPECT_EQ(textOf(checkZInfeed(ok, "0,0")), "(accepted)");
    // The configuration check wins here too, ahead of the zero test.
    EXPECT_EQ(textOf(checkZInfeed(noZ, "0")), kConfigurationMessage);

    // Zero refusals warn under the caption "Hinweis!", while the configuration message informs
    // under the program name.
    const auto zeroRefusal = checkZInfeed(ok, "0");
    EXPECT_EQ(zeroRefusal->caption, "Hinweis!");
    EXPECT_EQ(zeroRefusal->icon, PromptIcon::Warning);
    const auto config = checkLine(noY, "1", "1");
    EXPECT_EQ(config->caption, "Tarvelo");
    EXPECT_EQ(config->icon, PromptIcon::Information);
}

// A travel per pulse that is no number leaves a field unsnapped; such a text is
// refused before it reaches the script.
TEST(CommandText, LengthsThatAreNoNumbersAreRefusedBeforeWriting)
{
    // Every text that parses is accepted, negatives and zero included. The refusal quotes the text
    // that failed so the user can find it.
    EXPECT_FALSE(checkNumbers({"10", "-2,5", "0"}));
    const auto refusal = checkNumbers({"10", "abc"});
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->text.find("abc"), std::string::npos);
    EXPECT_EQ(refusal->caption, "Tarvelo");
}

TEST(CommandText, ConfigurationMessageBreaksItsLinesWithLfCr)
{
    // The breaks are "\n\r", LF before CR, and the comparison is byte for byte, so that exact
    // sequence has to stay.
    EXPECT_EQ(std::string(kConfigurationMessage),
              "Bitte zuerst die Konfiguration der Maschine über \"Extras/Einstellungen\" \n\r"
              "vornehmen. Wichtig zur Berechnung des Verfahrweges ist der Wert \"Weg zwischen "
              "zwei Signalen\". \n\r\n\rDer Voreingestellte Wert \"0\" ist nicht plausibel!");
}

TEST(CommandText, DepthReadOutFollowsTheInfeed)
{
    EXPECT_EQ(subtractFromDepth("-3", "-1"), "-2"); // shown while an infeed of -1 is edited
    EXPECT_EQ(addToDepth("-2", "-2"), "-4");
    // Adding to a zero depth gives the infeed itself, written with the same decimal comma.
    EXPECT_EQ(addToDepth("0", "1,25"), "1,25");
    // An infeed that is no number gives no read-out instead of a wrong depth.
    EXPECT_FALSE(addToDepth("0", "-"));
}

TEST(CommandText, ArcPresetsOfferTheQuartersInTheirDirection)
{
    // Each direction offers four presets, each with a start angle aw and an end angle ew.
    const auto& cw = arcPresets(ArcDirection::Clockwise);
    const auto& ccw = arcPresets(ArcDirection::CounterClockwise);
    // Row i holds clockwise aw and ew, then counterclockwise aw and ew. Clockwise climbs in
    // quarters from 0 to 360, and counterclockwise descends, its first preset running from 360 to
    // 270.
    const char* expected[4][4] = {
        {"0", "90", "360", "270"},
        {"90", "180", "270", "180"},
        {"180", "270", "180", "90"},
        {"270", "360", "90", "360"},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(cw[i].aw, expected[i][0]) << i;
        EXPECT_STREQ(cw[i].ew, expected[i][1]) << i;
        EXPECT_STREQ(ccw[i].aw, expected[i][2]) << i;
        EXPECT_STREQ(ccw[i].ew, expected[i][3]) << i;
    }
}

TEST(CommandText, ArcsAreCheckedAndWritten)
{
    const MachineSettings ok = configured();
    MachineSettings noX = ok;
    noX.setText(Setting::XTakt, "0");
    MachineSettings noZ = ok;
    noZ.setText(Setting::ZTakt, "0");
    // The configuration check comes before the radius and the angles, so even empty angles report
    // the missing X travel.
    EXPECT_EQ(textOf(checkArc(noX, "0", "", "")), kConfigurationMessage);
    // Arcs need no Z travel, so a machine without it still accepts this one.
    EXPECT_EQ(textOf(checkArc(noZ, "5", "0", "90")), "(accepted)");
    EXPECT_EQ(textOf(checkArc(ok, "0", "", "")), "Kreis mir R=0 macht keinen Sinn!");
    EXPECT_EQ(textOf(checkArc(ok, "0,0", "0", "90")), "(accepted)");
    EXPECT_EQ(textOf(checkArc(ok, "5", "", "90")), "Bitte den Anfangswinkel in ganzen Grad von 0 bis 360 angeben!");
    EXPECT_EQ(textOf(checkArc(ok, "5", "0", "")), "Bitte den Endwinkel in ganzen Grad von 0 bis 360 angeben!");
    // Angles must be whole numbers, so 9,5 is refused with the start-angle message.
    EXPECT_EQ(textOf(checkArc(ok, "5", "9,5", "90")), "Bitte den Anfangswinkel in ganzen Grad von 0 bis 360 angeben!");
    EXPECT_EQ(textOf(checkArc(ok, "5", "0", "721")), "Bitte den Endwinkel in ganzen Grad von 0 bis 360 angeben!");
    // A start of 720 passes while an end of 721 fails, so the accepted range reaches beyond the
    // 360 named in the message.
    EXPECT_EQ(textOf(checkArc(ok, "5", "720", "0")), "(accepted)"); // what the readers still take
    EXPECT_EQ(checkArc(ok, "5", "", "90")->caption, "Hinweis!");

    // The radius is written after R exactly as typed, and the angles after AW and EW, all
    // separated by two spaces.
    EXPECT_EQ(arcCommand(ArcDirection::Clockwise, "12,5", "0", "90"), "G02  R12,5  AW0  EW90");
    EXPECT_EQ(arcCommand(ArcDirection::CounterClockwise, "5", "360", "270"), "G03  R5  AW360  EW270");
}

TEST(CommandText, PauseAndRemark)
{
    EXPECT_EQ(textOf(checkPause("0")), "Eine Pause von 0 ms macht keinen Sinn!");
    EXPECT_EQ(textOf(checkPause("500")), "(accepted)");
    // Anything that is not whole digits, including an empty field, gets the whole-milliseconds
    // message, not the zero message.
    for (const char* notWhole : {"", "1,5", "-", ","})
        EXPECT_EQ(textOf(checkPause(notWhole)), "Bitte die Pause in ganzen Millisekunden angeben!")
            << notWhole;
    // Unlike the moves, a pause is written with a single space and the H key.
    EXPECT_EQ(pauseCommand("500"), "G04 H500");

    EXPECT_EQ(textOf(checkRemark("")), "Nichts schreiben macht keinen Sinn!");
    // Only an empty remark is refused; a single space counts as something written.
    EXPECT_EQ(textOf(checkRemark(" ")), "(accepted)");
    EXPECT_EQ(remarkCommand("zwei Worte"), "REM zwei Worte");
}

TEST(CommandText, LoopCountIsKeptBetweenOneAndNinetyNine)
{
    // A replacement comes back only for a count outside 1 to 99. Counts in range and texts that
    // are no number give nothing, so the field keeps what was typed.
    EXPECT_EQ(correctedLoopCount("150"), "99");
    EXPECT_EQ(correctedLoopCount("100"), "99");
    EXPECT_EQ(correctedLoopCount("0"), "1");
    for (const char* unchanged : {"99", "1", "", "-", "2,5"})
        EXPECT_FALSE(correctedLoopCount(unchanged)) << unchanged;
}

// Six lines 0..5 and the loop's own line 6.
TEST(CommandText, LoopChecksNameTheFirstFault)
{
    const struct {
        const char* von;
        const char* bis;
        const char* count;
        const char* message;
    } cases[] = {
        {"1", "5", "3", "(accepted)"},
        {"1", "6", "3", "(accepted)"}, // the loop's own line counts
        {"1", "7", "3", "Endzeile wurde nicht gefunden!"},
        {"-1", "5", "3", "Anfangszeile wurde nicht gefunden!"},
        {"7", "5", "3", "Anfangszeile wurde nicht gefunden!"},
        {"4", "2", "3", "Die Zeile \"Von\" muss vor der Zeile \"Bis\" liegen!"},
        {"1,5", "5", "3", "Bitte für \"Von\" eine ganze Zeilennummer angeben!"},
        {"1", "", "3", "Bitte für \"Bis\" eine ganze Zeilennummer angeben!"},
        {"1", "5", "", "Bitte für \"Wie Oft\" eine ganze Zahl angeben!"},
        {"1", "5", "2,5", "Bitte für \"Wie Oft\" eine ganze Zahl angeben!"},
    };
    for (const auto& c : cases) {
        LoopLines padded;
        // The 7 is the line count including the loop's own line. Format errors are reported per
        // field, an index outside 0 to 6 reports its line as not found, and only indices that
        // exist reach the order test, which refuses 4 before 2.
        EXPECT_EQ(textOf(checkLoop(c.von, c.bis, c.count, 7, padded)), c.message)
            << c.von << ".." << c.bis << " x" << c.count;
    }
    LoopLines padded;
    // Accepted line numbers come back padded to three digits, so "0005" becomes "005", ready for
    // the N fields of the loop line.
    ASSERT_FALSE(checkLoop("1", "0005", "3", 7, padded));
    EXPECT_EQ(padded.von, "001");
    EXPECT_EQ(padded.bis, "005");
    // Each N field is followed by two spaces, while the count follows W directly.
    EXPECT_EQ(loopCommand(padded.von, padded.bis, "3"), "L00 A N001  B N005  W3");
}

TEST(CommandText, WorkpieceSizeMustBeWholeMillimetres)
{
    EXPECT_EQ(textOf(checkWorkpiece("25", "50")), "(accepted)");
    // Length and width are checked in that order, and each must be whole millimetres.
    EXPECT_EQ(textOf(checkWorkpiece("2,5", "50")), "Bitte die Länge in ganzen Millimetern angeben!");
    EXPECT_EQ(textOf(checkWorkpiece("25", "")), "Bitte die Breite in ganzen Millimetern angeben!");
}

TEST(CommandText, TextFieldsAndLine)
{
    // Letters, digits, space and + - . = are accepted. The comma, the double quote, umlauts, ß,
    // tab and underscore are refused, and the double quote is also what encloses the text in the
    // GT0 line.
    for (char32_t c : {U'A', U'z', U'0', U'9', U' ', U'+', U'-', U'.', U'='})
        EXPECT_TRUE(isTextCharacter(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U'#', U',', U'"', U'ä', U'ß', U'\t', U'_'})
        EXPECT_FALSE(isTextCharacter(c)) << static_cast<unsigned>(c);

    // Height is clamped to 8 to 100 and depth to 1 to 100. A value is returned only when it had to
    // change, and a text that is no number gives nothing.
    EXPECT_EQ(correctedTextHeight("5"), "8");
    EXPECT_EQ(correctedTextHeight("150"), "100");
    EXPECT_FALSE(correctedTextHeight("8"));
    EXPECT_FALSE(correctedTextHeight("x"));
    EXPECT_EQ(correctedTextDepth("0"), "1");
    EXPECT_EQ(correctedTextDepth("101"), "100");
    EXPECT_FALSE(correctedTextDepth(""));

    const MachineSettings ok = configured();
    MachineSettings noY = ok;
    noY.setText(Setting::YTakt, "0");
    EXPECT_EQ(textOf(checkText(ok, "", "10", "1", "2")), "Nichts schreiben macht keinen Sinn!");
    EXPECT_EQ(textOf(checkText(noY, "", "10", "1", "2")), kConfigurationMessage);
    EXPECT_EQ(textOf(checkText(ok, "Test", "10", "1", "2")), "(accepted)");
    // Enter writes a height as typed, below the field's range too.
    EXPECT_EQ(textOf(checkText(ok, "Test", "5", "1", "250")), "(accepted)");
    // The GT0 line writes height after H, depth after Z and spacing after A, each separated by one
    // space, with the text in double quotes.
    EXPECT_EQ(textCommand("Test", "10", "1", "2"), "GT0 H10 Z1 A2 \"Test\"");
}

// An emptied or pasted number field would write a text line the lettering
// cannot read ("GT0 H Z1 A2").
TEST(CommandText, TextNumbersMustBeWholeMillimetres)
{
    const MachineSettings ok = configured();
    // Thirty nines exceed the largest accepted value, just as 1000000000 is one past 999999999.
    // Both are refused with the message naming the height field.
    const std::string thirty(30, '9');
    const struct {
        const char *height, *depth, *spacing, *message;
    } cases[] = {
        {"", "1", "2", "Bitte die Schrifth\u00F6he in ganzen Millimetern von 0 bis 999999999 angeben!"},
        {thirty.c_str(), "1", "2", "Bitte die Schrifth\u00F6he in ganzen Millimetern von 0 bis 999999999 angeben!"},
        {"1000000000", "1", "2", "Bitte die Schrifth\u00F6he in ganzen Millimetern von 0 bis 999999999 angeben!"},
        {"10", "", "2", "Bitte die Tiefe in ganzen Millimetern von 0 bis 999999999 angeben!"},
        {"10", "1", "-3", "Bitte den Zeichenabstand in ganzen Millimetern von 0 bis 999999999 angeben!"},
        {"999999999", "999999999", "0", "(accepted)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(textOf(checkText(ok, "Test", c.height, c.depth, c.spacing)), c.message);
    }
}

// A length is written as digits with a decimal comma, never with an exponent
// ("R1E15" reads as end angle 15), and only when it reads back the same.
TEST(CommandText, OverlongLengthsAreRefusedNotSnappedAway)
{
    const std::string thousandDigits(1000, '7');
    const struct {
        std::string typed;
        bool overlong;
    } cases[] = {
        {"1000000000000000", true},      // 1E15: would need an exponent
        {"1234567890123,456", true},     // 16 digits: would be written rounded
        {thousandDigits, true},          // no double holds it
        {"1E300", true},                 // loaded from a file: more pulses than can be counted
        {"999999999999,999", false},     // 15 digits: written as it is
        {"10", false},
        {"", false}, {"-", false}, {",", false}, // no number: the field falls back to its pulses
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 20));
        // With a travel of 0,001, a length is overlong when writing it back would need an exponent
        // or more than 15 significant digits. Texts that are no number are not judged here.
        EXPECT_EQ(isOverlongLength(c.typed, "0,001"), c.overlong);
        // Each entry gives a field name, its text and its travel. The refusal names the first
        // field that does not fit, so X=1 passes and Radius is the one quoted.
        const Check check = checkLengthsFit({{"X", "1", "0,001"}, {"Radius", c.typed, "0,001"}});
        EXPECT_EQ(textOf(check), c.overlong ? "Der Wert bei \"Radius\" ist zu gro\u00DF f\u00FCr eine "
                                              "Programmzeile. Bitte einen kleineren Wert eingeben."
                                            : "(accepted)");
    }
    // 10^18 pulses of 0,001 make 10^15, which could not be written without an exponent, so no
    // snapped text comes back. 999999999999999 pulses still give 15 digits.
    EXPECT_FALSE(snappedLength("0,001", "1000000000000000000"));
    EXPECT_EQ(snappedLength("0,001", "999999999999999"), "999999999999,999");
    // Without a usable travel the text is neither snapped nor judged here.
    EXPECT_FALSE(isOverlongLength(thousandDigits, "0"));
}

TEST(CommandText, ZeroPointCoordinatesMustReadBackAtTheNextStart)
{
    const std::string digits25(25, '1');
    // The coordinate must be a whole number from the lower to the upper bound, both inclusive.
    // Empty text and 25 digits are refused, leading zeros as in "005" are accepted, and the
    // message names the axis and both bounds.
    EXPECT_EQ(textOf(checkZeroCoordinate("X", digits25, 0, 500)),
              "Bitte f\u00FCr X eine ganze Zahl von 0 bis 500 angeben!");
    EXPECT_EQ(textOf(checkZeroCoordinate("Y", "", -100, 250)),
              "Bitte f\u00FCr Y eine ganze Zahl von -100 bis 250 angeben!");
    EXPECT_EQ(textOf(checkZeroCoordinate("X", "501", 0, 500)),
              "Bitte f\u00FCr X eine ganze Zahl von 0 bis 500 angeben!");
    for (const char* ok : {"0", "500", "005"})
        EXPECT_EQ(textOf(checkZeroCoordinate("X", ok, 0, 500)), "(accepted)") << ok;
}

} // namespace
} // namespace tarvelo
