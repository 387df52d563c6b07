#pragma once
// Runs a motor and switches it off on every way out of a machine loop. The
// guard makes the write that starts the motor itself, so nothing can come
// between the start and the guard; the normal end calls stop(), an early
// return or an exception leaves the stop write to the destructor.
//
//   MotorGuard motor(port, address, outputByte(direction, special), special);
//   ... count pulses ...
//   motor.stop();   // the data register holds the special bits only
#include "machine/port.h"

#include <atomic>
#include <cassert>

namespace tarvelo {

class MotorGuard {
public:
    // Writes startValue to the data register at dataAddress: the motor runs.
    // stopValue is what the register gets on the way out: 0, or the spindle
    // and coolant bits that are to stay on. When the start write throws, the
    // guard tries the stop write once and lets the start's error through.
    MotorGuard(Port& port, int dataAddress, int startValue, int stopValue)
        : port_(port), address_(dataAddress), stopValue_(stopValue)
    {
        try {
            port_.write(address_, startValue);
        } catch (...) {
            stopQuietly();
            throw;
        }
        running_.fetch_add(1, std::memory_order_relaxed);
    }
    MotorGuard(const MotorGuard&) = delete;
    MotorGuard& operator=(const MotorGuard&) = delete;

    ~MotorGuard()
    {
        if (armed_) {
            stopQuietly();
            running_.fetch_sub(1, std::memory_order_relaxed);
        }
    }

    void setStopValue(int stopValue) { stopValue_ = stopValue; }
    int stopValue() const { return stopValue_; }

    // Writes the stop value now; afterwards the destructor writes nothing.
    // A PortError from this write reaches the caller, and the destructor
    // tries once more.
    void stop()
    {
        port_.write(address_, stopValue_);
        armed_ = false;
        running_.fetch_sub(1, std::memory_order_relaxed);
    }

    bool armed() const { return armed_; }

    // A guard somewhere has started its motor and not yet stopped it. A loop
    // asks the user nothing while this holds (the question would wait with
    // the motor running).
    static bool anyRunning() noexcept { return running_.load(std::memory_order_relaxed) > 0; }

private:
    void stopQuietly() noexcept
    {
        try {
            port_.write(address_, stopValue_);
        } catch (...) {
            // Nothing more can be done for the machine from here; the error
            // that brought us here is already on its way up.
        }
    }

    Port& port_;
    int address_;
    int stopValue_;
    bool armed_ = true;
    static inline std::atomic<int> running_{0};
};

// A loop asks the user only with every motor off: a question that waits for
// the window with a motor running is a bug. True when the question may come;
// a debug build stops at the failed assertion.
inline bool motorsOffForQuestion() noexcept
{
    const bool off = !MotorGuard::anyRunning();
    assert(off && "a question while a motor runs");
    return off;
}

} // namespace tarvelo
