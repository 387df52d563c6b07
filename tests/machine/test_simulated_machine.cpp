#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/ini_file.h"
#include "core/machine_settings.h"
#include "machine/clock.h"
#include "machine/emergency_stop.h"
#include "machine/motor_guard.h"
#include "machine/simulated_machine.h"
#include "temp_folder.h"

namespace tarvelo {
namespace {

constexpr int kData = 888;
constexpr int kStatus = 889;
constexpr int kNull = 120;
constexpr int kXSens = 60;
constexpr int kYSens = 88;
constexpr int kXLi = 4;  // X, positive
constexpr int kXRe = 8;  // X, negative
constexpr int kYZurueck = 32;
constexpr int kZAb = 2;

class SimulatedMachineTest : public ::testing::Test {
protected:
    SimulatedMachineTest()
    {
        // The window texts, but spindle and coolant on lines of their own so
        // they cannot be mistaken for the X motor.
        settings.setText(Setting::Sonder1, "64");
        settings.setText(Setting::Sonder2, "128");
    }

    SimulatedMachine make() { return SimulatedMachine(settings, clock, params); }

    // Runs the byte for ms milliseconds, then switches everything off.
    static void runFor(SimulatedMachine& m, VirtualClock& c, int byte, int ms)
    {
        m.write(kData, byte);
        c.sleepMs(ms);
        m.write(kData, 0);
    }

    MachineSettings settings;
    VirtualClock clock;
    SimulatorParameters params;
};

TEST_F(SimulatedMachineTest, RelaysNeedAllBitsOfTheirValue)
{
    settings.setText(Setting::XLi, "12");   // two lines
    settings.setText(Setting::XRe, "256");  // low eight bits 0: never runs
    settings.setText(Setting::YVor, "1");
    settings.setText(Setting::ZAuf, "abc"); // no number: not wired
    settings.setText(Setting::ZAb, "2");
    struct Case { int byte; int x, y, z; bool spindle, coolant; };
    const Case cases[] = {
        {0, 0, 0, 0, false, false},
        {4, 0, 0, 0, false, false},        // only one of XLi's bits
        {12, 1, 0, 0, false, false},
        {12 | 32, 1, 1, 0, false, false},  // two motors at once
        {1 | 64, 0, -1, 0, true, false},
        {128 | 2, 0, 0, -1, false, true},
        {255, 1, 0, -1, true, true},       // both Y relays: the motor stands
    };
    SimulatedMachine m = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        m.write(kData, c.byte);
        EXPECT_EQ(m.outputByte(), c.byte);
        EXPECT_EQ(m.motorDirection(Axis::X), c.x);
        EXPECT_EQ(m.motorDirection(Axis::Y), c.y);
        EXPECT_EQ(m.motorDirection(Axis::Z), c.z);
        EXPECT_EQ(m.spindleOn(), c.spindle);
        EXPECT_EQ(m.coolantOn(), c.coolant);
    }
    m.write(kData, 0x100 | 12); // only the low eight bits reach the lines
    EXPECT_EQ(m.outputByte(), 12);
}

TEST_F(SimulatedMachineTest, RunningMotorsMoveAtTheirSpeed)
{
    params.axis(Axis::Y).pulsesPerSecond = 100;
    SimulatedMachine m = make();
    runFor(m, clock, kXLi | kYZurueck, 1000);
    EXPECT_EQ(m.sensorPulses(Axis::X), 200);
    EXPECT_EQ(m.sensorPulses(Axis::Y), 100);
    EXPECT_DOUBLE_EQ(m.motorPosition(Axis::X), 200.0);
    EXPECT_DOUBLE_EQ(m.motorPosition(Axis::Y), 100.0);
    EXPECT_DOUBLE_EQ(m.motorPosition(Axis::Z), 0.0);
    // Switched off, time passes and nothing moves.
    clock.sleepMs(500);
    m.update();
    EXPECT_DOUBLE_EQ(m.motorPosition(Axis::X), 200.0);
}

TEST_F(SimulatedMachineTest, StatusShowsTheSensorForItsShareOfEachPeriod)
{
    params.pulseFraction = 0.5;
    SimulatedMachine m = make();
    EXPECT_EQ(m.read(kStatus), kNull);
    m.write(kData, kXLi);
    int actuated = 0, neutral = 0, other = 0;
    constexpr int kSamples = 10000; // every 100 us for one second
    for (int i = 0; i < kSamples; ++i) {
        clock.advanceUs(100);
        const int s = m.read(kStatus);
        (s == kXSens ? actuated : s == kNull ? neutral : other)++;
    }
    m.write(kData, 0);
    EXPECT_EQ(other, 0);
    EXPECT_NEAR(actuated, kSamples / 2, 2);
    EXPECT_NEAR(neutral, kSamples / 2, 2);
    EXPECT_EQ(m.read(kStatus), kNull); // stopped on a whole pulse
}

TEST_F(SimulatedMachineTest, PollingEveryMillisecondCountsEveryPulse)
{
    struct Case { long long speed; double fraction; int byte; int sign; };
    const Case cases[] = {
        {200, 0.5, kXLi, 1}, {200, 0.5, kXRe, -1}, {300, 0.5, kXLi, 1}, {100, 0.2, kXRe, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.speed << " " << c.fraction << " " << c.byte);
        params.axis(Axis::X).pulsesPerSecond = c.speed;
        params.pulseFraction = c.fraction;
        VirtualClock time;
        SimulatedMachine m(settings, time, params);
        // The loop of an axis move: count at the mark, wait for its release.
        constexpr int kTarget = 50;
        int counted = 0;
        m.write(kData, c.byte);
        for (int cycles = 0; counted < kTarget && cycles < 10000; ++cycles) {
            if (m.read(kStatus) == kXSens) {
                ++counted;
                while (m.read(kStatus) != kNull)
                    time.sleepMs(1);
            }
            time.sleepMs(1);
        }
        m.write(kData, 0);
        EXPECT_EQ(counted, kTarget);
        EXPECT_EQ(m.sensorPulses(Axis::X), kTarget);
        const double travelled = c.sign * m.motorPosition(Axis::X);
        EXPECT_GT(travelled, kTarget - 0.5);
        EXPECT_LT(travelled, kTarget + 0.5);
    }
}

TEST_F(SimulatedMachineTest, TableLagsByTheBacklashAfterAChangeOfDirection)
{
    params.axis(Axis::X).backlashPulses = 1;
    params.axis(Axis::Z).backlashPulses = 3;
    SimulatedMachine m = make();
    runFor(m, clock, kXLi, 50); // +10 pulses
    EXPECT_DOUBLE_EQ(m.motorPosition(Axis::X), 10);
    EXPECT_DOUBLE_EQ(m.tablePosition(Axis::X), 10);
    runFor(m, clock, kXRe, 25); // -5: the first pulse only takes up the slack
    EXPECT_DOUBLE_EQ(m.motorPosition(Axis::X), 5);
    EXPECT_DOUBLE_EQ(m.tablePosition(Axis::X), 6);
    runFor(m, clock, kXRe, 25); // same direction: no further lag
    EXPECT_DOUBLE_EQ(m.motorPosition(Axis::X), 0);
    EXPECT_DOUBLE_EQ(m.tablePosition(Axis::X), 1);
    runFor(m, clock, kXLi, 50);
    EXPECT_DOUBLE_EQ(m.motorPosition(Axis::X), 10);
    EXPECT_DOUBLE_EQ(m.tablePosition(Axis::X), 10);
    EXPECT_EQ(m.sensorPulses(Axis::X), 30); // the sensor sits on the motor side

    // At start the slack lies as after a positive move, so a first move down lags.
    runFor(m, clock, kZAb, 50);
    EXPECT_DOUBLE_EQ(m.motorPosition(Axis::Z), -10);
    EXPECT_DOUBLE_EQ(m.tablePosition(Axis::Z), -7);
}

// The motors move between accesses unseen; pulses, positions and table come
// out the same whether the port was read every few microseconds or only at
// the writes: with backlash, turning, a flickering sensor, a speed that does
// not divide the period and the wires changed while a motor runs.
TEST_F(SimulatedMachineTest, StateIsTheSameHoweverOftenThePortIsRead)
{
    params.axis(Axis::X).backlashPulses = 2;
    params.axis(Axis::X).pulsesPerSecond = 333;
    params.axis(Axis::Y).fault = SensorFault::Flicker;
    params.axis(Axis::Z).backlashPulses = 1;
    params.pulseFraction = 0.3;
    VirtualClock denseClock, sparseClock;
    SimulatedMachine dense(settings, denseClock, params), sparse(settings, sparseClock, params);
    struct Step { int byte; int us; };
    const Step steps[] = {{kXLi, 41'003}, {kXRe | kYZurueck, 17'777}, {kXRe, 5'001},
                          {kXLi | kZAb, 60'000}, {0, 9'000}, {kZAb | kXRe, 12'345}};
    const auto both = [&](auto&& act) { act(dense, denseClock); act(sparse, sparseClock); };
    const auto expectSame = [&](const char* where) {
        SCOPED_TRACE(where);
        both([](SimulatedMachine& m, VirtualClock&) { m.update(); });
        for (Axis axis : kAllAxes) {
            EXPECT_EQ(sparse.sensorPulses(axis), dense.sensorPulses(axis));
            EXPECT_DOUBLE_EQ(sparse.motorPosition(axis), dense.motorPosition(axis));
            EXPECT_DOUBLE_EQ(sparse.tablePosition(axis), dense.tablePosition(axis));
        }
        EXPECT_EQ(sparse.statusByte(), dense.statusByte());
    };
    double x = 0; // X's motor as its speed and the steps make it
    for (const Step& step : steps) {
        x += ((step.byte & kXLi) ? 1 : (step.byte & kXRe) ? -1 : 0) * 333e-6 * ((step.us + 6) / 7 * 7);
        both([&](SimulatedMachine& m, VirtualClock&) { m.write(kData, step.byte); });
        for (int us = 0; us < step.us; us += 7) {
            denseClock.advanceUs(7);
            (void)dense.read(kStatus);
        }
        sparseClock.advanceUs((step.us + 6) / 7 * 7);
        expectSame("after a step");
        EXPECT_NEAR(sparse.motorPosition(Axis::X), x, 1e-9);
    }
    EXPECT_GT(dense.sensorPulses(Axis::X), 20);
    EXPECT_GT(dense.sensorPulses(Axis::Y), 3);

    // X's relay rewired while it runs: both follow the new wiring from then on.
    both([](SimulatedMachine& m, VirtualClock&) { m.write(kData, kXLi); });
    both([](SimulatedMachine&, VirtualClock& c) { c.advanceUs(10'000); });
    settings.setText(Setting::XLi, std::to_string(kXRe));
    both([](SimulatedMachine&, VirtualClock& c) { c.advanceUs(10'000); });
    (void)dense.read(kStatus);
    (void)sparse.nextStatusChangeUs();
    expectSame("after the rewiring");
    EXPECT_EQ(dense.motorDirection(Axis::X), 0); // kXLi no longer closes a relay of X alone
}

TEST_F(SimulatedMachineTest, DeadAndStuckSensors)
{
    params.axis(Axis::X).fault = SensorFault::Dead;
    params.axis(Axis::Y).fault = SensorFault::Stuck;
    SimulatedMachine m = make();
    EXPECT_EQ(m.read(kStatus), kYSens); // stuck even while standing
    m.write(kData, kXLi | kYZurueck);
    for (int ms = 0; ms < 1000; ++ms) {
        clock.sleepMs(1);
        ASSERT_EQ(m.read(kStatus), kYSens) << ms;
    }
    m.write(kData, 0);
    EXPECT_DOUBLE_EQ(m.motorPosition(Axis::X), 200); // the motor did run
    EXPECT_EQ(m.sensorPulses(Axis::X), 0);
    EXPECT_EQ(m.sensorPulses(Axis::Y), 0);

    // Two actuated sensors: each flips its own bits away from SensorNull.
    params.axis(Axis::X).fault = SensorFault::Stuck;
    SimulatedMachine both = make();
    EXPECT_EQ(both.read(kStatus), kNull ^ (kXSens ^ kNull) ^ (kYSens ^ kNull));
}

TEST_F(SimulatedMachineTest, FlickeringSensorGivesExtraShortPulsesWhileRunning)
{
    params.axis(Axis::X).fault = SensorFault::Flicker;
    params.flickerSeed = 7;
    const auto polledEdges = [&](SimulatedMachine& m, VirtualClock& c) {
        int edges = 0;
        bool was = false;
        m.write(kData, kXLi);
        for (int ms = 0; ms < 1000; ++ms) {
            c.sleepMs(1);
            const bool is = m.read(kStatus) == kXSens;
            edges += is && !was;
            was = is;
        }
        return edges;
    };
    VirtualClock c1, c2;
    SimulatedMachine m1(settings, c1, params), m2(settings, c2, params);
    const int edges = polledEdges(m1, c1);
    EXPECT_DOUBLE_EQ(m1.motorPosition(Axis::X), 200);
    EXPECT_GT(m1.sensorPulses(Axis::X), 200);
    EXPECT_GT(edges, 200);
    EXPECT_EQ(polledEdges(m2, c2), edges); // the same seed, the same pattern
    EXPECT_EQ(m2.sensorPulses(Axis::X), m1.sensorPulses(Axis::X));

    // Standing still, it reads like a healthy sensor.
    m1.write(kData, 0);
    EXPECT_EQ(m1.read(kStatus), kNull);
}

TEST_F(SimulatedMachineTest, ServesOnlyTheLiveDataAndStatusRegisters)
{
    SimulatedMachine m = make();
    m.write(kData, 12);
    EXPECT_THROW(m.write(kStatus, 0), PortError);
    EXPECT_THROW(m.write(kData + 2, 0), PortError);
    EXPECT_THROW(m.read(kData), PortError);
    EXPECT_THROW(m.read(0), PortError);
    EXPECT_EQ(m.outputByte(), 12); // a refused write changes nothing
    try {
        m.write(kStatus, 0);
        ADD_FAILURE() << "a write to the status register was taken";
    } catch (const PortError& e) {
        EXPECT_NE(std::string(e.what()).find("889"), std::string::npos) << e.what();
    }

    // Another address typed while a motor runs: the motor can still be
    // stopped where it was started, and the new address is served.
    settings.setText(Setting::PortAdresse, "632");
    EXPECT_THROW(m.read(kStatus), PortError);
    m.write(kData, 0);
    m.write(632, 12);
    EXPECT_EQ(m.read(633), kNull);
    EXPECT_THROW(m.write(kData, 0), PortError);

    settings.setText(Setting::PortAdresse, "x");
    m.write(632, 0);
    EXPECT_EQ(m.outputByte(), 0);
    EXPECT_THROW(m.write(kData, 0), PortError);
    EXPECT_THROW(m.read(633), PortError);
}

// The latch is the whole process's, so it is tried in a child: the motor that
// ran when the emergency stop came is off at the next access, and a later
// motor byte is refused; the stop value still goes through.
using SimulatedMachineDeathTest = SimulatedMachineTest;
TEST_F(SimulatedMachineDeathTest, AfterTheEmergencyStopOnlyTheStopValueIsWritten)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SimulatedMachine m = make();
            m.write(kData, kXLi);
            clock.sleepMs(10);
            emergency::stopNow();
            clock.sleepMs(10);
            const bool stopped = m.read(kStatus) >= 0 && m.outputByte() == 0;
            m.write(kData, kXLi);
            const bool refused = m.outputByte() == 0 && m.motorDirection(Axis::X) == 0;
            m.write(kData, 0);
            std::exit(stopped && refused && m.outputByte() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SimulatedMachineTest, TraceRecordsEveryWriteWithItsTime)
{
    SimulatedMachine m = make();
    m.write(kData, 1); // before tracing
    m.setTraceEnabled(true);
    clock.sleepMs(3);
    m.write(kData, 4 | 64);
    clock.advanceUs(1500);
    m.write(kData, 64);
    ASSERT_EQ(m.trace().size(), 2u);
    EXPECT_EQ(m.trace()[0].timeUs, 3000);
    EXPECT_EQ(m.trace()[0].value, 68);
    EXPECT_EQ(m.trace()[1].timeUs, 4500);
    EXPECT_EQ(m.trace()[1].value, 64);
}

TEST_F(SimulatedMachineTest, MotorGuardStopsOnEveryWayOut)
{
    SimulatedMachine m = make();
    m.setTraceEnabled(true);
    EXPECT_THROW(
        {
            MotorGuard guard(m, kData, kXLi | 64, 64);
            throw std::runtime_error("abgebrochen");
        },
        std::runtime_error);
    EXPECT_EQ(m.outputByte(), 64);
    {
        MotorGuard guard(m, kData, kXLi, 0);
        guard.stop();
        EXPECT_FALSE(guard.armed());
    }
    // The normal end writes once; the destructor adds nothing.
    ASSERT_EQ(m.trace().size(), 4u);
    EXPECT_EQ(m.trace().back().value, 0);
}

TEST_F(SimulatedMachineTest, OwnWiringWinsOverTheSettings)
{
    params.setWire(Setting::XLi, "64"); // the spindle relay too: nothing else moves
    params.setWire(Setting::XSens, "200");
    params.setWire(Setting::SensorNull, "100");
    SimulatedMachine m = make();
    // The settings are wrong for this machine: their XLi does not run it.
    m.write(kData, kXLi);
    EXPECT_EQ(m.motorDirection(Axis::X), 0);
    EXPECT_EQ(m.read(kStatus), 100);
    m.write(kData, 64);
    clock.advanceUs(2500); // half a period in, at 200 pulses/s: the mark
    EXPECT_EQ(m.read(kStatus), 200);
    // Typing other values changes nothing; unset wires still follow the settings.
    settings.setText(Setting::XSens, "60");
    settings.setText(Setting::YZurueck, "2");
    EXPECT_EQ(m.read(kStatus), 200);
    m.write(kData, 2);
    EXPECT_EQ(m.motorDirection(Axis::Y), 1);
}

class SimulatorSectionTest : public ::testing::Test {
protected:

    std::string writeIni(const std::string& text)
    {
        const auto path = dir / "tarvelo.ini";
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    test::TempFolder folder{"tarvelo-sim"};
    const std::filesystem::path& dir = folder.path();
};

TEST_F(SimulatorSectionTest, ReadsTheSectionAndKeepsDefaultsForTheRest)
{
    const std::string path = writeIni("[Portadresse]\r\nLPT=888\r\n"
                                      "[simulator]\r\n"
                                      "XImpulseProSekunde=350\r\n"
                                      "Impulsanteil=0,25\r\n"
                                      "ZSpiel=0\r\n"
                                      "YFehler=Flackert\r\n"
                                      "ZFehler=tot\r\n"
                                      "Zufallsstartwert=42\r\n");
    const auto before = std::filesystem::last_write_time(path);
    std::vector<std::string> problems;
    const SimulatorParameters p = loadSimulatorParameters(IniFile(path), &problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(p.axis(Axis::X).pulsesPerSecond, 350);
    EXPECT_EQ(p.axis(Axis::Y).pulsesPerSecond, 200);
    EXPECT_DOUBLE_EQ(p.pulseFraction, 0.25);
    EXPECT_EQ(p.axis(Axis::X).backlashPulses, 1);
    EXPECT_EQ(p.axis(Axis::Y).backlashPulses, 2);
    EXPECT_EQ(p.axis(Axis::Z).backlashPulses, 0);
    EXPECT_EQ(p.axis(Axis::X).fault, SensorFault::None);
    EXPECT_EQ(p.axis(Axis::Y).fault, SensorFault::Flicker);
    EXPECT_EQ(p.axis(Axis::Z).fault, SensorFault::Dead);
    EXPECT_EQ(p.flickerSeed, 42u);
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
}

TEST_F(SimulatorSectionTest, UnusableValuesFallBackAndAreReported)
{
    const std::string path = writeIni("[Simulator]\n"
                                      "XImpulseProSekunde=schnell\n"
                                      "YImpulseProSekunde=-5\n"
                                      "Impulsanteil=1,5\n"
                                      "XFehler=kaputt\n");
    std::vector<std::string> problems;
    const SimulatorParameters p = loadSimulatorParameters(IniFile(path), &problems);
    EXPECT_EQ(p.axis(Axis::X).pulsesPerSecond, 200);
    EXPECT_EQ(p.axis(Axis::Y).pulsesPerSecond, 200);
    EXPECT_DOUBLE_EQ(p.pulseFraction, 0.3);
    EXPECT_EQ(p.axis(Axis::X).fault, SensorFault::None);
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_NE(problems[0].find("XImpulseProSekunde=schnell"), std::string::npos) << problems[0];

    const SimulatorParameters missing =
        loadSimulatorParameters(IniFile((dir / "fehlt.ini").string()));
    EXPECT_EQ(missing.axis(Axis::Z).backlashPulses, 3);
    EXPECT_FALSE(std::filesystem::exists(dir / "fehlt.ini"));
}

TEST_F(SimulatorSectionTest, WiringFallsBackToTheMachineSettingsThenToTheFactoryTexts)
{
    const std::string path = writeIni("[Portadresse]\nSensorNull=99\n"
                                      "[X-Achse]\nxRechts=2\nxSens=abc\n"
                                      "[Simulator]\nxRechts=64\nySens=77\nzAuf=-3\n");
    std::vector<std::string> problems;
    const SimulatorParameters p = loadSimulatorParameters(IniFile(path), &problems);
    struct Row { Setting s; const char* text; };
    const Row rows[] = {
        {Setting::XRe, "64"},        // own key
        {Setting::YSens, "77"},
        {Setting::SensorNull, "99"}, // the machine setting in the file
        {Setting::XSens, "abc"},     // kept as it is: a disconnected wire, as today
        {Setting::ZAuf, "16"},       // unusable own key: reported, then the factory text
        {Setting::XLi, "4"},         // nothing in the file: factory text
        {Setting::Sonder1, "8"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(settingInfo(r.s).name);
        ASSERT_TRUE(p.wire(r.s));
        EXPECT_EQ(*p.wire(r.s), r.text);
    }
    EXPECT_FALSE(p.wire(Setting::XTakt));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("zAuf=-3"), std::string::npos) << problems[0];
}

TEST(RealClockTest, SleepLetsAtLeastThatMuchTimePass)
{
    RealClock clock;
    const auto start = clock.nowUs();
    clock.sleepMs(3);
    EXPECT_GE(clock.nowUs() - start, 3000);
    EXPECT_GE(clock.nowMs(), 3);
}

} // namespace
} // namespace tarvelo
