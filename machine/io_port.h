#pragma once
// Raw I/O-port access (ioperm or iopl, outb, inb) for those who cannot use ppdev.
//
// Needs root or the capability CAP_SYS_RAWIO and an x86 processor; on any
// other processor the constructor throws PortError. Prefer PpdevPort: it needs
// only the group "lp".
//
// The base address is the PortAdresse of the live settings at the moment of
// opening, and it is taken only where the kernel lists a parallel port there
// (/proc/ioports, a range named "parport..."): any address of the 16-bit I/O
// space, so PCI cards above 0x400 work too, but never a register of some
// other device. Writes go to the data register (base) only, reads to the
// status register (base + 1) only; any other address throws PortError (so a
// changed PortAdresse is refused, not written blindly). While open the base is
// registered for the stop write of a crash; on destruction the data register
// is written 0 and the access given back.
#include <functional>
#include <string>

#include "core/machine_settings.h"
#include "machine/port.h"

namespace tarvelo {

// Whether the text of /proc/ioports lists a parallel port whose range holds
// the three registers base, base + 1 and base + 2.
bool listedAsParallelPort(const std::string& ioports, int base);
// Whether the text shows the addresses at all: without the right to see them
// the kernel lists every range as 0000-0000.
bool showsAddresses(const std::string& ioports);
// The text of /proc/ioports, empty when it cannot be read.
std::string readProcIoports();

class IoPort final : public Port {
public:
    // readIoports gives the text of /proc/ioports (a seam for the tests).
    explicit IoPort(const MachineSettings& settings,
                    const std::function<std::string()>& readIoports = readProcIoports);
    ~IoPort() override;
    IoPort(const IoPort&) = delete;
    IoPort& operator=(const IoPort&) = delete;

    void write(int address, int value) override;
    int read(int address) override;
    std::string describe() const override;

private:
    int base_ = 0;
    bool open_ = false;
    bool wholeSpace_ = false; // iopl for a base above ioperm's reach
};

} // namespace tarvelo
