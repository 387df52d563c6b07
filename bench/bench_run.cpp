// A dry run as the user starts it: `tarvelo-cli run` of a 200,000-line CAM
// pocket file (see cam_pocket.h) with the example machine's settings, the
// program itself run as a child, so the figure is what the user waits for.
// Time: the child's wall time. Counters: the machine time the run simulated
// (hours), the child's CPU time (s) and its peak resident memory (MB).
#include "cam_pocket.h"
#include "child_run.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvelo::bench {
namespace {

constexpr int kFileLines = kCamPocketLines;

// "Maschinenzeit: 123 ms" of the summary, -1 when missing.
double machineMs(const std::string& outPath)
{
    std::ifstream in(outPath);
    std::string line;
    const std::string prefix = "Maschinenzeit: ";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size()));
    return -1;
}

void DryRunCamFile(benchmark::State& state)
{
    const std::string& path = camPocketFile("tarvelo-run-bench");
    const TemporaryFile out{path + ".out"};
    const std::string ini = std::string(TARVELO_SOURCE_DIR) + "/resources/examples/tarvelo.ini";
    double cpuSeconds = 0;
    double peakBytes = 0;
    for (auto _ : state) {
        const ChildRun run = runChild({TARVELO_CLI, "run", path, "--ini", ini}, out.path);
        if (!run.ok) {
            state.SkipWithError("tarvelo-cli run did not complete the job");
            return;
        }
        state.SetIterationTime(run.wallSeconds);
        cpuSeconds += run.cpuSeconds;
        peakBytes = std::max(peakBytes, run.peakRssBytes);
    }
    state.counters["machine_hours"] = machineMs(out.path) / 3.6e6;
    state.counters["cpu_s"] = cpuSeconds / double(state.iterations());
    state.counters["peak_MB"] = peakBytes / (1024.0 * 1024.0);
    state.counters["lines"] = kFileLines;
}
BENCHMARK(DryRunCamFile)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

} // namespace
} // namespace tarvelo::bench

BENCHMARK_MAIN();
