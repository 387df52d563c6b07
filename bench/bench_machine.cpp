// Machine loops: the 1 ms polling of an axis move on the real clock, and a job
// of about 1000 lines on the simulated machine in virtual time.
//
// PollingLoop: a move whose sensor never pulses, SignalPause 5000, so the
// loop polls for 5 s and ends by the pause time-out. Counters: the period
// between two status reads (median, 99th percentile and mean, microseconds) and the
// CPU time the thread used in per cent of the wall time.
// VirtualJob: machine time divided by wall time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "core/machine_settings.h"
#include "core/prompter.h"
#include "machine/axis_move.h"
#include "machine/clock.h"
#include "machine/display_sink.h"
#include "machine/event_pump.h"
#include "machine/job.h"
#include "machine/job_estimate.h"
#include "core/expansion.h"
#include "machine/simulated_machine.h"

namespace tarvelo::bench {
namespace {

class SilentPrompter final : public Prompter {
public:
    PromptAnswer ask(const std::string&, const std::string&, PromptIcon, PromptButtons) override
    {
        return PromptAnswer::Yes;
    }
};

// A port that never shows a pulse and keeps the time of every status read.
class IdlePort final : public Port {
public:
    explicit IdlePort(const Clock& clock) : clock_(clock) { reads.reserve(8000); }
    void write(int, int) override {}
    int read(int) override
    {
        reads.push_back(clock_.nowUs());
        return 120;
    }
    std::string describe() const override { return "leer"; }
    std::vector<std::int64_t> reads;

private:
    const Clock& clock_;
};

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void PollingLoop(benchmark::State& state)
{
    MachineSettings settings;
    settings.setText(Setting::SignalPause, "5000");
    RealClock clock;
    IdlePort port(clock);
    FunctionEventPump events;
    SilentPrompter prompter;
    TextDisplaySink display;
    MachineContext machine{port, clock, events, settings, prompter, display};
    double median = 0, p99 = 0, mean = 0, cpuPercent = 0;
    for (auto _ : state) {
        port.reads.clear();
        JobState job;
        job.SollWert = 10;
        const double cpuStart = threadCpuSeconds();
        const std::int64_t wallStart = clock.nowUs();
        runAxisMove(machine, job, AxisMove::XLi);
        const double wall = double(clock.nowUs() - wallStart) / 1e6;
        cpuPercent = 100.0 * (threadCpuSeconds() - cpuStart) / wall;

        // The first read is the one before the motor starts.
        std::vector<std::int64_t> periods;
        for (std::size_t i = 2; i < port.reads.size(); ++i)
            periods.push_back(port.reads[i] - port.reads[i - 1]);
        mean = double(port.reads.back() - port.reads[1]) / double(periods.size());
        std::sort(periods.begin(), periods.end());
        median = double(periods[periods.size() / 2]);
        p99 = double(periods[periods.size() * 99 / 100]);
    }
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
    state.counters["mean_us"] = mean;
    state.counters["cpu_percent"] = cpuPercent;
}
BENCHMARK(PollingLoop)->Iterations(1)->Unit(benchmark::kSecond);

std::vector<std::string> thousandLineScript()
{
    std::vector<std::string> script{"N000 G91"};
    const char* lines[] = {"G01  X1  Y0  Z0", "G01  X0  Y0,5  Z0", "G01  X-0,75  Y-0,25  Z0",
                           "G01  X0  Y0  Z-0,5", "G04 H4", "G01  X0  Y0  Z0,5"};
    for (int n = 1; n < 1000; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", n);
        script.push_back(std::string("N") + number + " " + lines[n % 6]);
    }
    return script;
}

class ListView final : public JobView {
public:
    explicit ListView(const std::vector<std::string>& lines)
    {
        auto built = std::make_shared<JobList>();
        built->lines = std::make_shared<const LineTable>(lines);
        list_ = std::move(built);
    }
    void setControlsEnabled(bool) override {}
    void setAbortEnabled(bool) override {}
    void setJobDisplaysVisible(bool) override {}
    void markPath() override {}
    void lineRun() override {}
    void drawZeroPoint() override {}
    const std::shared_ptr<const JobList>& list() const { return list_; }

private:
    std::shared_ptr<const JobList> list_;
};

void VirtualJob(benchmark::State& state)
{
    MachineSettings settings;
    for (Setting travel : {Setting::XTakt, Setting::YTakt, Setting::ZTakt})
        settings.setText(travel, "0,25");
    settings.setText(Setting::XRe, "128");
    ListView view(buildExpandedList(thousandLineScript()));
    std::int64_t machineUs = 0;
    for (auto _ : state) {
        VirtualClock clock;
        SimulatedMachine simulator(settings, clock);
        FunctionEventPump events;
        SilentPrompter prompter;
        TextDisplaySink display;
        MachineContext machine{simulator, clock, events, settings, prompter, display};
        JobState job;
        MoveBuffer buffer;
        if (startJob(machine, job, view, buffer, view.list()) != JobEnd::Completed)
            state.SkipWithError("the job did not complete");
        machineUs += clock.nowUs();
    }
    // Machine seconds per wall second.
    state.counters["machine_per_wall"] =
        benchmark::Counter(double(machineUs) / 1e6, benchmark::Counter::kIsRate);
    state.counters["lines"] = double(view.list()->size());
}
BENCHMARK(VirtualJob)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a job spends before its first line on the time estimate: every line of
// the expanded list prepared once and summed, then the time left after each
// line as the job asks for it. Counter: the time per line of the list.
void JobEstimatePreparation(benchmark::State& state)
{
    MachineSettings settings;
    for (Setting travel : {Setting::XTakt, Setting::YTakt, Setting::ZTakt})
        settings.setText(travel, "0,25");
    std::vector<std::string> list;
    const std::vector<std::string> thousand = buildExpandedList(thousandLineScript());
    while (list.size() < static_cast<std::size_t>(state.range(0)))
        list.insert(list.end(), thousand.begin(), thousand.end());
    list.resize(static_cast<std::size_t>(state.range(0)));
    const JobState job;
    long long sink = 0;
    for (auto _ : state) {
        JobEstimate estimate(list, 0, settings, job, PulseTimes{});
        for (std::size_t line = 1; line <= list.size(); ++line)
            sink += estimate.remainingMs(line);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["time_per_line"] = benchmark::Counter(
        double(state.iterations()) * double(list.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(JobEstimatePreparation)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarvelo::bench

BENCHMARK_MAIN();
