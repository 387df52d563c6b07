#include <gtest/gtest.h>

#include <stdexcept>

#include "core/machine_settings.h"
#include "machine/clock.h"
#include "machine/job_state.h"
#include "machine/motor_guard.h"
#include "machine/outputs.h"
#include "machine/simulated_machine.h"
#include "machine_fakes.h"

namespace tarvelo {
namespace {

using testing::RecordingPort;

struct SeamsTest : ::testing::Test {
    MachineSettings settings; // window texts: port 888, Sonder1 8, Sonder2 8
    VirtualClock clock;
    SimulatedMachine machine{settings, clock};
    RecordingPort port{machine, clock};
};

TEST_F(SeamsTest, OutputByteKeepsTheLowEightBitsOfDirectionPlusSpecial)
{
    settings.setText(Setting::Sonder1, "8");
    settings.setText(Setting::Sonder2, "16");
    JobState state;
    EXPECT_EQ(specialValue(settings, state), 0);
    state.SpindelEin = true;
    EXPECT_EQ(specialValue(settings, state), 8);
    state.KuehlungEin = true;
    EXPECT_EQ(specialValue(settings, state), 24);
    EXPECT_EQ(outputByte(4, 8), 12);
    EXPECT_EQ(outputByte(256, 8), 8); // a direction of 256 adds nothing
    // A setting is converted only when its output is on.
    settings.setText(Setting::Sonder2, "viel");
    EXPECT_EQ(specialValue(settings, true, false), 8);
    EXPECT_THROW(specialValue(settings, true, true), SettingError);
}

TEST_F(SeamsTest, BadSettingIsReportedByItsLabelAndText)
{
    settings.setText(Setting::YSpiel, "2,5");
    try {
        checkIntegerSettings(settings);
        FAIL() << "no error";
    } catch (const SettingError& error) {
        EXPECT_EQ(error.setting(), Setting::YSpiel);
        EXPECT_NE(std::string(error.what()).find("\"Y-Achse Spindelspiel\""), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("\"2,5\""), std::string::npos);
    }
    // The travel values are decimals and not checked here.
    settings.setText(Setting::YSpiel, "2");
    settings.setText(Setting::XTakt, "0,04");
    EXPECT_NO_THROW(checkIntegerSettings(settings));
    settings.setText(Setting::PortAdresse, "99999999999");
    EXPECT_THROW(dataAddress(settings), SettingError);
}

TEST_F(SeamsTest, SwitchOutputsOffWritesZeroAtThePortAddress)
{
    settings.setText(Setting::PortAdresse, "632"); // the simulator follows the live address
    switchOutputsOff(port, settings);
    EXPECT_EQ(port.values(), std::vector<int>{0});
    settings.setText(Setting::PortAdresse, "x");
    EXPECT_THROW(switchOutputsOff(port, settings), SettingError);
    EXPECT_FALSE(trySwitchOutputsOff(port, settings));
    settings.setText(Setting::PortAdresse, "632");
    port.failAfter(0);
    EXPECT_FALSE(trySwitchOutputsOff(port, settings));
}

TEST_F(SeamsTest, MotorGuardStartsTheMotorAndStopsItOnEveryWayOut)
{
    {
        MotorGuard motor(port, 888, 12, 8);
        EXPECT_EQ(machine.outputByte(), 12);
    }
    EXPECT_EQ(port.values(), (std::vector<int>{12, 8}));

    // The start write fails: the guard still tries the stop value, and the
    // start's error reaches the caller.
    port.writes.clear();
    port.failAfter(0);
    EXPECT_THROW(MotorGuard(port, 888, 12, 0), PortError);
    EXPECT_EQ(port.attempts.back(), 0);

    // A stop that fails is tried once more by the destructor.
    port.attempts.clear();
    port.failAfter(1);
    EXPECT_THROW(
        {
            MotorGuard motor(port, 888, 12, 0);
            motor.stop();
        },
        PortError);
    EXPECT_EQ(port.attempts, (std::vector<int>{12, 0, 0}));
}

TEST(PollingCadenceTest, KeepsAbsoluteDeadlinesWhateverHappensBetweenWaits)
{
    VirtualClock clock;
    clock.advanceUs(250);
    PollingCadence cadence(clock);
    cadence.start();
    cadence.wait();
    EXPECT_EQ(clock.nowUs(), 1250);
    clock.advanceUs(400); // work between two polls does not shift the next deadline
    cadence.wait();
    EXPECT_EQ(clock.nowUs(), 2250);
    clock.advanceUs(3300); // woken 2.3 periods late: the missed deadlines come at once
    cadence.wait();
    EXPECT_EQ(clock.nowUs(), 5550);
    cadence.wait();
    cadence.wait();
    EXPECT_EQ(clock.nowUs(), 5550);
    cadence.wait();
    EXPECT_EQ(clock.nowUs(), 6250);
    clock.advanceUs(20'000); // a stall: one poll at once, then a period from now, no burst
    cadence.wait();
    EXPECT_EQ(clock.nowUs(), 26'250);
    cadence.wait();
    EXPECT_EQ(clock.nowUs(), 27'250);
}

TEST(RealClockDeadlineTest, SleepsUntilTheDeadline)
{
    RealClock clock;
    const std::int64_t deadline = clock.nowUs() + 3000;
    clock.sleepUntilUs(deadline);
    EXPECT_GE(clock.nowUs(), deadline);
}

} // namespace
} // namespace tarvelo
