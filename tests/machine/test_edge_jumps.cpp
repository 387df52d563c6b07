// Edge to edge in virtual time: the simulated machine's word on when its
// status next changes, checked against stepping its clock microsecond by
// microsecond, and moves that pass over quiet polls checked against the same
// moves polling every millisecond.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/machine_settings.h"
#include "machine/axis_move.h"
#include "machine/clock.h"
#include "machine/display_sink.h"
#include "machine/event_pump.h"
#include "machine/job_state.h"
#include "machine/machine_context.h"
#include "machine/simulated_machine.h"
#include "machine_fakes.h"
#include "scripted_prompter.h"

namespace tarvelo {
namespace {

constexpr int kData = 888;
constexpr int kStatus = 889;

struct MachineCase {
    const char* name;
    SimulatorParameters parameters;
};

SimulatorParameters withAxis(SensorFault xFault, long long xSpeed, long long backlash = 0, double fraction = 0.3)
{
    SimulatorParameters p;
    p.axis(Axis::X).fault = xFault;
    p.axis(Axis::X).pulsesPerSecond = xSpeed;
    p.axis(Axis::Y).pulsesPerSecond = 230;
    p.axis(Axis::Z).pulsesPerSecond = 110;
    for (Axis axis : kAllAxes)
        p.axis(axis).backlashPulses = backlash;
    p.pulseFraction = fraction;
    return p;
}

std::vector<MachineCase> machines()
{
    return {
        {"plain", withAxis(SensorFault::None, 230)},
        {"dead", withAxis(SensorFault::Dead, 230)},
        {"stuck", withAxis(SensorFault::Stuck, 230)},
        {"flicker", withAxis(SensorFault::Flicker, 230)},
        {"backlash", withAxis(SensorFault::None, 170, 3)},
        {"narrow marks, fast", withAxis(SensorFault::None, 3001, 0, 0.02)},
        {"wide marks, slow", withAxis(SensorFault::None, 7, 0, 0.97)},
    };
}

// The status at every microsecond before the announced change reads as it
// did, and at the change it reads otherwise; with no motor that moves a
// sensor, no change is announced. Several edges in a row, for every running
// direction and for two motors at once.
TEST(NextStatusChange, AgreesWithSteppingMicrosecondByMicrosecond)
{
    MachineSettings settings;
    settings.setText(Setting::XRe, "128");
    settings.setText(Setting::Sonder1, "64");
    const int bytes[] = {4, 128, 32 | 4, 1 | 128, 16, 2};
    for (const MachineCase& c : machines()) {
        for (const int byte : bytes) {
            SCOPED_TRACE(std::string(c.name) + ", byte " + std::to_string(byte));
            VirtualClock clock;
            SimulatedMachine m(settings, clock, c.parameters);
            clock.advanceUs(1234); // off any whole pulse
            m.write(kData, byte);
            const bool xMoves = m.motorDirection(Axis::X) != 0;
            const bool otherMoves = m.motorDirection(Axis::Y) != 0 || m.motorDirection(Axis::Z) != 0;
            const bool xChanges = xMoves && c.parameters.axis(Axis::X).fault != SensorFault::Dead &&
                                  c.parameters.axis(Axis::X).fault != SensorFault::Stuck;
            if (!xChanges && !otherMoves) {
                EXPECT_EQ(m.nextStatusChangeUs(), SimulatedMachine::kNever);
                continue;
            }
            for (int edge = 0; edge < 6; ++edge) {
                const int before = m.read(kStatus);
                const std::int64_t change = *m.nextStatusChangeUs();
                ASSERT_GT(change, clock.nowUs());
                ASSERT_LT(change - clock.nowUs(), 2'000'000);
                while (clock.nowUs() + 1 < change) {
                    clock.advanceUs(1);
                    ASSERT_EQ(m.read(kStatus), before) << "at " << clock.nowUs() << " us";
                }
                clock.advanceUs(1);
                ASSERT_NE(m.read(kStatus), before) << "at " << clock.nowUs() << " us";
            }
        }
    }
}

TEST(NextStatusChange, AWriteOrASettingMakesItAnew)
{
    MachineSettings settings;
    VirtualClock clock;
    SimulatedMachine m(settings, clock, withAxis(SensorFault::None, 230));
    EXPECT_EQ(m.nextStatusChangeUs(), SimulatedMachine::kNever);
    m.write(kData, 4); // X runs
    const std::int64_t running = *m.nextStatusChangeUs();
    EXPECT_LT(running, SimulatedMachine::kNever);
    settings.setText(Setting::XLi, "256"); // the relay's wire now switches nothing
    EXPECT_EQ(m.nextStatusChangeUs(), SimulatedMachine::kNever);
    settings.setText(Setting::XLi, "4");
    EXPECT_EQ(m.nextStatusChangeUs(), running);
    m.write(kData, 0);
    EXPECT_EQ(m.nextStatusChangeUs(), SimulatedMachine::kNever);
}

// Passes every access on, forwards the machine's word on its next change,
// and counts the status reads.
class CountingPort final : public Port {
public:
    explicit CountingPort(SimulatedMachine& inner) : inner_(inner) {}
    void write(int address, int value) override { inner_.write(address, value); }
    int read(int address) override
    {
        ++reads;
        return inner_.read(address);
    }
    std::string describe() const override { return inner_.describe(); }
    std::optional<std::int64_t> nextStatusChangeUs() override { return inner_.nextStatusChangeUs(); }
    long long reads = 0;

private:
    SimulatedMachine& inner_;
};

// The virtual clock, counting the loop's sleeps: one for each poll it makes,
// one for each step over quiet ones.
class CountingClock final : public Clock {
public:
    void sleepMs(int ms) override
    {
        ++sleeps;
        inner_.sleepMs(ms);
    }
    void sleepUntilUs(std::int64_t deadlineUs) override
    {
        ++sleeps;
        inner_.sleepUntilUs(deadlineUs);
    }
    std::int64_t nowMs() const override { return inner_.nowMs(); }
    std::int64_t nowUs() const override { return inner_.nowUs(); }
    bool isVirtual() const override { return true; }
    long long sleeps = 0;

private:
    VirtualClock inner_;
};

// Everything a run of moves leaves behind that a user or the window sees.
struct MovesRun {
    std::vector<PortWrite> writes;
    std::vector<MoveEnd> ends;
    std::vector<std::pair<Display, std::string>> shown;
    std::vector<std::string> messages;
    std::vector<std::pair<long long, std::int64_t>> pulses; // as the observer heard them
    std::int64_t endUs = 0;
    std::string words; // last directions
    long long sensorPulses = 0;
    double tableX = 0;
    long long reads = 0;
    long long sleeps = 0;
};

class PulseLog final : public PulseObserver {
public:
    void pulseCounted(long long pulses, std::int64_t us) override { heard.emplace_back(pulses, us); }
    std::vector<std::pair<long long, std::int64_t>> heard;
};

struct MoveStep {
    AxisMove move;
    int count;
};

// The moves one after another, as a job's buffer runs them; jumping: the
// event pump acts on nothing in virtual time, so quiet polls may be passed.
MovesRun runMoves(const MachineSettings& settings, const SimulatorParameters& parameters,
                  const std::vector<MoveStep>& steps, bool jumping)
{
    MachineSettings live = settings;
    CountingClock clock;
    SimulatedMachine simulator(live, clock, parameters);
    simulator.setTraceEnabled(true);
    CountingPort port(simulator);
    FunctionEventPump events;
    events.setActsInVirtualTime(!jumping);
    testing::ScriptedPrompter prompter;
    testing::RecordingDisplaySink display;
    MachineContext machine{port, clock, events, live, prompter, display};
    JobState state;
    PulseLog log;
    MovesRun run;
    for (const MoveStep& step : steps) {
        state.SollWert = step.count;
        run.ends.push_back(runAxisMove(machine, state, step.move, nullptr, &log));
        state.Abbruch = false;
        state.FraesAbbruch = false;
    }
    simulator.update();
    run.writes = simulator.trace();
    run.shown = display.shown;
    for (const auto& m : prompter.messages)
        run.messages.push_back(m.text);
    run.pulses = log.heard;
    run.endUs = clock.nowUs();
    run.words = state.XWar + "/" + state.YWar + "/" + state.ZWar;
    for (Axis axis : kAllAxes)
        run.sensorPulses += simulator.sensorPulses(axis);
    run.tableX = simulator.tablePosition(Axis::X);
    run.reads = port.reads;
    run.sleeps = clock.sleeps;
    return run;
}

void expectSameRun(const MovesRun& polled, const MovesRun& jumped)
{
    ASSERT_EQ(polled.writes.size(), jumped.writes.size());
    for (std::size_t i = 0; i < polled.writes.size(); ++i) {
        EXPECT_EQ(polled.writes[i].timeUs, jumped.writes[i].timeUs) << "write " << i;
        EXPECT_EQ(polled.writes[i].value, jumped.writes[i].value) << "write " << i;
    }
    EXPECT_EQ(polled.ends, jumped.ends);
    EXPECT_EQ(polled.shown, jumped.shown);
    EXPECT_EQ(polled.messages, jumped.messages);
    EXPECT_EQ(polled.pulses, jumped.pulses);
    EXPECT_EQ(polled.endUs, jumped.endUs);
    EXPECT_EQ(polled.words, jumped.words);
    EXPECT_EQ(polled.sensorPulses, jumped.sensorPulses);
    EXPECT_EQ(polled.tableX, jumped.tableX);
}

// Both directions of every axis, so the backlash wait and its pulses come in.
const std::vector<MoveStep> kSteps{{AxisMove::XLi, 40}, {AxisMove::YZurueck, 25}, {AxisMove::XRe, 30},
                                   {AxisMove::ZAb, 7},  {AxisMove::YVor, 12},     {AxisMove::ZAuf, 7},
                                   {AxisMove::XLi, 3}};

TEST(EdgeJumps, MovesWriteAtTheSameTimesAsWhenPollingEveryMillisecond)
{
    struct Case {
        const char* name;
        SimulatorParameters parameters;
        const char* signalPause;
        MoveEnd firstEnd;
    };
    const Case cases[] = {
        {"plain", withAxis(SensorFault::None, 230), "200", MoveEnd::Completed},
        {"backlash", withAxis(SensorFault::None, 170, 3), "200", MoveEnd::Completed},
        {"flicker", withAxis(SensorFault::Flicker, 230), "200", MoveEnd::Completed},
        {"dead: the pause times out", withAxis(SensorFault::Dead, 230), "200", MoveEnd::PauseTimeout},
        {"sensor held too long", withAxis(SensorFault::None, 3, 0, 0.9), "120", MoveEnd::SignalTimeout},
        // A stuck sensor shows from the start: the re-centring fails, every move is skipped.
        {"stuck: re-centring fails", withAxis(SensorFault::Stuck, 230), "200", MoveEnd::Skipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineSettings settings;
        settings.setText(Setting::XRe, "128");
        settings.setText(Setting::Sonder1, "64");
        settings.setText(Setting::SignalPause, c.signalPause);
        const MovesRun polled = runMoves(settings, c.parameters, kSteps, false);
        const MovesRun jumped = runMoves(settings, c.parameters, kSteps, true);
        ASSERT_FALSE(polled.ends.empty());
        EXPECT_EQ(polled.ends.front(), c.firstEnd);
        expectSameRun(polled, jumped);
        // With jumps the loops wake only at the polls around the edges.
        EXPECT_LT(jumped.sleeps, polled.sleeps);
        EXPECT_LE(jumped.reads, polled.reads);
    }
}

// A settings file with other wires than the machine (here: SensorNull): every
// move is skipped after ten failed passes of the re-centring, which wait in
// virtual time and are cheap with jumps.
TEST(EdgeJumps, SkippedMovesKeepTheirWaitsAndTakeOneStepEach)
{
    MachineSettings settings;
    settings.setText(Setting::SensorNull, "0");
    SimulatorParameters parameters = withAxis(SensorFault::None, 230);
    parameters.setWire(Setting::SensorNull, "120");
    const MovesRun polled = runMoves(settings, parameters, kSteps, false);
    const MovesRun jumped = runMoves(settings, parameters, kSteps, true);
    ASSERT_EQ(polled.ends.size(), kSteps.size());
    for (MoveEnd end : polled.ends)
        EXPECT_EQ(end, MoveEnd::Skipped);
    expectSameRun(polled, jumped);
    EXPECT_GT(polled.endUs, std::int64_t(kSteps.size()) * 5'000'000); // seconds of nudges and waits each
    // Each nudge and each wait after it in one step.
    EXPECT_LT(jumped.sleeps * 100, polled.sleeps);
}

} // namespace
} // namespace tarvelo
