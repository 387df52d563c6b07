/*
 * Simulates the machine behind the port. A write sets the output byte, whose relay bits give each
 * axis a signed velocity in ticks per microsecond. A read returns SensorNull with the bits of
 * every sensor whose motor sits in a window. Time is lazy: advanceTo only moves lastUs_,
 * anchorMotors folds the travel since anchorUs_ into axes_ when the byte or wires change, and
 * motorNow and current compute positions on demand. Wires, Motion and Steady keep the converted
 * settings, velocities and status per settings revision and output byte, so polls between edges
 * recompute nothing.
 */
#include "machine/simulated_machine.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/numbers.h"
#include "machine/emergency_stop.h"
#include "machine/port_addresses.h"

namespace tarvelo {

namespace {

constexpr std::int64_t kPeriod = SimulatedMachine::kTicksPerPulse;
// The clamp keeps both the mark and the neutral stretch at least 10000 ticks wide within a period
// of 1000000.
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
    // Z, and any value outside the three cases, falls through to the Z wiring.
    return {Setting::ZAuf, Setting::ZAb, Setting::ZSens};
}

// Rounds toward negative infinity where / truncates: floorDiv(-1, 1000000) is -1, while -1 /
// 1000000 is 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Where position lies within its pulse period, 0 <= offset < kPeriod.
std::int64_t periodOffset(std::int64_t position)
{
    // % keeps the sign of position, so -1 gives -1 and is lifted to 999999.
    const std::int64_t offset = position % kPeriod;
    return offset < 0 ? offset + kPeriod : offset;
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
    // A wire set in the simulator parameters wins over the live setting of the same name; false
    // when the text is no integer.
    return tryParseInteger(own ? *own : settings_.text(s), out);
}

SimulatedMachine::SimulatedMachine(const MachineSettings& settings, Clock& clock,
                                   SimulatorParameters parameters)
    : settings_(settings), clock_(clock), virtualClock_(dynamic_cast<const VirtualClock*>(&clock)),
      parameters_(parameters), lastUs_(clock.nowUs()), anchorUs_(lastUs_)
{
    // The mark is centred in the period: a fraction of 0.5 gives width 500000, markBegin_ 250000
    // and markEnd_ 750000, so offset 0 is neutral.
    const double f = std::clamp(parameters_.pulseFraction, kMinFraction, kMaxFraction);
    const std::int64_t width = std::llround(f * double(kPeriod));
    markBegin_ = (kPeriod - width) / 2;
    markEnd_ = markBegin_ + width;
}

SimulatedMachine::Wires SimulatedMachine::convertWires() const
{
    Wires w;
    w.revision = settings_.revision();
    w.valid = true;
    w.base = parsePortAddress(settings_.text(Setting::PortAdresse));
    if (!wireValue(Setting::SensorNull, w.neutral))
        w.neutral = 0;
    for (Axis axis : kAllAxes) {
        long long sensor = 0;
        // The flip is the XOR with the neutral status: neutral 0x78 and sensor 0x70 give 0x08. A
        // sensor that is no integer keeps 0 and never changes the status.
        if (wireValue(wiring(axis).sensor, sensor))
            w.sensorFlip[axisIndex(axis)] = sensor ^ w.neutral;
    }
    // relayBits is indexed by the Setting's enum value; only these eight relays are filled, and
    // every other entry stays 0 and never closes.
    for (Setting relay : {Setting::XRe, Setting::XLi, Setting::YVor, Setting::YZurueck, Setting::ZAuf,
                          Setting::ZAb, Setting::Sonder1, Setting::Sonder2}) {
        long long value = 0;
        if (wireValue(relay, value))
            w.relayBits[static_cast<std::size_t>(relay)] = static_cast<int>(value & 0xFF);
    }
    return w;
}

const SimulatedMachine::Wires& SimulatedMachine::wires()
{
    // The conversion runs only when nothing is kept yet or the settings' revision has moved on.
    if (!wires_.valid || wires_.revision != settings_.revision())
        wires_ = convertWires();
    return wires_;
}

const SimulatedMachine::Motion& SimulatedMachine::motion()
{
    const Wires& w = wires();
    // Velocities are recomputed only when the output byte or the wires' revision has changed since
    // the last call.
    if (motion_.output != output_ || motion_.revision != w.revision) {
        motion_.output = output_;
        motion_.revision = w.revision;
        for (Axis axis : kAllAxes) {
            // A speed of 400 pulses/s gives 400 ticks/us, so one period of 1000000 ticks takes
            // 2500 us. A speed of zero or below keeps the axis still.
            const long long speed = parameters_.axis(axis).pulsesPerSecond;
            // pulses/s * us = 1e-6 pulses = ticks
            motion_.ticksPerUs[axisIndex(axis)] = speed > 0 ? motorDirection(w, axis) * speed : 0;
        }
    }
    return motion_;
}

SimulatedMachine::Wires SimulatedMachine::wiresNow() const
{
    // Unlike wires(), nothing is stored, so const observers can call it.
    if (wires_.valid && wires_.revision == settings_.revision())
        return wires_;
    return convertWires();
}

void SimulatedMachine::write(int address, int value)
{
    // The full register check runs only for an address other than the data register last written.
    if (address != lastData_)
        requireDataRegister(address, registerAddresses(settings_), "die simulierte Maschine");
    lastData_ = address;
    const std::int64_t now = nowUs();
    // The travel up to now is added with the byte that stood until now, before the new byte can
    // change the velocities.
    advanceTo(now);
    // A refused byte changes neither the output nor the trace.
    if (!emergency::admits(value))
        return;
    output_ = value & 0xFF;
    // The old velocities are folded in up to lastUs_, and the velocities of the new byte take over
    // from there.
    anchorMotors();
    steady_.output = -1; // the motors may have changed course: every sensor anew
    if (traceEnabled_)
        trace_.push_back({now, output_});
}

int SimulatedMachine::read(int address)
{
    // The common case is one comparison with the kept base address; the full check with its error
    // runs only on a mismatch.
    const Wires& w = wires();
    if (!w.base || address != *w.base + 1) // the refusal, with its reason
        requireStatusRegister(address, registerAddresses(settings_), "die simulierte Maschine");
    advanceTo(nowUs());
    return steady().status;
}

void SimulatedMachine::update()
{
    advanceTo(nowUs());
}

std::optional<std::int64_t> SimulatedMachine::nextStatusChangeUs()
{
    advanceTo(nowUs());
    // kNever while no motor that can change a sensor runs, since every axisUntilUs_ entry is then
    // kNever.
    return steady().untilUs;
}

const SimulatedMachine::Steady& SimulatedMachine::steady()
{
    // The byte and the wires the kept status was found with, and no edge yet.
    if (steady_.output == output_ && steady_.revision == settings_.revision() && lastUs_ < steady_.untilUs)
        return steady_;
    return resettle();
}

const SimulatedMachine::Steady& SimulatedMachine::resettle()
{
    // When true, the kept motion_ and wires_ are current, so the revision checks in motion() and
    // wires() are skipped.
    const bool same = steady_.output == output_ && steady_.revision == settings_.revision();
    // With the byte and the wires as they were, the kept motion and wires hold.
    const Motion& m = same ? motion_ : motion();
    steady_.output = m.output;
    steady_.revision = m.revision;
    const Wires& w = same ? wires_ : wires();
    long long status = w.neutral;
    std::int64_t next = kNever;
    for (Axis axis : kAllAxes) {
        const std::size_t i = axisIndex(axis);
        // With the byte or wires changed every axis is settled anew; otherwise only the axes whose
        // edge time has come.
        if (!same || lastUs_ >= steady_.axisUntilUs[i])
            settleAxis(axis, m.ticksPerUs[i]);
        if (steady_.actuated[i])
            status ^= w.sensorFlip[i];
        next = std::min(next, steady_.axisUntilUs[i]);
    }
    steady_.status = static_cast<int>(status & 0xFF);
    // The status holds until the earliest edge of any axis.
    steady_.untilUs = next;
    return steady_;
}

void SimulatedMachine::settleAxis(Axis axis, std::int64_t velocity)
{
    const std::size_t i = axisIndex(axis);
    const SensorFault fault = parameters_.axis(axis).fault;
    if (fault == SensorFault::None && velocity != 0) { // the mark alone: both from one offset
        // Example with markBegin_ 250000, velocity 400 and offset 100000: 150000 ticks to the
        // mark, so 375 us, giving lastUs_ + 375.
        const std::int64_t offset = periodOffset(motorNow(i));
        steady_.actuated[i] = offset >= markBegin_ && offset < markEnd_;
        const std::int64_t speed = velocity > 0 ? velocity : -velocity;
        const std::int64_t ticks = ticksToMarkEdge(offset, velocity > 0 ? 1 : -1);
        steady_.axisUntilUs[i] = lastUs_ + (ticks + speed - 1) / speed; // ticks < kPeriod: no overflow
        return;
    }
    steady_.actuated[i] = sensorActuated(axis, velocity != 0);
    // A stationary motor, a dead sensor or a stuck sensor never changes, so the axis waits
    // forever.
    if (velocity == 0 || fault == SensorFault::Dead || fault == SensorFault::Stuck) {
        steady_.axisUntilUs[i] = kNever;
        return;
    }
    // The first whole microsecond at which the motor has reached the edge.
    const std::int64_t speed = velocity > 0 ? velocity : -velocity;
    const std::int64_t ticks = ticksToNextEdge(axis, motorNow(i), velocity > 0 ? 1 : -1);
    const std::int64_t us = (ticks + speed - 1) / speed;
    // The sum is capped at kNever instead of overflowing past it.
    steady_.axisUntilUs[i] = us < kNever - lastUs_ ? lastUs_ + us : kNever;
}

std::int64_t SimulatedMachine::ticksToNextEdge(Axis axis, std::int64_t position, int direction) const
{
    if (parameters_.axis(axis).fault == SensorFault::None) // the mark alone
        return ticksToMarkEdge(periodOffset(position), direction);
    // Every window of a period lies before the next period's mark, so the
    // periods around the position hold the nearest edges either way.
    const std::int64_t period = floorDiv(position, kPeriod);
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    Window windows[2];
    for (std::int64_t p = period - 1; p <= period + 1; ++p) {
        const int n = windowsOfPeriod(axis, p, true, windows);
        for (int i = 0; i < n; ++i) {
            for (const std::int64_t edge : {windows[i].begin, windows[i].end}) {
                // Moving up the sensor changes on reaching an edge above;
                // moving down, on leaving the first position at or above one
                // below (windows are half open).
                const std::int64_t ticks = direction > 0 ? edge - position : position - edge + 1;
                // Moving down from markEnd_ (just outside, since windows are half open), one tick
                // reaches markEnd_ - 1 inside the window, so ticks is 1.
                if ((direction > 0 ? edge > position : edge <= position) && ticks < best)
                    best = ticks;
            }
        }
    }
    return best;
}

std::int64_t SimulatedMachine::ticksToMarkEdge(std::int64_t offset, int direction) const
{
    // With the mark at 250000 to 750000, offset 800000 moving up needs 1000000 - 800000 + 250000 =
    // 450000 ticks to the next mark.
    if (direction > 0)
        return offset < markBegin_ ? markBegin_ - offset
               : offset < markEnd_ ? markEnd_ - offset
                                   : kPeriod - offset + markBegin_;
    // Moving down from offset 100000, it takes 100000 + 1000000 - 750000 + 1 = 350001 ticks to
    // reach 749999, inside the previous period's mark.
    return offset >= markEnd_     ? offset - markEnd_ + 1
           : offset >= markBegin_ ? offset - markBegin_ + 1
                                  : offset + kPeriod - markEnd_ + 1;
}

bool SimulatedMachine::relayClosed(const Wires& w, Setting setting) const
{
    const int bits = w.relayBits[static_cast<std::size_t>(setting)];
    // All bits are needed: relay bits 0x03 with output 0x01 leave the relay open.
    return bits != 0 && (output_ & bits) == bits;
}

bool SimulatedMachine::spindleOn() const
{
    return relayClosed(wiresNow(), Setting::Sonder1);
}

bool SimulatedMachine::coolantOn() const
{
    return relayClosed(wiresNow(), Setting::Sonder2);
}

int SimulatedMachine::motorDirection(Axis axis) const
{
    return motorDirection(wiresNow(), axis);
}

int SimulatedMachine::motorDirection(const Wires& w, Axis axis) const
{
    const AxisWiring a = wiring(axis);
    const bool plus = relayClosed(w, a.plus);
    const bool minus = relayClosed(w, a.minus);
    // Neither relay, or both working against each other, leaves the motor standing.
    if (plus == minus)
        return 0;
    return plus ? 1 : -1;
}

double SimulatedMachine::motorPosition(Axis axis) const
{
    return double(current(axis).motor) / double(kPeriod);
}

double SimulatedMachine::tablePosition(Axis axis) const
{
    return double(current(axis).table) / double(kPeriod);
}

void SimulatedMachine::advanceTo(std::int64_t nowUs)
{
    advanceMotorsTo(nowUs);
    // No signal handler can write to the simulator, so the emergency stop's
    // write reaches it at its next access.
    if (output_ != emergency::kStopByte && emergency::latched()) {
        output_ = emergency::kStopByte;
        anchorMotors();
        steady_.output = -1;
        if (traceEnabled_)
            trace_.push_back({lastUs_, output_});
    }
}

void SimulatedMachine::advanceMotorsTo(std::int64_t nowUs)
{
    // Time that does not move forward changes nothing, not even a wire change, until it does.
    if (nowUs <= lastUs_)
        return;
    // Changed wires move the motors otherwise from the last access on.
    if (runRevision_ != settings_.revision())
        anchorMotors();
    lastUs_ = nowUs;
}

void SimulatedMachine::anchorMotors()
{
    // Travel is folded in only for elapsed time and moving axes; axes_ otherwise keeps its
    // anchored state.
    const std::int64_t elapsedUs = lastUs_ - anchorUs_;
    if (elapsedUs > 0)
        for (Axis axis : kAllAxes)
            if (const std::int64_t velocity = runTicksPerUs_[axisIndex(axis)]; velocity != 0)
                moveMotor(state(axis), axis, velocity * elapsedUs);
    anchorUs_ = lastUs_;
    // motion() reads output_, so callers set the new byte before anchoring.
    const Motion& m = motion();
    runRevision_ = m.revision;
    std::copy(std::begin(m.ticksPerUs), std::end(m.ticksPerUs), std::begin(runTicksPerUs_));
}

SimulatedMachine::AxisState SimulatedMachine::current(Axis axis) const
{
    // Works on a copy, so observers see the travel since anchorUs_ without moving the anchor.
    AxisState s = axes_[axisIndex(axis)];
    const std::int64_t elapsedUs = lastUs_ - anchorUs_;
    if (const std::int64_t velocity = runTicksPerUs_[axisIndex(axis)]; velocity != 0 && elapsedUs > 0)
        moveMotor(s, axis, velocity * elapsedUs);
    return s;
}

// Over a stretch of constant velocity the travel in one step or in many
// gives the same pulses and table: the edges passed add up, and the table
// only follows the motor's farthest point.
void SimulatedMachine::moveMotor(AxisState& s, Axis axis, std::int64_t delta) const
{
    const std::int64_t from = s.motor;
    const std::int64_t to = from + delta;
    s.pulses += risingEdges(axis, from, to);
    s.motor = to;
    // Example with slack 2 pulses: motor and table at 5000000; moving down to 4000000 leaves the
    // table at min(5000000, 6000000), and going on to 2000000 puts it at 4000000, two pulses
    // behind.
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
    // The false pulse exists only for a flickering sensor while its motor runs, and only in
    // periods whose hash has its low bit set.
    if (parameters_.axis(axis).fault != SensorFault::Flicker || !running)
        return 1;
    // The hash mixes the seed, the period and the axis, so each period's false pulse is fixed for
    // a given seed.
    const std::uint64_t h = mix(parameters_.flickerSeed ^ mix(std::uint64_t(period) * 3 +
                                                              axisIndex(axis)));
    if ((h & 1) == 0)
        return 1;
    // A short false pulse somewhere in the neutral stretch up to the next mark.
    const std::int64_t neutral = kPeriod - (markEnd_ - markBegin_);
    const std::int64_t width = std::max<std::int64_t>(1, neutral / 3);
    // With a mark of 500000 the neutral stretch is 500000: the pulse is 166666 ticks wide and
    // starts 83333 to 249998 past markEnd_, so it ends before the next mark.
    const std::int64_t offset = neutral / 6 + std::int64_t((h >> 1) % std::uint64_t(width));
    out[1] = {start + markEnd_ + offset, start + markEnd_ + offset + width};
    return 2;
}

bool SimulatedMachine::inWindow(Axis axis, std::int64_t position, bool running) const
{
    if (parameters_.axis(axis).fault == SensorFault::None) { // the mark alone
        const std::int64_t offset = periodOffset(position);
        return offset >= markBegin_ && offset < markEnd_;
    }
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
    if (fault == SensorFault::None) {
        // One mark a period: the marks whose begin (moving up) or end (moving
        // down) was passed.
        if (to > from)
            return floorDiv(to - markBegin_, kPeriod) - floorDiv(from - markBegin_, kPeriod);
        return floorDiv(from - markEnd_, kPeriod) - floorDiv(to - markEnd_, kPeriod);
    }
    // One extra period on each side covers windows that begin before or reach past the travel's
    // periods.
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
    // Running means the same as in motion(): a direction is set and the axis has a positive speed.
    return sensorActuated(axis, motorDirection(axis) != 0 && parameters_.axis(axis).pulsesPerSecond > 0);
}

bool SimulatedMachine::sensorActuated(Axis axis, bool running) const
{
    switch (parameters_.axis(axis).fault) {
    case SensorFault::Dead: return false;
    case SensorFault::Stuck: return true;
    case SensorFault::None:
    case SensorFault::Flicker: break;
    }
    return inWindow(axis, motorNow(axisIndex(axis)), running);
}

int SimulatedMachine::statusByte() const
{
    // Computed from scratch with wiresNow and no caches, so an observer does not disturb steady_.
    const Wires w = wiresNow();
    bool running[3];
    for (Axis axis : kAllAxes)
        running[axisIndex(axis)] = motorDirection(w, axis) != 0 && parameters_.axis(axis).pulsesPerSecond > 0;
    return statusByte(w, running);
}

int SimulatedMachine::statusByte(const Wires& w, const bool (&running)[3]) const
{
    long long status = w.neutral;
    for (Axis axis : kAllAxes)
        if (sensorActuated(axis, running[axisIndex(axis)]))
            status ^= w.sensorFlip[axisIndex(axis)];
    return static_cast<int>(status & 0xFF);
}

} // namespace tarvelo
