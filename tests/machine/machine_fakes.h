#pragma once
// Fakes for the machine loops: a port that records every write and can fail
// after a number of accesses, and the prompter of the widget tests.
#include <cstdint>
#include <string>
#include <vector>

#include "machine/clock.h"
#include "machine/port.h"
#include "scripted_prompter.h"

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

#include <functional>
#include <utility>

#include "machine/display_sink.h"

namespace tarvelo::testing {

// A port whose status register is whatever a function says, given the clock's
// time and the byte in the data register; serves 888 and 889.
class ScriptedPort final : public Port {
public:
    using Status = std::function<int(std::int64_t nowUs, int output)>;
    ScriptedPort(const Clock& clock, Status status) : clock_(clock), status_(std::move(status)) {}

    void write(int address, int value) override
    {
        if (address != 888)
            throw PortError("Adresse nicht bedient");
        output = value & 0xFF;
    }
    int read(int address) override
    {
        if (address != 889)
            throw PortError("Adresse nicht bedient");
        ++reads;
        return status_(clock_.nowUs(), output);
    }
    std::string describe() const override { return "Testport"; }

    int output = 0;
    long long reads = 0;

private:
    const Clock& clock_;
    Status status_;
};

// Keeps every text shown, in order, and the last text of each display.
class RecordingDisplaySink final : public DisplaySink {
public:
    void show(Display display, const std::string& text) override
    {
        shown.push_back({display, text});
        last.show(display, text);
    }
    std::vector<std::pair<Display, std::string>> shown;
    TextDisplaySink last;
};

} // namespace tarvelo::testing
