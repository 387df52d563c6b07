#pragma once
// Numbers as the machine's scripts and displays write them: a decimal comma
// whatever the locale, the shortest form, and rounding halves to the even
// neighbour.
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvelo {

// A text that should have been a number and is not. what() is a German message
// that quotes the text; text() is the offending text itself.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(std::string text);
    ConversionError(std::string text, const std::string& message);
    const std::string& text() const noexcept { return text_; }

private:
    std::string text_;
};

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -0.5 -> 0).
long long roundHalfEven(double value);
long long roundHalfEvenLD(long double value);
// Towards zero.
long long truncateToInteger(double value);

// A length or other decimal number written with a decimal comma ("2,5", "-10").
// A decimal point, blanks, an empty text or trailing garbage throw ConversionError.
double parseDecimal(std::string_view text);
bool tryParseDecimal(std::string_view text, double& out);
// Written like a decimal number (sign, digits, comma, exponent), whether or not
// its value fits a double: "1" followed by 1000 zeros has the shape.
bool hasDecimalShape(std::string_view text);
// The same in extended precision, for conversions that must not lose digits.
long double parseDecimalLD(std::string_view text);

// A plain decimal integer ("042", "-3"). Anything else throws ConversionError.
long long parseInteger(std::string_view text);
bool tryParseInteger(std::string_view text, long long& out);

// The general number format: shortest form with at most 15 significant digits,
// decimal comma, no trailing zeros, no comma for whole values ("10", "2,5", "-2,5").
std::string formatGeneral(double value);

} // namespace tarvelo
