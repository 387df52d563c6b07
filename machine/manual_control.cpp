#include "machine/manual_control.h"

#include "core/numbers.h"
#include "machine/axis_move.h"
#include "machine/motor_guard.h"
#include "machine/outputs.h"

#include <cstring>
#include <utility>

namespace tarvelo {

namespace {

struct ManualRow {
    AxisMove move; // direction, sensor, word and axis of the move table
    int sign;      // +1: the display counts up
    Setting travel;
};

// The displays count in the motors' direction names: right and forward up.
ManualRow manualRow(ManualKey key)
{
    switch (key) {
    case ManualKey::Right: return {AxisMove::XRe, 1, Setting::XTakt};
    case ManualKey::Left: return {AxisMove::XLi, -1, Setting::XTakt};
    case ManualKey::Up: return {AxisMove::YVor, 1, Setting::YTakt};
    case ManualKey::Down: return {AxisMove::YZurueck, -1, Setting::YTakt};
    case ManualKey::PageUp: return {AxisMove::ZAuf, 1, Setting::ZTakt};
    default: break;
    }
    return {AxisMove::ZAb, -1, Setting::ZTakt};
}

bool isMoveKey(ManualKey key)
{
    return key != ManualKey::Space && key != ManualKey::F2 && key != ManualKey::Other;
}

// busy and Aktiv are cleared on every way out of a move.
struct Running {
    bool& busy;
    bool& aktiv;
    ~Running()
    {
        busy = false;
        aktiv = false;
    }
};

} // namespace

ManualControl::ManualControl(MachineContext& machine, JobState& state)
    : machine_(machine), state_(state)
{
}

bool ManualControl::keyDown(ManualKey key, const std::string& liveCaption)
{
    press(key, liveCaption);
    return runPressed();
}

void ManualControl::keyDuringJog(ManualKey key)
{
    if (key == ManualKey::Space && latched_)
        finish();
    if (key == ManualKey::F2)
        toggleLatched();
}

void ManualControl::press(ManualKey key, const std::string& liveCaption)
{
    keyDuringJog(key);
    if (busy_ || pending_ != Pending::None || key == ManualKey::Other)
        return;
    if (liveCaption != machine_.settings.text(Setting::SensorNull)) {
        pending_ = Pending::Recentre;
        return;
    }
    fertig_ = false;
    fertigAtUs_ = -1;
    stopNow_ = false;
    pending_ = isMoveKey(key) ? Pending::Move : Pending::Plain;
    pendingKey_ = key;
}

bool ManualControl::runPressed()
{
    const Pending pending = std::exchange(pending_, Pending::None);
    if (pending == Pending::Recentre) {
        busy_ = true;
        struct Clear {
            bool& busy;
            ~Clear() { busy = false; }
        } clear{busy_};
        SensorAutoJustierungClick(machine_, state_, RecentringSender::ManualWindow);
        return false;
    }
    if (pending == Pending::None)
        return false;
    state_.FraesAbbruch = false;
    if (pending != Pending::Move)
        return false;
    manualMove(pendingKey_);
    return true;
}

void ManualControl::keyUp()
{
    if (!latched_)
        finish();
}

void ManualControl::finish()
{
    if (!fertig_)
        fertigAtUs_ = machine_.clock.nowUs();
    fertig_ = true;
}

void ManualControl::stopNow()
{
    finish();
    stopNow_ = true;
}

void ManualControl::manualMove(ManualKey key)
{
    const ManualRow manual = manualRow(key);
    const AxisMoveRow& row = axisMoveRow(manual.move);
    std::string& display = displays_[axisIndex(row.axis)];
    MachineSettings& settings = machine_.settings;

    busy_ = true;
    state_.Aktiv = true;
    Running running{busy_, state_.Aktiv};
    state_.*row.lastDirection = row.word;

    // Everything is converted before the motor starts.
    const double travel = parseDecimal(settings.text(manual.travel));
    const auto stepFrom = [&](const std::string& from) {
        const double next = parseDecimal(from) + manual.sign * travel;
        return formatGeneral(double(roundHalfEven(next * 1000.0)) / 1000.0);
    };
    // The display counts the pulse at which the motor will stop in advance.
    // When the move ends before that pulse begins (key released on a slow
    // axis and the stop time reached, a time-out, the window closed, an
    // error), the display is set back to the pulses that really began, each
    // step rounded as it was shown.
    struct Counted {
        std::string& display;
        const std::string before;
        const decltype(stepFrom)& step;
        int begun = 0;
        bool finalPulse = false;
        ~Counted()
        {
            if (finalPulse)
                return;
            std::string real = before;
            for (int i = 0; i < begun; ++i)
                real = step(real);
            display = real;
        }
    } counted{display, display, stepFrom};
    const auto advance = [&] { display = stepFrom(display); };
    advance();
    const int drive = settingValue(settings, row.direction) & 0xFF;
    const int sensor = settingValue(settings, row.sensor);
    const int neutral = settingValue(settings, Setting::SensorNull);
    const int limit = settingValue(settings, Setting::SignalPause);
    const int address = dataAddress(settings);

    Port& port = machine_.port;
    MotorGuard motor(port, address, drive, 0);
    // Once Fertig is seen, the motor stops by this time at the latest: one
    // cycle and the stop write within kStopWithinMs of the key's release,
    // with kReleaseWayMs left for the release's way to this thread.
    constexpr int kReleaseWayMs = 20;
    std::int64_t stopByUs = -1;
    const auto noteFertig = [&] {
        // Counted from the release itself: one that came while an earlier
        // task held the thread has used up part of the time already.
        if (fertig_ && stopByUs < 0)
            stopByUs = (fertigAtUs_ >= 0 ? fertigAtUs_ : machine_.clock.nowUs()) +
                       (kStopWithinMs - kReleaseWayMs - 2) * 1000;
    };
    // One cycle of a wait: sleep, events; false when the motor must stop now.
    const auto waitCycle = [&] {
        machine_.clock.sleepMs(1);
        machine_.events.processEvents();
        noteFertig();
        return !stopNow_ && (stopByUs < 0 || machine_.clock.nowUs() < stopByUs);
    };
    const auto timeOut = [&](const char* message) {
        motor.stop();
        machine_.prompter.warn(kMoveCaption, message);
    };

    while (!fertig_) {
        if (readStatus(port, address) == sensor) {
            ++counted.begun;
            advance();
            int cycles = 0;
            while (readStatus(port, address) != neutral) {
                if (!waitCycle())
                    return; // the guard stops the motor
                if (++cycles > limit)
                    return timeOut(kSignalTimeoutMessage);
            }
        }
        machine_.events.processEvents();
        noteFertig();
        if (!fertig_) // a stop applied just now is not rested on
            machine_.events.idle();
    }
    int cycles = 0;
    while (!stopNow_) {
        if (readStatus(port, address) == sensor) {
            counted.finalPulse = true;
            break;
        }
        if (!waitCycle())
            return;
        if (++cycles > limit)
            return timeOut(kPauseTimeoutMessage);
    }
    motor.stop();
}

ManualJog::ManualJog(const MachineContext& machine, JobState* state)
    : pump_(machine.events, *this),
      context_{machine.port, machine.clock, pump_, machine.settings, machine.prompter, machine.display},
      state_(state ? *state : own_), control_(context_, state_)
{
    publish();
}

void ManualJog::publish() noexcept
{
    ManualSnapshot snapshot;
    snapshot.busy = control_.busy();
    snapshot.fertig = control_.Fertig();
    snapshot.latched = control_.latched();
    for (Axis axis : kAllAxes) {
        const std::string& text = control_.display(axis);
        auto& out = snapshot.displays[axisIndex(axis)];
        const std::size_t n = text.size() < out.size() - 1 ? text.size() : out.size() - 1;
        std::memcpy(out.data(), text.data(), n);
        out[n] = '\0';
    }
    slot_.store(snapshot);
}

} // namespace tarvelo
