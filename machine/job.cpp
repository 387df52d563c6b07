#include "machine/job.h"

#include <algorithm>
#include <limits>
#include <optional>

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

// The settings the job's own steps need, converted once when it starts: the
// settings window cannot open while a job runs, and checkIntegerSettings has
// refused the job before when one of them does not convert. (Each move still
// converts its own settings at its start, in runAxisMove, and the travels per
// pulse are converted at their first use, TravelsPerPulse.)
struct JobOutputs {
    int address = 0; // the data register, PortAdresse
    int spindle = 0; // Sonder1
    int coolant = 0; // Sonder2

    explicit JobOutputs(const MachineSettings& settings)
        : address(dataAddress(settings)), spindle(settingValue(settings, Setting::Sonder1)),
          coolant(settingValue(settings, Setting::Sonder2))
    {
    }
    // Sonder1 while the spindle is on plus Sonder2 while the coolant is on.
    int special(const JobState& state) const
    {
        return ((state.SpindelEin ? spindle : 0) + (state.KuehlungEin ? coolant : 0)) & 0xFF;
    }
};

// What the job lends the execution of its move buffers beyond runMoveBuffer:
// the hold, the measurements of the estimate and the count of moves that did
// not run as the script says.
class ScriptLineProgress;
struct BufferRun {
    JobView& view;
    const JobOutputs& outputs;
    long long spinUpMs;
    JobEstimate& estimate;
    MoveTally& tally;
    const ScriptLineProgress& progress;
    const std::size_t& line; // 1-based, the line of the expanded list that runs
};

// Spindle and coolant follow the "M03"/"M05"/"M07"/"M09" steps.
void followSwitch(BufferStep::Switch code, JobState& state)
{
    switch (code) {
    case BufferStep::Switch::SpindleOn: state.SpindelEin = true; break;
    case BufferStep::Switch::SpindleOff: state.SpindelEin = false; break;
    case BufferStep::Switch::CoolantOn: state.KuehlungEin = true; break;
    case BufferStep::Switch::CoolantOff: state.KuehlungEin = false; break;
    }
}

// The same for the command code of a line of the expanded list.
void followSwitch(const std::string& code, JobState& state)
{
    if (code.rfind("M03", 0) == 0)
        followSwitch(BufferStep::Switch::SpindleOn, state);
    else if (code.rfind("M05", 0) == 0)
        followSwitch(BufferStep::Switch::SpindleOff, state);
    else if (code.rfind("M07", 0) == 0)
        followSwitch(BufferStep::Switch::CoolantOn, state);
    else if (code.rfind("M09", 0) == 0)
        followSwitch(BufferStep::Switch::CoolantOff, state);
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

// The count of a move step as SollWert holds it.
int pulseCount(const BufferStep& step)
{
    const long long count = step.text.empty() ? step.count : parseInteger(step.text);
    if (count < std::numeric_limits<int>::min() || count > std::numeric_limits<int>::max()) {
        const std::string text = std::to_string(count);
        throw ConversionError(text, "Die Impulszahl \"" + text + "\" ist zu groß.");
    }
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
bool switchOnAndSpinUp(MachineContext& machine, JobState& state, long long spinUpMs, const JobOutputs& outputs)
{
    const int address = outputs.address;
    machine.port.write(address, outputs.special(state));
    if (!state.SpindelEin || spinUpMs <= 0)
        return true;
    return runPause(machine, state, std::to_string(spinUpMs), address);
}

// The pause button took effect between two buffer lines: every output off
// until the user resumes or aborts. Resuming writes the special value first
// (spindle and coolant as they were) and lets the spindle spin up. Returns
// false when the job is to end (abort while held or during the spin-up; 0 is
// written then).
bool hold(MachineContext& machine, JobState& state, const BufferRun& run)
{
    const int address = run.outputs.address;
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
    return switchOnAndSpinUp(machine, state, run.spinUpMs, run.outputs);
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
bool runBuffer(MachineContext& machine, JobState& state, const MoveBuffer& buffer, const JobOutputs& outputs,
               const BufferRun* run)
{
    const int address = outputs.address;
    const std::size_t count = buffer.size();
    for (std::size_t n = 0; n < count; ++n) {
        const BufferStep& step = buffer[n];
        if (state.FraesAbbruch) {
            machine.port.write(address, 0);
            return true;
        }
        // The move before has counted all its pulses: the position is exact.
        if (run && state.PauseAngefordert && !hold(machine, state, *run))
            return n > 0;
        if (step.kind == BufferStep::Kind::Switch)
            followSwitch(step.code, state);
        machine.port.write(address, outputs.special(state));

        if (step.kind == BufferStep::Kind::Move) {
            state.SollWert = pulseCount(step);
            runMove(machine, state, bufferStepMove(step), run);
        } else if (step.kind == BufferStep::Kind::Pause) {
            if (!runPause(machine, state, step.text, address))
                return true;
        }
    }
    machine.port.write(address, 0);
    return true;
}

} // namespace

void runMoveBuffer(MachineContext& machine, JobState& state, const MoveBuffer& buffer)
{
    runBuffer(machine, state, buffer, JobOutputs(machine.settings), nullptr);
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

JobEnd startJob(MachineContext& machine, JobState& state, JobView& view, MoveBuffer& buffer,
                std::shared_ptr<const JobList> list)
{
    JobOptions options;
    options.list = std::move(list);
    return startJob(machine, state, view, buffer, options);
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
// A list whose loops do not expand fails the job here, with the window locked.
void beginJob(JobState& state, JobView& view, const JobList& list)
{
    state.Abbruch = false; // a time-out of the last job must not skip this one's first move
    state.SpindelEin = false;
    state.KuehlungEin = false;
    state.PauseAngefordert = false;
    state.Angehalten = false;
    state.StartZeile = 1;
    view.setControlsEnabled(false);
    if (list.refusal)
        std::rethrow_exception(list.refusal);
    state.Aktiv = true;
    view.setAbortEnabled(true);
}

// A run from a script line: the expanded lines before it are skipped, their
// spindle and coolant lines followed. False when the line is gone from the list.
bool skipToScriptLine(JobState& state, const JobList& list, const std::vector<std::size_t>& starts,
                      int fromScriptLine)
{
    const LineView lines = list.view();
    const auto from = static_cast<std::size_t>(fromScriptLine);
    const std::size_t first = from + 1 < starts.size() ? starts[from] : lines.size();
    if (first >= lines.size())
        return false;
    for (std::size_t i = 0; i < first; ++i)
        followSwitch(commandCode(lines[i]), state);
    state.StartZeile = static_cast<int>(first) + 1;
    return true;
}

// The yellow pass over the list, and the skip of a run from a line. Returns
// where each script line's part of the list begins, or nothing when the
// marked line no longer exists (the job has ended then).
std::optional<std::vector<std::size_t>> markAndSkip(MachineContext& machine, JobState& state, JobView& view,
                                                    const JobList& list, const JobOptions& options)
{
    state.Einfaerben = true;
    view.markPath();
    if (list.markedRefusal) {
        state.Einfaerben = false;
        std::rethrow_exception(list.markedRefusal);
    }
    if (options.fromScriptLine >= 0) {
        if (!skipToScriptLine(state, list, list.starts, options.fromScriptLine)) {
            state.Einfaerben = false;
            machine.prompter.warn(kJobCaption, kRunFromLineMissing);
            abortPath(machine, state, view);
            return std::nullopt;
        }
        view.markPath(); // again, with the skipped part marked
    }
    state.Einfaerben = false;
    return list.starts;
}

// A list without its script's line starts (or with ones that do not match
// it) counts every expanded line as a script line.
void matchStartsToList(std::vector<std::size_t>& starts, std::size_t lines)
{
    if (starts.size() >= 2 && starts.back() == lines)
        return;
    starts.resize(lines + 1);
    for (std::size_t i = 0; i <= lines; ++i)
        starts[i] = i;
}

// What runLines works with besides the machine: the list, the move buffer,
// the settings converted for the job, and the line being run (for the
// message of an error).
struct JobRun {
    std::shared_ptr<const JobList> list;
    MoveBuffer& buffer;
    const JobOutputs& outputs;
    TravelsPerPulse& travels;
    std::string& line;
};

// The expanded lines from StartZeile on, each prepared into its move buffer
// and run, with the list's holds before their lines. Completed or Aborted
// (the job has ended then).
JobEnd runLines(MachineContext& machine, JobState& state, JobView& view, JobRun& job, JobOptions& options,
                JobEstimate& estimate, std::vector<std::size_t> starts)
{
    const std::size_t start = static_cast<std::size_t>(state.StartZeile);
    const std::size_t lines = job.list->size();
    matchStartsToList(starts, lines);
    const ScriptLineProgress progress(std::move(starts), start - 1);
    std::size_t z = start;
    const BufferRun run{view, job.outputs, options.spinUpMs, estimate, options.moves, progress, z};
    // The holds of the program from the first line run on.
    const std::vector<GcodeHold>& holds = job.list->holds;
    auto nextHold = std::lower_bound(holds.begin(), holds.end(), start - 1,
                                     [](const GcodeHold& h, std::size_t i) { return h.expandedIndex < i; });
    view.showProgress({0, progress.total(), estimate.remainingMs(start - 1)});

    if (state.SpindelEin || state.KuehlungEin) {
        // The lines above switched the spindle or the coolant on: on with
        // them, and the spindle up to speed before the first cut.
        if (!switchOnAndSpinUp(machine, state, options.spinUpMs, job.outputs)) {
            abortPath(machine, state, view);
            return JobEnd::Aborted;
        }
    }

    // The list keeps its holds; a list edited during the job only replaces
    // the lines still to come.
    std::shared_ptr<const JobList> current = job.list;
    for (; z <= lines; ++z) {
        if (std::shared_ptr<const JobList> edited = view.takeEditedList())
            current = std::move(edited);
        // Editing during the job may have shortened the list: the job ends there.
        if (z > current->size())
            break;
        state.Zeile = static_cast<int>(z);
        // A program stop or tool change: hold before the line, as the
        // pause button does, with the program's message.
        if (nextHold != holds.end() && nextHold->expandedIndex == z - 1) {
            view.showHoldMessage(nextHold->message);
            ++nextHold;
            state.PauseAngefordert = true;
            const bool goOn = hold(machine, state, run);
            view.showHoldMessage({});
            if (!goOn) {
                abortPath(machine, state, view);
                return JobEnd::Aborted;
            }
        }
        job.line = std::string((*current->lines)[z - 1]);
        prepareLine(job.line, job.travels, job.buffer);
        if (runBuffer(machine, state, job.buffer, job.outputs, &run))
            view.lineRun();
        job.line.clear();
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

// The start button (FraesBtnClick).
JobEnd startJob(MachineContext& machine, JobState& state, JobView& view, MoveBuffer& buffer, JobOptions& options)
{
    if (const std::optional<JobEnd> refused = refusedStart(machine, state, options))
        return *refused;

    const std::shared_ptr<const JobList> list = options.list ? options.list : std::make_shared<const JobList>();
    std::string line; // the line being run, for the message of an error
    options.moves = MoveTally{};
    JobEstimate estimate;
    KeepPulseTimes keep{options, estimate};
    try {
        // The integer settings have been checked: these convert.
        const JobOutputs outputs(machine.settings);
        TravelsPerPulse travels(machine.settings);
        beginJob(state, view, *list);
        std::optional<std::vector<std::size_t>> starts = markAndSkip(machine, state, view, *list, options);
        if (!starts)
            return JobEnd::MarkedLineGone;
        state.FraesAbbruch = false;
        state.FraesVorgang = true;
        view.setJobDisplaysVisible(true);
        view.drawZeroPoint();

        const std::size_t start = static_cast<std::size_t>(state.StartZeile);
        estimate = JobEstimate(list->view(), start - 1, machine.settings, state, options.pulseTimes);
        keep.started = true;
        JobRun job{list, buffer, outputs, travels, line};
        if (runLines(machine, state, view, job, options, estimate, std::move(*starts)) == JobEnd::Aborted)
            return JobEnd::Aborted;
    } catch (const std::exception& error) {
        return failJob(machine, state, view, error, line);
    }
    return completeJob(state, view);
}

} // namespace tarvelo
