#pragma once
// Edge to edge in virtual time. A loop that only waits (for a sensor edge, a
// release, the end of a pause or a time-out) polls once a millisecond, and
// between two sensor edges thousands of those polls read the same status and
// change nothing. When the clock is virtual and the event pump hands on only
// what comes from outside (nothing it does depends on the virtual time), the
// loop may pass over those polls in one step: the simulated machine says when
// its status can next change, and the loop sleeps to the last poll before
// that, counting the polls it passed where a counter depends on them. Every
// write to the port therefore happens at the same virtual time as when every
// poll is made. On the real clock, with hardware, or with a pump that acts at
// chosen virtual times (tests, the machine thread's command queue), nothing is
// passed over.
#include <cstdint>
#include <optional>

#include "machine/clock.h"
#include "machine/machine_context.h"

namespace tarvelo {

class QuietPolls {
public:
    explicit QuietPolls(MachineContext& machine) noexcept
        : machine_(machine), allowed_(machine.clock.isVirtual() && !machine.events.actsInVirtualTime())
    {
    }

    // Whether polls may be passed over at all.
    bool allowed() const noexcept { return allowed_; }

    // The status was read at the clock's present time and nothing has been
    // written since. Passes over the polls of cycle, at most `most`, that
    // would read that same status again (those on deadlines before the next
    // change): the cycle's next wait sleeps to the poll after them. Returns
    // how many; 0 when none may be passed.
    long long pass(PollingCadence& cycle, long long most)
    {
        if (!allowed_ || most <= 0 || machine_.events.stopRequested())
            return 0;
        const std::optional<std::int64_t> change = machine_.port.nextStatusChangeUs();
        const std::int64_t deadline = cycle.nextDeadlineUs();
        if (!change || *change <= deadline || machine_.clock.nowUs() > deadline)
            return 0;
        const std::int64_t period = cycle.periodUs();
        // Deadlines deadline, deadline + period, ... before the change.
        // (The usual 1 ms cadence divides by a constant: no division at run time.)
        const std::int64_t span = *change - deadline - 1;
        const std::int64_t before = (period == 1000 ? span / 1000 : span / period) + 1;
        const long long count = before < most ? static_cast<long long>(before) : most;
        cycle.skip(count);
        return count;
    }

private:
    MachineContext& machine_;
    bool allowed_;
};

} // namespace tarvelo
