/*
 * Checks the seams between the job code and the port: how the output byte and the special value
 * are built from settings, how bad integer settings and port addresses are refused by label and
 * text, how outputs are switched off, how the motor guard stops the motor on every way out, and
 * how the polling cadence and the real clock meet their deadlines. The fixture's members are
 * initialised in declaration order, so the simulated machine and the recording port must stay
 * declared after the settings and clock they take.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "core/machine_settings.h"
#include "machine/clock.h"
#include "machine/job_state.h"
#include "machine/motor_guard.h"
#include "machine/outputs.h"
#include "machine/port_addresses.h"
#include "machine/simulated_machine.h"
#include "machine_fakes.h"

namespace tarvelo {
namespace {

using testing::RecordingPort;

struct SeamsTest : ::testing::Test {
    MachineSettings settings; // window texts: port 888, Sonder1 8, Sonder2 8
    VirtualClock clock;
    SimulatedMachine machine{settings, clock};
    // The tests read back through values(), writes and attempts what went to the port, and make
    // writes fail with failAfter.
    RecordingPort port{machine, clock};
};

// specialValue adds Sonder1 while the spindle is on and Sonder2 while the coolant is on, so both
// on gives 8 + 16 = 24.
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
    // 256 has a low byte of 0.
    EXPECT_EQ(outputByte(256, 8), 8); // a direction of 256 adds nothing
    // Only the low bytes are added: no value can overflow the sum.
    EXPECT_EQ(outputByte(2147483647, 8), 7);
    // The lowest int has a low byte of 0, so only the 255 remains.
    EXPECT_EQ(outputByte(-2147483647 - 1, 255), 255);
    // A setting is converted only when its output is on.
    settings.setText(Setting::Sonder2, "viel");
    EXPECT_EQ(specialValue(settings, true, false), 8);
    EXPECT_THROW(specialValue(settings, true, true), SettingError);
}

TEST_F(SeamsTest, BadSettingIsReportedByItsLabelAndText)
{
    // A decimal comma makes this no integer; the error must name the setting and quote both its
    // window label and the text.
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
    // A number beyond the int range is refused by dataAddress as well.
    settings.setText(Setting::PortAdresse, "99999999999");
    EXPECT_THROW(dataAddress(settings), SettingError);
}

// For each setting its lowest and highest values pass, one value on either side fails, and the
// message quotes label, text and the allowed range.
TEST_F(SeamsTest, SettingsThatWouldMakeALoopEndlessOrOverflowAreRefusedByName)
{
    struct Case {
        Setting setting;
        const char* lowest;
        const char* highest;
        const char* tooLow;
        const char* tooHigh;
    };
    for (const Case& c : {Case{Setting::SignalPause, "1", "10000", "0", "2147483647"},
                          Case{Setting::XSpiel, "0", "1000", "-1", "2147483647"},
                          Case{Setting::ZSpiel, "0", "1000", "-5", "1001"},
                          Case{Setting::XLi, "0", "256", "-1", "2147483647"},
                          Case{Setting::YZurueck, "0", "256", "-128", "257"},
                          Case{Setting::YSens, "0", "255", "-1", "256"},
                          Case{Setting::SensorNull, "0", "255", "-1", "300"},
                          Case{Setting::Sonder1, "0", "255", "-8", "256"}}) {
        const std::string label = settingLabel(c.setting);
        for (const char* good : {c.lowest, c.highest}) {
            settings.setText(c.setting, good);
            EXPECT_NO_THROW(checkIntegerSettings(settings)) << label << " " << good;
        }
        for (const char* bad : {c.tooLow, c.tooHigh}) {
            settings.setText(c.setting, bad);
            try {
                checkIntegerSettings(settings);
                ADD_FAILURE() << label << " " << bad << " taken";
            } catch (const SettingError& error) {
                EXPECT_EQ(error.setting(), c.setting);
                const std::string text = error.what();
                EXPECT_NE(text.find("\"" + label + "\" enthält \"" + bad + "\""), std::string::npos) << text;
                EXPECT_NE(text.find(std::string("von ") + c.lowest + " bis " + c.highest), std::string::npos) << text;
            }
        }
        // checkIntegerSettings checks all settings at once, so a bad value left behind would make
        // the next case's error name the wrong setting.
        settings.setText(c.setting, c.lowest);
    }
}

// The highest base taken is 65533; 65534, zero, negatives, numbers beyond int, hex notation and
// empty text are refused.
TEST(PortAddressRule, ABaseWhoseRegistersLieInTheSixteenBitIoSpace)
{
    struct Case {
        const char* text;
        std::optional<int> address;
    };
    for (const Case& c : {Case{"888", 888}, Case{"632", 632}, Case{"1", 1}, Case{"65533", 65533},
                          Case{"53248", 53248}, Case{"0", std::nullopt}, Case{"-888", std::nullopt},
                          Case{"65534", std::nullopt}, Case{"99999999999", std::nullopt},
                          Case{"0x378", std::nullopt}, Case{"", std::nullopt}}) {
        EXPECT_EQ(parsePortAddress(c.text), c.address) << c.text;
        // For each refused text the refusal quotes it in „“ marks, dataAddress throws SettingError
        // and registerAddresses throws PortError.
        if (!c.address) {
            EXPECT_NE(portAddressRefusal(c.text).find(std::string("„") + c.text + "“"), std::string::npos);
            MachineSettings settings;
            settings.setText(Setting::PortAdresse, c.text);
            EXPECT_THROW(dataAddress(settings), SettingError) << c.text;
            EXPECT_THROW(registerAddresses(settings), PortError) << c.text;
        }
    }
}

TEST_F(SeamsTest, SwitchOutputsOffWritesZeroAtThePortAddress)
{
    settings.setText(Setting::PortAdresse, "632"); // the simulator follows the live address
    // Exactly one write of 0 goes to the port.
    switchOutputsOff(port, settings);
    EXPECT_EQ(port.values(), std::vector<int>{0});
    settings.setText(Setting::PortAdresse, "x");
    EXPECT_THROW(switchOutputsOff(port, settings), SettingError);
    // trySwitchOutputsOff reports both a bad address setting and a failing port write by returning
    // false instead of throwing.
    EXPECT_FALSE(trySwitchOutputsOff(port, settings));
    settings.setText(Setting::PortAdresse, "632");
    port.failAfter(0);
    EXPECT_FALSE(trySwitchOutputsOff(port, settings));
}

// The guard writes its start value when built and its stop value when it leaves scope.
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
    // The start write succeeds and the stop in stop() fails; the destructor tries the stop once
    // more, so attempts read 12, 0, 0 while the error still reaches the caller.
    port.failAfter(1);
    EXPECT_THROW(
        {
            MotorGuard motor(port, 888, 12, 0);
            motor.stop();
        },
        PortError);
    EXPECT_EQ(port.attempts, (std::vector<int>{12, 0, 0}));
}

// The period here is 1000 us, with deadlines counted from start() at 250.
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
    // At 5550 the deadlines 3250, 4250 and 5250 have passed, so three waits return at once and the
    // fourth waits for 6250.
    clock.advanceUs(3300); // woken 2.3 periods late: the missed deadlines come at once
    cadence.wait();
    EXPECT_EQ(clock.nowUs(), 5550);
    cadence.wait();
    cadence.wait();
    EXPECT_EQ(clock.nowUs(), 5550);
    cadence.wait();
    EXPECT_EQ(clock.nowUs(), 6250);
    // Here the cadence starts over from now instead of returning at once for each missed deadline:
    // the next deadline is 26 250 + 1000.
    clock.advanceUs(20'000); // a stall: one poll at once, then a period from now, no burst
    cadence.wait();
    EXPECT_EQ(clock.nowUs(), 26'250);
    cadence.wait();
    EXPECT_EQ(clock.nowUs(), 27'250);
}

TEST(RealClockDeadlineTest, SleepsUntilTheDeadline)
{
    // Only the lower bound is checked, so a late wake-up from the system scheduler does not fail
    // the test.
    RealClock clock;
    const std::int64_t deadline = clock.nowUs() + 3000;
    clock.sleepUntilUs(deadline);
    EXPECT_GE(clock.nowUs(), deadline);
}

} // namespace
} // namespace tarvelo
