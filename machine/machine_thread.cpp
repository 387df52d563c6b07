#include "machine/machine_thread.h"

#include "machine/emergency_stop.h"

#include <chrono>
#include <utility>

namespace tarvelo {

void CommandQueue::post(std::function<void()> command, bool urgent)
{
    // The flag goes up under the lock: apply() lowers it only together with
    // taking the commands, so it is never up with nothing queued (a loop
    // would then process events at every poll and never rest).
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(std::move(command));
    any_.store(true, std::memory_order_release);
    if (urgent)
        stop_.store(true, std::memory_order_release);
}

void CommandQueue::apply()
{
    if (!any_.load(std::memory_order_acquire))
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_.swap(pending_);
        any_.store(false, std::memory_order_relaxed);
        stop_.store(false, std::memory_order_relaxed);
    }
    for (auto& command : running_)
        command();
    running_.clear(); // keeps the capacity: the next commands reuse it
}

void CommandPump::idle()
{
    // Always: a raised flag is taken at the next poll anyway, and a loop that
    // skipped its rest for it would spin at real-time priority.
    if (idleUs_ > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(idleUs_));
}

MachineThread::MachineThread(std::function<void()> onStart)
    : thread_([this, start = std::move(onStart)]() mutable { loop(std::move(start)); })
{
}

MachineThread::~MachineThread()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void MachineThread::run(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
}

void MachineThread::waitIdle()
{
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return tasks_.empty() && !busy_; });
}

void MachineThread::loop(std::function<void()> onStart)
{
    // The thread drives the port: a stack overflow here must still find
    // room for the crash handler's stop write.
    const emergency::ThreadSignalStack signalStack;
    if (onStart)
        onStart();
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || !tasks_.empty(); });
            if (tasks_.empty())
                return; // quit with nothing left to run
            task = std::move(tasks_.front());
            tasks_.pop_front();
            busy_ = true;
        }
        // Commands posted after the task belong to it (a key released right
        // after it was pressed): the task's loop applies them; what is left
        // when it ends is applied then, to the task's own state.
        task();
        commands_.apply();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
    }
}

} // namespace tarvelo
