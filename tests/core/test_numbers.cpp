/*
 * Tests the numeric helpers that convert doubles to integers and convert between doubles and the
 * comma-decimal text form. Rounding must go half to even under any floating-point rounding mode
 * and leave the caller's mode as it was. A value that does not fit long long must throw
 * ConversionError rather than wrap. Parsing is checked against the accepted grammar and formatting
 * against exact strings and round trips, with neither depending on LC_NUMERIC. Wherever a throwing
 * parser throws, its try* twin must return false and leave its output untouched.
 */
#include <gtest/gtest.h>

#include "core/numbers.h"

#include <cfenv>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace tarvelo {
namespace {

TEST(Numbers, RoundHalfEvenTakesTheEvenNeighbourOfAHalf)
{
    // Worked cases: 2.5 and -2.5 go to their even neighbours 2 and -2, while 3.5 goes to 4. Values
    // just off the half, such as 1.4999999 and 2.5000001, round normally to 1 and 3.
    const struct { double value; long long expected; } cases[] = {
        {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {0.5, 0},
        {1.4999999, 1}, {2.5000001, 3}, {-2.6, -3}, {123456.5, 123456},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundHalfEven(c.value), c.expected) << c.value;
        // Each case also goes through the long double overload, which must give the same result as
        // the double one.
        EXPECT_EQ(roundHalfEvenLD(static_cast<long double>(c.value)), c.expected) << c.value;
    }
    // The added 1e-18 is below double's spacing near 0.5, so in double the argument would be
    // exactly 0.5 and round to 0. The expected 1 relies on long double keeping the extra amount.
    EXPECT_EQ(roundHalfEvenLD(0.5L + 1e-18L), 1); // only exact in extended precision
}

TEST(Numbers, RoundHalfEvenIgnoresAForeignRoundingModeAndRestoresIt)
{
    // Run by the gcc and the clang builds: clang once moved the rounding around
    // a mode switch, so 2,5 came out as 3 under FE_UPWARD.
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        // fesetround returns 0 on success. The assertion stops the test if a mode cannot be set,
        // because the checks would otherwise run under the default mode.
        ASSERT_EQ(std::fesetround(mode), 0);
        EXPECT_EQ(roundHalfEven(2.5), 2) << mode;
        EXPECT_EQ(roundHalfEven(-3.5), -4) << mode;
        // This is the largest double below 0.5. Adding 0.5 and flooring would give 1 here, so the
        // expected 0 shows the helper does not round that way.
        EXPECT_EQ(roundHalfEven(0.49999999999999994), 0) << mode;
        // 4503599627370497 is 2^52 + 1, where doubles are spaced exactly 1 apart. The value is
        // already integral and must come back unchanged in every mode.
        EXPECT_EQ(roundHalfEven(4503599627370497.0), 4503599627370497) << mode;
        EXPECT_EQ(roundHalfEvenLD(-2.5L), -2) << mode;
        EXPECT_EQ(roundHalfEvenLD(5.5L), 6) << mode;
        // The helpers may switch the mode internally, but the caller's mode must be in place again
        // afterwards.
        EXPECT_EQ(std::fegetround(), mode);
    }
    // Later tests in the same process expect round-to-nearest, so the default mode is put back.
    std::fesetround(FE_TONEAREST);
}

TEST(Numbers, TruncateGoesTowardsZero)
{
    EXPECT_EQ(truncateToInteger(2.9), 2);
    EXPECT_EQ(truncateToInteger(-2.9), -2);
    EXPECT_EQ(truncateToInteger(-0.1), 0);
}

TEST(Numbers, ValuesBeyondTheIntegerRangeAreRefusedNotWrapped)
{
    // 1e19 is above the long long maximum of about 9.22e18, and NaN has no integer value, so both
    // throw.
    EXPECT_THROW(roundHalfEven(1e19), ConversionError);
    EXPECT_THROW(roundHalfEven(std::nan("")), ConversionError);
    EXPECT_THROW(truncateToInteger(-1e300), ConversionError);
    EXPECT_THROW(roundHalfEvenLD(std::numeric_limits<long double>::infinity()), ConversionError);
    // -2^63 is exactly representable as a double and equals the long long minimum, so this edge
    // value converts instead of throwing.
    EXPECT_EQ(truncateToInteger(-9223372036854775808.0), std::numeric_limits<long long>::min());
}

TEST(Numbers, ParseDecimalReadsTheCommaForm)
{
    // The accepted form is an optional sign, digits with at most one comma (either side may be
    // empty), and an optional E or e exponent with an optional sign. Leading zeros are allowed.
    const struct { const char* text; double expected; } cases[] = {
        {"2,5", 2.5}, {"-2,5", -2.5}, {"+2,5", 2.5}, {"10", 10.0}, {"0", 0.0},
        {"-1,5", -1.5}, {"0,001", 0.001}, {",5", 0.5}, {"5,", 5.0},
        {"1E-5", 1e-5}, {"1,5E20", 1.5e20}, {"2e+3", 2000.0}, {"007", 7.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(parseDecimal(c.text), c.expected) << c.text;
}

TEST(Numbers, ParseDecimalRefusesEverythingElse)
{
    // Rejected inputs include a decimal point, any surrounding blank, a lone sign or comma, two
    // commas or signs, an exponent without digits, the words inf and nan, hex, digit grouping and
    // trailing letters. 1e999 is also rejected because it overflows double.
    for (const char* text : {"", "2.5", " 2,5", "2,5 ", ",", "-", "+", "1,2,3", "--1", "+-1",
                             "1E", "1E+", "inf", "nan", "0x10", "1 000", "12a", "E5", "1e999"}) {
        EXPECT_THROW(parseDecimal(text), ConversionError) << text;
        // out is preset so the next checks can see that a failed tryParseDecimal never writes to
        // it.
        double out = 42.0;
        EXPECT_FALSE(tryParseDecimal(text, out)) << text;
        EXPECT_EQ(out, 42.0) << text;
    }
}

TEST(Numbers, ConversionErrorQuotesTheTextInGerman)
{
    try {
        parseDecimal("1.5");
        // Reaching this line means parseDecimal accepted "1.5", which fails the test.
        FAIL() << "no exception";
    } catch (const ConversionError& e) {
        // text() returns the rejected input exactly as it was given.
        EXPECT_EQ(e.text(), "1.5");
        // The message must contain the input between the given UTF-8 quote marks, followed by the
        // fixed German phrase checked next.
        EXPECT_NE(std::string(e.what()).find("\xE2\x80\x9E" "1.5\xE2\x80\x9C"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("keine g\xC3\xBCltige Zahl"), std::string::npos);
    }
}

TEST(Numbers, ParseIntegerIsPlainDecimal)
{
    // Leading zeros are accepted and read as decimal, not as octal.
    EXPECT_EQ(parseInteger("042"), 42);
    EXPECT_EQ(parseInteger("-3"), -3);
    EXPECT_EQ(parseInteger("+7"), 7);
    // The long long maximum parses. The value one above it, in the list below, must throw instead
    // of wrapping.
    EXPECT_EQ(parseInteger("9223372036854775807"), std::numeric_limits<long long>::max());
    for (const char* text : {"", "-", "+", "1,0", "1.0", " 1", "1 ", "+-1", "--1", "0x1", "1e3",
                             "9223372036854775808"}) {
        EXPECT_THROW(parseInteger(text), ConversionError) << text;
        long long out = 5;
        EXPECT_FALSE(tryParseInteger(text, out)) << text;
        EXPECT_EQ(out, 5) << text;
    }
}

TEST(Numbers, FormatGeneralWritesTheShortestCommaForm)
{
    const struct { double value; const char* expected; } cases[] = {
        {2.5, "2,5"}, {-2.5, "-2,5"}, {10.0, "10"}, {0.0, "0"}, {-0.0, "0"},
        {0.1 + 0.2, "0,3"}, {1.0 / 3.0, "0,333333333333333"}, {-1.5, "-1,5"},
        {0.001, "0,001"}, {12.345, "12,345"}, {1e-5, "1E-5"}, {1.5e20, "1,5E20"},
        {-2.5e-7, "-2,5E-7"}, {123456789012345.0, "123456789012345"}, {1e15, "1E15"},
        {0.0001, "0,0001"}, {1e100, "1E100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatGeneral(c.value), c.expected) << c.value;
}

TEST(Numbers, FormattedValuesReadBack)
{
    // Each formatted value must parse back to the same double within EXPECT_DOUBLE_EQ's tolerance.
    for (double value : {2.5, -0.125, 1e-5, 1.5e20, 0.001, 999.999})
        EXPECT_DOUBLE_EQ(parseDecimal(formatGeneral(value)), value) << value;
    // The extremes of the double range read back too, within 15 digits.
    using limits = std::numeric_limits<double>;
    for (double value : {limits::max(), -limits::max(), std::nextafter(limits::max(), 0.0),
                         limits::min(), limits::denorm_min(), -limits::denorm_min(), 1e308}) {
        // 15 significant digits cannot always reproduce the exact bits. The check is therefore
        // relative: 1e-13 allows for rounding at the fifteenth digit, including subnormals and the
        // largest finite values.
        const std::string text = formatGeneral(value);
        double back = 0.0;
        ASSERT_TRUE(tryParseDecimal(text, back)) << text;
        EXPECT_NEAR(back / value, 1.0, 1e-13) << text;
    }
    // Rounding max to 15 digits would end in 232, but the expected text ends in 231. The text
    // 1,79769313486232E308 would lie above the double range and could not read back.
    EXPECT_EQ(formatGeneral(limits::max()), "1,79769313486231E308");
}

// The comma form must not depend on the process locale.
TEST(Numbers, TheLocaleChangesNothing)
{
    // The current name is copied into a std::string at once, because a later setlocale call may
    // overwrite the buffer it returns.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    int tried = 0;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "en_US.UTF-8", "en_US.utf8",
                             "C.UTF-8"}) {
        // setlocale returns null for locales not installed on the machine, and those are skipped.
        if (!std::setlocale(LC_NUMERIC, name))
            continue;
        ++tried;
        // Comma and point locales alike must give the same comma output and accept only the comma
        // on input.
        EXPECT_EQ(formatGeneral(2.5), "2,5") << name;
        EXPECT_EQ(formatGeneral(1.5e20), "1,5E20") << name;
        EXPECT_DOUBLE_EQ(parseDecimal("-2,5"), -2.5) << name;
        EXPECT_THROW(parseDecimal("2.5"), ConversionError) << name;
    }
    // The locale is restored before the skip decision, so a skipped run never leaves a changed
    // locale behind.
    std::setlocale(LC_NUMERIC, previous.c_str());
    if (tried == 0)
        GTEST_SKIP() << "no locale besides C installed";
}

} // namespace
} // namespace tarvelo
