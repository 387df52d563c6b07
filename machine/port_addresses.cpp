/*
 * Turns the PortAdresse setting into the two register addresses a backend serves, and builds the
 * German refusals for an address or a register access that does not fit. parsePortAddress is the
 * single check on the text, registerAddresses relies on it and throws its refusal, and the two
 * require functions return silently on a match and throw otherwise.
 */
#include "machine/port_addresses.h"

#include "core/numbers.h"
#include "machine/port.h"

namespace tarvelo {

std::optional<int> parsePortAddress(const std::string& text)
{
    long long address = 0;
    // Text that tryParseInteger rejects and a whole number outside 1..0xFFFD both give none; the
    // range is checked on the long long before the cast, so a huge value cannot wrap into range.
    if (!tryParseInteger(text, address) || !isPortAddress(address))
        return std::nullopt;
    return static_cast<int>(address);
}

std::string portAddressRefusal(const std::string& text)
{
    return "Die Portadresse „" + text + "“ ist keine gültige Portadresse: erlaubt sind ganze Zahlen von " +
           std::to_string(kLowestPortAddress) + " bis " + std::to_string(kHighestPortAddress) +
           ". Bitte unter Extras / Einstellungen die Adresse des Parallelports eintragen (z. B. 888).";
}

RegisterAddresses registerAddresses(const MachineSettings& settings)
{
    const std::string& text = settings.text(Setting::PortAdresse);
    const std::optional<int> base = parsePortAddress(text);
    if (!base)
        throw PortError(portAddressRefusal(text));
    // The status register is the next address: PortAdresse 888 gives data 888 and status 889.
    return {*base, *base + 1};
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
