#pragma once
// The pulse-counted axis move and the sensor re-centring.
//
// A move runs one motor in one direction until the axis's sensor has given
// JobState::SollWert pulses, polling the status register once a millisecond:
// switch the motor on, count a pulse each time the status shows the axis's
// sensor value and returns to SensorNull, switch the motor off. After a change
// of direction the axis's backlash is added to the count. Two time-outs of
// SignalPause cycles stop the machine when a pulse lasts too long or the next
// one does not come; a set FraesAbbruch (the abort button) stops it at the next
// cycle. Before the motor starts, a status that is not SensorNull runs the
// re-centring.
//
// The six moves differ only in their row of the move table; everything else
// is the one algorithm of runAxisMove.
//
// Outputs: the motor runs with the special value (spindle, coolant) added and
// every way out writes the special value alone, so the spindle and coolant
// stay as they were. Settings are converted at the start of every move, in the
// order Sonder1 (spindle on), Sonder2 (coolant on), direction, backlash,
// sensor, PortAdresse, SensorNull, SignalPause: a text that is no whole number
// throws SettingError before the motor starts. A PortError from the port
// reaches the caller after the motor guard has tried the stop write.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/axis.h"
#include "machine/display_sink.h"
#include "machine/job_state.h"
#include "machine/machine_context.h"

namespace tarvelo {

enum class AxisMove { XRe, XLi, YVor, YZurueck, ZAuf, ZAb };

struct AxisMoveRow {
    AxisMove move;
    const char* name;            // "ButtonXReClick"
    const char* bufferPrefix;    // the move-buffer line that invokes it: "X-", "X", ...
    Axis axis;
    Setting direction;           // the data-register value that runs the motor
    Setting sensor;              // the status value while the sensor is actuated
    Setting backlash;            // pulses added after a change of direction
    const char* oppositeWord;    // last-direction word that makes the backlash apply
    const char* word;            // last-direction word stored at the end
    const char* prefix;          // "-" or "" before the displayed numbers
    Display target;              // XWertSoll, ...
    Display count;               // XWertIst, ...
    std::string JobState::*lastDirection; // &JobState::XWar, ...
};

const AxisMoveRow& axisMoveRow(AxisMove move);

// The move a move-buffer line invokes ("X-12" is XRe, "Y7" YZurueck), none for
// a pause or spindle/coolant line. Its count starts after the row's bufferPrefix.
std::optional<AxisMove> bufferLineMove(std::string_view line);

// How a move ended. The flags tell the same (see JobState); this is for the
// callers that want it in one word.
enum class MoveEnd {
    NothingToDo,   // SollWert 0: nothing written, nothing changed
    Completed,     // counted SollWert pulses; displays "0", direction word stored
    Skipped,       // Abbruch was set (declined or failed re-centring): cleared, motor not started
    SignalTimeout, // Abbruch and FraesAbbruch set, Aktiv cleared, message shown
    PauseTimeout,  // the same with the pause message
    UserAbort,     // FraesAbbruch was set: "Benutzerabbruch!", Aktiv cleared
};

// Told of every pulse a running move counts, just before the loop lets the
// window handle its events.
class PulseObserver {
public:
    virtual ~PulseObserver() = default;
    // pulses counted so far (backlash included), us since the motor started.
    virtual void pulseCounted(long long pulses, std::int64_t us) = 0;
};

// motorStartUs, when given, receives the clock's time at which the motor was
// switched on (after the backlash wait and any re-centring), so a caller can
// time the pulses alone; it is left alone when the motor never started.
MoveEnd runAxisMove(MachineContext& machine, JobState& state, AxisMove move, std::int64_t* motorStartUs = nullptr,
                    PulseObserver* observer = nullptr);

// The wait before a move that changes its axis's direction, before the backlash
// pulses are added to its count.
inline constexpr int kBacklashWaitMs = 100;

// Who runs the re-centring: the settings window asks nothing first; the
// settings and manual windows confirm success with a message, anything else
// (a move, the sensor calibration) asks whether the job should go on.
enum class RecentringSender { SettingsWindow, ManualWindow, Other };

enum class RecentringEnd {
    Declined,  // the user answered No to the first question: Abbruch set
    Failed,    // ten passes without SensorNull: message, Abbruch set
    Succeeded, // SensorNull reached (and, for Other, the user wants to go on)
    Stopped,   // SensorNull reached, but the user answered No to going on: Abbruch set
    Aborted,   // a stop request set FraesAbbruch: ended at the next poll, motors off, Abbruch set
};

// Nudges the motors until the status register shows SensorNull again, at most
// ten passes. Sets Abbruch on every end but success, and never clears it. It
// polls once a millisecond, also while it waits between nudges, and a stop
// request that sets FraesAbbruch (the job's abort, a closing window) ends it
// there with every motor off. The
// nudges write a direction value alone and end with 0, so spindle and coolant
// are off afterwards until the next write that carries them. Settings as for
// the move (SettingError), port errors reach the caller with the outputs off
// where the port still takes a write.
RecentringEnd SensorAutoJustierungClick(MachineContext& machine, JobState& state, RecentringSender sender);

// The messages, as the user sees them (caption "Hinweis!").
inline constexpr const char* kMoveCaption = "Hinweis!";
extern const char* const kSignalTimeoutMessage;
extern const char* const kPauseTimeoutMessage;
extern const char* const kUserAbortMessage;
extern const char* const kRecentringQuestion;
extern const char* const kRecentringFailedMessage;
extern const char* const kRecentringFoundMessage;
extern const char* const kRecentringGoOnQuestion;

} // namespace tarvelo
