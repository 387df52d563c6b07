// Manual control on the simulated machine in virtual time: the event pump
// plays the keyboard.
#include <gtest/gtest.h>

#include "machine/axis_move.h"
#include "machine/manual_control.h"
#include "machine/outputs.h"
#include "bench_fixture.h"

namespace tarvelo {
namespace {

using testing::SimulatedBench;

// Fixture for the manual-control tests. Members are built in declaration order, so `bench` and
// `state` exist before `manual` is bound to `bench.context` and `state`. The parameter lets a case
// pass its own simulator parameters.
struct ManualTest : ::testing::Test {
    explicit ManualTest(SimulatorParameters p = {}) : bench(p), manual(bench.context, state)
    {
        // 120 is the neutral reading these tests use. `press()` hands it to `keyDown` as the
        // caption, while a test passing any other caption, such as "88", takes the re-centring
        // path instead of a move.
        bench.settings.setText(Setting::SensorNull, "120");
    }
    // Reads the SensorNull text at each call, so a key is pressed as if the window showed the
    // neutral value. Returns whatever `keyDown` returns.
    bool press(ManualKey key) { return manual.keyDown(key, bench.settings.text(Setting::SensorNull)); }
    // Records every new text of the X display while the move runs.
    void recordX()
    {
        // Cleared here, so each recording starts empty and holds only the texts of the coming
        // move.
        shown.clear();
        // The captured `previous` starts empty and persists across calls because the lambda is
        // mutable. Only a text that differs from the last one seen is pushed, so a display that
        // stays the same over many event passes is recorded once.
        bench.onEvents = [this, previous = std::string()]() mutable {
            if (manual.display(Axis::X) != previous)
                shown.push_back(previous = manual.display(Axis::X));
            // Checked on every pass rather than captured, so a test may set `onEvents` after
            // calling `recordX()` and both hooks still run.
            if (onEvents)
                onEvents();
        };
    }

    // Declared before `manual`, which takes a reference to its context.
    SimulatedBench bench;
    JobState state;
    ManualControl manual;
    // The X display texts collected by `recordX()`, in the order they appeared.
    std::vector<std::string> shown;
    // A test's own per-pass hook, chained after the recording.
    std::function<void()> onEvents;
};

TEST_F(ManualTest, HeldKeyCountsPulsesInMillimetresAndStopsAtTheNextPulse)
{
    // Set up first, so the hook below runs inside the recorder.
    recordX();
    onEvents = [&] {
        EXPECT_TRUE(state.Aktiv);
        // Releases only when three pulses have been counted and the status is back at 120, the
        // sensor at rest. The key-up therefore lands between pulses, and the move runs on to the
        // start of the fourth.
        if (bench.machine.sensorPulses(Axis::X) == 3 && bench.machine.statusByte() == 120)
            manual.keyUp();
    };
    EXPECT_TRUE(press(ManualKey::Right));
    // One text per pulse at 0,043 each: 1, 2, 3 and 4 pulses give 0,043, 0,086, 0,129 and 0,172.
    EXPECT_EQ(shown, (std::vector<std::string>{"0,043", "0,086", "0,129", "0,172"}));
    EXPECT_EQ(manual.display(Axis::X), "0,172");
    // Stopped as the fourth pulse began: on the mark, X moved right (negative).
    EXPECT_EQ(bench.machine.sensorPulses(Axis::X), 4);
    EXPECT_TRUE(bench.machine.sensorActuated(Axis::X));
    EXPECT_GT(bench.machine.motorPosition(Axis::X), -4);
    EXPECT_LT(bench.machine.motorPosition(Axis::X), -3);
    // Only the drive value and the stop reach the port.
    EXPECT_EQ(bench.port.values(), (std::vector<int>{8, 0}));
    EXPECT_EQ(state.XWar, "rechts");
    EXPECT_FALSE(state.Aktiv);
    EXPECT_FALSE(manual.busy());

    // Left from "0": -0,043 at once.
    manual.zero(Axis::X);
    // Releases on the first event pass, so the left move ends at its first pulse.
    bench.onEvents = [&] { manual.keyUp(); };
    bench.machine.write(888, 4); // off the mark first, as a re-centring would
    // Advances virtual time by 1 ms between the two writes, so the simulated X motor runs for that
    // span before 0 stops it.
    bench.clock.advanceUs(1000);
    bench.machine.write(888, 0);
    press(ManualKey::Left);
    EXPECT_EQ(manual.display(Axis::X), "-0,043");
    EXPECT_EQ(state.XWar, "links");
}

TEST_F(ManualTest, LatchedModeRunsUntilTheSpaceBar)
{
    // F2 only switches the mode, as the empty attempt list below shows.
    press(ManualKey::F2);
    EXPECT_TRUE(manual.latched());
    EXPECT_FALSE(state.Aktiv);
    EXPECT_TRUE(bench.port.attempts.empty()); // F2 and space alone move nothing
    // A space with no move running writes nothing.
    press(ManualKey::Space);
    EXPECT_TRUE(bench.port.attempts.empty());

    bench.onEvents = [&] {
        // A key-up at 20 ms must not end a latched move.
        if (bench.clock.nowMs() == 20)
            manual.keyUp(); // released: still running
        // From 200 ms on, space is pressed on every pass until the move ends. The single stop
        // write expected below shows that the repeats add no write.
        if (bench.clock.nowMs() >= 200)
            press(ManualKey::Space);
    };
    press(ManualKey::PageUp);
    EXPECT_GE(bench.clock.nowMs(), 200);
    EXPECT_EQ(bench.port.values(), (std::vector<int>{16, 0}));
    EXPECT_TRUE(bench.machine.sensorActuated(Axis::Z));
    // The Z display equals the pulses counted times 0,25, formatted by `formatGeneral`.
    EXPECT_EQ(manual.display(Axis::Z), formatGeneral(double(bench.machine.sensorPulses(Axis::Z)) * 0.25));
    EXPECT_EQ(state.ZWar, "auf");
    EXPECT_EQ(manual.display(Axis::X), "0"); // the other displays stay
}

TEST_F(ManualTest, NotNeutralRunsTheRecentringInsteadOfAMove)
{
    // The queued No is the answer to the re-centring question.
    bench.prompter.queue(PromptAnswer::No);
    // "88" differs from the neutral 120, so `keyDown` asks the question and returns false instead
    // of starting the Y motor.
    EXPECT_FALSE(manual.keyDown(ManualKey::Up, "88"));
    ASSERT_EQ(bench.prompter.messages.size(), 1u);
    EXPECT_EQ(bench.prompter.messages[0].text, kRecentringQuestion);
    EXPECT_TRUE(bench.port.attempts.empty());
    EXPECT_EQ(manual.display(Axis::Y), "0");
    EXPECT_FALSE(manual.busy());
    EXPECT_TRUE(state.Abbruch); // declined: set, and neither read nor cleared here
}

TEST_F(ManualTest, OnlyTheDriveValueReachesThePort)
{
    // The spindle flag is set, yet the writes below carry only 32 and 0, so it is not combined
    // into the drive value.
    state.SpindelEin = true;
    bench.onEvents = [&] { manual.keyUp(); };
    press(ManualKey::Down);
    EXPECT_EQ(bench.port.values(), (std::vector<int>{32, 0}));
    EXPECT_EQ(state.YWar, "zurueck");
}

TEST(ManualAndJob, ManualMoveLeftThenScriptedMoveRightAddsTheBacklash)
{
    SimulatorParameters p;
    p.axis(Axis::X).pulsesPerSecond = 130; // a 20 ms nudge leaves the mark
    SimulatedBench bench(p);
    JobState state;
    ManualControl manual(bench.context, state);
    // Releases at the first event pass, so the left move stops on the mark.
    bench.onEvents = [&] { manual.keyUp(); };
    manual.keyDown(ManualKey::Left, "120");
    ASSERT_EQ(state.XWar, "links");
    // Cleared so the scripted move runs without a key-up, and so only its own messages are kept.
    bench.onEvents = nullptr;
    bench.prompter.messages.clear();
    state.SollWert = 10;
    // The manual move ended on the mark: the move re-centres first (Yes, Yes).
    runAxisMove(bench.context, state, AxisMove::XRe);
    // The direction changed from "links" to "rechts", so the move adds one to the target: 10
    // becomes 11.
    EXPECT_EQ(state.SollWert, 11);
    EXPECT_EQ(state.XWar, "rechts");
}

// A key released or the focus lost: the motor stops within 100 ms, whatever the sensor does.
TEST(ManualStops, WithinAHundredMillisecondsWithDeadAndStuckSensors)
{
    // Dead and stuck sensors are ended by a key release, while a dead or healthy sensor is ended
    // by `stopNow` as on focus loss.
    struct Case { SensorFault fault; bool focusLost; };
    for (const Case& c : {Case{SensorFault::Dead, false}, Case{SensorFault::Stuck, false},
                          Case{SensorFault::Dead, true}, Case{SensorFault::None, true}}) {
        SCOPED_TRACE(sensorFaultWord(c.fault));
        SimulatorParameters p;
        p.axis(Axis::Y).fault = c.fault;
        SimulatedBench bench(p);
        bench.settings.setText(Setting::SignalPause, "1000");
        JobState state;
        ManualControl manual(bench.context, state);
        // -1 marks "not yet released", so the release happens exactly once.
        std::int64_t releasedUs = -1;
        bench.onEvents = [&] {
            if (releasedUs < 0 && bench.clock.nowMs() >= 500) {
                releasedUs = bench.clock.nowUs();
                c.focusLost ? manual.stopNow() : manual.keyUp();
            }
        };
        // The caption the window showed before the sensor stuck.
        manual.keyDown(ManualKey::Up, "120");
        ASSERT_GE(releasedUs, 0);
        EXPECT_EQ(bench.port.values(), (std::vector<int>{1, 0}));
        // The stop write must follow the release within 100 000 µs.
        EXPECT_LE(bench.port.writes.back().timeUs - releasedUs, 100'000);
        EXPECT_TRUE(bench.prompter.messages.empty());
        EXPECT_FALSE(state.Aktiv);
    }
}

// A slow axis stopped before its next pulse: the display counts only the
// pulses that really began, not the one counted in advance.
TEST(ManualStops, DisplayCountsOnlyPulsesThatBegan)
{
    struct Case { bool focusLost; int releaseMs; const char* shown; };
    for (const Case& c : {Case{false, 400, "0,25"}, Case{true, 400, "0,25"}, Case{false, 1400, nullptr}}) {
        SCOPED_TRACE(c.releaseMs);
        SimulatorParameters p;
        // Two pulses per second make pulses rare, so a release can fall before the next one
        // begins.
        p.axis(Axis::Z).pulsesPerSecond = 2;
        SimulatedBench bench(p);
        // Long enough that the slow axis never times out between pulses.
        bench.settings.setText(Setting::SignalPause, "5000");
        JobState state;
        ManualControl manual(bench.context, state);
        bench.onEvents = [&] {
            if (bench.clock.nowMs() == c.releaseMs)
                c.focusLost ? manual.stopNow() : manual.keyUp();
        };
        manual.keyDown(ManualKey::PageUp, "120");
        EXPECT_EQ(bench.port.values(), (std::vector<int>{16, 0}));
        if (c.shown) {
            EXPECT_EQ(manual.display(Axis::Z), c.shown);
        }
        // Holds in every case: the display equals the pulses that began times 0,25.
        EXPECT_EQ(manual.display(Axis::Z), formatGeneral(double(bench.machine.sensorPulses(Axis::Z)) * 0.25));
        EXPECT_FALSE(manual.busy());
    }
}

TEST(ManualStops, StuckOrMissingPulseTimesOutAfterSignalPause)
{
    struct Case { SensorFault fault; const char* message; };
    // A stuck sensor expects the signal time-out message, and a dead sensor expects the pause
    // time-out message.
    for (const Case& c : {Case{SensorFault::Stuck, kSignalTimeoutMessage},
                          Case{SensorFault::Dead, kPauseTimeoutMessage}}) {
        SimulatorParameters p;
        p.axis(Axis::Z).fault = c.fault;
        SimulatedBench bench(p);
        bench.settings.setText(Setting::SignalPause, "50");
        JobState state;
        ManualControl manual(bench.context, state);
        // In latched mode a key release cannot end the move.
        manual.toggleLatched();
        // Latched: only the time-out ends these; a dead sensor ends after space.
        bench.onEvents = [&] {
            if (bench.clock.nowMs() == 10)
                manual.keyDown(ManualKey::Space, "120");
        };
        manual.keyDown(ManualKey::PageDown, "120");
        ASSERT_EQ(bench.prompter.messages.size(), 1u);
        EXPECT_EQ(bench.prompter.messages[0].text, c.message);
        EXPECT_EQ(bench.prompter.messages[0].caption, "Hinweis!");
        EXPECT_EQ(bench.port.values(), (std::vector<int>{2, 0}));
        // The space at 10 ms plus a pause of 51 ms with 10% margin and 1 ms more gives about 67 ms
        // as the latest end.
        EXPECT_LE(bench.clock.nowMs(), 10 + 51 * 1.1 + 1);
        // A time-out leaves Abbruch unset.
        EXPECT_FALSE(state.Abbruch);
        EXPECT_FALSE(manual.busy());
    }
}

TEST(ManualFaults, ConversionAndPortErrorsLeaveNoMotorRunning)
{
    {
        SimulatedBench bench;
        JobState state;
        ManualControl manual(bench.context, state);
        bench.settings.setText(Setting::XTakt, "0.04");
        EXPECT_THROW(manual.keyDown(ManualKey::Right, "120"), ConversionError);
        // The error comes before any write, so no motor was started.
        EXPECT_TRUE(bench.port.attempts.empty());
        EXPECT_FALSE(manual.busy());
        EXPECT_FALSE(state.Aktiv);
        bench.settings.setText(Setting::XTakt, "0,04");
        // An empty XSens throws SettingError, again before any port attempt.
        bench.settings.setText(Setting::XSens, "");
        EXPECT_THROW(manual.keyDown(ManualKey::Right, "120"), SettingError);
        EXPECT_TRUE(bench.port.attempts.empty());
    }
    {
        SimulatedBench bench;
        JobState state;
        ManualControl manual(bench.context, state);
        bench.onEvents = [&] {
            // From 30 ms on, the port fails, so the error arises while the motor runs.
            if (bench.clock.nowMs() >= 30)
                bench.port.failAfter(0);
        };
        EXPECT_THROW(manual.keyDown(ManualKey::Right, "120"), PortError);
        // The last attempted write is still the stop value 0.
        EXPECT_EQ(bench.port.attempts.back(), 0);
        EXPECT_FALSE(manual.busy());
        EXPECT_FALSE(state.Aktiv);
    }
}

} // namespace
} // namespace tarvelo
