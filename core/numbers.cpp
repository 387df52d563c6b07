#include "core/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tarvelo {

namespace {

std::string notANumberMessage(const std::string& text)
{
    return "\xE2\x80\x9E" + text + "\xE2\x80\x9C ist keine g\xC3\xBCltige Zahl. "
           "Bitte eine Zahl mit Dezimalkomma eingeben (z. B. 2,5).";
}

std::string notAnIntegerMessage(const std::string& text)
{
    return "\xE2\x80\x9E" + text + "\xE2\x80\x9C ist keine g\xC3\xBCltige ganze Zahl. "
           "Bitte nur Ziffern eingeben (z. B. 42).";
}

// Nearest whole value, halves to the even neighbour, in plain arithmetic: the
// difference to the floor is exact for every finite value, so the result does
// not depend on the rounding direction a caller (or a library) has set, and no
// compiler can move a rounding-mode switch around the call.
template <typename Float>
Float nearestHalfEven(Float value)
{
    if (!std::isfinite(value))
        return value;
    const Float below = std::floor(value);
    const Float fraction = value - below;
    if (fraction > Float(0.5))
        return below + 1;
    if (fraction < Float(0.5))
        return below;
    return std::fmod(below, Float(2)) == 0 ? below : below + 1;
}

// A whole value (or NaN) that must fit a long long before it is converted.
template <typename Float>
long long toInteger(Float value)
{
    // 2^63 is exactly representable; -2^63 fits, 2^63 does not.
    constexpr Float limit = static_cast<Float>(9223372036854775808.0L);
    if (!(value >= -limit && value < limit))
        throw ConversionError(formatGeneral(static_cast<double>(value)),
                              "Die Zahl " + formatGeneral(static_cast<double>(value)) +
                                  " ist zu gro\xC3\x9F f\xC3\xBCr eine ganze Zahl. "
                                  "Bitte einen kleineren Wert eingeben.");
    return static_cast<long long>(value);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Checks the whole text against [+-]digits[,digits][(E|e)[+-]digits] with at
// least one mantissa digit, so from_chars never sees a point, "inf", "nan" or hex.
} // namespace

bool hasDecimalShape(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t mantissaDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == ',') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    return i == text.size();
}

namespace {

// "2.5e+20" -> "2,5E20", "1e-05" -> "1E-5": the comma, an upper-case E, no plus
// sign and no leading zeros in the exponent.
std::string toCommaForm(std::string_view generalText)
{
    std::string out;
    const std::size_t e = generalText.find('e');
    const std::string_view mantissa = generalText.substr(0, e);
    for (char c : mantissa)
        out += (c == '.') ? ',' : c;
    if (e == std::string_view::npos)
        return out;
    std::string_view exponent = generalText.substr(e + 1);
    out += 'E';
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        if (exponent[0] == '-')
            out += '-';
        exponent.remove_prefix(1);
    }
    while (exponent.size() > 1 && exponent[0] == '0')
        exponent.remove_prefix(1);
    out += exponent;
    return out;
}

} // namespace

ConversionError::ConversionError(std::string text)
    : std::runtime_error(notANumberMessage(text)), text_(std::move(text))
{
}

ConversionError::ConversionError(std::string text, const std::string& message)
    : std::runtime_error(message), text_(std::move(text))
{
}

long long roundHalfEven(double value)
{
    return toInteger(nearestHalfEven(value));
}

long long roundHalfEvenLD(long double value)
{
    return toInteger(nearestHalfEven(value));
}

long long truncateToInteger(double value)
{
    return toInteger(std::trunc(value));
}

namespace {

// from_chars is locale-independent and takes a point and no leading plus.
template <typename Real>
bool tryParseDecimalAs(std::string_view text, Real& out)
{
    if (!hasDecimalShape(text))
        return false;
    std::string plain(text.substr(!text.empty() && text[0] == '+' ? 1 : 0));
    for (char& c : plain)
        if (c == ',')
            c = '.';
    Real value = 0;
    const char* end = plain.data() + plain.size();
    const auto [ptr, ec] = std::from_chars(plain.data(), end, value);
    if (ec != std::errc() || ptr != end)
        return false;
    out = value;
    return true;
}

} // namespace

bool tryParseDecimal(std::string_view text, double& out)
{
    return tryParseDecimalAs(text, out);
}

long double parseDecimalLD(std::string_view text)
{
    long double value = 0;
    if (!tryParseDecimalAs(text, value))
        throw ConversionError(std::string(text));
    return value;
}

double parseDecimal(std::string_view text)
{
    double value = 0.0;
    if (!tryParseDecimal(text, value))
        throw ConversionError(std::string(text));
    return value;
}

bool tryParseInteger(std::string_view text, long long& out)
{
    std::size_t digitsFrom = 0;
    // from_chars takes a '-' but no '+'; allow one sign of either kind, then digits.
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    else if (!text.empty() && text[0] == '-')
        digitsFrom = 1;
    if (digitsFrom >= text.size() || !isDigit(text[digitsFrom]))
        return false;
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
    if (ec != std::errc() || ptr != end)
        return false;
    out = value;
    return true;
}

long long parseInteger(std::string_view text)
{
    long long value = 0;
    if (!tryParseInteger(text, value))
        throw ConversionError(std::string(text), notAnIntegerMessage(std::string(text)));
    return value;
}

std::string formatGeneral(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0.0)
        return "0"; // also -0
    // general with precision 15 behaves like "%.15g": trailing zeros dropped,
    // exponent form for very small and very large magnitudes.
    const auto general = [](double v) {
        char buffer[64];
        const auto [ptr, ec] =
            std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 15);
        if (ec != std::errc())
            return std::string("0"); // cannot happen with 64 bytes for a double
        return toCommaForm(std::string_view(buffer, static_cast<std::size_t>(ptr - buffer)));
    };
    // Within the last few steps below the largest double, 15 digits round up
    // past it ("1,79769313486232E308" is no double). Such a value is written as
    // the nearest 15-digit form that reads back, a few steps towards zero.
    std::string text = general(value);
    double readBack = 0.0;
    for (int step = 0; step < 64 && !tryParseDecimal(text, readBack); ++step) {
        value = std::nextafter(value, 0.0);
        text = general(value);
    }
    return text;
}

} // namespace tarvelo
