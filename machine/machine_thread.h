#pragma once
// The machine thread: it owns the port while a loop runs and never waits for
// the window, so painting, a menu or a modal box cannot delay a poll.
//
// The window hands it tasks (a job, a jog, a calibration ...) that run one
// after another, and commands (abort, hold/resume, key up, focus lost, script
// changed) that the thread applies where the loops process events today: the
// loops call EventPump::processEvents as they always did, and on this thread
// that runs the commands posted since. An urgent command also raises the stop
// flag the loops read at every poll, so an abort reaches a motor whose sensor
// gives no pulse at the next poll.
//
// Reports go the other way through the window's own queue (the Qt layer
// posts them); the thread waits for the window only for a question or a
// message, which the loops ask with every motor off.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "machine/event_pump.h"

namespace tarvelo {

class CommandQueue {
public:
    // Queues a command. urgent: it must reach a running motor at once (the
    // stop flag goes up with it, under the lock).
    void post(std::function<void()> command, bool urgent = false);
    // Runs the commands posted so far, in order, and lowers the stop flag
    // as it takes them: the flag is up only while a command waits.
    // Returns at once (one atomic load) when nothing waits.
    void apply();
    bool stopRequested() const noexcept { return stop_.load(std::memory_order_acquire); }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::vector<std::function<void()>> running_;
    std::atomic<bool> any_{false};
    std::atomic<bool> stop_{false};
};

// The event pump of the loops on the machine thread.
// idleUs: how long idle() rests (a real sleep, 0 for none).
class CommandPump final : public EventPump {
public:
    explicit CommandPump(CommandQueue& queue, int idleUs = 100) : queue_(queue), idleUs_(idleUs) {}
    void processEvents() override { queue_.apply(); }
    bool stopRequested() const noexcept override { return queue_.stopRequested(); }
    void idle() override;

private:
    CommandQueue& queue_;
    int idleUs_;
};

class MachineThread {
public:
    // onStart runs first on the new thread (real-time priority, memory lock).
    explicit MachineThread(std::function<void()> onStart = {});
    // Lets the running task end (its commands still apply), then joins.
    ~MachineThread();
    MachineThread(const MachineThread&) = delete;
    MachineThread& operator=(const MachineThread&) = delete;

    // Queues a task; tasks run one after another. Commands left over when a
    // task ends are applied then; a command should therefore act on state
    // that belongs to its task, so a late abort of one job never reaches the
    // next.
    void run(std::function<void()> task);
    CommandQueue& commands() { return commands_; }
    EventPump& events() { return pump_; }
    // The caller is the machine thread.
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }
    // Blocks until no task waits or runs (the cli and tests; never the window).
    void waitIdle();

private:
    void loop(std::function<void()> onStart);

    CommandQueue commands_;
    CommandPump pump_{commands_};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    bool busy_ = false;
    bool quit_ = false;
    std::thread thread_;
};

} // namespace tarvelo
