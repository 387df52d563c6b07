#pragma once
// Who drives the port now. Every loop and every hold button takes the lease
// before its first write and gives it back on every way out (the Hold's
// destructor); a second taker gets an empty Hold and tells the user who has
// the machine. The windows ask the lease whether something drives the port,
// instead of keeping flags of their own.
//
// The lease is also the hand-over of the port and the live settings between
// the threads: the machine thread touches them only while its loop holds the
// lease, the window only while nobody holds it (acquire/release on the
// holder word).
#include <atomic>
#include <string>
#include <utility>

#include "core/prompter.h"

namespace tarvelo {

class PortLease {
public:
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept : lease_(std::exchange(other.lease_, nullptr)) {}
        Hold& operator=(Hold&& other) noexcept
        {
            if (this != &other) {
                release();
                lease_ = std::exchange(other.lease_, nullptr);
            }
            return *this;
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { release(); }

        explicit operator bool() const { return lease_ != nullptr; }
        // Gives the lease back now; afterwards the destructor does nothing.
        void release() noexcept
        {
            if (lease_)
                std::exchange(lease_, nullptr)->holder_.store(nullptr, std::memory_order_release);
        }

    private:
        friend class PortLease;
        explicit Hold(PortLease* lease) : lease_(lease) {}
        PortLease* lease_ = nullptr;
    };

    // holder names the taker for the refusal message ("der Fräsvorgang"); it
    // must live as long as the program (a string literal). An empty Hold
    // when someone holds the lease already.
    Hold take(const char* holder) noexcept
    {
        const char* expected = nullptr;
        if (!holder_.compare_exchange_strong(expected, holder, std::memory_order_acquire,
                                             std::memory_order_relaxed))
            return Hold();
        return Hold(this);
    }
    bool busy() const noexcept { return holder_.load(std::memory_order_acquire) != nullptr; }
    // Who holds it, nullptr when free.
    const char* holder() const noexcept { return holder_.load(std::memory_order_acquire); }
    // The message for a refused taker.
    std::string refusal() const;

private:
    std::atomic<const char*> holder_{nullptr};
};

inline constexpr const char* kLeaseCaption = "Hinweis!";

// Takes lease for holder into hold, or tells the user who has the machine and
// returns false. No lease (a window tested alone) lets everything pass.
bool takeLease(PortLease* lease, const char* holder, Prompter& prompter, PortLease::Hold& hold);
// The takers, as the refusal message names them.
inline constexpr const char* kLeaseJob = "der Fräsvorgang";
inline constexpr const char* kLeaseManual = "die manuelle Steuerung";
inline constexpr const char* kLeaseCalibration = "eine Messung der Einstellungen";
inline constexpr const char* kLeaseHoldButton = "ein Motor-Knopf der Einstellungen";
inline constexpr const char* kLeaseMotorTest = "der Motor-Test";

} // namespace tarvelo
