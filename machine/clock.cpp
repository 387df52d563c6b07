/*
 * Implements the real clock on the monotonic clock, counting time from the object's construction.
 * Every sleep goes through one helper that sleeps to an absolute monotonic time with
 * clock_nanosleep.
 */
#include "machine/clock.h"

#include <cerrno>
#include <ctime>
#include <sys/prctl.h>

namespace tarvelo {

namespace {

std::int64_t monotonicUs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

// Timer slack belongs to the thread; set it once for each thread that sleeps here.
void tightenTimerSlack()
{
    thread_local bool done = false;
    if (!done) {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        done = true;
    }
}

void sleepUntilMonotonicUs(std::int64_t absoluteUs)
{
    tightenTimerSlack();
    timespec until{};
    until.tv_sec = static_cast<time_t>(absoluteUs / 1'000'000);
    until.tv_nsec = static_cast<long>((absoluteUs % 1'000'000) * 1000);
    // clock_nanosleep returns its error number instead of setting errno. On EINTR the same
    // absolute time is retried, so an interruption never lengthens the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

} // namespace

RealClock::RealClock() : startUs_(monotonicUs()) {}

void RealClock::sleepMs(int ms)
{
    if (ms > 0)
        sleepUntilMonotonicUs(monotonicUs() + std::int64_t(ms) * 1000);
}

void RealClock::sleepUntilUs(std::int64_t deadlineUs)
{
    // The deadline is relative to startUs_, as nowUs() is. For example, a start of 5,000,000 and a
    // deadline of 3,000 sleeps until 5,003,000.
    sleepUntilMonotonicUs(startUs_ + deadlineUs);
}

std::int64_t RealClock::nowMs() const
{
    return nowUs() / 1000;
}

std::int64_t RealClock::nowUs() const
{
    return monotonicUs() - startUs_;
}

} // namespace tarvelo
