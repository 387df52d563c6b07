#include "machine/clock.h"

#include <chrono>
#include <thread>

namespace tarvelo {

namespace {

std::int64_t steadyUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

RealClock::RealClock() : startUs_(steadyUs()) {}

void RealClock::sleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::int64_t RealClock::nowMs() const
{
    return nowUs() / 1000;
}

std::int64_t RealClock::nowUs() const
{
    return steadyUs() - startUs_;
}

} // namespace tarvelo
