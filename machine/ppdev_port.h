#pragma once
// The parallel port through the Linux kernel's ppdev driver (/dev/parportN).
// Needs read and write access to the device node, which Debian grants to the
// group "lp"; never root. The port is claimed exclusively for as long as the
// object lives; on destruction the data register is written 0, so no motor
// keeps running when the program ends, and the port is released. While
// open, the port is registered for the stop write of a crash (emergency_stop.h).
#include <string>

#include "core/machine_settings.h"
#include "machine/port.h"

namespace tarvelo {

inline constexpr const char* kDefaultParportDevice = "/dev/parport0";

// The German text for a device that cannot be opened, by errno: EACCES/EPERM
// name the group "lp" and the fix, ENOENT the missing modules, EBUSY the other
// program holding the port; anything else quotes strerror.
std::string ppdevOpenFailure(const std::string& device, int error);
// The German text for a device that opened but whose PPEXCL or PPCLAIM failed:
// ENXIO and EBUSY say that another driver (lp) or program holds the port,
// ENOTTY and EINVAL that the node is no ppdev device.
std::string ppdevClaimFailure(const std::string& device, int error);

class PpdevPort final : public Port {
public:
    // Opens and claims device; throws PortError with a German message saying
    // why not and what to do. settings must outlive the port: the register
    // addresses (PortAdresse, PortAdresse + 1) are read from it at every access.
    PpdevPort(const std::string& device, const MachineSettings& settings);
    ~PpdevPort() override;
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    // Data register only (PPWDATA).
    void write(int address, int value) override;
    // Status register only (PPRSTATUS), the byte as the port shows it.
    int read(int address) override;
    std::string describe() const override { return device_; }

private:
    std::string device_;
    const MachineSettings& settings_;
    int fd_ = -1;
    int lastData_ = -1; // the data register last written
};

} // namespace tarvelo
