#pragma once
// Switches the motors off on every way out of a machine loop. Construct it right
// after the write that starts a motor; the normal end calls stop(), and an
// early return or an exception leaves it to the destructor.
#include "machine/port.h"

namespace tarvelo {

class MotorGuard {
public:
    // stopValue is what the data register gets on the way out: 0, or the
    // spindle and coolant bits that are to stay on.
    MotorGuard(Port& port, int dataAddress, int stopValue = 0)
        : port_(port), address_(dataAddress), stopValue_(stopValue) {}
    MotorGuard(const MotorGuard&) = delete;
    MotorGuard& operator=(const MotorGuard&) = delete;

    ~MotorGuard()
    {
        if (!armed_)
            return;
        try {
            port_.write(address_, stopValue_);
        } catch (...) {
            // Nothing more can be done for the machine from a destructor; the
            // error that brought us here is already on its way up.
        }
    }

    void setStopValue(int stopValue) { stopValue_ = stopValue; }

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
    Port& port_;
    int address_;
    int stopValue_;
    bool armed_ = true;
};

} // namespace tarvelo
