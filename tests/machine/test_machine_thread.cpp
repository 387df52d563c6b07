#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "machine/axis_move.h"
#include "machine/machine_thread.h"
#include "machine/motor_guard.h"
#include "machine/poll_gaps.h"
#include "machine/port_lease.h"
#include "machine/realtime.h"
#include "machine_fixture.h"

namespace tarvelo {
namespace {

using testing::MachineFixture;
using testing::ScriptedPort;

constexpr int kNull = 120, kXSens = 60;

// A clock that does what the window does at a chosen moment: at pressUs it
// posts the abort button's command, as the window thread would.
class PressingClock final : public Clock {
public:
    PressingClock(VirtualClock& inner, std::function<void()> press, std::int64_t pressUs)
        : inner_(inner), press_(std::move(press)), pressUs_(pressUs)
    {
    }
    void sleepMs(int ms) override { inner_.sleepMs(ms); check(); }
    void sleepUntilUs(std::int64_t deadlineUs) override { inner_.sleepUntilUs(deadlineUs); check(); }
    std::int64_t nowMs() const override { return inner_.nowMs(); }
    std::int64_t nowUs() const override { return inner_.nowUs(); }

private:
    void check()
    {
        if (press_ && inner_.nowUs() >= pressUs_)
            std::exchange(press_, nullptr)();
    }
    VirtualClock& inner_;
    std::function<void()> press_;
    std::int64_t pressUs_;
};

class AbortAtEveryPollTest : public MachineFixture {};

// The sensor gives no pulse, or sticks after the first one: the abort posted
// to the machine thread's queue stops the motor at the next poll, although
// the loop processes events only after a counted pulse.
TEST_F(AbortAtEveryPollTest, AbortReachesAMotorWhoseSensorIsDeadOrStuck)
{
    struct Case {
        const char* name;
        std::function<int(std::int64_t, int)> status;
    };
    const Case cases[] = {
        {"dead", [](std::int64_t, int) { return kNull; }},
        {"stuck", [](std::int64_t us, int output) { return output != 0 && us > 5000 ? kXSens : kNull; }},
    };
    settings.setText(Setting::SensorNull, std::to_string(kNull));
    settings.setText(Setting::XSens, std::to_string(kXSens));
    settings.setText(Setting::SignalPause, "10000");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock = VirtualClock();
        prompter.messages.clear();
        ScriptedPort scripted(clock, c.status);
        usePort(scripted);
        CommandQueue queue;
        CommandPump pump(queue);
        JobState job;
        job.Aktiv = true;
        const std::int64_t pressUs = 3'200'000;
        PressingClock pressing(clock, [&] { queue.post([&] { job.FraesAbbruch = true; }, true); }, pressUs);
        MachineContext context{*port, pressing, pump, settings, prompter, display};
        job.SollWert = 10;
        EXPECT_EQ(runAxisMove(context, job, AxisMove::XLi), MoveEnd::UserAbort);
        ASSERT_EQ(port->writes.size(), 2u);
        EXPECT_EQ(port->writes[1].value, 0);
        EXPECT_LE(port->writes[1].timeUs - pressUs, 1000);
        EXPECT_FALSE(job.Aktiv);
        EXPECT_EQ(messageTexts(), std::vector<std::string>{kUserAbortMessage});
    }
}

TEST(CommandQueueTest, CommandsRunInOrderAndOnlyUrgentOnesRaiseTheStopFlag)
{
    CommandQueue queue;
    std::vector<int> seen;
    queue.post([&] { seen.push_back(1); });
    EXPECT_FALSE(queue.stopRequested());
    queue.post([&] { seen.push_back(2); }, true);
    EXPECT_TRUE(queue.stopRequested());
    queue.apply();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_FALSE(queue.stopRequested());
    queue.apply();
    EXPECT_EQ(seen.size(), 2u);
}

TEST(MachineThreadTest, TasksRunOnTheThreadAndApplyCommandsWhereTheyProcessEvents)
{
    std::atomic<bool> startedOnThread{false};
    MachineThread thread([&] { startedOnThread = true; });
    std::atomic<bool> taskOnThread{false};
    std::atomic<bool> released{false};
    std::atomic<bool> running{false};
    int applied = 0;
    thread.run([&] {
        taskOnThread = thread.isCurrent();
        running = true;
        // A jog: runs until the key-up command arrives through the pump.
        while (!released)
            thread.events().processEvents();
        ++applied;
    });
    while (!running)
        std::this_thread::yield();
    EXPECT_FALSE(thread.isCurrent());
    thread.commands().post([&] { released = true; }, true);
    thread.waitIdle();
    EXPECT_TRUE(startedOnThread);
    EXPECT_TRUE(taskOnThread);
    EXPECT_EQ(applied, 1);

    // A command posted after its task has ended is applied then, not in the next task.
    bool late = false;
    thread.run([] {});
    thread.commands().post([&] { late = true; });
    thread.run([] {});
    thread.waitIdle();
    EXPECT_TRUE(late);
    EXPECT_FALSE(thread.commands().stopRequested());
}

TEST(PortLeaseTest, ASecondTakerIsRefusedUntilTheHolderLetsGoOnAnyWayOut)
{
    PortLease lease;
    {
        PortLease::Hold job = lease.take(kLeaseJob);
        ASSERT_TRUE(job);
        EXPECT_TRUE(lease.busy());
        EXPECT_FALSE(lease.take(kLeaseManual));
        EXPECT_NE(lease.refusal().find("der Fräsvorgang"), std::string::npos);
        PortLease::Hold moved = std::move(job);
        EXPECT_FALSE(job);
        EXPECT_TRUE(lease.busy());
    }
    EXPECT_FALSE(lease.busy());
    try {
        PortLease::Hold calibration = lease.take(kLeaseCalibration);
        throw std::runtime_error("Port");
    } catch (const std::runtime_error&) {
    }
    PortLease::Hold manual = lease.take(kLeaseManual);
    EXPECT_TRUE(manual);
    manual.release();
    EXPECT_FALSE(lease.busy());
}

TEST(MotorGuardTest, KnowsWhetherAnyMotorRuns)
{
    VirtualClock clock;
    ScriptedPort port(clock, [](std::int64_t, int) { return 0; });
    EXPECT_FALSE(MotorGuard::anyRunning());
    {
        MotorGuard motor(port, 888, 4, 0);
        EXPECT_TRUE(MotorGuard::anyRunning());
        motor.stop();
        EXPECT_FALSE(MotorGuard::anyRunning());
    }
    {
        MotorGuard motor(port, 888, 4, 0);
    }
    EXPECT_FALSE(MotorGuard::anyRunning());
    EXPECT_TRUE(motorsOffForQuestion());
}

// A question that would wait for the window with a motor running is a bug: a
// debug build stops there; a release build at least says no.
TEST(MotorGuardDeathTest, AQuestionWhileAMotorRunsIsABug)
{
    VirtualClock clock;
    ScriptedPort port(clock, [](std::int64_t, int) { return 0; });
    MotorGuard motor(port, 888, 4, 0);
    EXPECT_DEBUG_DEATH(EXPECT_FALSE(motorsOffForQuestion()), "a question while a motor runs");
}

// A change first seen by a late poll happened anywhere in the gap before it:
// the phase it starts looks shorter than it was. A 5 ms stall over the start
// of a slow sensor's pulse (actuated 8 ms, at rest 17 ms) cannot hide a
// pulse, and must not be judged against that pulse timed as 3 ms.
TEST(PollGapTest, APhaseSeenOnlyAfterALatePollIsNotTimed)
{
    PollGapMeter meter;
    meter.beginLoop("X rechts", true);
    std::int64_t now = 0;
    const auto poll = [&](std::int64_t gapUs, bool actuated) {
        now += gapUs;
        meter.record(gapUs);
        meter.sensorSeen(actuated, now);
    };
    for (int period = 0; period < 3; ++period) {
        for (int ms = 0; ms < 8; ++ms)
            poll(1'000, true);
        for (int ms = 0; ms < 17; ++ms)
            poll(1'000, false);
    }
    for (int ms = 0; ms < 13; ++ms)
        poll(1'000, false);
    poll(5'000, true); // held up: the pulse began just after the poll before
    for (int ms = 0; ms < 3; ++ms)
        poll(10, true); // the cycle catches up
    for (int ms = 0; ms < 3; ++ms)
        poll(1'000, true);
    poll(1'000, false); // seen 3 ms after the late poll
    for (int ms = 0; ms < 16; ++ms)
        poll(1'000, false);
    meter.endLoop();
    EXPECT_EQ(meter.movesAtRisk(), 0);
    EXPECT_EQ(meter.report(), "");
}

TEST(PollGapTest, OnTimePollsReportNothingAndAStallIsCountedWithItsLength)
{
    VirtualClock clock;
    PollGapMeter meter;
    GapMeasuringClock measured(clock, meter);
    // With every motor off nothing is measured: a question may wait long.
    measured.sleepMs(1);
    clock.advanceUs(60'000'000);
    measured.sleepMs(1);
    EXPECT_EQ(meter.count(), 0);

    ScriptedPort port(clock, [](std::int64_t, int) { return 0; });
    MotorGuard motor(port, 888, 4, 0);
    PollingCadence cycle(measured);
    cycle.start();
    for (int i = 0; i < 100; ++i)
        cycle.wait();
    measured.sleepMs(250); // a long wait on time is no late poll
    cycle.start();
    EXPECT_EQ(meter.late(), 0);
    EXPECT_EQ(meter.report(), "");
    EXPECT_EQ(meter.percentileUs(0.99), 1010);

    clock.advanceUs(6'300); // the thread was held up between two polls
    cycle.wait();
    clock.advanceUs(2'500); // 2,5 ms: late
    cycle.wait();
    cycle.wait();
    EXPECT_EQ(meter.late(), 2);
    EXPECT_EQ(meter.longestUs(), 6'300);
    motor.stop();
    EXPECT_EQ(meter.report(),
              "2-mal lagen mehr als 2 ms zwischen zwei Abfragen der Sensoren (längste Lücke 6,3 ms): dabei "
              "können Impulse verpasst worden sein, die gezählten Wege sind nicht sicher. Bitte die Lage "
              "der Maschine prüfen.");
}

TEST(RealtimeTest, FifoWhereAllowedElseRealtimeKitElseNone)
{
    struct Case {
        const char* name;
        bool privileged;
        long long limit;
        bool fifoWorks;
        bool haveKit;
        bool kitWorks;
        RealtimeGrant expected;
        bool fifoTried;
    };
    const Case cases[] = {
        {"root", true, 0, true, true, true, RealtimeGrant::Fifo, true},
        {"limits file", false, 20, true, true, true, RealtimeGrant::Fifo, true},
        {"limit too low", false, 5, true, true, true, RealtimeGrant::RealtimeKit, false},
        {"fifo refused", false, 99, false, true, true, RealtimeGrant::RealtimeKit, true},
        {"no rtkit", false, 0, true, true, false, RealtimeGrant::None, false},
        {"no d-bus", false, 0, true, false, true, RealtimeGrant::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool fifoTried = false;
        int kitPriority = 0;
        RealtimeCalls calls;
        calls.privileged = [&] { return c.privileged; };
        calls.rtprioLimit = [&] { return c.limit; };
        calls.setFifo = [&](int) {
            fifoTried = true;
            return c.fifoWorks;
        };
        if (c.haveKit) {
            calls.realtimeKit = [&](int priority) {
                kitPriority = priority;
                return c.kitWorks;
            };
        }
        calls.lockMemory = [] { return false; };
        const RealtimeStatus status = makeCurrentThreadRealtime(calls, 20);
        EXPECT_EQ(status.grant, c.expected);
        EXPECT_EQ(fifoTried, c.fifoTried);
        EXPECT_FALSE(status.memoryLocked);
        if (c.expected == RealtimeGrant::RealtimeKit) {
            EXPECT_EQ(kitPriority, 20);
        }
    }
    EXPECT_EQ(RealtimeStatus{}.text(), "Echtzeit: nein");
}

// RealtimeKit sets RLIMIT_RTTIME with soft = hard: the kernel would then send
// SIGKILL with no SIGXCPU before it, and no stop write could be made.
TEST(RealtimeTest, AGrantPutsTheSoftCpuLimitBelowTheHardOneAndStopsOnSigxcpu)
{
    struct Case {
        const char* name;
        bool granted;
        long long soft, hard;
        long long setSoft; // -2: left alone
    };
    const Case cases[] = {
        {"rtkit's equal limits", true, 200'000, 200'000, 150'000},
        {"soft unlimited", true, kNoCpuLimit, 80'000, 60'000},
        {"soft already below", true, 100'000, 200'000, -2},
        {"no hard limit", true, kNoCpuLimit, kNoCpuLimit, -2},
        {"not granted", false, 200'000, 200'000, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RealtimeCalls calls;
        calls.privileged = [] { return false; };
        calls.rtprioLimit = [] { return 0LL; };
        calls.realtimeKit = [&](int) { return c.granted; };
        calls.cpuLimit = [&](long long& soft, long long& hard) {
            soft = c.soft;
            hard = c.hard;
            return true;
        };
        long long setSoft = -2, setHard = -2;
        calls.setCpuLimit = [&](long long soft, long long hard) {
            setSoft = soft;
            setHard = hard;
            return true;
        };
        bool handler = false;
        calls.stopOnCpuLimit = [&] { handler = true; };
        makeCurrentThreadRealtime(calls, 20);
        EXPECT_EQ(handler, c.granted);
        EXPECT_EQ(setSoft, c.setSoft);
        if (c.setSoft != -2) {
            EXPECT_EQ(setHard, c.hard);
            EXPECT_LT(setSoft, setHard);
        }
    }
}

} // namespace
} // namespace tarvelo
