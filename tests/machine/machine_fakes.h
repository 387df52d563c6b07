#pragma once
// Fakes for the machine loops: a port that records every write and can fail
// after a number of accesses, and the prompter of the widget tests.
#include <cstdint>
#include <string>
#include <vector>

#include "machine/clock.h"
#include "machine/port.h"
#include "tests/ui/scripted_prompter.h"

namespace tarvelo::testing {

// Passes every access to the port underneath and keeps the writes with their
// time. failAfter(n) lets n more accesses through, then every access throws
// PortError, as ppdev does when the device is gone.
class RecordingPort final : public Port {
public:
    RecordingPort(Port& inner, const Clock& clock) : inner_(inner), clock_(clock) {}

    void write(int address, int value) override
    {
        attempts.push_back(value & 0xFF);
        fail();
        inner_.write(address, value);
        writes.push_back({clock_.nowUs(), value & 0xFF});
    }
    int read(int address) override
    {
        fail();
        return inner_.read(address);
    }
    std::string describe() const override { return inner_.describe(); }

    void failAfter(long long accesses) { remaining_ = accesses; }

    struct Write {
        std::int64_t timeUs;
        int value;
    };
    std::vector<Write> writes; // the writes that went through
    std::vector<int> attempts; // every write tried, failed ones included

    std::vector<int> values() const
    {
        std::vector<int> out;
        for (const Write& w : writes)
            out.push_back(w.value);
        return out;
    }

private:
    void fail()
    {
        if (remaining_ < 0)
            return;
        if (remaining_ == 0)
            throw PortError("Der Parallelport antwortet nicht mehr (Gerät entfernt).");
        --remaining_;
    }

    Port& inner_;
    const Clock& clock_;
    long long remaining_ = -1;
};

} // namespace tarvelo::testing
