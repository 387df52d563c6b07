#pragma once
// The two operations every machine access goes through: a byte to the data
// register, a byte from the status register. Nothing else touches the hardware.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace tarvelo {

// A port that cannot be opened, or an address the backend does not serve.
class PortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Port {
public:
    virtual ~Port() = default;
    // The low eight bits of value appear on the register at address at once and
    // stay until the next write. Throws PortError for an address not served.
    virtual void write(int address, int value) = 0;
    // The byte on the register at address now (0..255). Throws PortError for an
    // address not served.
    virtual int read(int address) = 0;
    // What the main window shows: "Simulierte Maschine", "/dev/parport0", ...
    virtual std::string describe() const = 0;
    virtual bool isSimulated() const { return false; }
    // For a loop that only waits for the status register to change: the
    // earliest clock time (us) at which it may read otherwise than it reads
    // now, provided nothing is written meanwhile. Only a machine that is
    // simulated knows its future; hardware says nothing and the loop polls.
    virtual std::optional<std::int64_t> nextStatusChangeUs() { return std::nullopt; }
};

} // namespace tarvelo
