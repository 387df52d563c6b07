// Decimal-comma numbers: every number read is written so that it reads back,
// and rounding never goes wrong whatever the text.
#include "core/numbers.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

// formatGeneral keeps 15 significant digits; the value read back lies within
// that precision (or within the gap of the smallest doubles).
void checkRoundTrip(double value)
{
    if (!std::isfinite(value))
        return;
    const std::string text = tarvelo::formatGeneral(value);
    double back = 0.0;
    if (!tarvelo::tryParseDecimal(text, back))
        std::abort();
    const double allowed =
        1e-14 * std::fabs(value) + 2 * std::numeric_limits<double>::denorm_min();
    if (!(std::fabs(back - value) <= allowed))
        std::abort();
    // The written form is a fixed point: writing the value read gives the same text.
    if (tarvelo::formatGeneral(back) != text)
        std::abort();
}

void checkRounding(double value)
{
    try {
        const long long rounded = tarvelo::roundHalfEven(value);
        const double difference = static_cast<double>(rounded) - value;
        if (std::fabs(value) < 1e15 && !(std::fabs(difference) <= 0.5))
            std::abort();
        if (std::fabs(value) < 1e15 && std::fabs(difference) == 0.5 && rounded % 2 != 0)
            std::abort();
        (void)tarvelo::roundHalfEvenLD(static_cast<long double>(value));
        (void)tarvelo::truncateToInteger(value);
    } catch (const tarvelo::ConversionError&) {
        if (std::fabs(value) < 9e18) // only values beyond a long long are refused
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    double value = 0.0;
    if (tarvelo::tryParseDecimal(text, value)) {
        checkRoundTrip(value);
        checkRounding(value);
        try {
            (void)tarvelo::parseDecimalLD(text);
        } catch (const tarvelo::ConversionError&) {
            // extended precision reaches further; a text double reads, it reads too
            std::abort();
        }
    }
    long long integer = 0;
    if (tarvelo::tryParseInteger(text, integer)) {
        if (tarvelo::parseInteger(text) != integer)
            std::abort();
    }
    // The raw bits as a double, to reach every corner of the range.
    if (size >= sizeof(double)) {
        double raw = 0.0;
        std::memcpy(&raw, data, sizeof raw);
        checkRoundTrip(raw);
        checkRounding(raw);
    }
    return 0;
}
