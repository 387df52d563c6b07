#pragma once
// Manual control: jogging the machine by keyboard with travel displays in
// millimetres. The cursor keys move X and Y, Page Up and Page Down move Z; the
// motor runs while the key is held, or in the latched mode until the space bar.
// This holds the window's state (busy, Fertig, the latched mode, the three
// displays) as plain data; the window forwards its keys and shows the state.
//
// A move runs inside keyDown and lets events be processed in its loops, which
// is how the key release, the space bar, F2 and the window's closing reach it.
//
// Safety beyond the plain jog: the wait for the release of a pulse and the
// final wait for the next pulse are limited to SignalPause cycles, with the
// move's time-out message; and once Fertig is set (key released, space bar,
// focus lost, window closed) the motor stops within kStopWithinMs cycles even
// when the sensor is dead or stuck. Every way out writes 0 (MotorGuard) and
// clears busy and Aktiv; conversion and port errors then reach the caller.
#include <array>
#include <string>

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
    // Returns true when the key was consumed by a move.
    bool keyDown(ManualKey key, const std::string& liveCaption);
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
    void manualMove(ManualKey key);

    MachineContext& machine_;
    JobState& state_;
    bool busy_ = false;
    bool fertig_ = false;
    bool latched_ = false;
    bool stopNow_ = false;
    std::array<std::string, 3> displays_{"0", "0", "0"};
};

} // namespace tarvelo
