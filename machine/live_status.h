#pragma once
// The live sensor display of the settings and manual control windows: one read
// of the status register at the address its field names, compared as text
// with the text of SensorNull.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/port.h"

namespace tarvelo {

struct LiveStatus {
    std::string caption; // the decimal reading, or "-" when there is none
    bool neutral;        // caption equals the SensorNull text, character for character
};

// statusRegisterText is the text of the window's status register field. An
// empty text, or one that is no address the port serves, shows "-" (and is not
// neutral): the display runs every 25 ms and reports nothing itself.
LiveStatus readLiveStatus(Port& port, const std::string& statusRegisterText,
                          const std::string& sensorNullText);

// The decimal text of reading equals text, character for character ("120"
// and "0120" differ). Allocates nothing: a polling loop may ask.
bool readingEquals(int reading, std::string_view text) noexcept;

// The latest reading of a loop that owns the port (a measurement), for the
// window's live display while the loop runs: the loop publishes, the window's
// timer looks. One atomic word, no lock, nothing allocated on either side.
class LiveStatusBoard {
public:
    // reading: the status byte; neutral: as readingEquals with SensorNull.
    void publish(int reading, bool neutral) noexcept
    {
        const auto word = kValid | (neutral ? kNeutral : 0u) | (static_cast<std::uint32_t>(reading) & 0xFFu);
        word_.store(word, std::memory_order_release);
    }
    // Forgets the reading (a new loop starts).
    void clear() noexcept { word_.store(0, std::memory_order_release); }
    // The last reading published, none since clear().
    std::optional<LiveStatus> latest() const
    {
        const std::uint32_t word = word_.load(std::memory_order_acquire);
        if (!(word & kValid))
            return std::nullopt;
        return LiveStatus{std::to_string(word & 0xFFu), (word & kNeutral) != 0};
    }

private:
    static constexpr std::uint32_t kValid = 1u << 9;
    static constexpr std::uint32_t kNeutral = 1u << 8;
    std::atomic<std::uint32_t> word_{0};
};

} // namespace tarvelo
