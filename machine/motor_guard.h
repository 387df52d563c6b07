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
    }
    MotorGuard(const MotorGuard&) = delete;
    MotorGuard& operator=(const MotorGuard&) = delete;

    ~MotorGuard()
    {
        if (armed_)
            stopQuietly();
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
    }

    bool armed() const { return armed_; }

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
};

} // namespace tarvelo
