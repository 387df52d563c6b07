#pragma once
// The two operations every machine access goes through: a byte to the data
// register, a byte from the status register. Nothing else touches the hardware.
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
};

} // namespace tarvelo
