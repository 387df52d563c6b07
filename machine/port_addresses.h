#pragma once
// The port address: the one rule for which numbers are one, and the two
// registers every backend serves, taken from the live machine settings at the
// moment of access: data register = PortAdresse, status register =
// PortAdresse + 1. Shared by the backends, the loops, the main window and the
// motor test so their refusals read alike.
#include <optional>
#include <string>

#include "core/machine_settings.h"

namespace tarvelo {

// A port address is the base of a parallel port: its data, status and control
// registers (base, base + 1, base + 2) all lie in the 16-bit I/O space, and
// address 0 belongs to the DMA controller, never to a port.
inline constexpr long long kLowestPortAddress = 1;
inline constexpr long long kHighestPortAddress = 0xFFFD;
constexpr bool isPortAddress(long long address)
{
    return address >= kLowestPortAddress && address <= kHighestPortAddress;
}
// The address the text gives (decimal, as the settings window holds it), or
// none when it is no whole number or no port address.
std::optional<int> parsePortAddress(const std::string& text);
// The German refusal of a text that parsePortAddress does not take: quotes
// it, says what a port address is and where to set it.
std::string portAddressRefusal(const std::string& text);

struct RegisterAddresses {
    long long data = 0;
    long long status = 0;
};

// Throws PortError (portAddressRefusal) when PortAdresse is no port address.
RegisterAddresses registerAddresses(const MachineSettings& settings);

// Throw PortError unless a write goes to the data register, or a read to the
// status register. who names the backend in the message, with its article
// ("die simulierte Maschine", "der Parallelport /dev/parport0").
void requireDataRegister(int address, const RegisterAddresses& registers, const std::string& who);
void requireStatusRegister(int address, const RegisterAddresses& registers, const std::string& who);

} // namespace tarvelo
