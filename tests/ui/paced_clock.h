#pragma once
// Virtual time for window tests that run the machine thread: before time moves
// on, the clock waits until the window has taken every report the machine
// thread queued (setPace). The machine thread then runs in step with the
// window, so a test that acts on a report (a line drawn, a hold) acts before
// the job goes on, as a user would on a real machine between two pulses.
// Without a pace it is a plain virtual clock. Time is atomic: the test's
// thread reads it while the machine thread moves it.
#include "machine/clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace tarvelo::testing {

class PacedClock final : public Clock {
public:
    // caughtUp: true when the window has taken every report (read on the
    // machine thread). Set it before the machine thread runs a loop.
    void setPace(std::function<bool()> caughtUp) { caughtUp_ = std::move(caughtUp); }

    void sleepMs(int ms) override
    {
        pace();
        if (ms > 0)
            advanceUs(std::int64_t(ms) * 1000);
    }
    void sleepUntilUs(std::int64_t deadlineUs) override
    {
        pace();
        std::int64_t now = us_.load(std::memory_order_relaxed);
        if (deadlineUs > now)
            us_.store(deadlineUs < VirtualClock::kEndUs ? deadlineUs : VirtualClock::kEndUs, std::memory_order_release);
    }
    std::int64_t nowMs() const override { return nowUs() / 1000; }
    std::int64_t nowUs() const override { return us_.load(std::memory_order_acquire); }
    bool isVirtual() const override { return true; }
    void advanceUs(std::int64_t us)
    {
        const std::int64_t now = us_.load(std::memory_order_relaxed);
        us_.store(us < VirtualClock::kEndUs - now ? now + us : VirtualClock::kEndUs, std::memory_order_release);
    }

private:
    void pace() const
    {
        if (!caughtUp_)
            return;
        // Bounded: a window that never looks (a test that stopped pumping)
        // lets the machine thread go on after 10 s rather than hang.
        for (int i = 0; i < 100'000 && !caughtUp_(); ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    std::function<bool()> caughtUp_;
    std::atomic<std::int64_t> us_{0};
};

} // namespace tarvelo::testing
