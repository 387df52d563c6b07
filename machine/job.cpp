#include "machine/job.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "core/expansion.h"
#include "core/job_preparation.h"
#include "core/numbers.h"
#include "core/script_line.h"
#include "machine/outputs.h"

namespace tarvelo {

const char* const kRunFromLineMissing =
    "Die markierte Zeile gibt es im Script nicht mehr. Bitte die Zeile erneut markieren und noch "
    "einmal starten.";

std::string runFromLineQuestion(const std::string& scriptLine)
{
    return "Der Fräsvorgang beginnt mit der markierten Zeile „" + scriptLine +
           "“, die Zeilen davor werden übersprungen.\n\n"
           "Alle Wege sind relativ: Das Werkzeug muss jetzt genau dort stehen, wo die vorige Zeile "
           "endet. Spindel und Kühlung werden so geschaltet, wie die Zeilen davor sie hinterlassen.\n\n"
           "Mit OK fräsen, mit Abbrechen nichts tun.";
}

namespace {

// How often a held job looks at the window: fast enough that the resume and
// abort buttons answer at once, slow enough to cost nothing.
constexpr int kHoldPollMs = 10;

// What the job lends the execution of its move buffers beyond FraesenClick:
// the hold, the measurements of the estimate and the count of moves that did
// not run as the script says.
class ScriptLineProgress;
struct BufferRun {
    JobView& view;
    long long spinUpMs;
    JobEstimate& estimate;
    MoveTally& tally;
    const ScriptLineProgress& progress;
    const std::size_t& line; // 1-based, the line of the expanded list that runs
};

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Spindle and coolant follow the "M03"/"M05"/"M07"/"M09" lines: a buffer line
// or the command code of a line of the expanded list.
void followSwitch(const std::string& line, JobState& state)
{
    if (startsWith(line, "M03"))
        state.SpindelEin = true;
    else if (startsWith(line, "M05"))
        state.SpindelEin = false;
    else if (startsWith(line, "M07"))
        state.KuehlungEin = true;
    else if (startsWith(line, "M09"))
        state.KuehlungEin = false;
}

// Script lines done of all in a job: a script line is done when every line of
// the expanded list that comes from it is. starts as expandedLineStarts gives
// them; the job runs the expanded lines from firstLine (0-based) on.
class ScriptLineProgress {
public:
    ScriptLineProgress(std::vector<std::size_t> starts, std::size_t firstLine)
        : starts_(std::move(starts)), skipped_(doneBefore(firstLine))
    {
    }
    std::size_t total() const { return starts_.size() - 1 - skipped_; }
    // Done once the expanded lines before next (0-based) are.
    std::size_t done(std::size_t next) const
    {
        const std::size_t before = doneBefore(next);
        return before - std::min(before, skipped_);
    }

private:
    std::size_t doneBefore(std::size_t next) const
    {
        return static_cast<std::size_t>(std::upper_bound(starts_.begin() + 1, starts_.end(), next) -
                                        (starts_.begin() + 1));
    }
    std::vector<std::size_t> starts_;
    std::size_t skipped_; // script lines wholly before the first line run
};

// The count of a move-buffer line from position `from` on, as SollWert holds it.
int pulseCount(const std::string& line, std::size_t from)
{
    const std::string text = line.substr(std::min(from, line.size()));
    const long long count = parseInteger(text);
    if (count < std::numeric_limits<int>::min() || count > std::numeric_limits<int>::max())
        throw ConversionError(text, "Die Impulszahl \"" + text + "\" ist zu groß.");
    return static_cast<int>(count);
}

// Returns false when the abort request stopped the pause (0 written).
bool runPause(MachineContext& machine, JobState& state, const std::string& text, int address)
{
    machine.display.show(Display::PauseSoll, text);
    long long repetitions = pauseRepetitions(parseInteger(text));
    // Every repetition stands for 2 ms and waits until 2 ms times its number
    // have passed since the start, so the pause lasts what the script says:
    // time the window spent on its events counts towards the pause and is
    // made up by the following repetitions, which then wait no longer.
    const std::int64_t startUs = machine.clock.nowUs();
    if (repetitions > 0 && machine.clock.isVirtual() && !machine.events.actsInVirtualTime()) {
        // Nothing can happen in between that depends on the time: the whole
        // pause in one step, however long the script asks it to be.
        const long long stepsLeft = (std::numeric_limits<std::int64_t>::max() - startUs) / 2000;
        machine.clock.sleepUntilUs(repetitions > stepsLeft ? std::numeric_limits<std::int64_t>::max()
                                                           : startUs + repetitions * 2000);
        machine.display.show(Display::PauseIst, std::to_string((machine.clock.nowUs() - startUs) / 1000));
        machine.events.processEvents();
        if (state.FraesAbbruch) {
            machine.port.write(address, 0);
            return false;
        }
        repetitions = 0;
    }
    for (long long r = 1; r <= repetitions; ++r) {
        machine.clock.sleepUntilUs(startUs + r * 2000);
        machine.display.show(Display::PauseIst, std::to_string((machine.clock.nowUs() - startUs) / 1000));
        machine.events.processEvents();
        if (state.FraesAbbruch) {
            machine.port.write(address, 0);
            return false;
        }
    }
    machine.display.show(Display::PauseSoll, "0");
    machine.display.show(Display::PauseIst, "0");
    return true;
}

// Spindle and coolant on as the state has them, then the spindle's spin-up,
// shown as a pause. False when aborted during the spin-up (0 written).
bool switchOnAndSpinUp(MachineContext& machine, JobState& state, long long spinUpMs, int address)
{
    machine.port.write(address, specialValue(machine.settings, state));
    if (!state.SpindelEin || spinUpMs <= 0)
        return true;
    return runPause(machine, state, std::to_string(spinUpMs), address);
}

// The pause button took effect between two buffer lines: every output off
// until the user resumes or aborts. Resuming writes the special value first
// (spindle and coolant as they were) and lets the spindle spin up. Returns
// false when the job is to end (abort while held or during the spin-up; 0 is
// written then).
bool hold(MachineContext& machine, JobState& state, const BufferRun& run, int address)
{
    machine.port.write(address, 0);
    state.Angehalten = true;
    run.view.setHeld(true);
    while (state.PauseAngefordert && !state.FraesAbbruch) {
        machine.clock.sleepMs(kHoldPollMs);
        machine.events.processEvents();
    }
    state.Angehalten = false;
    run.view.setHeld(false);
    if (state.FraesAbbruch)
        return false;
    return switchOnAndSpinUp(machine, state, run.spinUpMs, address);
}

// The time left while a move runs: from its fifth pulse on, and then every
// quarter of a second, the estimate learns the move's own pace (a first job
// knows no other) and the window shows what is left.
class LiveTimeLeft final : public PulseObserver {
public:
    LiveTimeLeft(const BufferRun& run, AxisMove move) : run_(run), move_(move) {}
    void pulseCounted(long long pulses, std::int64_t us) override
    {
        run_.estimate.running(move_, pulses, us);
        if (pulses < JobEstimate::kFewPulses || (shown_ && us - shownUs_ < kEveryUs))
            return;
        shown_ = true;
        shownUs_ = us;
        const std::size_t line = run_.line - 1;
        run_.view.showProgress({run_.progress.done(line), run_.progress.total(), run_.estimate.remainingMsDuring(line)});
    }

private:
    static constexpr std::int64_t kEveryUs = 250000;
    const BufferRun& run_;
    AxisMove move_;
    bool shown_ = false;
    std::int64_t shownUs_ = 0;
};

// Runs one move; a completed move tells the estimate how long its pulses took
// from the motor's start (without the wait before a change of direction and
// without a re-centring, whose questions may wait on the user for minutes), a
// skipped or timed-out one is counted for the job's end.
void runMove(MachineContext& machine, JobState& state, AxisMove move, const BufferRun* run)
{
    std::int64_t motorStartUs = 0;
    std::optional<LiveTimeLeft> live;
    if (run)
        live.emplace(*run, move);
    const MoveEnd end = runAxisMove(machine, state, move, &motorStartUs, live ? &*live : nullptr);
    if (!run)
        return;
    if (end == MoveEnd::Completed)
        run->estimate.measured(move, state.SollWert, machine.clock.nowUs() - motorStartUs);
    else if (end == MoveEnd::Skipped)
        ++run->tally.skipped;
    else if (end == MoveEnd::SignalTimeout || end == MoveEnd::PauseTimeout)
        ++run->tally.timedOut;
}

void abortPath(MachineContext& machine, JobState& state, JobView& view)
{
    state.PauseAngefordert = false;
    state.FraesAbbruch = false;
    view.setAbortEnabled(false);
    state.FraesVorgang = false;
    for (Display d : kAllDisplays)
        machine.display.show(d, "0");
    view.setJobDisplaysVisible(false);
    view.setControlsEnabled(true);
    state.Aktiv = false;
}

std::string failureMessage(const std::exception& error, const std::string& line, bool outputsOff)
{
    std::string text = line.empty() ? std::string("Der Fräsvorgang wurde abgebrochen:\n")
                                    : "Der Fräsvorgang wurde in der Zeile \"" + line + "\" abgebrochen:\n";
    text += error.what();
    if (dynamic_cast<const PortError*>(&error))
        text += "\nBitte den Anschluss der Maschine und die Portadresse in den Einstellungen prüfen.";
    if (!outputsOff)
        text += "\nDie Ausgänge konnten nicht abgeschaltet werden: bitte die Maschine sofort von Hand "
                "ausschalten!";
    return text;
}

// Runs one move buffer. Returns false only when an abort during a hold ended
// it before anything of it ran, so the line is not drawn as done.
bool runBuffer(MachineContext& machine, JobState& state, const std::vector<std::string>& ListBox2,
               const BufferRun* run)
{
    const int address = dataAddress(machine.settings);
    const std::size_t count = ListBox2.size();
    for (std::size_t n = 0; n < count; ++n) {
        const std::string& line = ListBox2[n];
        if (state.FraesAbbruch) {
            machine.port.write(address, 0);
            return true;
        }
        // The move before has counted all its pulses: the position is exact.
        if (run && state.PauseAngefordert && !hold(machine, state, *run, address))
            return n > 0;
        followSwitch(line, state);
        machine.port.write(address, specialValue(machine.settings, state));

        if (const std::optional<AxisMove> move = bufferLineMove(line)) {
            state.SollWert = pulseCount(line, std::strlen(axisMoveRow(*move).bufferPrefix));
            runMove(machine, state, *move, run);
        } else if (startsWith(line, "H")) {
            if (!runPause(machine, state, line.substr(1), address))
                return true;
        }
    }
    machine.port.write(address, 0);
    return true;
}

} // namespace

void FraesenClick(MachineContext& machine, JobState& state, const std::vector<std::string>& ListBox2)
{
    runBuffer(machine, state, ListBox2, nullptr);
}

void ButtonPauseClick(JobState& state)
{
    if (!state.FraesVorgang)
        return;
    state.PauseAngefordert = !state.PauseAngefordert;
}

void ButtonAbbruchClick(MachineContext& machine, JobState& state)
{
    state.FraesAbbruch = true;
    machine.events.processEvents();
}

JobEnd FraesBtnClick(MachineContext& machine, JobState& state, JobView& view, std::vector<std::string>& ListBox2)
{
    JobOptions options;
    return FraesBtnClick(machine, state, view, ListBox2, options);
}

namespace {

// Why a start click does not start a job; nothing when it may start.
std::optional<JobEnd> refusedStart(MachineContext& machine, const JobState& state, const JobOptions& options)
{
    // A time-out or abort clears Aktiv inside a move while the job still winds
    // down its line; FraesVorgang keeps a start click in that gap out as well.
    if (state.Aktiv || state.FraesVorgang)
        return JobEnd::NotStarted;
    try {
        checkIntegerSettings(machine.settings);
    } catch (const SettingError& error) {
        machine.prompter.warn(kJobCaption, error.what());
        return JobEnd::Refused;
    }
    if (options.fromScriptLine >= 0 &&
        machine.prompter.ask(kJobCaption, runFromLineQuestion(options.fromScriptLineText), PromptIcon::Question,
                             PromptButtons::OkCancel) != PromptAnswer::Ok)
        return JobEnd::Cancelled;
    return std::nullopt;
}

// Every way out hands the measured pulse times back for the next job.
struct KeepPulseTimes {
    JobOptions& options;
    const JobEstimate& estimate;
    bool started = false;
    ~KeepPulseTimes()
    {
        if (started)
            options.pulseTimes = estimate.pulseTimes();
    }
};

// Switches everything a job starts with off and locks the window for the job.
void beginJob(JobState& state, JobView& view)
{
    state.Abbruch = false; // a time-out of the last job must not skip this one's first move
    state.SpindelEin = false;
    state.KuehlungEin = false;
    state.PauseAngefordert = false;
    state.Angehalten = false;
    state.StartZeile = 1;
    view.setControlsEnabled(false);
    view.expandLoops();
    state.Aktiv = true;
    view.setAbortEnabled(true);
}

// A run from a script line: the expanded lines before it are skipped, their
// spindle and coolant lines followed. False when the line is gone from the list.
bool skipToScriptLine(JobState& state, JobView& view, const std::vector<std::size_t>& starts, int fromScriptLine)
{
    // The list as the yellow pass built it from the script, texts lettered.
    const LineView list = view.expandedList();
    const auto from = static_cast<std::size_t>(fromScriptLine);
    const std::size_t first = from + 1 < starts.size() ? starts[from] : list.size();
    if (first >= list.size())
        return false;
    for (std::size_t i = 0; i < first; ++i)
        followSwitch(commandCode(list[i]), state);
    state.StartZeile = static_cast<int>(first) + 1;
    return true;
}

// The yellow pass over the expanded list, and the skip of a run from a line.
// Returns where each script line's part of the expanded list begins, or
// nothing when the marked line no longer exists (the job has ended then).
std::optional<std::vector<std::size_t>> markAndSkip(MachineContext& machine, JobState& state, JobView& view,
                                                    const JobOptions& options)
{
    state.Einfaerben = true;
    std::vector<std::size_t> starts;
    try {
        view.redraw();
        starts = view.lineStarts();
        if (options.fromScriptLine >= 0) {
            if (!skipToScriptLine(state, view, starts, options.fromScriptLine)) {
                state.Einfaerben = false;
                machine.prompter.warn(kJobCaption, kRunFromLineMissing);
                abortPath(machine, state, view);
                return std::nullopt;
            }
            view.redraw(); // again, with the skipped part marked
        }
    } catch (...) {
        state.Einfaerben = false;
        throw;
    }
    state.Einfaerben = false;
    return starts;
}

// A view without its script (or with one that no longer matches the list)
// counts every expanded line as a script line.
void matchStartsToList(std::vector<std::size_t>& starts, std::size_t lines)
{
    if (starts.size() >= 2 && starts.back() == lines)
        return;
    starts.resize(lines + 1);
    for (std::size_t i = 0; i <= lines; ++i)
        starts[i] = i;
}

// The expanded lines from StartZeile on, each prepared into its move buffer
// and run, with the program's holds before their lines. line holds the line
// being run, for the message of an error. Completed or Aborted (the job has
// ended then).
JobEnd runLines(MachineContext& machine, JobState& state, JobView& view, std::vector<std::string>& ListBox2,
                JobOptions& options, JobEstimate& estimate, std::vector<std::size_t> starts, std::string& line)
{
    const std::size_t start = static_cast<std::size_t>(state.StartZeile);
    const std::size_t lines = view.expandedList().size();
    matchStartsToList(starts, lines);
    const ScriptLineProgress progress(std::move(starts), start - 1);
    std::size_t z = start;
    const BufferRun run{view, options.spinUpMs, estimate, options.moves, progress, z};
    // The holds of the program from the first line run on.
    const std::vector<GcodeHold> holds = view.programHolds();
    auto nextHold = std::lower_bound(holds.begin(), holds.end(), start - 1,
                                     [](const GcodeHold& h, std::size_t i) { return h.expandedIndex < i; });
    view.showProgress({0, progress.total(), estimate.remainingMs(start - 1)});

    if (state.SpindelEin || state.KuehlungEin) {
        // The lines above switched the spindle or the coolant on: on with
        // them, and the spindle up to speed before the first cut.
        if (!switchOnAndSpinUp(machine, state, options.spinUpMs, dataAddress(machine.settings))) {
            abortPath(machine, state, view);
            return JobEnd::Aborted;
        }
    }

    for (; z <= lines; ++z) {
        // Editing during the job may have shortened the list: the job ends there.
        if (z > view.expandedList().size())
            break;
        state.Zeile = static_cast<int>(z);
        // A program stop or tool change: hold before the line, as the
        // pause button does, with the program's message.
        if (nextHold != holds.end() && nextHold->expandedIndex == z - 1) {
            view.showHoldMessage(nextHold->message);
            ++nextHold;
            state.PauseAngefordert = true;
            const bool goOn = hold(machine, state, run, dataAddress(machine.settings));
            view.showHoldMessage({});
            if (!goOn) {
                abortPath(machine, state, view);
                return JobEnd::Aborted;
            }
        }
        line = view.expandedList()[z - 1];
        prepareLine(line, machine.settings, ListBox2);
        if (runBuffer(machine, state, ListBox2, &run))
            view.redraw();
        line.clear();
        view.showProgress({progress.done(z), progress.total(), estimate.remainingMs(z)});
        machine.events.processEvents();
        if (state.FraesAbbruch) {
            abortPath(machine, state, view);
            return JobEnd::Aborted;
        }
    }
    return JobEnd::Completed;
}

// An error ended the job: the outputs off if the port still answers, the
// user told where and why.
JobEnd failJob(MachineContext& machine, JobState& state, JobView& view, const std::exception& error,
               const std::string& line)
{
    const bool off = trySwitchOutputsOff(machine.port, machine.settings);
    machine.prompter.warn(kJobCaption, failureMessage(error, line, off));
    abortPath(machine, state, view);
    return JobEnd::Failed;
}

// Every line has run: the window is the user's again.
JobEnd completeJob(JobState& state, JobView& view)
{
    state.PauseAngefordert = false;
    state.FraesVorgang = false;
    state.Aktiv = false;
    view.setControlsEnabled(true);
    view.setAbortEnabled(false);
    view.setJobDisplaysVisible(false);
    return JobEnd::Completed;
}

} // namespace

JobEnd FraesBtnClick(MachineContext& machine, JobState& state, JobView& view, std::vector<std::string>& ListBox2,
                     JobOptions& options)
{
    if (const std::optional<JobEnd> refused = refusedStart(machine, state, options))
        return *refused;

    std::string line; // the line being run, for the message of an error
    options.moves = MoveTally{};
    JobEstimate estimate;
    KeepPulseTimes keep{options, estimate};
    try {
        beginJob(state, view);
        std::optional<std::vector<std::size_t>> starts = markAndSkip(machine, state, view, options);
        if (!starts)
            return JobEnd::MarkedLineGone;
        state.FraesAbbruch = false;
        state.FraesVorgang = true;
        view.setJobDisplaysVisible(true);
        view.drawZeroPoint();

        const std::size_t start = static_cast<std::size_t>(state.StartZeile);
        estimate = JobEstimate(view.expandedList(), start - 1, machine.settings, state, options.pulseTimes);
        keep.started = true;
        if (runLines(machine, state, view, ListBox2, options, estimate, std::move(*starts), line) == JobEnd::Aborted)
            return JobEnd::Aborted;
    } catch (const std::exception& error) {
        return failJob(machine, state, view, error, line);
    }
    return completeJob(state, view);
}

} // namespace tarvelo
