/*
 * Builds the message for a refused taker, and the helper that takes the lease or shows that
 * message.
 */
#include "machine/port_lease.h"

namespace tarvelo {

std::string PortLease::refusal() const
{
    const char* who = holder();
    return std::string("Die Maschine ist gerade belegt: ") + (who ? who : "ein anderer Vorgang") +
           " steuert sie. Bitte warten, bis er beendet ist, und dann noch einmal versuchen.";
}

bool takeLease(PortLease* lease, const char* holder, Prompter& prompter, PortLease::Hold& hold)
{
    if (!lease)
        return true;
    hold = lease->take(holder);
    if (hold)
        return true;
    // The holder may release between take and this read; the message then names "ein anderer
    // Vorgang".
    prompter.warn(kLeaseCaption, lease->refusal());
    return false;
}

} // namespace tarvelo
