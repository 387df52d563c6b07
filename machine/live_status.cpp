/*
 * Reads the status register once into the live display's caption, and compares readings with texts
 * as decimal digits without allocating.
 */
#include "machine/live_status.h"

#include "core/numbers.h"

#include <charconv>
#include <system_error>

namespace tarvelo {

LiveStatus readLiveStatus(Port& port, const std::string& statusRegisterText,
                          const std::string& sensorNullText)
{
    long long address = 0;
    if (statusRegisterText.empty() || !tryParseInteger(statusRegisterText, address))
        return {"-", false};
    std::string caption;
    try {
        // Only the low byte counts, so the caption is 0 to 255.
        caption = std::to_string(port.read(static_cast<int>(address)) & 0xFF);
    } catch (const PortError&) {
        // A failing read shows "-" instead of reaching the caller.
        return {"-", false};
    }
    return {caption, caption == sensorNullText};
}

} // namespace tarvelo

namespace tarvelo {

bool readingEquals(int reading, std::string_view text) noexcept
{
    // Room for the 11 characters of a 32-bit int, sign included.
    char digits[16];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, reading);
    if (error != std::errc())
        return false;
    return text == std::string_view(digits, static_cast<std::size_t>(end - digits));
}

} // namespace tarvelo
