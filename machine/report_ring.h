#pragma once
// A queue of fixed-size reports from the machine thread to the window: one
// producer (the machine thread), one consumer (the window's timer). push()
// takes no lock and allocates nothing, so a loop may report from inside a
// poll; the window reads at its own pace.
//
// The consumer looks at the front report, handles it and only then pops it,
// so empty() means every report pushed so far has been handled (a test clock
// waits for that to keep the machine thread in step with the window).
//
// A full queue (the window has not looked for a long time) drops the report
// and counts it; the window then redraws from the latest state instead of
// replaying what it missed.
#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

namespace tarvelo {

template <typename T, std::size_t N>
class ReportRing {
    static_assert(std::is_trivially_copyable_v<T>, "reports are copied as bytes");
    static_assert(N > 1 && (N & (N - 1)) == 0, "a power of two");

public:
    // Producer only. False (and counted) when the queue is full.
    bool push(const T& report) noexcept
    {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == N) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        slots_[head % N] = report;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer only: the oldest report not yet popped, or nullptr.
    const T* front() const noexcept
    {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire))
            return nullptr;
        return &slots_[tail % N];
    }
    // Consumer only: done with front().
    void pop() noexcept { tail_.store(tail_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    // Any thread: every report pushed has been popped.
    bool empty() const noexcept
    {
        return tail_.load(std::memory_order_acquire) == head_.load(std::memory_order_acquire);
    }
    // Consumer: how many reports were dropped since the last call.
    std::size_t takeDropped() noexcept { return dropped_.exchange(0, std::memory_order_relaxed); }

private:
    std::array<T, N> slots_{};
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
    std::atomic<std::size_t> dropped_{0};
};

} // namespace tarvelo
