// Calibration on the simulated machine, whose own wiring differs from the
// settings: what is measured is the simulator's, not read back from the settings.
#include <gtest/gtest.h>

#include "machine/calibration.h"
#include "machine/outputs.h"
#include "bench_fixture.h"

namespace tarvelo {
namespace {

using testing::SimulatedBench;

SimulatorParameters ownWiring()
{
    SimulatorParameters p;
    p.setWire(Setting::SensorNull, "99");
    p.setWire(Setting::XSens, "44");
    p.setWire(Setting::YSens, "77");
    p.setWire(Setting::ZSens, "200");
    p.axis(Axis::X).pulsesPerSecond = 130; // a 20 ms nudge is no whole number of pulses
    return p;
}

struct CalibrationTest : ::testing::Test {
    CalibrationTest() : bench(ownWiring()) { bench.settings.setText(Setting::SensorNull, "99"); }
    SimulatedBench bench;
    JobState state;
};

TEST_F(CalibrationTest, NeutralAutoReadsTheSimulatorsNeutralValue)
{
    bench.settings.setText(Setting::SensorNull, "120");
    bench.prompter.queue(PromptAnswer::Cancel);
    EXPECT_FALSE(AutoSensorNullBtnClick(bench.context));
    EXPECT_EQ(bench.settings.text(Setting::SensorNull), "120");

    EXPECT_TRUE(AutoSensorNullBtnClick(bench.context));
    EXPECT_EQ(bench.settings.text(Setting::SensorNull), "99");
    ASSERT_EQ(bench.prompter.messages.size(), 3u);
    EXPECT_EQ(bench.prompter.messages[1].text, kUnplugRequest);
    EXPECT_EQ(bench.prompter.messages[1].buttons, PromptButtons::OkCancel);
    EXPECT_EQ(bench.prompter.messages[2].text, kReplugRequest);
    EXPECT_EQ(bench.prompter.messages[2].caption, "Tarvelo");
    EXPECT_TRUE(bench.port.writes.empty());
}

TEST_F(CalibrationTest, AxisAutoMeasuresEachAxisOfTheSimulator)
{
    struct Row { Axis axis; Setting sensor; int drive; const char* value; };
    const Row rows[] = {{Axis::X, Setting::XSens, 8, "44"},
                        {Axis::Y, Setting::YSens, 1, "77"},
                        {Axis::Z, Setting::ZSens, 16, "200"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(axisLetter(r.axis));
        SimulatedBench axisBench(ownWiring());
        axisBench.settings.setText(Setting::SensorNull, "99");
        const std::int64_t start = axisBench.clock.nowMs();
        EXPECT_EQ(measureSensorValue(axisBench.context, state, r.axis), SensorMeasurement::Measured);
        EXPECT_EQ(axisBench.settings.text(r.sensor), r.value);
        EXPECT_EQ(axisBench.port.values(), (std::vector<int>{r.drive, 0}));
        EXPECT_GE(axisBench.clock.nowMs() - start, 2500);
        EXPECT_TRUE(axisBench.prompter.messages.empty()); // neutral at the start: no question
        // The motor ran: the simulator saw pulses of that axis.
        EXPECT_GT(axisBench.machine.sensorPulses(r.axis), 100);
    }
}

TEST_F(CalibrationTest, AxisAutoRefusalsAndSkips)
{
    bench.settings.setText(Setting::SensorNull, "0");
    EXPECT_EQ(measureSensorValue(bench.context, state, Axis::X), SensorMeasurement::NeutralMissing);
    EXPECT_EQ(bench.prompter.messages.at(0).text, "Bitte zuerst \"Sensor Neutral\" angeben!");
    EXPECT_EQ(bench.settings.text(Setting::XSens), "60");
    EXPECT_TRUE(bench.port.attempts.empty());

    // The settings' neutral value is wrong: re-centring question, answered No.
    bench.prompter.messages.clear();
    bench.settings.setText(Setting::SensorNull, "120");
    bench.prompter.queue(PromptAnswer::No);
    EXPECT_EQ(measureSensorValue(bench.context, state, Axis::Y), SensorMeasurement::Skipped);
    EXPECT_EQ(bench.prompter.messages.at(0).text, kRecentringQuestion);
    EXPECT_EQ(bench.settings.text(Setting::YSens), "0");
    EXPECT_FALSE(state.Abbruch);
    EXPECT_TRUE(bench.port.attempts.empty());

    // Abbruch left over from an earlier move skips the measurement and is cleared.
    bench.settings.setText(Setting::SensorNull, "99");
    state.Abbruch = true;
    EXPECT_EQ(measureSensorValue(bench.context, state, Axis::Z), SensorMeasurement::Skipped);
    EXPECT_FALSE(state.Abbruch);
}

TEST(CalibrationFaults, DeadOrStuckSensorEndsWithTheMotorOffAndAMessage)
{
    struct Case { SensorFault fault; SensorMeasurement end; const char* message; };
    const Case cases[] = {
        {SensorFault::Dead, SensorMeasurement::NoSecondValue, kNoSensorSignal},
        {SensorFault::Stuck, SensorMeasurement::Skipped, kRecentringFailedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sensorFaultWord(c.fault));
        SimulatorParameters p;
        p.axis(Axis::X).fault = c.fault;
        SimulatedBench bench(p);
        JobState state;
        EXPECT_EQ(measureSensorValue(bench.context, state, Axis::X), c.end);
        EXPECT_EQ(bench.settings.text(Setting::XSens), "0");
        ASSERT_FALSE(bench.port.values().empty());
        EXPECT_EQ(bench.port.values().back(), 0);
        EXPECT_EQ(bench.machine.motorDirection(Axis::X), 0);
        EXPECT_EQ(bench.prompter.messages.back().text, c.message);
        EXPECT_FALSE(state.Abbruch);
    }
}

TEST(CalibrationFaults, FaultsWhileTheMotorRunsWriteTheStopValueLast)
{
    enum class Fault { PortAddress, PortGone };
    for (Fault fault : {Fault::PortAddress, Fault::PortGone}) {
        SimulatedBench bench;
        JobState state;
        bench.onEvents = [&] {
            if (bench.clock.nowMs() < 100)
                return;
            if (fault == Fault::PortAddress)
                bench.settings.setText(Setting::PortAdresse, "88x");
            else
                bench.port.failAfter(0);
        };
        if (fault == Fault::PortAddress)
            EXPECT_THROW(measureSensorValue(bench.context, state, Axis::Y), SettingError);
        else
            EXPECT_THROW(measureSensorValue(bench.context, state, Axis::Y), PortError);
        EXPECT_EQ(bench.port.attempts.back(), 0);
        if (fault == Fault::PortAddress) {
            EXPECT_EQ(bench.machine.motorDirection(Axis::Y), 0);
        }
    }
}

TEST_F(CalibrationTest, FahreNeutralLeavesTheMarkWithoutAQuestion)
{
    EXPECT_FALSE(FahreNeutralBtnClick(bench.context, state, "99"));
    ASSERT_EQ(bench.prompter.messages.size(), 1u);
    EXPECT_EQ(bench.prompter.messages[0].text,
              "Aktuell gelesener Sensorwert entspricht \"Sensor Neutral\".\n\r\n\rKeine Korrektur nötig.");
    EXPECT_TRUE(bench.port.attempts.empty());

    // Stop the X motor on its mark.
    bench.machine.write(888, 4);
    bench.clock.advanceUs(3850); // half a pulse at 130 pulses/s
    bench.machine.write(888, 0);
    ASSERT_EQ(bench.machine.read(889), 44);
    bench.prompter.messages.clear();
    EXPECT_TRUE(FahreNeutralBtnClick(bench.context, state, "44"));
    EXPECT_EQ(bench.machine.read(889), 99);
    ASSERT_EQ(bench.prompter.messages.size(), 1u);
    EXPECT_EQ(bench.prompter.messages[0].text, kRecentringFoundMessage);
    EXPECT_EQ(bench.port.values().back(), 0);

    // A dead end: the X sensor stuck, ten passes, the failure, Abbruch set.
    SimulatorParameters p = ownWiring();
    p.axis(Axis::X).fault = SensorFault::Stuck;
    SimulatedBench stuck(p);
    stuck.settings.setText(Setting::SensorNull, "99");
    EXPECT_TRUE(FahreNeutralBtnClick(stuck.context, state, "44"));
    EXPECT_EQ(stuck.prompter.messages.back().text, kRecentringFailedMessage);
    EXPECT_TRUE(state.Abbruch);
    EXPECT_EQ(stuck.port.values().back(), 0);
}

// The stop request of the machine thread as a loop sees it: from atUs on a
// command waits, and applying it sets FraesAbbruch (what a closing settings
// window or the end of the program sends).
class StopRequestAt final : public EventPump {
public:
    StopRequestAt(const Clock& clock, JobState& state, std::int64_t atUs) : clock_(clock), state_(state), atUs_(atUs) {}
    bool stopRequested() const noexcept override { return !applied_ && clock_.nowUs() >= atUs_; }
    void processEvents() override
    {
        if (stopRequested()) {
            state_.FraesAbbruch = true;
            applied_ = true;
        }
    }

private:
    const Clock& clock_;
    JobState& state_;
    std::int64_t atUs_;
    bool applied_ = false;
};

// A stop in the middle of a measurement or of a drive to neutral (the X
// sensor stuck: ten passes would take seconds) ends it at the next poll of
// 1 ms with every motor off, and nothing is asked or reported.
TEST(CalibrationStop, AStopRequestEndsMeasurementAndDriveToNeutralAtTheNextPoll)
{
    struct Case {
        const char* name;
        bool stuck;
        std::int64_t atUs;
    };
    const Case cases[] = {
        {"measurement", false, 1'000'300},
        {"drive to neutral, nudging", true, 10'300},
        {"drive to neutral, between nudges", true, 150'300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorParameters p = ownWiring();
        if (c.stuck)
            p.axis(Axis::X).fault = SensorFault::Stuck;
        SimulatedBench bench(p);
        bench.settings.setText(Setting::SensorNull, "99");
        JobState state;
        StopRequestAt stop(bench.clock, state, c.atUs);
        MachineContext machine{bench.port, bench.clock, stop, bench.settings, bench.prompter, bench.display};
        if (c.stuck) {
            EXPECT_TRUE(FahreNeutralBtnClick(machine, state, "44"));
            EXPECT_FALSE(state.Abbruch); // a stop is no failure
        } else {
            EXPECT_EQ(measureSensorValue(machine, state, Axis::X), SensorMeasurement::Stopped);
            EXPECT_EQ(bench.settings.text(Setting::XSens), "0");
        }
        EXPECT_TRUE(state.FraesAbbruch);
        ASSERT_FALSE(bench.port.writes.empty());
        EXPECT_EQ(bench.port.writes.back().value, 0);
        EXPECT_LE(bench.port.writes.back().timeUs, c.atUs + 1000);
        EXPECT_LE(bench.clock.nowUs(), c.atUs + 1000);
        EXPECT_EQ(bench.machine.motorDirection(Axis::X), 0);
        EXPECT_TRUE(bench.prompter.messages.empty());
    }
}

// The live display follows the measurement: every reading is published as it
// is taken, with its comparison with SensorNull as text.
TEST_F(CalibrationTest, TheMeasurementPublishesEveryReadingForTheLiveDisplay)
{
    LiveStatusBoard live;
    EXPECT_FALSE(live.latest());
    int neutral = 0, sensor = 0, polls = 0;
    bench.onEvents = [&] {
        ++polls;
        const std::optional<LiveStatus> seen = live.latest();
        ASSERT_TRUE(seen);
        neutral += seen->caption == "99" && seen->neutral;
        sensor += seen->caption == "44" && !seen->neutral;
    };
    EXPECT_EQ(measureSensorValue(bench.context, state, Axis::X, &live), SensorMeasurement::Measured);
    EXPECT_EQ(polls, 500);
    EXPECT_EQ(neutral + sensor, 500); // each pass sees the reading before it
    EXPECT_GT(sensor, 50);
    EXPECT_GT(neutral, 50);

    // "0120" is not the text of a reading of 120.
    EXPECT_TRUE(readingEquals(120, "120"));
    EXPECT_FALSE(readingEquals(120, "0120"));
    EXPECT_FALSE(readingEquals(12, "120"));
}

} // namespace
} // namespace tarvelo
