#include "machine/port_addresses.h"

#include "core/numbers.h"
#include "machine/port.h"

namespace tarvelo {

RegisterAddresses registerAddresses(const MachineSettings& settings)
{
    const std::string& text = settings.text(Setting::PortAdresse);
    long long base = 0;
    if (!tryParseInteger(text, base))
        throw PortError("Die Portadresse „" + text +
                        "“ ist keine Zahl. Bitte in den Einstellungen eine gültige "
                        "Portadresse eintragen (z. B. 888).");
    return {base, base + 1};
}

void requireDataRegister(int address, const RegisterAddresses& registers, const std::string& who)
{
    if (address == registers.data)
        return;
    throw PortError("Schreibzugriff auf Adresse " + std::to_string(address) +
                    " nicht möglich: " + who + " nimmt Ausgaben nur am Datenregister " +
                    std::to_string(registers.data) +
                    " an. Bitte die Portadresse in den Einstellungen prüfen.");
}

void requireStatusRegister(int address, const RegisterAddresses& registers, const std::string& who)
{
    if (address == registers.status)
        return;
    throw PortError("Lesezugriff auf Adresse " + std::to_string(address) +
                    " nicht möglich: " + who + " liefert nur das Statusregister " +
                    std::to_string(registers.status) +
                    ". Bitte die Portadresse in den Einstellungen prüfen.");
}

} // namespace tarvelo
