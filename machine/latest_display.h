#pragma once
// The job displays as the machine thread leaves them for the window: show()
// keeps the newest text of each display without allocating or locking (a
// sequence counter per display), and the window takes what changed on its
// own timer. Texts longer than kMaxText characters are cut.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#include "machine/display_sink.h"

namespace tarvelo {

class LatestDisplaySink final : public DisplaySink {
public:
    static constexpr std::size_t kMaxText = 31;

    void show(Display display, const std::string& text) override
    {
        Slot& slot = slots_[displayIndex(display)];
        std::array<char, 32> bytes{};
        std::memcpy(bytes.data(), text.data(), text.size() < kMaxText ? text.size() : kMaxText);
        std::array<std::uint64_t, 4> words{};
        std::memcpy(words.data(), bytes.data(), sizeof words);
        const std::uint32_t seq = slot.seq.load(std::memory_order_relaxed);
        slot.seq.store(seq + 1, std::memory_order_relaxed); // odd: being written
        std::atomic_thread_fence(std::memory_order_release);
        for (std::size_t i = 0; i < words.size(); ++i)
            slot.words[i].store(words[i], std::memory_order_relaxed);
        slot.seq.store(seq + 2, std::memory_order_release);
    }

    // The newest text of display when it changed since the last take (then
    // true); false when nothing new was shown or it is being written just now.
    bool take(Display display, std::string& text)
    {
        Slot& slot = slots_[displayIndex(display)];
        const std::uint32_t before = slot.seq.load(std::memory_order_acquire);
        if (before == taken_[displayIndex(display)] || (before & 1u))
            return false;
        std::array<std::uint64_t, 4> words{};
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = slot.words[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (slot.seq.load(std::memory_order_relaxed) != before)
            return false;
        taken_[displayIndex(display)] = before;
        std::array<char, 32> bytes{};
        std::memcpy(bytes.data(), words.data(), sizeof words);
        text.assign(bytes.data());
        return true;
    }

private:
    struct Slot {
        std::atomic<std::uint32_t> seq{0};
        std::array<std::atomic<std::uint64_t>, 4> words{};
    };
    std::array<Slot, kDisplayCount> slots_{};
    std::array<std::uint32_t, kDisplayCount> taken_{}; // the window's side only
};

} // namespace tarvelo
