#pragma once
// Honest counts: the time between two polls of the sensors, measured on the
// machine thread, judged against the pulses of the move that polled.
//
// A late poll loses a pulse only when the gap is longer than the time the
// sensor stays actuated, or stays at rest between two pulses: then a whole
// pulse, or the rest between two, fits into the gap unseen. A move that counts
// pulses therefore tells the meter when its sensor turns on and off
// (PollWatch); the meter keeps the shortest actuation and rest of that move
// and the longest gap in it, and calls the move at risk when the gap was the
// longer. Only such a move makes the report at the end of a job; the figures
// otherwise go to the status bar. Where no move tells its sensor (a loop that
// counts nothing, the jog), a gap above kLateUs counts as before.
//
// The meter records into fixed fields (no allocation while a loop polls).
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

    // A loop that polls a sensor begins: its gaps are its own until endLoop.
    // name is a literal ("X rechts"); countsPulses: the loop counts a path
    // (a move), so a pulse it misses matters. A loop that counts nothing (a
    // measurement, a nudge) never puts anyone at risk.
    void beginLoop(const char* name, bool countsPulses) noexcept;
    // The loop's sensor was seen actuated (true) or at rest (false) at nowUs;
    // only changes matter, a repeat is ignored.
    void sensorSeen(bool actuated, std::int64_t nowUs) noexcept;
    void endLoop() noexcept;

    // Moves whose longest gap was longer than their shortest actuation or rest.
    long long movesAtRisk() const noexcept { return movesAtRisk_; }

    // Empty unless a pulse may have been missed; otherwise the German text for
    // the box at the end of the job, jog or calibration: the move at risk with
    // its figures, or, for loops that told no sensor, how often a poll came
    // late.
    std::string report() const;
    // The figures for the status bar (empty when no motor ran): the longest
    // gap, and the shortest actuation and rest of the moves.
    std::string statusText() const;

private:
    // A loop's own figures; -1: not seen.
    struct Loop {
        const char* name = nullptr;
        bool counts = false;
        std::int64_t longestGapUs = 0;
        std::int64_t shortestOnUs = -1;
        std::int64_t shortestOffUs = -1;
    };
    static std::int64_t shorter(std::int64_t a, std::int64_t b) noexcept { return a < 0 || (b >= 0 && b < a) ? b : a; }
    // What a gap must exceed to hide a pulse of this loop; kLateUs when no
    // actuation or rest was seen whole.
    static std::int64_t pulseLimitUs(const Loop& loop) noexcept;

    std::array<std::uint32_t, kBins> bins_{};
    long long count_ = 0;
    long long late_ = 0;
    std::int64_t longestUs_ = 0;

    bool inLoop_ = false;
    Loop loop_;
    int lastSeen_ = -1; // -1: nothing yet, 0 rest, 1 actuated
    std::int64_t lastChangeUs_ = -1;
    bool lastChangeSharp_ = false;
    std::int64_t lastGapUs_ = 0; // the gap before the latest poll
    static constexpr std::int64_t kSharpUs = 1500;
    long long lateOutsideMoves_ = 0;    // late gaps of loops that told no sensor
    std::int64_t longestOutsideUs_ = 0;
    long long movesAtRisk_ = 0;
    Loop worst_;          // the move at risk with the largest excess
    std::int64_t worstExcessUs_ = -1;
    std::int64_t shortestOnUs_ = -1; // over all moves
    std::int64_t shortestOffUs_ = -1;
};

// Tells the meter (if any) about one loop, from construction to the end of
// the scope, exceptions included.
class PollWatch {
public:
    PollWatch(PollGapMeter* meter, const char* name, bool countsPulses) noexcept : meter_(meter)
    {
        if (meter_)
            meter_->beginLoop(name, countsPulses);
    }
    ~PollWatch()
    {
        if (meter_)
            meter_->endLoop();
    }
    PollWatch(const PollWatch&) = delete;
    PollWatch& operator=(const PollWatch&) = delete;
    void sensorSeen(bool actuated, std::int64_t nowUs) noexcept
    {
        if (meter_)
            meter_->sensorSeen(actuated, nowUs);
    }

private:
    PollGapMeter* meter_;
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
