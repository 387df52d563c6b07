// A released key on a slow axis, or with a sensor that stays actuated: the
// jog waits for the next pulse or the sensor's release only so long that the
// stop is written well within 100 ms of the release, leaving room for the
// release's way from the keyboard to the machine thread.
#include <gtest/gtest.h>

#include "machine/manual_control.h"
#include "bench_fixture.h"

namespace tarvelo {
namespace {

using testing::SimulatedBench;

TEST(StopMargin, SlowAxisAndStuckSensorStopWellWithinAHundredMillisecondsOfTheRelease)
{
    struct Case {
        const char* name;
        ManualKey key;
        Axis axis;
        long long pulsesPerSecond;
        SensorFault fault;
    };
    const Case cases[] = {
        {"slow Z", ManualKey::PageUp, Axis::Z, 2, SensorFault::None},
        {"stuck Y sensor", ManualKey::Up, Axis::Y, 200, SensorFault::Stuck},
        {"dead X sensor", ManualKey::Right, Axis::X, 200, SensorFault::Dead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorParameters p;
        p.axis(c.axis).pulsesPerSecond = c.pulsesPerSecond;
        p.axis(c.axis).fault = c.fault;
        SimulatedBench bench(p);
        bench.settings.setText(Setting::SignalPause, "5000");
        JobState state;
        ManualControl manual(bench.context, state);
        std::int64_t releasedUs = -1;
        bench.onEvents = [&] {
            if (releasedUs < 0 && bench.clock.nowMs() >= 700) {
                releasedUs = bench.clock.nowUs();
                manual.keyUp();
            }
        };
        manual.keyDown(c.key, "120");
        ASSERT_GE(releasedUs, 0);
        ASSERT_EQ(bench.port.values().size(), 2u);
        EXPECT_EQ(bench.port.values().back(), 0);
        EXPECT_LE(bench.port.writes.back().timeUs - releasedUs, 90'000);
        EXPECT_TRUE(bench.prompter.messages.empty());
    }
}

} // namespace
} // namespace tarvelo
