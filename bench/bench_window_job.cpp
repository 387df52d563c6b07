// A job in the main window on the simulated machine, on the real clock and on
// the machine thread, while the window is resized and redrawn without pause
// and a modal message box is open: the example settings and script (speeds
// 230/230/110 pulses per second).
//
// Arguments: real-time priority asked for (1) or not (0); window busy (1) or
// idle (0). Counters: pulses_missed (sum over the axes of the difference to
// the same job in virtual time, which is what `tarvelo-cli run` counts),
// table_off (the same for the table position), the poll gaps on the machine
// thread (median, p99, max in microseconds, and how many were over 2 ms),
// realtime (1 when granted) and the load average at the start.
//
// BareTimerLoop is the yardstick for those gaps: a thread that does nothing
// but sleep to absolute 1 ms deadlines, with the same priority and for as
// long as the job runs. Gaps it sees come from the system (other work, the
// host of a virtual machine), not from Tarvelo.
#include "qt_benchmark_main.h"
#include <benchmark/benchmark.h>

#include "core/expansion.h"
#include "core/ini_file.h"
#include "core/machine_settings.h"
#include "core/script_file.h"
#include "machine/clock.h"
#include "machine/display_sink.h"
#include "machine/event_pump.h"
#include "machine/job.h"
#include "machine/poll_gaps.h"
#include "machine/realtime.h"
#include "machine/simulated_machine.h"
#include "machine/simulator_parameters.h"
#include "core/file_commands.h"
#include "ui/main_window/JobControls.h"
#include "ui/machine_bridge/MachineWorker.h"
#include "ui/main_window/panels/PreviewPanel.h"
#include "ui/ProgramWindows.h"
#include "ui/main_window/MainWindow.h"
#include "script_job_view.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifndef TARVELO_SOURCE_DIR
#error "TARVELO_SOURCE_DIR must name the source tree"
#endif

namespace tarvelo::bench {
namespace {

const std::string kExamples = std::string(TARVELO_SOURCE_DIR) + "/resources/examples/";

class SilentPrompter final : public Prompter {
public:
    PromptAnswer ask(const std::string&, const std::string&, PromptIcon, PromptButtons buttons) override
    {
        return buttons == PromptButtons::Ok || buttons == PromptButtons::OkCancel ? PromptAnswer::Ok
                                                                                  : PromptAnswer::Yes;
    }
};

class NoChooser final : public FileChooser {
public:
    std::optional<std::string> openFileName() override { return std::nullopt; }
    std::optional<std::string> saveFileName() override { return std::nullopt; }
};

struct Counts {
    long long pulses[3] = {0, 0, 0};
    double table[3] = {0, 0, 0};
};

MachineSettings settingsFrom(const std::string& ini)
{
    MachineSettings settings;
    loadAllSettings(ini, settings);
    return settings;
}

// The machine of a settings file on the simulator, on the given clock, and
// where its table started.
struct ExampleMachine {
    ExampleMachine(const std::string& ini, Clock& clock)
        : settings(settingsFrom(ini)), simulator(settings, clock, loadSimulatorParameters(IniFile(ini)))
    {
        for (Axis axis : kAllAxes)
            start[axisIndex(axis)] = simulator.tablePosition(axis);
    }
    // Sensor pulses and table travel so far.
    Counts counts()
    {
        simulator.update();
        Counts counts;
        for (Axis axis : kAllAxes) {
            counts.pulses[axisIndex(axis)] = simulator.sensorPulses(axis);
            counts.table[axisIndex(axis)] = simulator.tablePosition(axis) - start[axisIndex(axis)];
        }
        return counts;
    }

    MachineSettings settings;
    SimulatedMachine simulator;
    double start[3] = {0, 0, 0};
};

// The job as `tarvelo-cli run` runs it: virtual time, no window.
Counts virtualRun(const std::string& ini, const std::vector<std::string>& script)
{
    VirtualClock clock;
    ExampleMachine machine(ini, clock);
    FunctionEventPump events;
    SilentPrompter prompter;
    TextDisplaySink display;
    MachineContext context{machine.simulator, clock, events, machine.settings, prompter, display};
    JobState state;
    testing::ScriptJobView view(script);
    MoveBuffer buffer;
    startJob(context, state, view, buffer, view.list());
    return machine.counts();
}

double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

void WindowJob(benchmark::State& state)
{
    const bool askRealtime = state.range(0) != 0;
    const bool busy = state.range(1) != 0;
    QTemporaryDir dir;
    const std::string ini = dir.filePath("tarvelo.ini").toStdString();
    {
        std::ifstream in(kExamples + "tarvelo.ini", std::ios::binary);
        std::ofstream out(ini, std::ios::binary);
        out << in.rdbuf();
    }
    const std::string scriptPath = kExamples + "Beispiel.cnc";
    const std::vector<std::string> script = readScriptFile(scriptPath).lines;
    const Counts expected = virtualRun(ini, script);

    for (auto _ : state) {
        const double load = loadAverage();
        RealClock clock;
        ExampleMachine machine(ini, clock);
        SilentPrompter prompter;
        NoChooser chooser;
        MachineWorker worker(clock, prompter, askRealtime ? desktopRealtimeCalls() : RealtimeCalls{});
        ProgramWindows windows(ProgramSeams{machine.settings, machine.simulator, clock, prompter, chooser, ini,
                                            dir.path().toStdString(), scriptPath, &worker});
        TForm1& window = windows.mainWindow();
        window.show();
        QCoreApplication::processEvents();

        QEventLoop ended;
        QObject::connect(&window.job(), &JobControls::jobEnded, &ended, &QEventLoop::quit);
        // The window busy: resized and redrawn without pause, and a modal box.
        QTimer resize;
        int step = 0;
        QObject::connect(&resize, &QTimer::timeout, [&] {
            ++step;
            window.resize(700 + (step % 40) * 10, 500 + (step % 30) * 10);
            window.panel()->redrawAll();
        });
        QMessageBox box(QMessageBox::Information, QStringLiteral("Tarvelo"), QStringLiteral("Ein modales Fenster"),
                        QMessageBox::Ok, &window);
        if (busy) {
            resize.start(0);
            QTimer::singleShot(50, &window, [&box] { box.exec(); });
            QObject::connect(&window.job(), &JobControls::jobEnded, &box, [&box] { box.done(0); });
        }
        window.commandButton(QStringLiteral("FraesBtn"))->click();
        if (window.job().running())
            ended.exec();
        resize.stop();

        const Counts got = machine.counts();
        long long missed = 0;
        double tableOff = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            missed += std::llabs(got.pulses[i] - expected.pulses[i]);
            tableOff += std::fabs(got.table[i] - expected.table[i]);
        }
        const PollGapMeter& gaps = worker.gaps();
        state.counters["pulses_missed"] = double(missed);
        state.counters["table_off"] = tableOff;
        state.counters["gap_median_us"] = double(gaps.percentileUs(0.5));
        state.counters["gap_p99_us"] = double(gaps.percentileUs(0.99));
        state.counters["gap_max_us"] = double(gaps.longestUs());
        state.counters["gaps_over_2ms"] = double(gaps.late());
        state.counters["realtime"] = worker.realtime().granted() ? 1 : 0;
        state.counters["load"] = load;
        window.close();
    }
}
BENCHMARK(WindowJob)
    ->ArgNames({"rt", "busy"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BareTimerLoop(benchmark::State& state)
{
    const bool askRealtime = state.range(0) != 0;
    constexpr std::int64_t kRunUs = 39'000'000; // as long as the example job
    for (auto _ : state) {
        const double load = loadAverage();
        PollGapMeter gaps;
        bool granted = false;
        std::thread loop([&] {
            granted = askRealtime && makeCurrentThreadRealtime(desktopRealtimeCalls()).granted();
            RealClock clock;
            std::int64_t deadline = clock.nowUs();
            std::int64_t last = deadline;
            while (deadline < kRunUs) {
                deadline += 1000;
                clock.sleepUntilUs(deadline);
                const std::int64_t now = clock.nowUs();
                gaps.record(now - last);
                last = now;
            }
        });
        loop.join();
        state.counters["gap_median_us"] = double(gaps.percentileUs(0.5));
        state.counters["gap_p99_us"] = double(gaps.percentileUs(0.99));
        state.counters["gap_max_us"] = double(gaps.longestUs());
        state.counters["gaps_over_2ms"] = double(gaps.late());
        state.counters["realtime"] = granted ? 1 : 0;
        state.counters["load"] = load;
    }
}
BENCHMARK(BareTimerLoop)->ArgName("rt")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace tarvelo::bench

int main(int argc, char** argv) { return tarvelo::bench::qtBenchmarkMain(argc, argv); }
