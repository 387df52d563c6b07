#pragma once
// The two registers every backend serves, taken from the live machine settings
// at the moment of access: data register = PortAdresse, status register =
// PortAdresse + 1. Shared by the backends so their refusals read alike.
#include <string>

#include "core/machine_settings.h"

namespace tarvelo {

struct RegisterAddresses {
    long long data = 0;
    long long status = 0;
};

// Throws PortError when the text of PortAdresse is no integer.
RegisterAddresses registerAddresses(const MachineSettings& settings);

// Throw PortError unless a write goes to the data register, or a read to the
// status register. who names the backend in the message, with its article
// ("die simulierte Maschine", "der Parallelport /dev/parport0").
void requireDataRegister(int address, const RegisterAddresses& registers, const std::string& who);
void requireStatusRegister(int address, const RegisterAddresses& registers, const std::string& who);

} // namespace tarvelo
