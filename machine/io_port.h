#pragma once
// Raw I/O-port access (ioperm, outb, inb) for those who cannot use ppdev.
//
// Needs root (CAP_SYS_RAWIO) and an x86 processor; on any other processor the
// constructor throws PortError. Prefer PpdevPort: it needs only the group "lp".
//
// The base address is the PortAdresse of the live settings at the moment of
// opening; the three registers base, base + 1 and base + 2 are served and any
// other address throws PortError (so a changed PortAdresse is refused, not
// written blindly to some other device). On destruction the data register is
// written 0 and the access given back.
#include <string>

#include "core/machine_settings.h"
#include "machine/port.h"

namespace tarvelo {

class IoPort final : public Port {
public:
    explicit IoPort(const MachineSettings& settings);
    ~IoPort() override;
    IoPort(const IoPort&) = delete;
    IoPort& operator=(const IoPort&) = delete;

    void write(int address, int value) override;
    int read(int address) override;
    std::string describe() const override;

private:
    void requireServed(int address, const char* access) const;

    int base_ = 0;
    bool open_ = false;
};

} // namespace tarvelo
