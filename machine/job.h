#pragma once
// Running a job on the machine: the start button (startJob, FraesBtnClick), the
// execution of one move buffer (runMoveBuffer, FraesenClick) and the abort
// button (ButtonAbbruchClick).
//
// The job works through its list (core/job_list, built by the window from the
// script or the G-code file) line by line: each line becomes its move buffer
// (core/job_preparation), the buffer is executed at once, the data register is
// written 0 after the line, the window is told to draw the line over the
// yellow path and pending events are processed, where the abort button takes
// effect. Spindle and coolant follow the "M03"/"M05"/"M07"/"M09" steps; their
// value is written before every step.
//
// Ways out, each leaving the data register at 0 (or trying to), the window
// idle and Aktiv clear:
//   normal end   every line run, or the list got shorter than at the start
//   abort path   FraesAbbruch seen after a line (abort button, time-out)
//   error        a conversion, preparation, expansion or port error (the
//                list's refusals among them): after a last attempt to write 0
//                the message names the line, then the abort path.
// Before anything runs, the integer settings are checked; a text that is no
// whole number is reported by the setting's name and the job does not start.
#include <memory>
#include <string>
#include <vector>

#include "core/job_list.h"
#include "core/job_preparation.h" // MoveBuffer, pauseRepetitions
#include "machine/axis_move.h"
#include "machine/job_estimate.h"
#include "machine/job_state.h"
#include "machine/machine_context.h"

namespace tarvelo {

// How far a running job is: script lines done of all it runs (from the line
// it started at to the end; a loop or text line counts as one, done when the
// last of its expanded lines is), and the estimated milliseconds still to come.
struct JobProgress {
    std::size_t linesDone = 0;
    std::size_t linesTotal = 0;
    long long remainingMs = 0;
};

// What the job needs from the window. The window only shows what the job
// reports and forwards its buttons; the cli implements this without drawing.
// The job never waits on it: every call is a report the window draws when it
// gets to it, from the job's list and the flags as they stood.
class JobView {
public:
    virtual ~JobView() = default;
    // The menus "Datei", "Werkzeug", "Extras", "Hilfe", the zoom bar and both
    // scroll bars of the preview.
    virtual void setControlsEnabled(bool enabled) = 0;
    // ButtonAbbruch and the stop button of the floating toolbar.
    virtual void setAbortEnabled(bool enabled) = 0;
    // The eight job displays and the labels " X", "Y", "Z", "P".
    virtual void setJobDisplaysVisible(bool visible) = 0;
    // The whole path of the job's list in yellow (Einfaerben is set), the
    // skipped part of a run from a line grey (StartZeile).
    virtual void markPath() = 0;
    // Line Zeile of the list has run: drawn over the yellow path.
    virtual void lineRun() = 0;
    // The zero-point marker; puts the preview's pen on the zero point.
    virtual void drawZeroPoint() = 0;
    // The script was edited during the job: the list expanded from it, taken
    // up between two lines; null while there is no new one.
    virtual std::shared_ptr<const JobList> takeEditedList() { return nullptr; }
    // The job holds at one of its list's holds (its message), or goes on
    // again (empty message).
    virtual void showHoldMessage(const std::string& message) { (void)message; }

    // Progress once the job has started (0 done) and after every line run.
    virtual void showProgress(const JobProgress& progress) { (void)progress; }
    // The job holds (true) or goes on (false): while it holds the window lets
    // the user zoom and scroll the preview but neither edit nor start anything,
    // and the pause button reads "Fortsetzen".
    virtual void setHeld(bool held) { (void)held; }
};

// Moves of a job that did not do what the script asked: skipped after a
// declined or failed re-centring, or stopped by a time-out. Either leaves the
// table away from where the script puts it.
struct MoveTally {
    int skipped = 0;
    int timedOut = 0;
};

// How the start button runs the job; the defaults run the whole list.
struct JobOptions {
    // The list to run, built where the script or file is (core/job_list);
    // none runs nothing, as an empty list.
    std::shared_ptr<const JobList> list;
    // Run from this 0-based script line: after the question runFromLineQuestion
    // the job starts at the first expanded line that comes from it, with spindle
    // and coolant as the lines above it leave them. -1 runs the whole list.
    int fromScriptLine = -1;
    // That line as it reads, for the question.
    std::string fromScriptLineText;
    // The spindle's spin-up wait after a resume, and before the first line of a
    // run from a line that starts with the spindle on; shown as a pause.
    long long spinUpMs = kDefaultSpinUpMs;
    // The estimate's milliseconds per pulse: the last job's on the way in, this
    // job's (where measured) on the way out.
    PulseTimes pulseTimes;
    // On the way out: the moves this job skipped or stopped on a time-out.
    MoveTally moves;
};

enum class JobEnd {
    NotStarted, // a job or manual move was already running: nothing happened
    Refused,    // a setting is no whole number: reported, nothing started
    Completed,  // normal end
    Aborted,    // abort path after the abort button or a time-out
    Failed,     // an error ended the job (reported), then the abort path
    Cancelled,  // run from a line: the user cancelled the question; nothing ran
    MarkedLineGone, // run from a line: the line is no longer in the list (reported), then the abort path
};

// The start button (FraesBtnClick): runs options.list. Returns when the job
// has ended. buffer (ListBox2) is the move buffer of the line being run and
// keeps the last line's buffer afterwards.
JobEnd startJob(MachineContext& machine, JobState& state, JobView& view, MoveBuffer& buffer, JobOptions& options);
// The whole list with the default options.
JobEnd startJob(MachineContext& machine, JobState& state, JobView& view, MoveBuffer& buffer,
                std::shared_ptr<const JobList> list);

// Executes one move buffer (FraesenClick). Throws ConversionError for a count
// or pause text that is no whole number, SettingError, PortError; the caller
// ends the job.
void runMoveBuffer(MachineContext& machine, JobState& state, const MoveBuffer& buffer);

// The abort button: sets FraesAbbruch and processes pending events once.
void ButtonAbbruchClick(MachineContext& machine, JobState& state);

// The pause button ("Pause" / "Fortsetzen"): asks a running job to hold before
// its next buffer line (the current move counts all its pulses first), or, when
// asked already, to go on. Does nothing while no job runs.
void ButtonPauseClick(JobState& state);

inline constexpr const char* kJobCaption = "Hinweis!";
// The question before a run from a line (OK / Abbrechen), quoting the line.
std::string runFromLineQuestion(const std::string& scriptLine);
// The selected line no longer exists or makes no line of the expanded list.
extern const char* const kRunFromLineMissing;

} // namespace tarvelo
