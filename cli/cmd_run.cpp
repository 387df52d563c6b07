// tarvelo-cli run FILE.cnc [--ini FILE] [--trace] [--answer yes|no]: the job on
// the simulated machine in virtual time, through the same job code as the
// window. Messages go to stderr as "CAPTION: TEXT", questions get --answer.
#include "cli_commands.h"
#include "cli_gcode.h"
#include "cli_settings.h"

#include "core/expansion.h"
#include "core/ini_file.h"
#include "core/machine_settings.h"
#include "core/prompter.h"
#include "core/script_file.h"
#include "machine/clock.h"
#include "machine/display_sink.h"
#include "machine/emergency_stop.h"
#include "machine/event_pump.h"
#include "machine/job.h"
#include "machine/machine_context.h"
#include "machine/simulated_machine.h"

#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::cli {

namespace {

const char* const kName = "tarvelo-cli run";
const char* const kRunUsage =
    "Aufruf: tarvelo-cli run FILE.cnc|FILE.ngc [--gcode] [--ini FILE] [--trace] [--answer yes|no]\n";

struct RunOptions {
    std::string scriptPath;
    std::string iniPath; // empty: the usual settings file
    bool trace = false;
    bool answerYes = true;
    bool gcode = false;
};

std::optional<RunOptions> parseOptions(const Args& args)
{
    RunOptions options;
    std::string answer = "yes";
    if (!readArguments(args, options.scriptPath, {{"--ini", &options.iniPath}, {"--answer", &answer}},
                       {{"--trace", &options.trace}, {"--gcode", &options.gcode}}) ||
        (answer != "yes" && answer != "no"))
        return std::nullopt;
    options.answerYes = answer == "yes";
    return options;
}

// Every write goes to the simulated machine and, with --trace, to stdout as it
// happens: virtual milliseconds since the start, a blank, the byte.
class TracingPort final : public Port {
public:
    TracingPort(Port& inner, const Clock& clock, bool print) : inner_(inner), clock_(clock), print_(print) {}
    void write(int address, int value) override
    {
        inner_.write(address, value);
        if (print_)
            std::cout << clock_.nowUs() / 1000 << ' ' << (value & 0xFF) << '\n';
    }
    int read(int address) override { return inner_.read(address); }
    std::string describe() const override { return inner_.describe(); }
    bool isSimulated() const override { return inner_.isSimulated(); }

private:
    Port& inner_;
    const Clock& clock_;
    bool print_;
};

class StderrPrompter final : public Prompter {
public:
    explicit StderrPrompter(bool answerYes) : answerYes_(answerYes) {}
    PromptAnswer ask(const std::string& caption, const std::string& text, PromptIcon,
                     PromptButtons buttons) override
    {
        std::cerr << caption << ": " << text << '\n';
        switch (buttons) {
        case PromptButtons::Ok: return PromptAnswer::Ok;
        case PromptButtons::OkCancel: return answerYes_ ? PromptAnswer::Ok : PromptAnswer::Cancel;
        default: return answerYes_ ? PromptAnswer::Yes : PromptAnswer::No;
        }
    }

private:
    bool answerYes_;
};

// The window's part of a job without a window: the expanded list, nothing drawn.
class HeadlessJobView final : public JobView {
public:
    explicit HeadlessJobView(std::vector<std::string> script) : script_(std::move(script)) {}
    // A converted G-code file: its list is run as it is, and the job holds
    // before each of its holds as the pause button holds it.
    HeadlessJobView(GcodeProgram program, JobState& state)
        : program_(std::move(program.expanded)), holds_(std::move(program.holds)), state_(&state), built_(true)
    {
    }
    void setControlsEnabled(bool) override {}
    void setAbortEnabled(bool) override {}
    void setJobDisplaysVisible(bool) override {}
    void expandLoops() override
    {
        if (!state_)
            list_ = tarvelo::expandLoops(script_);
    }
    void redraw() override
    {
        // The list changes only when the script does, which it cannot here.
        if (!built_) {
            list_ = buildExpandedList(script_);
            built_ = true;
        }
    }
    void drawZeroPoint() override {}
    LineView expandedList() const override { return state_ ? LineView(program_) : LineView(list_); }
    // Without script lines every expanded line counts as one: after linesDone
    // lines the next to run is the one of that index.
    void showProgress(const JobProgress& progress) override
    {
        bool hold = false;
        while (nextHold_ < holds_.size() && holds_[nextHold_].expandedIndex <= progress.linesDone) {
            if (holds_[nextHold_].expandedIndex == progress.linesDone) {
                std::cerr << kJobCaption << ": " << holds_[nextHold_].message << '\n';
                hold = true;
            }
            ++nextHold_;
        }
        if (hold)
            state_->PauseAngefordert = true;
    }

private:
    std::vector<std::string> script_;
    std::vector<std::string> list_;
    LineTable program_; // the converted G-code file, run as it is
    std::vector<GcodeHold> holds_;
    std::size_t nextHold_ = 0;
    JobState* state_ = nullptr;
    bool built_ = false;
};

int fail(const std::string& message)
{
    return reportFailure(kName, message);
}

} // namespace

int runRun(const Args& args)
{
    const auto options = parseOptions(args);
    if (!options) {
        std::cerr << kRunUsage;
        return 2;
    }

    MachineSettings settings;
    SimulatorParameters simulation;
    std::vector<std::string> script;
    std::optional<GcodeProgram> program;
    try {
        const std::string iniPath = settingsFileToRead(options->iniPath);
        loadAllSettings(iniPath, settings);
        std::vector<std::string> problems;
        simulation = loadSimulatorParameters(IniFile(iniPath), &problems);
        for (const auto& problem : problems)
            std::cerr << kName << ": " << problem << '\n';
        if (readsAsGcode(options->scriptPath, options->gcode))
            program = loadGcode(kName, options->scriptPath, settings);
        else
            script = readScriptFile(options->scriptPath).lines;
    } catch (const std::exception& e) {
        return fail(errorText(e));
    }

    VirtualClock clock;
    SimulatedMachine simulator(settings, clock, simulation);
    TracingPort port(simulator, clock, options->trace);
    JobState state;
    // Ctrl+C, SIGTERM, SIGHUP and SIGQUIT take the abort button's path where
    // the window would handle its events; the summary is printed all the same.
    emergency::installCrashStop();
    emergency::installTerminationRequest();
    // A job held at a stop of a G-code file goes on at once, as if
    // "Fortsetzen" had been pressed: outputs off, then on again and spin-up.
    FunctionEventPump events([&state] {
        if (emergency::terminationSignal() != 0)
            state.FraesAbbruch = true;
        if (state.Angehalten)
            state.PauseAngefordert = false;
    });
    events.setActsInVirtualTime(false);
    StderrPrompter prompter(options->answerYes);
    TextDisplaySink display;
    MachineContext machine{port, clock, events, settings, prompter, display};
    HeadlessJobView view = program ? HeadlessJobView(std::move(*program), state) : HeadlessJobView(std::move(script));
    std::vector<std::string> buffer;

    double startTable[3];
    for (Axis axis : kAllAxes)
        startTable[axisIndex(axis)] = simulator.tablePosition(axis);

    JobOptions jobOptions;
    const JobEnd end = FraesBtnClick(machine, state, view, buffer, jobOptions);
    simulator.update();

    std::cout << "Maschinenzeit: " << clock.nowUs() / 1000 << " ms\n";
    std::cout << "Impulse: X=" << simulator.sensorPulses(Axis::X) << " Y=" << simulator.sensorPulses(Axis::Y)
              << " Z=" << simulator.sensorPulses(Axis::Z) << '\n';
    std::cout << "Tischposition:";
    for (Axis axis : kAllAxes)
        std::cout << ' ' << axisLetter(axis) << '='
                  << std::llround(simulator.tablePosition(axis) - startTable[axisIndex(axis)]);
    std::cout << '\n';
    std::cout.flush();
    if (!std::cout)
        return fail("Die Ausgabe konnte nicht geschrieben werden.");
    emergency::reraiseTermination();
    const MoveTally& moves = jobOptions.moves;
    if (moves.skipped > 0 || moves.timedOut > 0) {
        std::cerr << kName << ": " << moves.skipped << " Fahrten übersprungen, " << moves.timedOut
                  << " wegen Zeitüberschreitung abgebrochen; der Tisch steht nicht dort, wo das Script ihn "
                     "hinstellt.\n";
        return 1;
    }
    return end == JobEnd::Completed ? 0 : 1;
}

} // namespace tarvelo::cli
