#pragma once
// Manual control: jogging the machine by keyboard with travel displays in
// millimetres. The cursor keys move X and Y, Page Up and Page Down move Z; the
// motor runs while the key is held, or in the latched mode until the space bar.
// This holds the window's state (busy, Fertig, the latched mode, the three
// displays) as plain data; the window forwards its keys and shows the state.
//
// A move runs inside keyDown and lets events be processed in its loops, which
// is how the key release, the space bar, F2 and the window's closing reach it.
// On the machine thread a press comes in two halves: press() takes the key in
// the order of the window's commands, runPressed() later runs the move it
// asked for; a release or a stop that comes between them acts on that move
// (Fertig or the stop is not cleared again), so a quick tap never leaves a
// motor running with no key held.
//
// Safety beyond the plain jog: the wait for the release of a pulse and the
// final wait for the next pulse are limited to SignalPause cycles, with the
// move's time-out message; and once Fertig is set (key released, space bar,
// focus lost, window closed) the motor stops within kStopWithinMs cycles even
// when the sensor is dead or stuck. Every way out writes 0 (MotorGuard) and
// clears busy and Aktiv; conversion and port errors then reach the caller.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "machine/axis.h"
#include "machine/job_state.h"
#include "machine/machine_context.h"

namespace tarvelo {

enum class ManualKey { Right, Left, Up, Down, PageUp, PageDown, Space, F2, Other };

class ManualControl {
public:
    static constexpr int kStopWithinMs = 100;

    ManualControl(MachineContext& machine, JobState& state);

    // FormKeyDown. liveCaption is the caption of the live status display.
    // Returns true when the key was consumed by a move. The same as press()
    // and runPressed() at once.
    bool keyDown(ManualKey key, const std::string& liveCaption);
    // The first half of keyDown: the space bar and F2 act, and a move key (or
    // a live display that is not neutral) is taken for runPressed(), which
    // starts nothing else meanwhile. Nothing is taken while a move runs or
    // another press waits.
    void press(ManualKey key, const std::string& liveCaption);
    // A key pressed while the window's jog runs: only the space bar and F2 act.
    void keyDuringJog(ManualKey key);
    // The second half: runs the move (or the re-centring) press() took.
    // Returns true when a move ran. A move whose window was closed or lost
    // the focus in between stops at once, in the poll it started in.
    bool runPressed();
    // FormKeyUp: ends the move unless the latched mode is on.
    void keyUp();
    // Shape1MouseDown and F2.
    void toggleLatched() { latched_ = !latched_; }
    // The window lost focus or is closed: the running move ends at once
    // (within kStopWithinMs), in either mode.
    void stopNow();
    // "Nullen".
    void zero(Axis axis) { displays_[axisIndex(axis)] = std::string(1, '0'); }

    bool busy() const { return busy_; }
    bool Fertig() const { return fertig_; }
    bool latched() const { return latched_; }
    const std::string& display(Axis axis) const { return displays_[axisIndex(axis)]; }

private:
    enum class Pending { None, Plain, Move, Recentre };
    void manualMove(ManualKey key);
    // Sets Fertig and notes when, for the stop time of the move.
    void finish();

    MachineContext& machine_;
    JobState& state_;
    Pending pending_ = Pending::None;
    ManualKey pendingKey_ = ManualKey::Other;
    bool busy_ = false;
    bool fertig_ = false;
    std::int64_t fertigAtUs_ = -1; // when Fertig was set
    bool latched_ = false;
    bool stopNow_ = false;
    std::array<std::string, 3> displays_{"0", "0", "0"};
};

// What the manual window draws: the control's state as the machine side last
// published it.
struct ManualSnapshot {
    bool busy = false;
    bool fertig = false;
    bool latched = false;
    std::array<std::array<char, 32>, 3> displays{}; // each ends in a 0 byte

    std::string display(Axis axis) const { return displays[axisIndex(axis)].data(); }
};

// One value handed from one writer thread to reader threads without a lock or
// an allocation: a sequence counter around atomic words. load() returns the
// last complete store.
template <typename T> class SnapshotSlot {
    static_assert(std::is_trivially_copyable_v<T>);
    static constexpr std::size_t kWords = (sizeof(T) + 7) / 8;

public:
    void store(const T& value) noexcept
    {
        std::array<std::uint64_t, kWords> words{};
        std::memcpy(words.data(), &value, sizeof(T));
        const std::uint32_t seq = seq_.load(std::memory_order_relaxed);
        seq_.store(seq + 1, std::memory_order_relaxed); // odd: being written
        std::atomic_thread_fence(std::memory_order_release);
        for (std::size_t i = 0; i < kWords; ++i)
            words_[i].store(words[i], std::memory_order_relaxed);
        seq_.store(seq + 2, std::memory_order_release);
    }
    T load() const noexcept
    {
        std::array<std::uint64_t, kWords> words{};
        for (;;) {
            const std::uint32_t before = seq_.load(std::memory_order_acquire);
            if (before & 1u)
                continue;
            for (std::size_t i = 0; i < kWords; ++i)
                words[i] = words_[i].load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (seq_.load(std::memory_order_relaxed) == before)
                break;
        }
        T value;
        std::memcpy(static_cast<void*>(&value), words.data(), sizeof(T));
        return value;
    }

private:
    std::atomic<std::uint32_t> seq_{0};
    std::array<std::atomic<std::uint64_t>, kWords> words_{};
};

// The machine side of the manual window: the control, the job flags it works
// on and the snapshot it publishes. Only the machine thread (or, without one,
// the window's own thread) calls its members but snapshot(); the window sends
// commands that act on it there and draws the snapshot. The snapshot is
// published after every pass of the event pump of the move, and by publish().
class ManualJog {
public:
    // machine: the loops' context; its event pump is passed through. state:
    // the flags to work on; none: the jog's own.
    explicit ManualJog(const MachineContext& machine, JobState* state = nullptr);
    ManualJog(const ManualJog&) = delete;
    ManualJog& operator=(const ManualJog&) = delete;

    ManualControl& control() { return control_; }
    JobState& state() { return state_; }
    // Publishes the control's state (no lock, no allocation).
    void publish() noexcept;
    // The last published state; any thread.
    ManualSnapshot snapshot() const { return slot_.load(); }

private:
    class PublishingPump final : public EventPump {
    public:
        PublishingPump(EventPump& inner, ManualJog& jog) : inner_(inner), jog_(jog) {}
        void processEvents() override
        {
            inner_.processEvents();
            jog_.publish();
        }
        bool actsInVirtualTime() const override { return inner_.actsInVirtualTime(); }
        bool stopRequested() const noexcept override { return inner_.stopRequested(); }
        void idle() override { inner_.idle(); }

    private:
        EventPump& inner_;
        ManualJog& jog_;
    };

    PublishingPump pump_;
    MachineContext context_;
    JobState own_;
    JobState& state_;
    ManualControl control_;
    SnapshotSlot<ManualSnapshot> slot_;
};

} // namespace tarvelo
