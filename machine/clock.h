#pragma once
#include <cstdint>

namespace tarvelo {

// Milliseconds. The program uses the real clock; tests and dry runs a virtual
// one, where a sleep advances time at once.
class Clock {
public:
    virtual ~Clock() = default;
    virtual void sleepMs(int ms) = 0;
    virtual std::int64_t nowMs() const = 0;
    // Finer time for the simulated machine, in microseconds.
    virtual std::int64_t nowUs() const { return nowMs() * 1000; }
};

class RealClock final : public Clock {
public:
    RealClock();
    void sleepMs(int ms) override;
    std::int64_t nowMs() const override;
    std::int64_t nowUs() const override;

private:
    std::int64_t startUs_;
};

class VirtualClock final : public Clock {
public:
    void sleepMs(int ms) override { if (ms > 0) us_ += std::int64_t(ms) * 1000; }
    std::int64_t nowMs() const override { return us_ / 1000; }
    std::int64_t nowUs() const override { return us_; }
    void advanceUs(std::int64_t us) { us_ += us; }

private:
    std::int64_t us_ = 0;
};

} // namespace tarvelo
