#pragma once
#include <cstdint>

namespace tarvelo {

// Milliseconds. The program uses the real clock; tests and dry runs a virtual
// one, where a sleep advances time at once.
class Clock {
public:
    virtual ~Clock() = default;
    virtual void sleepMs(int ms) = 0;
    virtual std::int64_t nowMs() const = 0;
    // Finer time for the simulated machine, in microseconds.
    virtual std::int64_t nowUs() const { return nowMs() * 1000; }
    // Sleeps until nowUs() has reached deadlineUs; returns at once when it has
    // already passed. Loops that must keep a period sleep to deadlines, so a
    // late wake-up shortens the next sleep instead of adding up.
    // True for a clock whose sleeps pass no real time (tests, dry runs).
    virtual bool isVirtual() const { return false; }
    virtual void sleepUntilUs(std::int64_t deadlineUs)
    {
        const std::int64_t left = deadlineUs - nowUs();
        if (left > 0)
            sleepMs(static_cast<int>((left + 999) / 1000));
    }
};

// The cycle of a polling loop: one period after another on absolute deadlines,
// counted from start(). On the real clock the cycles stay one period apart on
// average, whatever the time spent between two waits: a late wake-up makes the
// next sleeps shorter, up to kCatchUpPeriods missed deadlines (a busy
// scheduler). After a longer stall (e.g. while the window handled its events)
// the missed deadlines are dropped rather than polled in a burst, so a stall
// never counts as many quick cycles.
class PollingCadence {
public:
    static constexpr int kCatchUpPeriods = 10;

    explicit PollingCadence(Clock& clock, std::int64_t periodUs = 1000) : clock_(clock), periodUs_(periodUs) {}
    // The next deadline is one period from now.
    void start() { deadlineUs_ = clock_.nowUs() + periodUs_; }
    // Sleeps to the next deadline, then moves it one period on.
    void wait()
    {
        clock_.sleepUntilUs(deadlineUs_);
        deadlineUs_ += periodUs_;
        const std::int64_t now = clock_.nowUs();
        if (deadlineUs_ + kCatchUpPeriods * periodUs_ <= now)
            deadlineUs_ = now + periodUs_;
    }
    // Where the next wait() sleeps to.
    std::int64_t nextDeadlineUs() const { return deadlineUs_; }
    std::int64_t periodUs() const { return periodUs_; }
    // Passes over the next count deadlines without waking at them: the next
    // wait() sleeps to the one after. For a loop that knows nothing would
    // happen at those polls (virtual time).
    void skip(long long count)
    {
        if (count > 0)
            deadlineUs_ += count * periodUs_;
    }

private:
    Clock& clock_;
    std::int64_t periodUs_;
    std::int64_t deadlineUs_ = 0;
};

class RealClock final : public Clock {
public:
    RealClock();
    void sleepMs(int ms) override;
    std::int64_t nowMs() const override;
    std::int64_t nowUs() const override;
    // clock_nanosleep to an absolute time of the monotonic clock, with the
    // thread's timer slack at 1 ns so the wake-up is not pushed back by up to
    // 50 us.
    void sleepUntilUs(std::int64_t deadlineUs) override;

private:
    std::int64_t startUs_;
};

// Time in a dry run stops at kEndUs (some 146,000 years) instead of
// overflowing, whatever pause a script asks for; deadlines computed from it
// keep room to spare.
class VirtualClock final : public Clock {
public:
    static constexpr std::int64_t kEndUs = std::int64_t(1) << 62;

    void sleepMs(int ms) override { if (ms > 0) advanceUs(std::int64_t(ms) * 1000); }
    std::int64_t nowMs() const override { return us_ / 1000; }
    std::int64_t nowUs() const override { return us_; }
    bool isVirtual() const override { return true; }
    void sleepUntilUs(std::int64_t deadlineUs) override { if (deadlineUs > us_) us_ = deadlineUs < kEndUs ? deadlineUs : kEndUs; }
    void advanceUs(std::int64_t us) { us_ = us < kEndUs - us_ ? us_ + us : kEndUs; }

private:
    std::int64_t us_ = 0;
};

} // namespace tarvelo
