// The 3-D view with a large path: building the segments of a 3-D surfacing
// file's expanded list (730,000 lines: 600,000 segments), and drawing frames
// of them turned between two directions, whole and from the coarse copy the
// view draws while the mouse turns it. Needs OpenGL: run under X (DISPLAY, e.g. xvfb-run) so the
// offscreen platform reaches Mesa; frames are read back, so the time of a
// frame includes waiting for it to be finished.
#include "qt_benchmark_main.h"
#include "core/machine_settings.h"
#include "core/numbers.h"
#include "preview/path3d.h"
#include "travel_settings.h"
#include "ui/view3d/PathView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace tarvelo::bench {
namespace {

// A surfacing raster as a G-code file converts: rows of short cuts in X whose
// depth follows a wavy surface, single-axis lines as the converter writes
// them, and a rapid back at the end of each row.
std::vector<std::string> surfacingList(std::size_t segments)
{
    std::vector<std::string> lines{"N000 G91"};
    lines.reserve(segments + 16);
    constexpr int kPerRow = 1000;
    int row = 0;
    long long zAt = 0; // in 0,01 mm
    while (lines.size() < segments) {
        for (int i = 0; i < kPerRow / 2 && lines.size() < segments; ++i) {
            lines.push_back("Q000 G01  X0,1  Y0  Z0");
            const auto z = static_cast<long long>(std::lround(100.0 * std::sin(i * 0.02) * std::cos(row * 0.05)));
            lines.push_back("Q000 G01  X0  Y0  Z" + formatGeneral(static_cast<double>(z - zAt) / 100.0));
            zAt = z;
        }
        lines.push_back("Q000 G01  X-50  Y0,2  Z0  (G0)");
        ++row;
    }
    return lines;
}

MachineSettings fineTravel() { return testing::travelSettings("0,01", "0,01", "0,01"); }

void BuildPath(benchmark::State& state)
{
    const std::vector<std::string> list = surfacingList(static_cast<std::size_t>(state.range(0)));
    const MachineSettings settings = fineTravel();
    std::size_t segments = 0;
    for (auto _ : state) {
        const Path3d path = buildPath3d(list, settings);
        segments = path.segments.size();
        benchmark::DoNotOptimize(segments);
    }
    state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BuildPath)->Arg(730'000)->Unit(benchmark::kMillisecond);

void DrawFrame(benchmark::State& state)
{
    const std::vector<std::string> list = surfacingList(static_cast<std::size_t>(state.range(0)));
    const auto path = std::make_shared<const Path3d>(buildPath3d(list, fineTravel()));
    PathView view;
    view.resize(800, 600);
    view.setPath(path, true);
    view.setRunLines(0, list.size() / 2); // half of it run: the job's picture
    if (view.grabFramebuffer().isNull() || !view.isValid()) {
        state.SkipWithError("no OpenGL context (run under X, e.g. xvfb-run)");
        return;
    }
    view.setTurning(state.range(1) != 0);
    bool top = false;
    for (auto _ : state) {
        view.showPreset(top ? PathView::Preset::Top : PathView::Preset::Iso);
        top = !top;
        const QImage frame = view.grabFramebuffer();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["segments"] = static_cast<double>(path->segments.size());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// turning 1: the coarse copy drawn while the mouse turns the view.
BENCHMARK(DrawFrame)
    ->ArgNames({"lines", "turning"})
    ->Args({730'000, 0})
    ->Args({730'000, 1})
    ->Args({1'000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace tarvelo::bench

int main(int argc, char** argv) { return tarvelo::bench::qtBenchmarkMain(argc, argv); }
