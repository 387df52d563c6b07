/*
 * Runs one pulse-counted motor move and the sensor re-centring against the machine's port.
 * runAxisMove takes its move's row from a table of six, converts the settings, and adds backlash
 * when the axis reverses. It runs the re-centring when the status is not SensorNull, then switches
 * the motor on through a MotorGuard and polls once per cycle, counting sensor pulses until
 * SollWert, a time-out or an abort. JobState's Abbruch, FraesAbbruch and Aktiv flags are shared by
 * the move, the re-centring and the caller. The direction word stored after a completed move
 * decides the backlash of the next move on that axis. The re-centring nudges motors in 20 ms
 * bursts whose waits also poll for stop requests.
 */
#include "machine/axis_move.h"

#include <array>
#include <limits>

#include "machine/clock.h"
#include "machine/motor_guard.h"
#include "machine/outputs.h"
#include "machine/poll_gaps.h"
#include "machine/quiet_polls.h"

namespace tarvelo {

const char* const kSignalTimeoutMessage =
    "Sensorsignal liegt zu lange an! Aus Sicherheitsgründen wird der Fräsvorgang abgebrochen.\n\r"
    "Eventuell Maximale Sensorpause erhöhen, oder Fehler in der Steuerung!";
const char* const kPauseTimeoutMessage =
    "Pause zwischen Sensorsignal zu lange! Aus Sicherheitsgründen wird der Fräsvorgang abgebrochen.\n\r"
    "Eventuell Maximale Sensorpause erhöhen, oder Fehler in der Steuerung!";
const char* const kUserAbortMessage = "Benutzerabbruch!";
const char* const kRecentringQuestion =
    "Mindestens ein Sensor liefert ein Signal, soll dies jetzt automatisch korrigiert werden?";
const char* const kRecentringFailedMessage =
    "Autojustierung ist Fehlgeschlagen, bitte Wert für \"Sensor Neutral\" überprüfen!";
const char* const kRecentringFoundMessage = "Neutralposition erfolgreich gefunden.";
const char* const kRecentringGoOnQuestion =
    "Justierung war erfolgreich\n\r\n\rSoll der Fräsvorgang jetzt gestartet werden?";

namespace {

// Positive X and Y travel of the script moves the table with XLi and YZurueck;
// positive Z lifts the tool with ZAuf.
const std::array<AxisMoveRow, 6> kMoves{{
    {AxisMove::XRe, "ButtonXReClick", "X-", Axis::X, Setting::XRe, Setting::XSens, Setting::XSpiel,
     "links", "rechts", "-", Display::XWertSoll, Display::XWertIst, &JobState::XWar},
    {AxisMove::XLi, "ButtonXLiClick", "X", Axis::X, Setting::XLi, Setting::XSens, Setting::XSpiel,
     "rechts", "links", "", Display::XWertSoll, Display::XWertIst, &JobState::XWar},
    {AxisMove::YVor, "ButtonYvorClick", "Y-", Axis::Y, Setting::YVor, Setting::YSens, Setting::YSpiel,
     "zurueck", "vor", "-", Display::YWertSoll, Display::YWertIst, &JobState::YWar},
    {AxisMove::YZurueck, "ButtonYzurueckClick", "Y", Axis::Y, Setting::YZurueck, Setting::YSens,
     Setting::YSpiel, "vor", "zurueck", "", Display::YWertSoll, Display::YWertIst, &JobState::YWar},
    {AxisMove::ZAuf, "ButtonZaufClick", "Z", Axis::Z, Setting::ZAuf, Setting::ZSens, Setting::ZSpiel,
     "ab", "auf", "", Display::ZWertSoll, Display::ZWertIst, &JobState::ZWar},
    {AxisMove::ZAb, "ButtonZabClick", "Z-", Axis::Z, Setting::ZAb, Setting::ZSens, Setting::ZSpiel,
     "auf", "ab", "-", Display::ZWertSoll, Display::ZWertIst, &JobState::ZWar},
}};

int addClamped(int a, int b)
{
    // The sum is taken in long long so that no int addition can overflow, and the result is
    // clamped back into int. For example, INT_MAX plus a backlash of 5 gives INT_MAX.
    const long long sum = static_cast<long long>(a) + b;
    if (sum > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

// The moves as the user names them, in the order of the move table.
constexpr std::array<const char*, 6> kMoveTitles{"X rechts", "X links", "Y vor", "Y zurück", "Z auf", "Z ab"};

// A stop request (the abort button, a closing window, the end of the
// program) that has set FraesAbbruch; looked at once a poll.
bool stopped(MachineContext& machine, const JobState& state)
{
    // processEvents runs only when a stop is pending. A pending stop that leaves FraesAbbruch
    // unset still returns false.
    if (!machine.events.stopRequested())
        return false;
    machine.events.processEvents();
    return state.FraesAbbruch;
}

// Waits ms milliseconds in polls of 1 ms; false when a stop came.
bool waitPolling(MachineContext& machine, const JobState& state, int ms)
{
    // Each sleep targets startUs + i ms, a deadline counted from the start, so time spent in
    // processEvents does not add up across polls.
    const std::int64_t startUs = machine.clock.nowUs();
    const QuietPolls quiet(machine);
    for (int i = 1; i <= ms; ++i) {
        // Where no poll can bring anything but a stop from outside, the polls
        // before the last pass in one step.
        if (quiet.allowed() && !machine.events.stopRequested())
            i = ms;
        machine.clock.sleepUntilUs(startUs + std::int64_t(i) * 1000);
        if (stopped(machine, state))
            return false;
    }
    return true;
}

// One nudge: the direction value alone for 20 ms, then 0. False when a stop
// ended it early (the guard has written 0).
bool nudge(MachineContext& machine, const JobState& state, int address, int value)
{
    // The special part is 0, so a nudge carries no spindle or coolant bits. 0 is also what the
    // guard writes when the nudge stops or is left early.
    MotorGuard motor(machine.port, address, outputByte(value, 0), 0);
    PollWatch watch(machine.gaps, "Neutralfahrt", false);
    if (!waitPolling(machine, state, 20))
        return false;
    motor.stop();
    return true;
}

} // namespace

const AxisMoveRow& axisMoveRow(AxisMove move)
{
    // The table is indexed by the enum's value, so kMoves must list its rows in the enum's order:
    // XRe, XLi, YVor, YZurueck, ZAuf, ZAb.
    return kMoves[static_cast<std::size_t>(move)];
}

std::optional<AxisMove> bufferLineMove(std::string_view line)
{
    if (line.empty())
        return std::nullopt;
    // Only a '-' as the second character makes the move negative: "X-12" gives XRe, "X" alone
    // gives XLi, and "" or "P3" gives none.
    const bool negative = line.size() > 1 && line[1] == '-';
    switch (line[0]) {
    case 'X': return negative ? AxisMove::XRe : AxisMove::XLi;
    case 'Y': return negative ? AxisMove::YVor : AxisMove::YZurueck;
    case 'Z': return negative ? AxisMove::ZAb : AxisMove::ZAuf;
    default: return std::nullopt;
    }
}

MoveEnd runAxisMove(MachineContext& machine, JobState& state, AxisMove move, std::int64_t* motorStartUs,
                    PulseObserver* observer)
{
    const AxisMoveRow& row = axisMoveRow(move);
    // This returns before any setting is converted or anything is written to the port.
    if (state.SollWert == 0)
        return MoveEnd::NothingToDo;

    const MachineSettings& settings = machine.settings;
    const int special = specialValue(settings, state);
    const int direction = settingValue(settings, row.direction);
    const int backlash = settingValue(settings, row.backlash);
    const int sensor = settingValue(settings, row.sensor);
    const int address = dataAddress(settings);
    const int sensorNull = settingValue(settings, Setting::SensorNull);
    const int limit = settingValue(settings, Setting::SignalPause);

    // The pointer to member picks this axis's XWar, YWar or ZWar.
    std::string& lastDirection = state.*row.lastDirection;
    // The stored word equals oppositeWord only when the axis reverses. After an XLi stored
    // "links", an XRe with SollWert 40 and XSpiel 3 waits 100 ms and then counts to 43. An empty
    // word adds nothing.
    if (lastDirection == row.oppositeWord) {
        machine.clock.sleepMs(kBacklashWaitMs);
        state.SollWert = addClamped(state.SollWert, backlash);
    }
    machine.display.show(row.target, row.prefix + std::to_string(state.SollWert));

    Port& port = machine.port;
    // Because of the short-circuit, the re-centring runs only when the status is not SensorNull,
    // and recentringStopped can be true only if it ran and ended Aborted.
    const bool recentringStopped = readStatus(port, address) != sensorNull &&
                                   SensorAutoJustierungClick(machine, state, RecentringSender::Other) ==
                                       RecentringEnd::Aborted;
    // Abbruch may come from a re-centring that declined, failed, stopped or aborted, or from
    // earlier. It is cleared so the next move is not skipped as well.
    if (state.Abbruch) {
        state.Abbruch = false;
        if (recentringStopped) { // the abort came while the re-centring ran: every motor is off
            machine.prompter.warn(kMoveCaption, kUserAbortMessage);
            state.Aktiv = false;
            return MoveEnd::UserAbort;
        }
        return MoveEnd::Skipped;
    }

    // The start time is taken after the backlash wait and any re-centring, so pulse times cover
    // the motor's running alone.
    const std::int64_t startUs = machine.clock.nowUs();
    if (motorStartUs)
        *motorStartUs = startUs;
    // Declared before the guard: the stop is written before the move's figures close.
    PollWatch watch(machine.gaps, kMoveTitles[static_cast<std::size_t>(move)], true);
    // Every return below leaves through this guard. Its stop value is the special value, so
    // spindle and coolant keep their state.
    MotorGuard motor(port, address, outputByte(direction, special), special);
    long long pulses = 0; // j
    int idle = 0;         // i: cycles without a pulse
    int held = 0;         // k: cycles the sensor stays actuated
    PollingCadence cycle(machine.clock);
    cycle.start();

    // Both flags are set, so the caller and the next move stop too. The motor is stopped before
    // the message, so it is off while the dialog waits.
    const auto timeOut = [&](MoveEnd end) {
        state.Abbruch = true;
        state.FraesAbbruch = true;
        motor.stop();
        machine.prompter.warn(kMoveCaption,
                              end == MoveEnd::SignalTimeout ? kSignalTimeoutMessage : kPauseTimeoutMessage);
        state.Aktiv = false;
        return end;
    };

    // FraesAbbruch is already set on every path that reaches this, so only Aktiv is cleared.
    const auto userAbort = [&] {
        motor.stop();
        machine.prompter.warn(kMoveCaption, kUserAbortMessage);
        state.Aktiv = false;
        return MoveEnd::UserAbort;
    };
    // An abort waiting in the machine thread's queue is taken at the poll
    // where it is seen, also while the sensor gives no pulse or sticks.
    const auto abortWaiting = [&] {
        if (!machine.events.stopRequested())
            return false;
        machine.events.processEvents();
        return state.FraesAbbruch;
    };

    // Between two edges of the sensor, polls that would read the same status
    // again are passed over where nothing else can happen (virtual time),
    // counted in the time-outs as if made.
    QuietPolls quiet(machine);
    for (;;) {
        int status = readStatus(port, address);
        // A pulse is counted as soon as the status shows the sensor value. The inner loop then
        // holds until the status is back at SensorNull, and any other value keeps it holding too.
        if (status == sensor) {
            watch.sensorSeen(true, machine.clock.nowUs());
            ++pulses;
            machine.display.showCount(row.count, row.prefix, pulses);
            if (observer)
                observer->pulseCounted(pulses, machine.clock.nowUs() - startUs);
            machine.events.processEvents();
            do {
                idle = 0;
                if (status != sensorNull)
                    held += static_cast<int>(quiet.pass(cycle, static_cast<long long>(limit) - held));
                cycle.wait();
                if (abortWaiting())
                    return userAbort();
                // With SignalPause 20, the 21st cycle with the sensor still actuated ends the
                // move.
                if (++held > limit)
                    return timeOut(MoveEnd::SignalTimeout);
                status = readStatus(port, address);
            } while (status != sensorNull);
            watch.sensorSeen(false, machine.clock.nowUs());
        }
        held = 0;
        // Idle polls are passed over only while no pulse came in this pass, no abort is set and
        // the count is unfinished.
        if (status != sensor && !state.FraesAbbruch && pulses != state.SollWert)
            idle += static_cast<int>(quiet.pass(cycle, static_cast<long long>(limit) - idle));
        cycle.wait();
        if (abortWaiting())
            return userAbort();
        // idle was reset during the last pulse, so limit + 1 cycles without a new pulse end the
        // move with the pause message.
        if (++idle > limit)
            return timeOut(MoveEnd::PauseTimeout);
        // This catches a FraesAbbruch set by the processEvents call after a pulse.
        if (state.FraesAbbruch)
            return userAbort();
        if (pulses == state.SollWert)
            break;
    }

    motor.stop();
    machine.display.show(row.target, "0");
    machine.display.show(row.count, "0");
    // The direction word is stored only on completion. Time-outs and aborts leave the previous
    // word, and with it the next move's backlash decision.
    lastDirection = row.word;
    return MoveEnd::Completed;
}

RecentringEnd SensorAutoJustierungClick(MachineContext& machine, JobState& state, RecentringSender sender)
{
    const MachineSettings& settings = machine.settings;
    const int address = dataAddress(settings);
    const int sensorNull = settingValue(settings, Setting::SensorNull);
    struct Nudge {
        int sensor;
        int value;
    };
    // Each axis is always nudged in one fixed direction: X with XRe, Y with YVor and Z with ZAuf.
    const std::array<Nudge, 3> axes{{
        {settingValue(settings, Setting::XSens), settingValue(settings, Setting::XRe)},
        {settingValue(settings, Setting::YSens), settingValue(settings, Setting::YVor)},
        {settingValue(settings, Setting::ZSens), settingValue(settings, Setting::ZAuf)},
    }};

    if (sender != RecentringSender::SettingsWindow &&
        machine.prompter.ask(kMoveCaption, kRecentringQuestion, PromptIcon::Warning, PromptButtons::YesNo) ==
            PromptAnswer::No) {
        state.Abbruch = true;
        return RecentringEnd::Declined;
    }

    Port& port = machine.port;
    const auto aborted = [&] {
        state.Abbruch = true;
        return RecentringEnd::Aborted;
    };
    for (int pass = 1;; ++pass) {
        bool nudged = false;
        for (const Nudge& axis : axes) {
            // The status is read again before each axis, so only axes whose sensor value is
            // showing at that moment are nudged.
            if (readStatus(port, address) == axis.sensor) {
                if (!nudge(machine, state, address, axis.value))
                    return aborted();
                nudged = true;
            }
        }
        // If no axis's sensor value was seen, all three are nudged in turn, each followed by a 250
        // ms polled wait.
        if (!nudged) {
            for (const Nudge& axis : axes) {
                if (!nudge(machine, state, address, axis.value) || !waitPolling(machine, state, 250))
                    return aborted();
            }
        }
        if (pass == 10) {
            machine.prompter.warn(kMoveCaption, kRecentringFailedMessage);
            state.Abbruch = true;
            return RecentringEnd::Failed;
        }
        // The status is checked after each pass's nudges, and SensorNull ends the passes.
        if (readStatus(port, address) == sensorNull)
            break;
    }

    // The settings and manual windows get a success message. A move or the calibration is asked
    // whether to go on.
    if (sender != RecentringSender::Other) {
        machine.prompter.warn(kMoveCaption, kRecentringFoundMessage);
        return RecentringEnd::Succeeded;
    }
    if (machine.prompter.ask(kMoveCaption, kRecentringGoOnQuestion, PromptIcon::Question,
                             PromptButtons::YesNo) == PromptAnswer::No) {
        // This Abbruch makes runAxisMove return Skipped without starting its motor.
        state.Abbruch = true;
        return RecentringEnd::Stopped;
    }
    return RecentringEnd::Succeeded;
}

} // namespace tarvelo
