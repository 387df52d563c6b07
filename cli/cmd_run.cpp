// tarvelo-cli run FILE.cnc [--ini FILE] [--trace] [--answer yes|no]: the job on
// the simulated machine in virtual time, through the same job code as the
// window. Messages go to stderr as "CAPTION: TEXT", questions get --answer.
//
// With --machine [--port CHOICE] the job runs on the port the settings name
// (or --port), on the real clock, on a machine thread at real-time priority
// where allowed: a progress line on a terminal, Ctrl+C takes the abort path,
// and a poll that came late is reported on stderr. --trace prints the writes
// as they happen, in the dry run's form, with the real milliseconds since the
// job's start.
#include "cli_commands.h"
#include "cli_gcode.h"
#include "cli_settings.h"

#include "core/expansion.h"
#include "core/job_list.h"
#include "core/ini_file.h"
#include "core/machine_settings.h"
#include "core/numbers.h"
#include "core/prompter.h"
#include "core/script_file.h"
#include "core/script_line.h"
#include "machine/clock.h"
#include "machine/display_sink.h"
#include "machine/emergency_stop.h"
#include "machine/event_pump.h"
#include "machine/job.h"
#include "machine/machine_context.h"
#include "machine/machine_thread.h"
#include "machine/poll_gaps.h"
#include "machine/port_factory.h"
#include "machine/realtime.h"
#include "machine/simulated_machine.h"
#include "interrupt.h"
#include "machine/job_progress_text.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace tarvelo::cli {

namespace {

const char* const kName = "tarvelo-cli run";
const char* const kRunUsage =
    "Aufruf: tarvelo-cli run FILE.cnc|FILE.ngc [--gcode] [--ini FILE] [--trace] [--answer yes|no] [--machine [--port CHOICE]]\n";

struct RunOptions {
    std::string scriptPath;
    std::string iniPath; // empty: the usual settings file
    bool trace = false;
    bool answerYes = true;
    bool gcode = false;
    bool machine = false;   // the real clock, the port of the settings, the machine thread
    std::string port;       // --port, with --machine only
};

std::optional<RunOptions> parseOptions(const Args& args)
{
    RunOptions options;
    std::string answer = "yes";
    if (!readArguments(args, options.scriptPath,
                       {{"--ini", &options.iniPath}, {"--answer", &answer}, {"--port", &options.port}},
                       {{"--trace", &options.trace}, {"--gcode", &options.gcode}, {"--machine", &options.machine}}) ||
        (answer != "yes" && answer != "no") || (!options.port.empty() && !options.machine))
        return std::nullopt;
    options.answerYes = answer == "yes";
    return options;
}

// For --trace: every write goes to the simulated machine and to stdout as it
// happens: virtual milliseconds since the start, a blank, the byte.
class TracingPort final : public Port {
public:
    TracingPort(Port& inner, const Clock& clock) : inner_(inner), clock_(clock) {}
    void write(int address, int value) override
    {
        inner_.write(address, value);
        std::cout << clock_.nowUs() / 1000 << ' ' << (value & 0xFF) << '\n';
    }
    int read(int address) override { return inner_.read(address); }
    std::string describe() const override { return inner_.describe(); }
    bool isSimulated() const override { return inner_.isSimulated(); }
    std::optional<std::int64_t> nextStatusChangeUs() override { return inner_.nextStatusChangeUs(); }

private:
    Port& inner_;
    const Clock& clock_;
};

// The writes of a job on the machine thread, for --trace: the thread leaves
// each one in a ring (no lock, no allocation inside a poll) and the main
// thread prints them while the job runs. A ring that is full drops the write
// and counts it.
class WriteRing {
public:
    struct Entry {
        std::int64_t ms;
        int value;
    };
    // The machine thread.
    void push(Entry entry) noexcept
    {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == kSize) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        entries_[head % kSize] = entry;
        head_.store(head + 1, std::memory_order_release);
    }
    // The main thread: prints what came since the last call, "MS BYTE" a line.
    void print(std::ostream& out)
    {
        const std::size_t head = head_.load(std::memory_order_acquire);
        std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head)
            return;
        for (; tail != head; ++tail) {
            const Entry& entry = entries_[tail % kSize];
            out << entry.ms << ' ' << entry.value << '\n';
        }
        tail_.store(tail, std::memory_order_release);
        out.flush();
    }
    long long dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    static constexpr std::size_t kSize = std::size_t(1) << 16;
    std::array<Entry, kSize> entries_{};
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
    std::atomic<long long> dropped_{0};
};

// Every write goes to the port and, with --trace, into the ring with its
// real milliseconds since origin.
class RingTracingPort final : public Port {
public:
    RingTracingPort(Port& inner, const Clock& clock, WriteRing* ring) : inner_(inner), clock_(clock), ring_(ring) {}
    void write(int address, int value) override
    {
        inner_.write(address, value);
        if (ring_)
            ring_->push({(clock_.nowUs() - originUs_) / 1000, value & 0xFF});
    }
    int read(int address) override { return inner_.read(address); }
    std::string describe() const override { return inner_.describe(); }
    bool isSimulated() const override { return inner_.isSimulated(); }
    // The start of the job, on the machine thread before its first write.
    void setOrigin(std::int64_t us) { originUs_ = us; }

private:
    Port& inner_;
    const Clock& clock_;
    WriteRing* ring_;
    std::int64_t originUs_ = 0;
};

// The progress line on a terminal: rewritten in place, cleared before any
// other text on stderr and at the end.
class ProgressLine {
public:
    explicit ProgressLine(bool shown) : shown_(shown) {}
    void show(const std::string& text)
    {
        if (!shown_)
            return;
        std::cerr << "\r\033[K" << text << std::flush;
        drawn_ = true;
    }
    void clear()
    {
        if (drawn_)
            std::cerr << "\r\033[K" << std::flush;
        drawn_ = false;
    }

private:
    bool shown_;
    bool drawn_ = false;
};

class StderrPrompter final : public Prompter {
public:
    explicit StderrPrompter(bool answerYes, ProgressLine* progress = nullptr)
        : answerYes_(answerYes), progress_(progress)
    {
    }
    PromptAnswer ask(const std::string& caption, const std::string& text, PromptIcon,
                     PromptButtons buttons) override
    {
        if (progress_)
            progress_->clear();
        // One write: stderr is unbuffered, and a dry run may ask thousands of times.
        std::cerr << (caption + ": " + text + '\n');
        switch (buttons) {
        case PromptButtons::Ok: return PromptAnswer::Ok;
        case PromptButtons::OkCancel: return answerYes_ ? PromptAnswer::Ok : PromptAnswer::Cancel;
        default: return answerYes_ ? PromptAnswer::Yes : PromptAnswer::No;
        }
    }

private:
    bool answerYes_;
    ProgressLine* progress_;
};

// The list a job of the cli runs: a script's or a G-code file's, without
// line starts (the progress counts expanded lines) and without holds (the
// view holds the job itself, below). With no preview to report it, a script
// whose texts do not expand fails once the path is marked.
std::shared_ptr<const JobList> headlessList(const std::shared_ptr<const JobList>& full,
                                            std::exception_ptr expansionFailure = nullptr)
{
    auto list = std::make_shared<JobList>(*full);
    list->starts.clear();
    list->markedRefusal = expansionFailure;
    list->holds.clear();
    return list;
}

std::shared_ptr<const JobList> headlessList(const std::vector<std::string>& script)
{
    const ExpandedScript expanded = expandScript(script);
    return headlessList(scriptJobList(script, expanded), expanded.failure);
}

// The window's part of a job without a window: nothing drawn.
class HeadlessJobView final : public JobView {
public:
    HeadlessJobView() = default;
    // A converted G-code file: the job holds before each of its holds as the
    // pause button holds it.
    HeadlessJobView(std::vector<GcodeHold> holds, JobState& state) : holds_(std::move(holds)), state_(&state) {}
    void setControlsEnabled(bool) override {}
    void setAbortEnabled(bool) override {}
    void setJobDisplaysVisible(bool) override {}
    void markPath() override {}
    void lineRun() override {}
    void drawZeroPoint() override {}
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
        if (progress_)
            progress_->show(progressText(progress.linesDone, progress.linesTotal) + "  " +
                            remainingTimeText(progress.remainingMs));
    }
    void setProgressLine(ProgressLine* progress) { progress_ = progress; }

private:
    std::vector<GcodeHold> holds_;
    std::size_t nextHold_ = 0;
    JobState* state_ = nullptr;
    ProgressLine* progress_ = nullptr;
};

// The machine thread's event pump for the cli: a Ctrl+C or SIGTERM is the
// abort button, taken at the next poll.
class InterruptPump final : public EventPump {
public:
    explicit InterruptPump(JobState& state) : state_(state) {}
    void processEvents() override
    {
        if (takeInterrupt())
            state_.FraesAbbruch = true;
    }
    bool stopRequested() const noexcept override { return interruptWaiting(); }

private:
    JobState& state_;
};

// Sensor pulses as the status register shows them at the polls: for a real
// machine, where no simulator counts them.
class PulseCountingPort final : public Port {
public:
    PulseCountingPort(Port& inner, const MachineSettings& settings) : inner_(inner), settings_(settings) {}
    void write(int address, int value) override { inner_.write(address, value); }
    int read(int address) override
    {
        const int status = inner_.read(address);
        if (status != last_) {
            for (Axis axis : kAllAxes)
                if (status == sensor_[axisIndex(axis)])
                    ++pulses_[axisIndex(axis)];
            last_ = status;
        }
        return status;
    }
    std::string describe() const override { return inner_.describe(); }
    bool isSimulated() const override { return inner_.isSimulated(); }
    // The sensor values in force (before the job; they are no whole numbers: -1).
    void takeSensorValues()
    {
        const Setting sensors[3] = {Setting::XSens, Setting::YSens, Setting::ZSens};
        for (std::size_t i = 0; i < 3; ++i) {
            long long value = -1;
            sensor_[i] = tryParseInteger(settings_.text(sensors[i]), value) ? static_cast<int>(value) : -1;
        }
    }
    long long pulses(Axis axis) const { return pulses_[axisIndex(axis)]; }

private:
    Port& inner_;
    const MachineSettings& settings_;
    int sensor_[3] = {-1, -1, -1};
    long long pulses_[3] = {0, 0, 0};
    int last_ = -1;
};

int fail(const std::string& message)
{
    return reportFailure(kName, message);
}

// The table's travel in pulses since the start: X=.. Y=.. Z=..
void printTable(const SimulatedMachine& simulator, const double (&start)[3])
{
    std::cout << "Tischposition:";
    for (Axis axis : kAllAxes)
        std::cout << ' ' << axisLetter(axis) << '='
                  << std::llround(simulator.tablePosition(axis) - start[axisIndex(axis)]);
    std::cout << '\n';
}

// Exit status of a job that came to its end: 0, 1 for any other end, 3 for a
// finished job with late polls (its counts may be wrong).
constexpr int kLatePollsStatus = 3;

int runOnMachine(const RunOptions& options, MachineSettings& settings, const SimulatorParameters& simulation,
                 std::vector<std::string> script)
{
    RealClock clock;
    std::string choice;
    try {
        const std::string iniPath = settingsFileToRead(options.iniPath);
        choice = portChoiceText(IniFile(iniPath), options.port.empty() ? std::nullopt
                                                                        : std::optional<std::string>(options.port));
        (void)parsePortChoice(choice); // a bad --port or key is refused, not simulated
    } catch (const std::exception& e) {
        return fail(errorText(e));
    }
    OpenedPort opened = openPort(choice, settings, clock, simulation);
    if (!opened.warning.empty())
        return fail(opened.warning); // never a dry run where the machine was asked for

    auto ring = options.trace ? std::make_unique<WriteRing>() : nullptr;
    RingTracingPort traced(*opened.port, clock, ring.get());
    PulseCountingPort port(traced, settings);
    port.takeSensorValues();
    auto* simulator = dynamic_cast<SimulatedMachine*>(opened.port.get());
    double startTable[3] = {0, 0, 0};
    if (simulator)
        for (Axis axis : kAllAxes)
            startTable[axisIndex(axis)] = simulator->tablePosition(axis);

    // With --trace the writes are the progress: no line to mix with them.
    ProgressLine progress(!options.trace && (isatty(STDERR_FILENO) != 0 || isatty(STDOUT_FILENO) != 0));
    StderrPrompter prompter(options.answerYes, &progress);
    TextDisplaySink display;
    JobState state;
    InterruptPump events(state);
    PollGapMeter gaps;
    GapMeasuringClock measured(clock, gaps);
    MachineContext machine{port, measured, events, settings, prompter, display};
    HeadlessJobView view;
    view.setProgressLine(&progress);
    const std::shared_ptr<const JobList> list = headlessList(script);
    MoveBuffer buffer;

    catchInterrupts();
    RealtimeStatus realtime;
    JobEnd end = JobEnd::NotStarted;
    std::int64_t elapsedUs = 0;
    {
        MachineThread thread([&realtime] { realtime = makeCurrentThreadRealtime(systemRealtimeCalls()); });
        thread.run([] {});
        thread.waitIdle(); // the thread has asked for real time: say what it got
        std::cerr << kName << ": " << realtime.text() << '\n';
        std::atomic<bool> ended{false};
        thread.run([&] {
            const std::int64_t startUs = clock.nowUs();
            traced.setOrigin(startUs);
            end = startJob(machine, state, view, buffer, list);
            elapsedUs = clock.nowUs() - startUs;
            ended.store(true, std::memory_order_release);
        });
        // The writes are printed as they come, a few milliseconds late.
        while (ring && !ended.load(std::memory_order_acquire)) {
            ring->print(std::cout);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        thread.waitIdle();
    }
    if (ring) {
        ring->print(std::cout);
        if (ring->dropped() > 0)
            std::cerr << kName << ": " << ring->dropped()
                      << " Schreibzugriffe nicht ausgegeben (die Ausgabe kam nicht nach).\n";
    }
    progress.clear();
    if (simulator)
        simulator->update();

    std::cerr << kName << ": Abfragen der Sensoren: " << gaps.count() << ", Abstand Median "
              << gaps.percentileUs(0.5) << " us, p99 " << gaps.percentileUs(0.99) << " us, längster "
              << gaps.longestUs() << " us\n";
    const std::string report = gaps.report();
    if (!report.empty())
        std::cerr << kName << ": " << report << '\n';

    std::cout << "Maschinenzeit: " << elapsedUs / 1000 << " ms\n";
    const auto pulses = [&](Axis axis) {
        return simulator ? simulator->sensorPulses(axis) : port.pulses(axis);
    };
    std::cout << "Impulse: X=" << pulses(Axis::X) << " Y=" << pulses(Axis::Y) << " Z=" << pulses(Axis::Z) << '\n';
    if (simulator)
        printTable(*simulator, startTable);
    std::cout.flush();
    if (!std::cout)
        return fail("Die Ausgabe konnte nicht geschrieben werden.");
    if (end != JobEnd::Completed)
        return 1;
    return report.empty() ? 0 : kLatePollsStatus;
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
    // The job passes over lines the machine cannot read: said before it starts.
    if (const auto unreadable = unreadableLines(script); !unreadable.empty())
        std::cerr << kName << ": " << unreadableLinesMessage(unreadable) << '\n';

    if (options->machine)
        return runOnMachine(*options, settings, simulation, std::move(script));

    VirtualClock clock;
    SimulatedMachine simulator(settings, clock, simulation);
    TracingPort tracing(simulator, clock);
    // Without --trace the loops talk to the simulator itself: a poll is one call.
    Port& port = options->trace ? static_cast<Port&>(tracing) : simulator;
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
    HeadlessJobView view = program ? HeadlessJobView(program->holds, state) : HeadlessJobView();
    const std::shared_ptr<const JobList> list =
        program ? headlessList(gcodeJobList(std::make_shared<const GcodeProgram>(std::move(*program))))
                : headlessList(script);
    MoveBuffer buffer;

    double startTable[3];
    for (Axis axis : kAllAxes)
        startTable[axisIndex(axis)] = simulator.tablePosition(axis);

    JobOptions jobOptions;
    jobOptions.list = list;
    const JobEnd end = startJob(machine, state, view, buffer, jobOptions);
    simulator.update();

    std::cout << "Maschinenzeit: " << clock.nowUs() / 1000 << " ms\n";
    std::cout << "Impulse: X=" << simulator.sensorPulses(Axis::X) << " Y=" << simulator.sensorPulses(Axis::Y)
              << " Z=" << simulator.sensorPulses(Axis::Z) << '\n';
    printTable(simulator, startTable);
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
