#include "machine/machine_thread.h"

#include <chrono>
#include <utility>

namespace tarvelo {

void CommandQueue::post(std::function<void()> command, bool urgent)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(std::move(command));
        any_.store(true, std::memory_order_release);
    }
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
    if (idleUs_ > 0 && !queue_.stopRequested())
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
