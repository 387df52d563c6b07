// A dry run as the user starts it: `tarvelo-cli run` of a 200,000-line CAM
// pocket file (see cam_pocket.h) with the example machine's settings, the
// program itself run as a child, so the figure is what the user waits for.
// Time: the child's wall time. Counters: the machine time the run simulated
// (hours), the child's CPU time (s) and its peak resident memory (MB).
#include "cam_pocket.h"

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

constexpr int kFileLines = 200'000;

// Runs tarvelo-cli with the arguments, its stdout into outPath; false when
// it could not be run or did not end with status 0.
bool runCli(const char* file, const char* ini, const std::string& outPath, rusage& usage)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_WRONLY);
        if (out < 0 || null < 0 || ::dup2(out, 1) < 0 || ::dup2(null, 2) < 0)
            ::_exit(126);
        ::execl(TARVELO_CLI, "tarvelo-cli", "run", file, "--ini", ini, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (::wait4(pid, &status, 0, &usage) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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
    static const TemporaryFile file{writeCamPocket("tarvelo-run-bench", kFileLines)};
    const TemporaryFile out{file.path + ".out"};
    const std::string ini = std::string(TARVELO_SOURCE_DIR) + "/resources/examples/tarvelo.ini";
    double cpuSeconds = 0;
    long peakKb = 0;
    for (auto _ : state) {
        rusage usage{};
        const auto start = std::chrono::steady_clock::now();
        const bool ok = runCli(file.path.c_str(), ini.c_str(), out.path, usage);
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        if (!ok) {
            state.SkipWithError("tarvelo-cli run did not complete the job");
            return;
        }
        state.SetIterationTime(wall.count());
        cpuSeconds += double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 +
                      double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
        peakKb = std::max(peakKb, usage.ru_maxrss);
    }
    state.counters["machine_hours"] = machineMs(out.path) / 3.6e6;
    state.counters["cpu_s"] = cpuSeconds / double(state.iterations());
    state.counters["peak_MB"] = double(peakKb) / 1024.0;
    state.counters["lines"] = kFileLines;
}
BENCHMARK(DryRunCamFile)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

} // namespace
} // namespace tarvelo::bench

BENCHMARK_MAIN();
