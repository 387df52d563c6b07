// Opening a G-code file from a CAM program: read, convert and the first full
// preview on a QImage canvas as the window draws it, beside LinuxCNC's rs274
// interpreting the same file (skipped when rs274 is not installed). The file
// has 200,000 lines: G90 G21, straight cuts, arcs with I and J, Z moves.
// time_per_file_line is per line of the file; bytes_per_file_line is the heap
// the converted program and the preview hold afterwards. BM_CliRenderSameFile
// and BM_Rs274SameFile compare the whole programs on the file: processor time
// per run and peak resident memory, each measured on its own child process.
#include "cam_pocket.h"
#include "child_run.h"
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
#include <vector>
#include <algorithm>
#include <unistd.h>


namespace tarvelo::bench {
namespace {

constexpr int kFileLines = 200'000;

const std::string& camFile()
{
    static const TemporaryFile file{writeCamPocket("tarvelo-bench", kFileLines)};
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
