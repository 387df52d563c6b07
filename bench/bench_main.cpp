// Preview speed: the full pass against a bare QPainter drawing the same
// segments, and the single-line pass of a running job on a short and a long
// expanded list. time_per_line is per line of the expanded list (1.9u = 1.9 µs).
#include "stress_script.h"

#include "preview/preview.h"
#include "render/qimage_canvas.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPen>

#include <stdexcept>
#include <vector>

namespace tarvelo::bench {
namespace {

constexpr int kWidth = 594; // the preview at the main window's design size
constexpr int kHeight = 232;

// Collects the segments a pass draws, with the pen they are drawn with.
class SegmentCanvas : public Canvas {
public:
    struct Segment {
        QPoint from, to;
        Rgb color;
        int width;
    };
    int width() const override { return kWidth; }
    int height() const override { return kHeight; }
    void setPenColor(Rgb c) override { color_ = c; }
    void setPenWidth(int w) override { width_ = w; }
    void setBrushColor(Rgb) override {}
    void moveTo(int x, int y) override { pen_ = QPoint(x, y); }
    void lineTo(int x, int y) override
    {
        segments.push_back({pen_, QPoint(x, y), color_, width_});
        pen_ = QPoint(x, y);
    }
    void rectangle(int, int, int, int) override {}
    void ellipse(int, int, int, int) override {}
    void floodFill(int, int, Rgb) override {}
    void keepCopy() override {}
    void restoreCopy() override {}

    std::vector<Segment> segments;

private:
    QPoint pen_;
    Rgb color_{};
    int width_ = 1;
};

void requireNoError(const std::optional<PassError>& error)
{
    if (error)
        throw std::runtime_error(error->message);
}

ViewState benchView()
{
    ViewState view;
    view.zeroX = 60;
    view.zeroY = 25;
    return view;
}

// The whole pass as the window runs it after a scroll or zoom: background
// restored, marker, every line of the expanded list, marker again.
void BM_FullPass(benchmark::State& state)
{
    const auto script = stressScript();
    const ViewState view = benchView();
    QImageCanvas canvas(kWidth, kHeight);
    machGitter(canvas, view);
    PreviewPass pass;
    Readouts readouts;
    requireNoError(pass.neuZeichnen(canvas, view, script, {}, readouts));
    for (auto _ : state) {
        requireNoError(pass.neuZeichnen(canvas, view, script, {}, readouts));
        benchmark::DoNotOptimize(canvas.image().constBits());
    }
    const double lines = static_cast<double>(pass.expandedList().size());
    state.counters["expanded_lines"] = lines;
    state.counters["time_per_line"] = benchmark::Counter(
        lines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FullPass)->Unit(benchmark::kMicrosecond);

// The same after an edit: the expanded list is built anew in every pass.
void BM_FullPassAfterEdit(benchmark::State& state)
{
    const auto script = stressScript();
    const ViewState view = benchView();
    QImageCanvas canvas(kWidth, kHeight);
    machGitter(canvas, view);
    std::size_t lines = 0;
    for (auto _ : state) {
        PreviewPass pass;
        Readouts readouts;
        requireNoError(pass.neuZeichnen(canvas, view, script, {}, readouts));
        lines = pass.expandedList().size();
        benchmark::DoNotOptimize(canvas.image().constBits());
    }
    state.counters["time_per_line"] = benchmark::Counter(
        static_cast<double>(lines),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FullPassAfterEdit)->Unit(benchmark::kMicrosecond);

// The floor: QPainter alone drawing the segments of the same pass (with the
// same pen changes) on an image of the same size.
void BM_BareQPainter(benchmark::State& state)
{
    const auto script = stressScript();
    const ViewState view = benchView();
    SegmentCanvas recorder;
    PreviewPass pass;
    Readouts readouts;
    requireNoError(pass.neuZeichnen(recorder, view, script, {}, readouts));
    const auto& segments = recorder.segments;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        Rgb color{1, 2, 3};
        int width = -1;
        for (const auto& s : segments) {
            if (!(s.color == color) || s.width != width) {
                color = s.color;
                width = s.width;
                painter.setPen(QPen(QColor(color.r, color.g, color.b), width, Qt::SolidLine,
                                    width > 1 ? Qt::RoundCap : Qt::SquareCap, Qt::RoundJoin));
            }
            painter.drawLine(s.from, s.to);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    const double lines = static_cast<double>(pass.expandedList().size());
    state.counters["segments"] = static_cast<double>(segments.size());
    state.counters["time_per_line"] = benchmark::Counter(
        lines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareQPainter)->Unit(benchmark::kMicrosecond);

// One executed line of a running job: the pass draws line Zeile over the
// picture. Both scripts have 1000 lines; the second one's loop makes its
// expanded list about 100 times as long.
void BM_JobLinePass(benchmark::State& state)
{
    const bool longList = state.range(0) != 0;
    const auto script = longList ? loopedMoves(1000, 99) : plainMoves(1000);
    const ViewState view = benchView();
    QImageCanvas canvas(kWidth, kHeight);
    machGitter(canvas, view);
    PreviewPass pass;
    Readouts readouts;
    PassFlags flags;
    flags.einfaerben = true;
    requireNoError(pass.neuZeichnen(canvas, view, script, flags, readouts));
    const int lines = static_cast<int>(pass.expandedList().size());
    flags = PassFlags{};
    flags.fraesVorgang = true;
    int zeile = lines / 2;
    for (auto _ : state) {
        flags.zeile = zeile;
        requireNoError(pass.neuZeichnen(canvas, view, script, flags, readouts));
        zeile = zeile < lines ? zeile + 1 : 1;
    }
    benchmark::DoNotOptimize(canvas.image().constBits());
    state.counters["expanded_lines"] = lines;
}
BENCHMARK(BM_JobLinePass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tarvelo::bench

BENCHMARK_MAIN();
