#include "machine/simulated_machine.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "machine/emergency_stop.h"
#include "machine/port_addresses.h"

namespace tarvelo {

namespace {

constexpr std::int64_t kPeriod = SimulatedMachine::kTicksPerPulse;
constexpr double kMinFraction = 0.01;
constexpr double kMaxFraction = 0.99;

struct AxisWiring {
    Setting plus;   // runs the axis in the script's positive direction
    Setting minus;
    Setting sensor;
};

AxisWiring wiring(Axis axis)
{
    switch (axis) {
    case Axis::X: return {Setting::XLi, Setting::XRe, Setting::XSens};
    case Axis::Y: return {Setting::YZurueck, Setting::YVor, Setting::YSens};
    case Axis::Z: break;
    }
    return {Setting::ZAuf, Setting::ZAb, Setting::ZSens};
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// splitmix64: a small, well-known mixer; enough to make the flicker pattern
// irregular yet the same on every run with the same seed.
std::uint64_t mix(std::uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

bool SimulatedMachine::wireValue(Setting s, long long& out) const
{
    const std::optional<std::string>& own = parameters_.wire(s);
    return tryParseInteger(own ? *own : settings_.text(s), out);
}

SimulatedMachine::SimulatedMachine(const MachineSettings& settings, Clock& clock,
                                   SimulatorParameters parameters)
    : settings_(settings), clock_(clock), parameters_(parameters), lastUs_(clock.nowUs())
{
    const double f = std::clamp(parameters_.pulseFraction, kMinFraction, kMaxFraction);
    const std::int64_t width = std::llround(f * double(kPeriod));
    markBegin_ = (kPeriod - width) / 2;
    markEnd_ = markBegin_ + width;
}

void SimulatedMachine::write(int address, int value)
{
    if (address != lastData_)
        requireDataRegister(address, registerAddresses(settings_), "die simulierte Maschine");
    lastData_ = address;
    const std::int64_t now = clock_.nowUs();
    advanceTo(now);
    if (!emergency::admits(value))
        return;
    output_ = value & 0xFF;
    if (traceEnabled_)
        trace_.push_back({now, output_});
}

int SimulatedMachine::read(int address)
{
    requireStatusRegister(address, registerAddresses(settings_), "die simulierte Maschine");
    advanceTo(clock_.nowUs());
    return statusByte();
}

void SimulatedMachine::update()
{
    advanceTo(clock_.nowUs());
}

bool SimulatedMachine::relayClosed(Setting setting) const
{
    long long value = 0;
    if (!wireValue(setting, value))
        return false;
    const int bits = static_cast<int>(value & 0xFF);
    return bits != 0 && (output_ & bits) == bits;
}

bool SimulatedMachine::spindleOn() const
{
    return relayClosed(Setting::Sonder1);
}

bool SimulatedMachine::coolantOn() const
{
    return relayClosed(Setting::Sonder2);
}

int SimulatedMachine::motorDirection(Axis axis) const
{
    const AxisWiring w = wiring(axis);
    const bool plus = relayClosed(w.plus);
    const bool minus = relayClosed(w.minus);
    if (plus == minus)
        return 0;
    return plus ? 1 : -1;
}

double SimulatedMachine::motorPosition(Axis axis) const
{
    return double(state(axis).motor) / double(kPeriod);
}

double SimulatedMachine::tablePosition(Axis axis) const
{
    return double(state(axis).table) / double(kPeriod);
}

void SimulatedMachine::advanceTo(std::int64_t nowUs)
{
    advanceMotorsTo(nowUs);
    // No signal handler can write to the simulator, so the emergency stop's
    // write reaches it at its next access.
    if (output_ != emergency::kStopByte && emergency::latched()) {
        output_ = emergency::kStopByte;
        if (traceEnabled_)
            trace_.push_back({lastUs_, output_});
    }
}

void SimulatedMachine::advanceMotorsTo(std::int64_t nowUs)
{
    if (nowUs <= lastUs_)
        return;
    const std::int64_t elapsedUs = nowUs - lastUs_;
    lastUs_ = nowUs;
    for (Axis axis : kAllAxes) {
        const int direction = motorDirection(axis);
        const long long speed = parameters_.axis(axis).pulsesPerSecond;
        // pulses/s * us = 1e-6 pulses = ticks
        if (direction != 0 && speed > 0)
            moveMotor(axis, direction * speed * elapsedUs);
    }
}

void SimulatedMachine::moveMotor(Axis axis, std::int64_t delta)
{
    AxisState& s = state(axis);
    const std::int64_t from = s.motor;
    const std::int64_t to = from + delta;
    s.pulses += risingEdges(axis, from, to);
    s.motor = to;
    const std::int64_t slack = parameters_.axis(axis).backlashPulses * kPeriod;
    if (delta > 0)
        s.table = std::max(s.table, to);
    else
        s.table = std::min(s.table, to + slack);
}

int SimulatedMachine::windowsOfPeriod(Axis axis, std::int64_t period, bool running,
                                      Window out[2]) const
{
    const std::int64_t start = period * kPeriod;
    out[0] = {start + markBegin_, start + markEnd_};
    if (parameters_.axis(axis).fault != SensorFault::Flicker || !running)
        return 1;
    const std::uint64_t h = mix(parameters_.flickerSeed ^ mix(std::uint64_t(period) * 3 +
                                                              axisIndex(axis)));
    if ((h & 1) == 0)
        return 1;
    // A short false pulse somewhere in the neutral stretch up to the next mark.
    const std::int64_t neutral = kPeriod - (markEnd_ - markBegin_);
    const std::int64_t width = std::max<std::int64_t>(1, neutral / 3);
    const std::int64_t offset = neutral / 6 + std::int64_t((h >> 1) % std::uint64_t(width));
    out[1] = {start + markEnd_ + offset, start + markEnd_ + offset + width};
    return 2;
}

bool SimulatedMachine::inWindow(Axis axis, std::int64_t position, bool running) const
{
    const std::int64_t period = floorDiv(position, kPeriod);
    Window windows[2];
    // A false pulse of the previous period may reach into this one.
    for (std::int64_t p = period - 1; p <= period; ++p) {
        const int n = windowsOfPeriod(axis, p, running, windows);
        for (int i = 0; i < n; ++i)
            if (position >= windows[i].begin && position < windows[i].end)
                return true;
    }
    return false;
}

long long SimulatedMachine::risingEdges(Axis axis, std::int64_t from, std::int64_t to) const
{
    const SensorFault fault = parameters_.axis(axis).fault;
    if (fault == SensorFault::Dead || fault == SensorFault::Stuck || from == to)
        return 0;
    const std::int64_t first = floorDiv(std::min(from, to), kPeriod) - 1;
    const std::int64_t last = floorDiv(std::max(from, to), kPeriod) + 1;
    long long edges = 0;
    Window windows[2];
    for (std::int64_t p = first; p <= last; ++p) {
        const int n = windowsOfPeriod(axis, p, true, windows);
        for (int i = 0; i < n; ++i) {
            const Window& w = windows[i];
            // Entered moving up at its begin, moving down at its end.
            if (to > from ? (from < w.begin && w.begin <= to) : (to < w.end && w.end <= from))
                ++edges;
        }
    }
    return edges;
}

bool SimulatedMachine::sensorActuated(Axis axis) const
{
    switch (parameters_.axis(axis).fault) {
    case SensorFault::Dead: return false;
    case SensorFault::Stuck: return true;
    case SensorFault::None:
    case SensorFault::Flicker: break;
    }
    const bool running =
        motorDirection(axis) != 0 && parameters_.axis(axis).pulsesPerSecond > 0;
    return inWindow(axis, state(axis).motor, running);
}

int SimulatedMachine::statusByte() const
{
    long long neutral = 0;
    if (!wireValue(Setting::SensorNull, neutral))
        neutral = 0;
    long long status = neutral;
    for (Axis axis : kAllAxes) {
        long long sensor = 0;
        if (sensorActuated(axis) && wireValue(wiring(axis).sensor, sensor))
            status ^= (sensor ^ neutral);
    }
    return static_cast<int>(status & 0xFF);
}

} // namespace tarvelo
