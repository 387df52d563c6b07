#include "interrupt.h"

#include <csignal>

namespace tarvelo::cli {

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void raiseInterrupt(int)
{
    interrupted.store(true, std::memory_order_release);
}

} // namespace

void catchInterrupts()
{
    struct sigaction action {};
    action.sa_handler = raiseInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool takeInterrupt() noexcept
{
    return interrupted.exchange(false, std::memory_order_acq_rel);
}

bool interruptWaiting() noexcept
{
    return interrupted.load(std::memory_order_acquire);
}

} // namespace tarvelo::cli
