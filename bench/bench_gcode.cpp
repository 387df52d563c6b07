// Opening a G-code file from a CAM program: read, convert and the first full
// preview on a QImage canvas as the window draws it, beside LinuxCNC's rs274
// interpreting the same file (skipped when rs274 is not installed). The file
// has 200,000 lines: G90 G21, straight cuts, arcs with I and J, Z moves.
// time_per_file_line is per line of the file; bytes_per_file_line is the heap
// the converted program and the preview hold afterwards. BM_CliRenderSameFile
// and BM_Rs274SameFile compare the whole programs on the file: processor time
// per run and peak resident memory, each measured on its own child process.
#include "core/gcode_program.h"
#include "core/machine_settings.h"
#include "preview/preview.h"
#include "render/qimage_canvas.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <vector>
#include <algorithm>
#include <unistd.h>

extern char** environ;

namespace tarvelo::bench {
namespace {

constexpr int kFileLines = 200'000;

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// A pocket cleared ring by ring at several depths, as CAM programs write it:
// every ring is four straight sides and four rounded corners (G3 with I/J),
// entered by a plunge; between depths a rapid lift and return.
// The generated file, removed when the benchmark ends.
struct TemporaryFile {
    std::string path;
    ~TemporaryFile() { std::remove(path.c_str()); }
};

const std::string& camFile()
{
    static const TemporaryFile file{[] {
        const std::string name =
            (std::filesystem::temp_directory_path() / ("tarvelo-bench-" + std::to_string(::getpid()) + ".ngc"))
                .string();
        std::ofstream out(name);
        out << "(Tasche 40 x 30 mm, Fraeser 3 mm)\nG90 G21 G17 G94\nT1 M6\nM3 S18000\nG0 Z5\nG0 X0 Y0\n";
        int lines = 6;
        int ring = 0;
        while (lines < kFileLines - 3) {
            const double depth = -0.3 * (1 + (ring / 40) % 10);
            const double inset = 0.27 * (ring % 40);
            const double x0 = inset, y0 = inset, x1 = 40 - inset, y1 = 30 - inset;
            const double r = 2.0;
            if (ring % 40 == 0) {
                out << "G0 Z2\nG0 X" << number(x0 + r) << " Y" << number(y0) << "\nG1 Z" << number(depth)
                    << " F150\n";
                lines += 3;
            }
            out << "G1 X" << number(x1 - r) << " Y" << number(y0) << " F800\n"
                << "G3 X" << number(x1) << " Y" << number(y0 + r) << " I0 J" << number(r) << "\n"
                << "G1 X" << number(x1) << " Y" << number(y1 - r) << "\n"
                << "G3 X" << number(x1 - r) << " Y" << number(y1) << " I" << number(-r) << " J0\n"
                << "G1 X" << number(x0 + r) << " Y" << number(y1) << "\n"
                << "G3 X" << number(x0) << " Y" << number(y1 - r) << " I0 J" << number(-r) << "\n"
                << "G1 X" << number(x0) << " Y" << number(y0 + r) << "\n"
                << "G3 X" << number(x0 + r) << " Y" << number(y0) << " I" << number(r) << " J0\n";
            lines += 8;
            // The next ring starts further in.
            out << "G1 X" << number(x0 + 0.27 + r) << " Y" << number(y0 + 0.27) << "\n";
            ++lines;
            ++ring;
        }
        out << "G0 Z5\nM5\nM30\n";
        return name;
    }()};
    return file.path;
}

MachineSettings machine()
{
    MachineSettings settings;
    settings.setText(Setting::XTakt, "0,04347826087");
    settings.setText(Setting::YTakt, "0,04347826087");
    settings.setText(Setting::ZTakt, "0,25");
    return settings;
}

void BM_GcodeOpenConvertAndPreview(benchmark::State& state)
{
    const std::string& path = camFile();
    const MachineSettings settings = machine();
    ViewState view;
    view.zoom = 5;
    std::size_t fileLines = 0;
    std::size_t expandedLines = 0;
    double bytes = 0;
    for (auto _ : state) {
        // Heap in use plus the large blocks malloc maps on their own.
        const auto inUse = [] {
            const struct mallinfo2 info = ::mallinfo2();
            return info.uordblks + info.hblkhd;
        };
        const std::size_t before = inUse();
        QImageCanvas canvas(594, 232);
        machGitter(canvas, view);
        auto program = std::make_shared<GcodeProgram>(readGcodeFile(path, settings));
        PreviewPass pass;
        // The window keeps the program and shares its list with the preview.
        pass.setPreparedList(std::shared_ptr<const LineTable>(program, &program->expanded),
                             PreviewPass::Rounding::FollowPath);
        Readouts readouts;
        const auto error = pass.neuZeichnen(canvas, view, {}, {}, readouts);
        if (error)
            state.SkipWithError(error->message.c_str());
        benchmark::DoNotOptimize(canvas.image().constBits());
        const std::size_t after = inUse();
        const std::size_t canvasBytes = 3u * 594u * 232u * 4u;
        bytes = static_cast<double>(after - before) - static_cast<double>(canvasBytes);
        fileLines = program->fileLines.size();
        expandedLines = program->expanded.size();
    }
    state.counters["file_lines"] = static_cast<double>(fileLines);
    state.counters["expanded_lines"] = static_cast<double>(expandedLines);
    state.counters["bytes_per_file_line"] = bytes / static_cast<double>(fileLines);
    state.counters["time_per_file_line"] = benchmark::Counter(
        static_cast<double>(fileLines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GcodeOpenConvertAndPreview)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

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

// One run of a program as a child: its processor time and its peak resident
// memory, its output thrown away. The machine may be busy: the child's
// processor time is the fair comparison between two programs.
struct ChildRun {
    double cpuSeconds = 0;
    double peakRssBytes = 0;
    bool ok = false;
};

ChildRun runChild(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakRssBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    return run;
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
    double cpu = 0;
    double peak = 0;
    for (auto _ : state) {
        const ChildRun run = runChild({rs274, "-t", tools, "-g", path, out});
        if (!run.ok)
            state.SkipWithError("rs274 hat die Datei nicht gelesen");
        cpu += run.cpuSeconds;
        peak = std::max(peak, run.peakRssBytes);
    }
    state.counters["child_cpu_ms_per_run"] = cpu * 1000.0 / static_cast<double>(state.iterations());
    state.counters["child_peak_rss_bytes_per_file_line"] = peak / static_cast<double>(kFileLines);
    state.counters["time_per_file_line"] = benchmark::Counter(
        static_cast<double>(kFileLines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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
    double cpu = 0;
    double peak = 0;
    for (auto _ : state) {
        const ChildRun run = runChild({cli, "render", path, "-o", png, "--ini", ini});
        if (!run.ok)
            state.SkipWithError("tarvelo-cli render hat die Datei nicht gezeichnet");
        cpu += run.cpuSeconds;
        peak = std::max(peak, run.peakRssBytes);
    }
    state.counters["child_cpu_ms_per_run"] = cpu * 1000.0 / static_cast<double>(state.iterations());
    state.counters["child_peak_rss_bytes_per_file_line"] = peak / static_cast<double>(kFileLines);
    state.counters["peak_rss_bytes_per_file_line_over_tiny_file"] =
        (peak - small.peakRssBytes) / static_cast<double>(kFileLines);
    std::remove(png.c_str());
    std::remove(tiny.c_str());
}
BENCHMARK(BM_CliRenderSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tarvelo::bench
