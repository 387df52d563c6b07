// The window thread posts while the machine thread applies: the stop flag
// never stays up with nothing queued, and a waiting loop always rests.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "machine/machine_thread.h"

namespace tarvelo {
namespace {

// Each round the window posts one urgent command while the machine thread
// applies in a tight loop; once the command has run and the post has
// returned, nothing is queued, so the flag must be down. Raised after the
// lock was let go, it could come up just after the apply that ran the
// command had lowered it, and stay up.
TEST(CommandRaceTest, TheStopFlagIsDownWhenEveryPostedCommandHasRun)
{
    CommandQueue queue;
    constexpr int kRounds = 10'000;
    std::atomic<int> posted{0};
    std::atomic<int> ran{0};
    std::atomic<int> checked{0};
    std::atomic<int> stuck{0};
    std::thread machine([&] {
        for (int round = 1; round <= kRounds; ++round) {
            while (ran.load(std::memory_order_acquire) < round || posted.load(std::memory_order_acquire) < round)
                queue.apply();
            if (queue.stopRequested())
                stuck.fetch_add(1, std::memory_order_relaxed);
            queue.apply(); // a stuck flag comes down with the next command only
            checked.store(round, std::memory_order_release);
        }
    });
    for (int round = 1; round <= kRounds; ++round) {
        queue.post([&] { ran.fetch_add(1, std::memory_order_release); }, true);
        posted.store(round, std::memory_order_release);
        while (checked.load(std::memory_order_acquire) < round)
            std::this_thread::yield();
    }
    machine.join();
    EXPECT_EQ(stuck.load(), 0) << "rounds whose flag stayed up with nothing queued";
    EXPECT_FALSE(queue.stopRequested());
}

// A raised flag does not make idle() return at once: a loop that waits for
// the user at real-time priority would spin otherwise.
TEST(CommandRaceTest, IdleRestsWhileTheStopFlagIsUp)
{
    CommandQueue queue;
    CommandPump pump(queue, 20'000);
    queue.post([] {}, true);
    ASSERT_TRUE(pump.stopRequested());
    const auto start = std::chrono::steady_clock::now();
    pump.idle();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(20'000));
    pump.processEvents();
    EXPECT_FALSE(pump.stopRequested());
}

} // namespace
} // namespace tarvelo
