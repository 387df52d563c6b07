#include "interrupt.h"

#include "machine/emergency_stop.h"

namespace tarvelo::cli {

namespace {

// The signal the abort was last taken for; the process-wide handler keeps the
// signal itself until the process ends.
std::atomic<bool> taken{false};

} // namespace

void catchInterrupts()
{
    // SIGINT, SIGTERM, SIGHUP and SIGQUIT only raise a flag (a second one ends
    // the process with the stop written); a crash writes the stop first.
    emergency::installCrashStop();
    emergency::installTerminationRequest();
}

bool takeInterrupt() noexcept
{
    return emergency::terminationSignal() != 0 && !taken.exchange(true, std::memory_order_acq_rel);
}

bool interruptWaiting() noexcept
{
    return emergency::terminationSignal() != 0 && !taken.load(std::memory_order_acquire);
}

} // namespace tarvelo::cli
