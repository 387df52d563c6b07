// Opening a CAM file with the whole program, side by side with LinuxCNC's
// rs274 reading the same 200,000-line pocket file (cam_pocket.h): `tarvelo-cli
// render` (read, convert, the full preview, the PNG) and `rs274` each run as
// a child, their processor time and peak resident memory measured alike. This
// benchmark holds nothing itself, so that a child's peak memory (which on
// Linux starts from its parent's at the exec) is its own; the memory per file
// line is counted over the same command on a file of a few lines.
#include "cam_pocket.h"
#include "child_run.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace tarvelo::bench {
namespace {

constexpr int kFileLines = kCamPocketLines;

const std::string& camFile() { return camPocketFile("tarvelo-open-bench"); }

std::string findRs274()
{
    const char* env = std::getenv("PATH");
    std::istringstream folders(env ? env : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/rs274";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Runs the command once an iteration and puts its processor time per run
// and its peak memory per file line into the counters; returns the peak.
double runEachIteration(benchmark::State& state, const std::vector<std::string>& command, const char* failure)
{
    double cpu = 0;
    double peak = 0;
    for (auto _ : state) {
        const ChildRun run = runChild(command);
        if (!run.ok)
            state.SkipWithError(failure);
        cpu += run.cpuSeconds;
        peak = std::max(peak, run.peakRssBytes);
    }
    state.counters["child_cpu_ms_per_run"] = cpu * 1000.0 / static_cast<double>(state.iterations());
    state.counters["child_peak_rss_bytes_per_file_line"] = peak / static_cast<double>(kFileLines);
    state.counters["time_per_file_line"] = benchmark::Counter(
        static_cast<double>(kFileLines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    return peak;
}

// rs274 reading the same file and writing its canonical commands.
void BM_Rs274SameFile(benchmark::State& state)
{
    const std::string rs274 = findRs274();
    if (rs274.empty()) {
        state.SkipWithError("rs274 (linuxcnc-uspace) ist nicht installiert");
        return;
    }
    const std::string& path = camFile();
    const std::string tools = path + ".tbl";
    const std::string out = path + ".out";
    std::ofstream(tools) << "T1 P1 D3 ;\n";
    runEachIteration(state, {rs274, "-t", tools, "-g", path, out}, "rs274 hat die Datei nicht gelesen");
    std::remove(tools.c_str());
    std::remove(out.c_str());
}
BENCHMARK(BM_Rs274SameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// `tarvelo-cli render` of the same file as a user runs it: read, convert, the
// full preview and the PNG. Its processor time stands beside rs274's above;
// its memory is counted per file line over the same command on a file of a
// few lines, so the program's own start-up (Qt, the picture) is left out.
void BM_CliRenderSameFile(benchmark::State& state)
{
    const std::string cli = TARVELO_CLI_PATH;
    const std::string ini = std::string(TARVELO_SOURCE_DIR) + "/resources/examples/tarvelo.ini";
    const std::string& path = camFile();
    const std::string png = path + ".png";
    const std::string tiny = path + ".tiny.ngc";
    std::ofstream(tiny) << "G90 G21\nG1 X10 Y5 F500\nG2 X20 Y5 I5 J0\nM30\n";
    const ChildRun small = runChild({cli, "render", tiny, "-o", png, "--ini", ini});
    if (!small.ok)
        state.SkipWithError("tarvelo-cli render hat die kleine Datei nicht gezeichnet");
    const double peak = runEachIteration(state, {cli, "render", path, "-o", png, "--ini", ini},
                                         "tarvelo-cli render hat die Datei nicht gezeichnet");
    state.counters["peak_rss_bytes_per_file_line_over_tiny_file"] =
        (peak - small.peakRssBytes) / static_cast<double>(kFileLines);
    std::remove(png.c_str());
    std::remove(tiny.c_str());
}
BENCHMARK(BM_CliRenderSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tarvelo::bench

BENCHMARK_MAIN();
