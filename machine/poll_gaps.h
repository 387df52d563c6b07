#pragma once
// Honest counts: the time between two polls of the sensors, measured on the
// machine thread. A pulse lasts about 1,3 ms at the usual speeds; where more
// than kLateUs pass between two polls a pulse may have come and gone unseen,
// so a job, jog or calibration with such a gap says so when it ends.
//
// The meter records into fixed arrays (no allocation while a loop polls).
#include <array>
#include <cstdint>
#include <string>

#include "machine/clock.h"
#include "machine/motor_guard.h"

namespace tarvelo {

class PollGapMeter {
public:
    static constexpr std::int64_t kLateUs = 2000;
    static constexpr std::int64_t kBinUs = 10;
    static constexpr std::size_t kBins = 5000; // 50 ms in 10 us steps; longer ones in the last

    void reset() noexcept;
    void record(std::int64_t gapUs) noexcept;

    long long count() const noexcept { return count_; }
    long long late() const noexcept { return late_; }
    std::int64_t longestUs() const noexcept { return longestUs_; }
    // The gap below which the fraction p (0..1) of all gaps lie, to 10 us; 0
    // when nothing was measured.
    std::int64_t percentileUs(double p) const noexcept;

    // Empty when no gap was late; otherwise the German sentence for the end
    // of the job, jog or calibration: how often, the longest gap, and that
    // pulses may have been missed.
    std::string report() const;

private:
    std::array<std::uint32_t, kBins> bins_{};
    long long count_ = 0;
    long long late_ = 0;
    std::int64_t longestUs_ = 0;
};

// A clock that measures every wake-up of the loop that sleeps on it while a
// motor runs: the gap since the previous wake-up, or for a longer sleep one
// period plus how late it woke. With every motor off nothing can be missed
// (a question may wait minutes for the user): the series starts anew. Time
// itself comes from the wrapped clock unchanged.
class GapMeasuringClock final : public Clock {
public:
    GapMeasuringClock(Clock& inner, PollGapMeter& meter) : inner_(inner), meter_(meter) {}
    // The next wake-up starts a new series (a new loop).
    void restart() noexcept { lastWakeUs_ = -1; }

    void sleepMs(int ms) override
    {
        const std::int64_t deadline = inner_.nowUs() + std::int64_t(ms) * 1000;
        inner_.sleepMs(ms);
        woke(deadline);
    }
    void sleepUntilUs(std::int64_t deadlineUs) override
    {
        inner_.sleepUntilUs(deadlineUs);
        woke(deadlineUs);
    }
    std::int64_t nowMs() const override { return inner_.nowMs(); }
    std::int64_t nowUs() const override { return inner_.nowUs(); }

private:
    void woke(std::int64_t deadlineUs) noexcept
    {
        const std::int64_t now = inner_.nowUs();
        if (!MotorGuard::anyRunning()) {
            lastWakeUs_ = -1;
            return;
        }
        if (lastWakeUs_ >= 0) {
            const std::int64_t from = deadlineUs - 1000 > lastWakeUs_ ? deadlineUs - 1000 : lastWakeUs_;
            meter_.record(now - from);
        }
        lastWakeUs_ = now;
    }

    Clock& inner_;
    PollGapMeter& meter_;
    std::int64_t lastWakeUs_ = -1;
};

} // namespace tarvelo
