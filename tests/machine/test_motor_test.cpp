// The motor test bench on the simulated machine, in virtual time. With the
// window texts the bench drives the simulator's Z motor: 16 up, 2 down, sensor
// 248, neutral 120.
#include <gtest/gtest.h>

#include "machine/motor_test.h"
#include "bench_fixture.h"

namespace tarvelo {
namespace {

using testing::SimulatedBench;

// Fixture that opens the bench window with port 888 and neutral 120 before each test.
struct MotorTestBench : ::testing::Test {
    explicit MotorTestBench(SimulatorParameters p = {}) : bench(p), test(bench.context)
    {
        test.FormShow("888", "120");
    }
    // The values written to the port, in order.
    std::vector<int> writes() const { return bench.port.values(); }
    // Builds simulator parameters with the given pulse fraction, Z speed and sensor fault.
    static SimulatorParameters params(double fraction, long long zSpeed, SensorFault fault = SensorFault::None)
    {
        SimulatorParameters p;
        p.pulseFraction = fraction;
        p.axis(Axis::Z).pulsesPerSecond = zSpeed;
        p.axis(Axis::Z).fault = fault;
        return p;
    }

    SimulatedBench bench;
    MotorTest test;
};

TEST_F(MotorTestBench, ShowTakesPortAndNeutralFromTheSettings)
{
    EXPECT_EQ(test.EditPort, "888");
    EXPECT_EQ(test.Edit6, "120");
    // The status port is the data port plus one: 888 gives 889, and 632 gives 633.
    EXPECT_EQ(test.TestStatusPort, 889);
    test.SpeedButton11MouseDown();
    EXPECT_EQ(test.StaticText15.text, "120");

    // An empty port text shows the message and leaves TestPort at 888.
    test.EditPortChange("");
    ASSERT_EQ(bench.prompter.messages.size(), 1u);
    EXPECT_EQ(bench.prompter.messages[0].text, "Ungültige Portadresse");
    EXPECT_EQ(bench.prompter.messages[0].caption, "Tarvelo");
    EXPECT_EQ(test.TestPort, 888);
    test.EditPortChange("632");
    EXPECT_EQ(test.TestStatusPort, 633);
}

TEST_F(MotorTestBench, SwitchingReversingAndJogging)
{
    // ON drives Z up with 16, turns the lamp red and relabels the button to OFF.
    test.SpeedButton1Click();
    EXPECT_EQ(writes(), (std::vector<int>{16}));
    EXPECT_EQ(test.Shape1, Lamp::Red);
    EXPECT_EQ(test.SpeedButton1, "OFF");
    EXPECT_EQ(bench.machine.motorDirection(Axis::Z), 1);

    // With the motor on, the jog is ignored, so only the first write remains.
    test.adjustDown(true); // the motor is on: the jog does nothing
    test.adjustUp();
    EXPECT_EQ(writes().size(), 1u);

    bench.port.writes.clear();
    test.SpeedButton2Click();
    // Reversing while on writes 0, waits 150 000 µs, writes 242, waits 10 000 µs and writes 2.
    EXPECT_EQ(writes(), (std::vector<int>{0, 242, 2}));
    EXPECT_EQ(bench.port.writes[2].timeUs - bench.port.writes[1].timeUs, 10000);
    EXPECT_EQ(bench.port.writes[1].timeUs - bench.port.writes[0].timeUs, 150000);
    EXPECT_EQ(test.SpeedButton2, "-");
    test.SpeedButton2Click();
    // Reversing back writes 0, then 16, with no value in between.
    EXPECT_EQ(writes(), (std::vector<int>{0, 242, 2, 0, 16}));
    EXPECT_EQ(test.SpeedButton2, "+");

    test.SpeedButton2Click(); // back to "-", then off
    bench.port.writes.clear();
    // OFF writes 0 and resets the direction button to "+", even though it showed "-".
    test.SpeedButton1Click();
    EXPECT_EQ(writes(), (std::vector<int>{0}));
    EXPECT_EQ(test.SpeedButton1, "ON");
    EXPECT_EQ(test.SpeedButton2, "+");
    EXPECT_EQ(test.Shape1, Lamp::Silver);

    // A jog with true writes 16 and lights the lamp yellow. A jog with false writes 2, and each
    // release writes 0.
    test.adjustDown(true);
    EXPECT_EQ(test.Shape1, Lamp::Yellow);
    test.adjustUp();
    test.adjustDown(false);
    test.adjustUp();
    EXPECT_EQ(writes(), (std::vector<int>{0, 16, 0, 2, 0}));
    EXPECT_EQ(test.Shape1, Lamp::Silver);
}

TEST_F(MotorTestBench, MotorSyncIsTakenOffWhileOnAndTickedAgainAfterwards)
{
    // Each change of the tick writes 0.
    test.setMotorSync(true);
    test.SpeedButton1Click();
    EXPECT_FALSE(test.motorSync);
    EXPECT_FALSE(test.motorSyncEnabled);
    test.SpeedButton1Click();
    EXPECT_TRUE(test.motorSync);
    EXPECT_TRUE(test.motorSyncEnabled);
    // Each change of the tick writes 0; ON writes 16 and OFF 0.
    EXPECT_EQ(writes(), (std::vector<int>{0, 0, 16, 0, 0}));
}

TEST_F(MotorTestBench, ClosingTheWindowSwitchesTheMotorOff)
{
    test.SpeedButton1Click();
    // Closing the window with the motor on writes 0, resets the lamp and the button, and leaves
    // the simulated motor without direction.
    test.FormClose();
    EXPECT_EQ(writes().back(), 0);
    EXPECT_EQ(test.Shape1, Lamp::Silver);
    EXPECT_EQ(test.SpeedButton1, "ON");
    EXPECT_EQ(bench.machine.motorDirection(Axis::Z), 0);
}

TEST_F(MotorTestBench, CycleTestCountsHalfCyclesOfClocks)
{
    struct Case { const char* cycles; bool oneWay; std::vector<int> writes; std::vector<std::string> passed; };
    // "2" one way runs up twice and shows the counter 0, 1, 2. "1" both ways adds the reversal
    // with 242 and 2. Zero and negative counts write nothing and leave the counter at "0".
    const Case cases[] = {
        {"2", true, {16, 0, 16, 0}, {"0", "1", "2"}},
        {"1", false, {16, 0, 242, 2, 0}, {"0", "1"}},
        {"0", true, {}, {"0"}},
        {"-3", true, {}, {"0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycles);
        // Each case has its own bench, so writes and positions do not mix between cases.
        SimulatedBench b;
        MotorTest t(b.context);
        t.FormShow("888", "120");
        t.Edit2 = c.cycles;
        t.onlyOneWay = c.oneWay;
        std::vector<std::string> passed;
        // Records each new counter text seen during the event passes.
        b.onEvents = [&] {
            if (passed.empty() || passed.back() != t.StaticText5.text)
                passed.push_back(t.StaticText5.text);
        };
        const double start = b.machine.motorPosition(Axis::Z);
        t.SpeedButton5Click();
        // Also records the text left after the run ends.
        if (passed.empty() || passed.back() != t.StaticText5.text)
            passed.push_back(t.StaticText5.text);
        EXPECT_EQ(b.port.values(), c.writes);
        EXPECT_EQ(passed, c.passed);
        EXPECT_EQ(t.Shape3, Lamp::Silver);
        EXPECT_EQ(t.SpeedButton5, "RUN");
        EXPECT_EQ(t.SpeedButton8, BenchColour::Grey);
        EXPECT_EQ(t.ClockCount, 0);
        // Only the two-cycle one-way case has four writes.
        if (c.writes.size() == 4) {
            // 46 pulses up, 250 ms pause, 46 more; the motor stops once the 46th has passed.
            EXPECT_NEAR(b.machine.motorPosition(Axis::Z) - start, 2 * 46, 0.5);
            EXPECT_EQ(b.machine.sensorPulses(Axis::Z), 92);
            EXPECT_EQ(b.port.writes[2].timeUs - b.port.writes[1].timeUs, 250000);
        }
    }
}

TEST_F(MotorTestBench, CycleTestWaitsForADeadSensorUntilStop)
{
    // A dead sensor never completes a pulse, so only the stop button ends the cycle.
    SimulatedBench b(params(0.5, 200, SensorFault::Dead));
    MotorTest t(b.context);
    t.FormShow("888", "120");
    b.onEvents = [&] {
        // Presses stop once at least 5000 ms have passed and the button shows red.
        if (b.clock.nowMs() >= 5000 && t.SpeedButton8 == BenchColour::Red)
            t.SpeedButton8Click();
    };
    t.SpeedButton5Click();
    EXPECT_GE(b.clock.nowMs(), 5000);
    // Two 0 writes follow the single 16.
    EXPECT_EQ(b.port.values(), (std::vector<int>{16, 0, 0}));
    EXPECT_EQ(t.Shape3, Lamp::Silver);
    EXPECT_EQ(t.SpeedButton5, "RUN");
}

// Every fault while a bench motor runs ends with 0 as the last write, then the message.
TEST(MotorTestFaults, EveryWayOutSwitchesTheMotorOff)
{
    enum class Fault { Conversion, Port, Close };
    struct Case { const char* what; Fault fault; void (MotorTest::*start)(); };
    // Three starting actions are combined with a conversion error, a failing port or a closed
    // window.
    const Case cases[] = {
        {"cycle, clocks no number", Fault::Conversion, &MotorTest::SpeedButton5Click},
        {"cycle, port gone", Fault::Port, &MotorTest::SpeedButton5Click},
        {"cycle, window closed", Fault::Close, &MotorTest::SpeedButton5Click},
        {"measure, port gone", Fault::Port, &MotorTest::Button1Click},
        {"measure, window closed", Fault::Close, &MotorTest::Button1Click},
        {"input with sync, neutral no number", Fault::Conversion, &MotorTest::SpeedButton3Click},
        {"input with sync, port gone", Fault::Port, &MotorTest::SpeedButton3Click},
        {"input with sync, window closed", Fault::Close, &MotorTest::SpeedButton3Click},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedBench b;
        MotorTest t(b.context);
        t.FormShow("888", "120");
        t.setMotorSync(true);
        bool struck = false;
        b.onEvents = [&] {
            // Strikes once, at the first pass from 40 ms on.
            if (struck || b.clock.nowMs() < 40)
                return;
            struck = true;
            switch (c.fault) {
            // Non-numeric texts make the next conversion throw.
            case Fault::Conversion: t.Edit1 = t.Edit6 = "x"; break;
            case Fault::Port: b.port.failAfter(0); break;
            case Fault::Close: t.FormClose(); break;
            }
        };
        (t.*c.start)();
        ASSERT_TRUE(struck);
        EXPECT_EQ(b.port.attempts.back(), 0);
        // With the failing port, the stop write never reaches the simulator, so the motor keeps
        // direction 1.
        EXPECT_EQ(b.machine.motorDirection(Axis::Z), c.fault == Fault::Port ? 1 : 0);
        // Closing the window shows no message.
        if (c.fault != Fault::Close) {
            ASSERT_FALSE(b.prompter.messages.empty());
            EXPECT_EQ(b.prompter.messages[0].caption, "Tarvelo");
        }
        EXPECT_EQ(t.Shape3, Lamp::Silver);
        EXPECT_EQ(t.Shape4, Lamp::Silver);
    }
}

TEST_F(MotorTestBench, MeasurementFindsTheSimulatorsInputValues)
{
    // The sensor is actuated a fifth of each period at 30 pulses per second.
    SimulatedBench b(params(0.2, 30));
    MotorTest t(b.context);
    // The form's neutral is 0, so the 120 shown below comes from the measurement.
    t.FormShow("888", "0");
    t.Button1Click();
    EXPECT_EQ(t.StaticText18.text, "248");
    EXPECT_EQ(t.StaticText19.text, "120");
    EXPECT_EQ(t.StaticText18.colour, BenchColour::Silver);
    EXPECT_EQ(b.port.values(), (std::vector<int>{16, 0}));
    // The expected time is 200 × 5 + 200 × 100 / 1000 = 1020 ms of virtual time.
    EXPECT_EQ(b.clock.nowMs(), 200 * 5 + 200 * 100 / 1000);
    // Copies the measured values into Edit5 and Edit6.
    t.Button2Click();
    EXPECT_EQ(t.Edit5, "248");
    EXPECT_EQ(t.Edit6, "120");

    SimulatedBench dead(params(0.2, 30, SensorFault::Dead));
    MotorTest d(dead.context);
    d.FormShow("888", "120");
    // A dead sensor yields no second value: the field stays empty, turns lime and the message is
    // shown.
    d.Button1Click();
    EXPECT_EQ(dead.port.values(), (std::vector<int>{16, 0}));
    EXPECT_EQ(d.StaticText18.text, "");
    EXPECT_EQ(d.StaticText18.colour, BenchColour::Lime);
    ASSERT_EQ(dead.prompter.messages.size(), 1u);
    EXPECT_EQ(dead.prompter.messages[0].text, MotorTest::kNoSecondValue);
}

TEST_F(MotorTestBench, InputTestRecordsReadingsAndCountsPulsesAfter127)
{
    SimulatorParameters p;
    // The simulator's wire neutral becomes 127 to match the form.
    p.setWire(Setting::SensorNull, "127");
    SimulatedBench b(p);
    MotorTest t(b.context);
    t.FormShow("888", "127");
    t.createList = true;
    t.FormClose(); // closed and shown again: the next start still runs until Stop
    t.setMotorSync(true);
    int passes = 0;
    b.onEvents = [&] {
        // Presses stop at the 1000th event pass.
        if (++passes == 1000)
            t.SpeedButton4Click();
    };
    t.SpeedButton3Click();
    // One reading is stored per event pass.
    EXPECT_EQ(t.ListBox1.size(), 1000u);
    EXPECT_EQ(t.ListBox1.front(), "127");
    // The motor ran a second: every pulse begins after a neutral 127 and counts.
    EXPECT_EQ(t.StaticText8.text, std::to_string(b.machine.sensorPulses(Axis::Z)));
    EXPECT_GT(b.machine.sensorPulses(Axis::Z), 200);
    EXPECT_EQ(b.port.values().back(), 0);
    EXPECT_EQ(t.Shape4, Lamp::Silver);
    // Readings are joined with CRLF.
    EXPECT_EQ(t.listText().substr(0, 10), "127\r\n127\r\n");
    // Clears the list and resets the pulse counter to "0".
    t.SpeedButton9Click();
    EXPECT_TRUE(t.ListBox1.empty());
    EXPECT_EQ(t.StaticText8.text, "0");
}

} // namespace
} // namespace tarvelo
