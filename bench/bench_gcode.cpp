// Opening a G-code file from a CAM program: read, convert and the first full
// preview on a QImage canvas as the window draws it. The file
// has 200,000 lines: G90 G21, straight cuts, arcs with I and J, Z moves.
// time_per_file_line is per line of the file; bytes_per_file_line is the heap
// the converted program and the preview hold afterwards. The whole programs
// side by side on the file: bench_open.cpp.
#include "cam_pocket.h"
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
#include <string>
#include <vector>
#include <algorithm>
#include <unistd.h>


namespace tarvelo::bench {
namespace {

constexpr int kFileLines = kCamPocketLines;

const std::string& camFile() { return camPocketFile("tarvelo-bench"); }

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

} // namespace
} // namespace tarvelo::bench
