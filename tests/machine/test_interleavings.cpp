// The machine loops on a real machine thread in virtual time, driven by a
// "window" thread that sends random commands, seed by seed. The two threads
// go in lock-step: the machine thread parks at a poll (a sleep on the clock
// or a rest of the event pump) once the window's budget of polls is used up,
// and the window acts only while the machine is parked or has nothing to do.
// So each seed replays the same interleaving, and at every poll the test
// checks, on the machine thread, that
//   - the motor is off at the poll after an urgent stop was applied,
//   - a released key (or the space bar) stops the jog within
//     ManualControl::kStopWithinMs,
// and, whenever the machine thread is idle, that the lease is free, every
// output is 0 and the jog's published snapshot equals its control.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>

#include "machine/calibration.h"
#include "machine/job.h"
#include "machine/machine_thread.h"
#include "machine/manual_control.h"
#include "machine/port_lease.h"
#include "machine/simulated_machine.h"
#include "job_fixture.h"

namespace tarvelo {
namespace {

using testing::FakeJobView;
using testing::ScriptedPrompter;

constexpr int kSeeds = 200;

// The meeting point of the two threads, and what the machine thread saw.
class Gate {
public:
    explicit Gate(const SimulatedMachine& machine, const Clock& clock) : machine_(machine), clock_(clock) {}

    // Machine thread: one poll. Checks, then parks while the budget is used up.
    void poll() { pass(true); }
    // Machine thread: a task begins only when the window lets it.
    void begin() { pass(false); }
    void pass(bool poll)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (poll) {
            ++polls_;
            check();
        }
        if (free_)
            return;
        if (budget_ == 0) {
            parked_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return budget_ > 0 || free_; });
            parked_ = false;
        }
        if (budget_ > 0)
            --budget_;
    }
    // Machine thread: an urgent stop was applied (the abort, focus lost,
    // a closing window): the motor must be off at the next poll.
    void stopApplied()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopAtPoll_ < 0)
            stopAtPoll_ = polls_;
        if (machine_.outputByte() != 0)
            ++stopsOnRunningMotor_;
    }
    // Machine thread: a key release or the space bar reached the jog.
    void releaseApplied()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (releaseAtUs_ < 0)
            releaseAtUs_ = clock_.nowUs();
        if (machine_.outputByte() != 0)
            ++releasesOnRunningMotor_;
    }
    // Either thread: what happened, for the message of a failure.
    void note(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (trail_.size() == 40)
            trail_.pop_front();
        trail_.push_back(std::to_string(clock_.nowUs()) + " us, poll " + std::to_string(polls_) + ": " + what +
                         " (output " + std::to_string(machine_.outputByte()) + ")");
    }
    // Machine thread: a new move or job begins; earlier stops are done with.
    void started()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopAtPoll_ = -1;
        releaseAtUs_ = -1;
    }

    // Window: queues a task on the machine thread, counted until it ends.
    void submit(MachineThread& thread, std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++tasks_;
        }
        thread.run([this, task = std::move(task)] {
            begin();
            task();
            std::lock_guard<std::mutex> lock(mutex_);
            --tasks_;
            changed_.notify_all();
        });
    }
    // Window: lets the machine thread make up to polls polls; returns once it
    // is parked again or has no task left.
    void let(long long polls)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        budget_ += polls;
        changed_.notify_all();
        changed_.wait(lock, [this] { return (parked_ && budget_ == 0) || tasks_ == 0; });
        if (tasks_ == 0)
            budget_ = 0;
    }
    // Window: no more parking; the machine thread runs to its end.
    void setFree()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        free_ = true;
        changed_.notify_all();
    }
    bool idle()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return tasks_ == 0;
    }
    // How often a stop or a release met a running motor: the seeds must try
    // the checks above, not only idle machines.
    int stopsOnRunningMotor()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopsOnRunningMotor_;
    }
    int releasesOnRunningMotor()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return releasesOnRunningMotor_;
    }
    std::string failure()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return failure_;
    }
    std::string trail()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out;
        for (const std::string& line : trail_)
            out += "\n  " + line;
        return out;
    }
    void fail(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure_.empty())
            failure_ = text;
    }

private:
    void check()
    {
        const int output = machine_.outputByte();
        if (output == 0 || !failure_.empty())
            return;
        std::ostringstream out;
        if (stopAtPoll_ >= 0 && polls_ > stopAtPoll_)
            out << "output " << output << " at poll " << polls_ << ", a stop was applied after poll " << stopAtPoll_;
        else if (releaseAtUs_ >= 0 && clock_.nowUs() - releaseAtUs_ > ManualControl::kStopWithinMs * 1000)
            out << "output " << output << " at " << clock_.nowUs() << " us, the key was released at " << releaseAtUs_
                << " us";
        failure_ = out.str();
    }

    const SimulatedMachine& machine_;
    const Clock& clock_;
    std::mutex mutex_;
    std::condition_variable changed_;
    long long budget_ = 0;
    long long polls_ = 0;
    long long stopAtPoll_ = -1;
    std::int64_t releaseAtUs_ = -1;
    int tasks_ = 0;
    int stopsOnRunningMotor_ = 0;
    int releasesOnRunningMotor_ = 0;
    bool parked_ = false;
    bool free_ = false;
    std::string failure_;
    std::deque<std::string> trail_;
};

// Every sleep of a loop is a poll.
class GateClock final : public Clock {
public:
    GateClock(VirtualClock& inner, Gate& gate) : inner_(inner), gate_(gate) {}
    void sleepMs(int ms) override
    {
        inner_.sleepMs(ms);
        gate_.poll();
    }
    void sleepUntilUs(std::int64_t deadlineUs) override
    {
        inner_.sleepUntilUs(deadlineUs);
        gate_.poll();
    }
    std::int64_t nowMs() const override { return inner_.nowMs(); }
    std::int64_t nowUs() const override { return inner_.nowUs(); }
    bool isVirtual() const override { return true; }

private:
    VirtualClock& inner_;
    Gate& gate_;
};

// The machine thread's pump; each rest of a waiting loop is a poll too, and
// lasts the rest's 100 us in virtual time instead of a real sleep.
class GatePump final : public EventPump {
public:
    GatePump(EventPump& inner, VirtualClock& clock, Gate& gate) : inner_(inner), clock_(clock), gate_(gate) {}
    void processEvents() override { inner_.processEvents(); }
    bool actsInVirtualTime() const override { return inner_.actsInVirtualTime(); }
    bool stopRequested() const noexcept override { return inner_.stopRequested(); }
    void idle() override
    {
        clock_.advanceUs(100);
        gate_.poll();
    }

private:
    EventPump& inner_;
    VirtualClock& clock_;
    Gate& gate_;
};

// One seed's machine: the simulator on the virtual clock, the machine thread
// and the seams of its loops, and the window's random source.
struct Bench {
    explicit Bench(unsigned seed) : random(seed)
    {
        settings.setText(Setting::SignalPause, "500");
        for (Setting travel : {Setting::XTakt, Setting::YTakt, Setting::ZTakt})
            settings.setText(travel, "0,25");
    }
    int roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    // The machine runs a random number of polls, sometimes none.
    void run() { let(roll(4) == 0 ? 0 : 1 + roll(40)); }
    void let(long long polls)
    {
        gate.let(polls);
        if (gate.idle())
            thread.waitIdle(); // the commands left when the last task ended are applied
    }
    // The end: every task runs out.
    void drain()
    {
        gate.setFree();
        thread.waitIdle();
    }
    std::string where(unsigned seed) const { return "seed " + std::to_string(seed); }
    // Another task of the window's holds the machine thread for a few polls
    // (a live reading, the outputs-off of opening or closing), so the keys
    // and buttons that follow wait behind it.
    void otherTask()
    {
        const int polls = 1 + roll(20);
        gate.submit(thread, [this, polls] {
            for (int i = 0; i < polls; ++i)
                gateClock.sleepMs(1);
        });
    }

    std::mt19937 random;
    MachineSettings settings; // neutral 120, the window's texts
    VirtualClock clock;
    SimulatedMachine simulator{settings, clock};
    Gate gate{simulator, clock};
    GateClock gateClock{clock, gate};
    ScriptedPrompter prompter;
    TextDisplaySink display;
    PortLease lease;
    MachineThread thread;
    GatePump pump{thread.events(), clock, gate};
    MachineContext context{simulator, gateClock, pump, settings, prompter, display};
};

std::string describe(const ManualSnapshot& s)
{
    std::ostringstream out;
    out << "busy " << s.busy << " fertig " << s.fertig << " latched " << s.latched;
    for (Axis axis : {Axis::X, Axis::Y, Axis::Z})
        out << " " << s.display(axis);
    return out.str();
}

ManualSnapshot machineSide(ManualControl& control)
{
    ManualSnapshot s;
    s.busy = control.busy();
    s.fertig = control.Fertig();
    s.latched = control.latched();
    for (Axis axis : {Axis::X, Axis::Y, Axis::Z}) {
        auto& shown = s.displays[axisIndex(axis)];
        control.display(axis).copy(shown.data(), shown.size() - 1);
    }
    return s;
}

// A window's task as the window knows it: whether it holds the port now (for
// the second start), and the ends it has not heard of yet.
class TaskEnds {
public:
    void started() { holding_.store(true); }
    // Machine thread, last thing in the task.
    void ended(PortLease::Hold& lease)
    {
        holding_.store(false);
        lease.release();
        std::lock_guard<std::mutex> lock(mutex_);
        ++ended_;
    }
    bool holding() const { return holding_.load(); }
    // The window's timer: true when it hears of an end.
    bool heard()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ended_ == 0)
            return false;
        --ended_;
        return true;
    }

private:
    std::atomic<bool> holding_{false};
    std::mutex mutex_;
    int ended_ = 0;
};

// The manual window as TFormManuell drives its jog on the machine thread:
// a press takes the lease, goes as a command and starts the move as a task;
// release, space, F2 and focus lost go as commands (urgent ones raise the
// stop flag); the window learns of the jog's end some time later.
class JogWindow {
public:
    explicit JogWindow(Bench& bench) : bench_(bench), jog_(std::make_shared<ManualJog>(bench.context)) {}

    void press(ManualKey key)
    {
        if (jogging_) {
            const bool urgent = key == ManualKey::Space;
            toJog([key, &gate = bench_.gate](ManualJog& jog) {
                const bool latched = jog.control().latched();
                jog.control().keyDuringJog(key);
                gate.note("key during jog " + std::to_string(int(key)));
                if (key == ManualKey::Space && latched)
                    gate.releaseApplied();
            }, urgent);
            return;
        }
        PortLease::Hold hold = bench_.lease.take(kLeaseManual);
        if (!hold) {
            bench_.gate.fail("the lease was held with no jog running");
            return;
        }
        jogging_ = true;
        task_.started();
        toJog([key, &gate = bench_.gate](ManualJog& jog) {
            gate.started();
            jog.control().press(key, "120");
            gate.note("press " + std::to_string(int(key)));
        }, false);
        bench_.gate.submit(bench_.thread, [this, lease = std::make_shared<PortLease::Hold>(std::move(hold))] {
            try {
                bench_.thread.commands().apply();
                bench_.gate.note("jog starts");
                jog_->control().runPressed();
                bench_.gate.note("jog ends");
            } catch (const std::exception& e) {
                bench_.gate.fail(std::string("the jog threw: ") + e.what());
            }
            jog_->publish();
            task_.ended(*lease);
        });
    }
    void release()
    {
        if (jogging_)
            toJog([&gate = bench_.gate](ManualJog& jog) {
                if (!jog.control().latched())
                    gate.releaseApplied();
                jog.control().keyUp();
                gate.note("release");
            }, true);
    }
    void focusLost()
    {
        if (jogging_)
            toJog([&gate = bench_.gate](ManualJog& jog) {
                gate.stopApplied();
                jog.control().stopNow();
                gate.note("focus lost");
            }, true);
    }
    void clickLatch()
    {
        toJog([&gate = bench_.gate](ManualJog& jog) {
            jog.control().toggleLatched();
            gate.note("latch clicked");
        }, false);
    }
    // The window's timer: it learns of an ended jog.
    void timer()
    {
        if (task_.heard())
            jogging_ = false;
    }
    // A job started meanwhile: refused while the jog holds the port.
    void secondStart()
    {
        PortLease::Hold second = bench_.lease.take(kLeaseJob);
        if (second && task_.holding())
            bench_.gate.fail("a job took the lease while the jog held it");
    }
    ManualJog& jog() { return *jog_; }

private:
    void toJog(std::function<void(ManualJog&)> command, bool urgent)
    {
        bench_.thread.commands().post(
            [jog = jog_, command = std::move(command)] {
                command(*jog);
                jog->publish();
            },
            urgent);
        if (!jogging_)
            bench_.gate.submit(bench_.thread, [this] { bench_.thread.commands().apply(); });
    }

    Bench& bench_;
    std::shared_ptr<ManualJog> jog_;
    bool jogging_ = false;
    TaskEnds task_;
};

// Checks what holds whenever the machine thread is idle.
void expectIdleMachine(Bench& bench, unsigned seed, const char* when)
{
    bench.thread.waitIdle();
    EXPECT_FALSE(bench.lease.busy()) << bench.where(seed) << ", " << when << ": the lease is still held by "
                                     << bench.lease.holder();
    EXPECT_EQ(bench.simulator.outputByte(), 0) << bench.where(seed) << ", " << when;
}

TEST(Interleavings, ManualJog)
{
    constexpr ManualKey kMoves[] = {ManualKey::Right, ManualKey::Left,   ManualKey::Up,
                                    ManualKey::Down,  ManualKey::PageUp, ManualKey::PageDown};
    int stops = 0, releases = 0;
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        Bench bench(seed);
        JogWindow window(bench);
        for (int step = 0; step < 60; ++step) {
            if (bench.roll(2) == 0)
                window.timer();
            switch (bench.roll(11)) {
            case 0:
            case 1:
                window.press(kMoves[bench.roll(6)]);
                break;
            case 10:
                bench.otherTask();
                break;
            case 2:
                window.release();
                break;
            case 3: // a quick tap: press and release before the machine takes either
                window.press(kMoves[bench.roll(6)]);
                window.release();
                break;
            case 4:
                window.press(ManualKey::Space);
                break;
            case 5:
                window.press(ManualKey::F2);
                break;
            case 6:
                window.focusLost();
                break;
            case 7:
                window.clickLatch();
                break;
            case 8:
                window.secondStart();
                break;
            default:
                bench.let(200);
                break;
            }
            bench.run();
            if (bench.gate.idle()) {
                bench.thread.waitIdle();
                const ManualSnapshot shown = window.jog().snapshot();
                const ManualSnapshot owned = machineSide(window.jog().control());
                ASSERT_EQ(describe(shown), describe(owned)) << bench.where(seed) << ", step " << step;
                if (!owned.busy) {
                    expectIdleMachine(bench, seed, "between jogs");
                }
            }
            ASSERT_EQ(bench.gate.failure(), "") << bench.where(seed) << ", step " << step << bench.gate.trail();
        }
        window.focusLost(); // the window closes
        bench.drain();
        ASSERT_EQ(bench.gate.failure(), "") << bench.where(seed) << ", at the end" << bench.gate.trail();
        expectIdleMachine(bench, seed, "at the end");
        EXPECT_FALSE(window.jog().control().busy()) << bench.where(seed);
        EXPECT_EQ(describe(window.jog().snapshot()), describe(machineSide(window.jog().control())))
            << bench.where(seed);
        if (::testing::Test::HasFailure())
            return;
        stops += bench.gate.stopsOnRunningMotor();
        releases += bench.gate.releasesOnRunningMotor();
    }
    EXPECT_GT(stops, kSeeds / 10);
    EXPECT_GT(releases, kSeeds / 10);
}


// A loop the window starts with a button and stops with an urgent command
// that sets FraesAbbruch: the job (with its pause button), or one of the
// settings window's measurements. The state is the machine side's; the
// window only sends commands, and learns of the end some time later.
class LoopWindow {
public:
    using Loop = std::function<void(MachineContext&, JobState&)>;
    LoopWindow(Bench& bench, const char* holder, Loop loop)
        : bench_(bench), holder_(holder), loop_(std::move(loop)), state_(std::make_shared<JobState>())
    {
    }

    void start()
    {
        if (running_) {
            secondStart();
            return;
        }
        PortLease::Hold hold = bench_.lease.take(holder_);
        if (!hold) {
            bench_.gate.fail(std::string("the lease was held with nothing running: ") + bench_.lease.holder());
            return;
        }
        running_ = true;
        task_.started();
        bench_.gate.submit(bench_.thread, [this, lease = std::make_shared<PortLease::Hold>(std::move(hold))] {
            bench_.gate.started();
            loopRunning_ = true;
            state_->FraesAbbruch = false;
            try {
                loop_(bench_.context, *state_);
            } catch (const std::exception& e) {
                bench_.gate.fail(std::string("the loop threw: ") + e.what());
            }
            // A stop's request ends with the run: it reaches no later one.
            loopRunning_ = false;
            state_->FraesAbbruch = false;
            task_.ended(*lease);
        });
    }
    // The abort button or the window closing.
    void abort()
    {
        if (running_)
            bench_.thread.commands().post(
                [this, state = state_, &gate = bench_.gate] {
                    // A late abort finds nothing running and leaves the flag alone.
                    if (!loopRunning_)
                        return;
                    state->FraesAbbruch = true;
                    gate.stopApplied();
                },
                true);
    }
    void pause()
    {
        if (running_)
            bench_.thread.commands().post([state = state_] { ButtonPauseClick(*state); });
    }
    // A second start, here or from another window, while the loop holds the port.
    void secondStart()
    {
        PortLease::Hold second = bench_.lease.take(bench_.roll(2) == 0 ? kLeaseManual : holder_);
        if (second && task_.holding())
            bench_.gate.fail("a second start took the lease while the loop held it");
    }
    void timer()
    {
        if (task_.heard())
            running_ = false;
    }
    bool running() const { return running_; }
    const JobState& state() const { return *state_; }

private:
    Bench& bench_;
    const char* holder_;
    Loop loop_;
    std::shared_ptr<JobState> state_;
    bool running_ = false;
    TaskEnds task_;
    bool loopRunning_ = false; // the machine thread's
};

// Random window commands against a loop, seed by seed.
void tryLoop(const char* holder, const std::function<LoopWindow::Loop(Bench&)>& makeLoop, bool withPause)
{
    int stops = 0;
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        Bench bench(seed);
        LoopWindow window(bench, holder, makeLoop(bench));
        for (int step = 0; step < 40; ++step) {
            if (bench.roll(2) == 0)
                window.timer();
            switch (bench.roll(withPause ? 7 : 6)) {
            case 0:
            case 1:
                window.start();
                break;
            case 2:
                window.abort();
                break;
            case 3:
                window.secondStart();
                break;
            case 4:
                bench.let(300);
                break;
            case 5:
                bench.otherTask();
                break;
            default:
                window.pause();
                break;
            }
            bench.run();
            if (bench.gate.idle()) {
                bench.thread.waitIdle();
                expectIdleMachine(bench, seed, "between runs");
                EXPECT_FALSE(window.state().Aktiv) << bench.where(seed);
            }
            ASSERT_EQ(bench.gate.failure(), "") << bench.where(seed) << ", step " << step << bench.gate.trail();
        }
        window.abort(); // the window closes
        bench.drain();
        ASSERT_EQ(bench.gate.failure(), "") << bench.where(seed) << ", at the end" << bench.gate.trail();
        expectIdleMachine(bench, seed, "at the end");
        EXPECT_FALSE(window.state().Aktiv) << bench.where(seed);
        EXPECT_FALSE(window.state().FraesAbbruch) << bench.where(seed);
        if (::testing::Test::HasFailure())
            return;
        stops += bench.gate.stopsOnRunningMotor();
    }
    EXPECT_GT(stops, kSeeds / 10);
}

TEST(Interleavings, Job)
{
    tryLoop(
        kLeaseJob,
        [](Bench&) -> LoopWindow::Loop {
            auto view = std::make_shared<std::unique_ptr<FakeJobView>>();
            return [view](MachineContext& machine, JobState& state) {
                FakeJobView& window = *(*view = std::make_unique<FakeJobView>(state));
                window.script = {"N000 G91", "N001 G01 X2 Y1 Z0", "N002 G04 H20", "N003 G01 X-1 Y-1 Z1",
                                 "N004 G01 X0 Y0 Z-1"};
                MoveBuffer buffer;
                startJob(machine, state, window, buffer, window.jobList());
            };
        },
        true);
}

TEST(Interleavings, SensorMeasurementAndDriveToNeutral)
{
    tryLoop(
        kLeaseCalibration,
        [](Bench& bench) -> LoopWindow::Loop {
            return [&bench](MachineContext& machine, JobState& state) {
                const int kind = bench.roll(4);
                if (kind == 3) {
                    FahreNeutralBtnClick(machine, state, "88");
                } else {
                    const Setting sensors[] = {Setting::XSens, Setting::YSens, Setting::ZSens};
                    const std::string before = machine.settings.text(sensors[kind]);
                    measureSensorValue(machine, state, kind == 0 ? Axis::X : kind == 1 ? Axis::Y : Axis::Z);
                    machine.settings.setText(sensors[kind], before); // the next run measures the same machine
                }
            };
        },
        false);
}

} // namespace
} // namespace tarvelo
