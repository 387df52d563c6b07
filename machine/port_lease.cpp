#include "machine/port_lease.h"

namespace tarvelo {

std::string PortLease::refusal() const
{
    const char* who = holder();
    return std::string("Die Maschine ist gerade belegt: ") + (who ? who : "ein anderer Vorgang") +
           " steuert sie. Bitte warten, bis er beendet ist, und dann noch einmal versuchen.";
}

} // namespace tarvelo
