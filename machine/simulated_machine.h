#pragma once
// The built-in machine: what a PC without a parallel port, a test or a dry run
// drives instead of the real one.
//
// Wiring: the simulator's own, from its parameters (direction relays, sensor
// values, neutral status, spindle and coolant; see simulator_parameters.h), so
// the calibration measures the machine and not the settings, and a wrong
// setting fails on the simulator as on a real machine. A wire the parameters
// leave unset follows the live machine setting of the same name, read afresh at
// every access. A wire whose text is no integer is disconnected (the direction
// never runs, the sensor never shows, SensorNull counts as 0). The registers
// served follow the live PortAdresse (one that is no number serves none); the
// data register last written stays served for writes, so a motor started there
// can always be stopped there, whatever is typed into the port address meanwhile.
//
// Output byte: relays on the data lines. A motor direction runs while all bits
// of the low eight bits of its direction value are set in the byte (a value
// whose low eight bits are 0 never runs); when both directions of one motor are
// set, the relays work against each other and the motor stands. Spindle and
// coolant are on while all bits of Sonder1 / Sonder2 are set.
//
// Motion, in the direction of the script's positive travel: XLi, YZurueck and
// ZAuf count up, XRe, YVor and ZAb count down. Each axis has a motor-side
// position in sensor pulses, moving at the axis's speed while its motor runs.
// The sensor sits on the motor side: it is actuated during the middle
// `pulseFraction` of every pulse period, so position 0 and every whole pulse is
// neutral and each period crossed gives one pulse in either direction. The
// table follows the motor through a slack of `backlashPulses`: after a change
// of direction it stands still until the slack is taken up, so it then lags the
// motor by that much. At start the slack lies as after a move in the positive
// direction.
//
// Status byte: SensorNull with, for every actuated sensor, the bits flipped in
// which that axis's sensor value differs from SensorNull; one actuated sensor
// therefore reads exactly its value.
//
// Once the emergency stop has run (emergency_stop.h), every output is off at
// the next access and every later write but the stop value is refused.
//
// Time comes from the clock: the state is brought up to the clock's time at
// every read and write (and by update()), with the output byte that stood in
// the register since the previous access.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/machine_settings.h"
#include "machine/axis.h"
#include "machine/clock.h"
#include "machine/port.h"
#include "machine/simulator_parameters.h"

namespace tarvelo {

struct PortWrite {
    std::int64_t timeUs; // clock time of the write
    int value;           // the byte written (low eight bits)
};

class SimulatedMachine final : public Port {
public:
    // settings and clock must outlive the machine.
    SimulatedMachine(const MachineSettings& settings, Clock& clock,
                     SimulatorParameters parameters = {});

    // Data register (PortAdresse) only; anything else throws PortError.
    void write(int address, int value) override;
    // Status register (PortAdresse + 1) only; anything else throws PortError.
    int read(int address) override;
    std::string describe() const override { return "Simulierte Maschine"; }
    bool isSimulated() const override { return true; }

    // Brings the state up to the clock's time without touching the port.
    void update();

    // Brings the state up to the clock's time and tells when the status
    // register can next read otherwise: the moment a running motor takes its
    // sensor into or out of a mark, or none ever (kNever) while no motor that
    // can change a sensor runs. Exact as long as nothing is written: at every
    // earlier time the status reads as it does now.
    std::optional<std::int64_t> nextStatusChangeUs() override;
    static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

    // Observers: the state as of the last access or update().
    int outputByte() const { return output_; }
    bool spindleOn() const;
    bool coolantOn() const;
    // -1, 0 or +1 in the sense of the script's travel.
    int motorDirection(Axis axis) const;
    // Signed positions in sensor pulses (fractions while between two pulses).
    double motorPosition(Axis axis) const;
    double tablePosition(Axis axis) const;
    // Times the sensor became actuated while the motor ran.
    long long sensorPulses(Axis axis) const { return current(axis).pulses; }
    bool sensorActuated(Axis axis) const;
    // What the status register shows now (as read() would, without advancing).
    int statusByte() const;

    // Every write with its time; off by default so a long run keeps no list.
    void setTraceEnabled(bool enabled) { traceEnabled_ = enabled; }
    const std::vector<PortWrite>& trace() const { return trace_; }
    void clearTrace() { trace_.clear(); }

    const SimulatorParameters& parameters() const { return parameters_; }

    // One sensor pulse period in the units of the internal positions.
    static constexpr std::int64_t kTicksPerPulse = 1'000'000;

private:
    struct AxisState {
        std::int64_t motor = 0; // ticks
        std::int64_t table = 0; // ticks
        long long pulses = 0;
    };
    struct Window {
        std::int64_t begin;
        std::int64_t end; // exclusive
    };
    // The wires as numbers, converted once for each revision of the live
    // settings: a poll of the status register converts nothing.
    struct Wires {
        std::uint64_t revision = 0;
        bool valid = false;
        std::optional<int> base;           // PortAdresse, none when it is no port address
        long long neutral = 0;             // SensorNull, 0 when no integer
        long long sensorFlip[3] = {0, 0, 0}; // the bits an actuated sensor flips, 0 when unwired
        int relayBits[kSettingCount] = {};   // low eight bits of a relay's value, 0: never closes
    };

    // The motors run at the velocities of the byte in the register without
    // being looked at: axes_ holds each axis as it stood at anchorUs_, and the
    // travel since then (to lastUs_) is added in only when the byte or the
    // wires change, or an observer asks. A poll therefore moves nothing.
    AxisState& state(Axis axis) { return axes_[axisIndex(axis)]; }
    // The motor's position at lastUs_.
    std::int64_t motorNow(std::size_t i) const { return axes_[i].motor + runTicksPerUs_[i] * (lastUs_ - anchorUs_); }
    // The whole state of an axis at lastUs_.
    AxisState current(Axis axis) const;
    // Adds the travel since anchorUs_ into axes_, anchors at lastUs_ and takes
    // the velocities of the byte and wires in force now.
    void anchorMotors();

    // What the output byte makes the motors do: kept until the byte or the
    // wires change.
    struct Motion {
        std::uint64_t revision = 0;
        int output = -1;
        std::int64_t ticksPerUs[3] = {0, 0, 0}; // signed, 0 while the motor stands
    };
    const Motion& motion();
    // The status as the last read found it and the time before which it
    // cannot change, kept while the byte and the wires stay as they were;
    // for each sensor, whether it is actuated and until when it stays so, so
    // only a sensor whose edge has come is looked at anew.
    struct Steady {
        std::uint64_t revision = 0;
        int output = -1;
        int status = 0;
        std::int64_t untilUs = -1; // none kept while the clock is at or past it
        bool actuated[3] = {false, false, false};
        std::int64_t axisUntilUs[3] = {-1, -1, -1};
    };
    // Brings steady_ up to the clock's time lastUs_.
    const Steady& steady();
    // The same once an edge has come or the byte or the wires changed.
    const Steady& resettle();
    // The wires of the settings as they are now: the kept conversions while
    // the settings are unchanged, otherwise converted afresh (and kept).
    const Wires& wires();
    // The same without keeping anything, for the observers.
    Wires wiresNow() const;
    Wires convertWires() const;
    bool relayClosed(const Wires& w, Setting setting) const;
    int motorDirection(const Wires& w, Axis axis) const;
    // running: the axis's motor runs (a flickering sensor flickers only then).
    bool sensorActuated(Axis axis, bool running) const;
    int statusByte(const Wires& w, const bool (&running)[3]) const;
    // Ticks the motor travels from position to the next point where its
    // sensor may turn on or off, moving in direction (+1 or -1).
    std::int64_t ticksToNextEdge(Axis axis, std::int64_t position, int direction) const;
    // The same for a sensor that shows its mark alone, from the offset within the period.
    std::int64_t ticksToMarkEdge(std::int64_t offset, int direction) const;
    // Looks at one sensor anew: actuated now, and until when it stays so.
    void settleAxis(Axis axis, std::int64_t velocity);

    void advanceTo(std::int64_t nowUs);
    void advanceMotorsTo(std::int64_t nowUs);
    void moveMotor(AxisState& s, Axis axis, std::int64_t delta) const;
    long long risingEdges(Axis axis, std::int64_t from, std::int64_t to) const;
    int windowsOfPeriod(Axis axis, std::int64_t period, bool running, Window out[2]) const;
    bool inWindow(Axis axis, std::int64_t position, bool running) const;
    bool wireValue(Setting s, long long& out) const;

    // The clock's time; a dry run's virtual clock read without a call.
    std::int64_t nowUs() const { return virtualClock_ ? virtualClock_->nowUs() : clock_.nowUs(); }

    const MachineSettings& settings_;
    Clock& clock_;
    const VirtualClock* virtualClock_; // the same clock where it is a VirtualClock
    SimulatorParameters parameters_;
    std::int64_t markBegin_; // within a period
    std::int64_t markEnd_;
    AxisState axes_[3];
    std::int64_t lastUs_;
    std::int64_t anchorUs_;
    std::uint64_t runRevision_ = 0;          // the wires' revision runTicksPerUs_ was taken from
    std::int64_t runTicksPerUs_[3] = {0, 0, 0}; // since anchorUs_
    int output_ = 0;
    int lastData_ = -1; // the data register last written, served until another is
    Wires wires_;
    Motion motion_;
    Steady steady_;
    bool traceEnabled_ = false;
    std::vector<PortWrite> trace_;
};

} // namespace tarvelo
