#pragma once
// Virtual time for the window tests that drive the machine thread: a gate in
// the clock holds the thread at a chosen moment of a loop, so a test acts
// while a motor runs without racing the wall clock.
#include "machine/clock.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tarvelo::testing {

// Virtual time that stops once at gateUs: the machine thread waits there
// until the test opens the gate.
class GateClock final : public Clock {
public:
    void closeAt(std::int64_t gateUs)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        gateUs_ = gateUs;
        open_ = false;
        reached_ = false;
    }
    // Waits (running the window's events) until the machine thread stands at the gate.
    bool waitReached()
    {
        for (int i = 0; i < 10'000; ++i) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (reached_)
                    return true;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QThread::msleep(1);
        }
        return false;
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    std::int64_t gateUs() const { return gateUs_; }
    // Moves virtual time on while the machine thread stands at the gate: its
    // next poll comes that much late.
    void skipUs(std::int64_t us)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        inner_.advanceUs(us);
    }

    void sleepMs(int ms) override
    {
        inner_.sleepMs(ms);
        check();
    }
    void sleepUntilUs(std::int64_t deadlineUs) override
    {
        inner_.sleepUntilUs(deadlineUs);
        check();
    }
    std::int64_t nowMs() const override { return inner_.nowMs(); }
    std::int64_t nowUs() const override { return inner_.nowUs(); }

private:
    void check()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (open_ || inner_.nowUs() < gateUs_)
            return;
        reached_ = true;
        changed_.wait(lock, [this] { return open_; });
    }

    VirtualClock inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t gateUs_ = INT64_MAX;
    bool open_ = true;
    bool reached_ = false;
};

} // namespace tarvelo::testing
