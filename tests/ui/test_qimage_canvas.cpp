#include "render/qimage_canvas.h"

#include "preview/preview.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <array>
#include <cstdint>
#include <vector>

namespace tarvelo {
namespace {

QRgb at(QImageCanvas& canvas, int x, int y) { return canvas.image().pixel(x, y) & 0xFFFFFF; }

constexpr QRgb kWhitePx = 0xFFFFFF;
constexpr QRgb kBlackPx = 0x000000;

TEST(QImageCanvas, ThinLineCoversBothEndsAndNothingMore)
{
    QImageCanvas canvas(20, 10);
    canvas.setPenColor(colors::kRed);
    canvas.moveTo(2, 3);
    canvas.lineTo(8, 3);
    for (int x = 2; x <= 8; ++x)
        EXPECT_EQ(at(canvas, x, 3), 0xFF0000u) << x;
    EXPECT_EQ(at(canvas, 1, 3), kWhitePx);
    EXPECT_EQ(at(canvas, 9, 3), kWhitePx);
    EXPECT_EQ(at(canvas, 5, 2), kWhitePx);
    EXPECT_EQ(at(canvas, 5, 4), kWhitePx);
}

TEST(QImageCanvas, RectangleExcludesRightAndBottomEdge)
{
    QImageCanvas canvas(10, 10);
    canvas.setPenColor(colors::kBlack);
    canvas.setBrushColor(colors::kYellow);
    canvas.rectangle(1, 1, 6, 5);
    EXPECT_EQ(at(canvas, 1, 1), kBlackPx);
    EXPECT_EQ(at(canvas, 5, 4), kBlackPx);
    EXPECT_EQ(at(canvas, 6, 4), kWhitePx);
    EXPECT_EQ(at(canvas, 5, 5), kWhitePx);
    EXPECT_EQ(at(canvas, 3, 2), 0xFFFF00u); // filled with the brush
}

TEST(QImageCanvas, WidePenIsAsWideAsTheCut)
{
    QImageCanvas canvas(100, 100);
    canvas.setPenWidth(40);
    canvas.moveTo(20, 50);
    canvas.lineTo(80, 50);
    int covered = 0;
    for (int y = 0; y < 100; ++y)
        covered += at(canvas, 50, y) == kBlackPx;
    EXPECT_GE(covered, 39);
    EXPECT_LE(covered, 41);
}

TEST(QImageCanvas, MarkerQuarterIsFloodedUpToItsBorder)
{
    QImageCanvas canvas(60, 60);
    Readouts r;
    machNullPunkt(canvas, ViewState{}, r);
    EXPECT_EQ(at(canvas, 27, 27), kBlackPx);  // the lower right quarter
    EXPECT_EQ(at(canvas, 30, 29), kBlackPx);
    EXPECT_EQ(at(canvas, 23, 27), kWhitePx);  // the other quarters stay white
    EXPECT_EQ(at(canvas, 27, 23), kWhitePx);
    EXPECT_EQ(at(canvas, 30, 31), kWhitePx);  // between the two circles
    EXPECT_EQ(at(canvas, 25, 15), kBlackPx);  // outer circle, 10 px round the centre
    EXPECT_EQ(at(canvas, 35, 25), kBlackPx);
    EXPECT_EQ(at(canvas, 36, 25), kWhitePx);
    EXPECT_EQ(at(canvas, 40, 40), kWhitePx);
}

TEST(QImageCanvas, FloodFillStaysInsideAndIgnoresBorderSeedAndOutside)
{
    QImageCanvas canvas(200, 120);
    canvas.setPenColor(colors::kBlack);
    canvas.setBrushColor(colors::kWhite);
    canvas.rectangle(10, 10, 190, 110);
    canvas.moveTo(100, 10); // a wall with a gap at the bottom
    canvas.lineTo(100, 100);
    canvas.setBrushColor(colors::kRed);
    canvas.floodFill(-1, 5, colors::kBlack);
    canvas.floodFill(100, 50, colors::kBlack); // on the border: nothing
    EXPECT_EQ(at(canvas, 150, 50), kWhitePx);
    canvas.floodFill(50, 50, colors::kBlack);
    EXPECT_EQ(at(canvas, 50, 50), 0xFF0000u);
    EXPECT_EQ(at(canvas, 150, 50), 0xFF0000u); // through the gap
    EXPECT_EQ(at(canvas, 100, 105), 0xFF0000u);
    EXPECT_EQ(at(canvas, 5, 5), kWhitePx);       // outside the frame
    EXPECT_EQ(at(canvas, 100, 50), kBlackPx);
}

TEST(QImageCanvas, KeptCopyComesBackAndResizeDropsIt)
{
    QImageCanvas canvas(30, 30);
    canvas.moveTo(0, 0);
    canvas.lineTo(29, 0);
    canvas.keepCopy();
    canvas.moveTo(0, 10);
    canvas.lineTo(29, 10);
    canvas.restoreCopy();
    EXPECT_EQ(at(canvas, 5, 0), kBlackPx);
    EXPECT_EQ(at(canvas, 5, 10), kWhitePx);
    canvas.resize(40, 20);
    canvas.restoreCopy();
    EXPECT_EQ(canvas.image().size(), QSize(40, 20));
    EXPECT_EQ(at(canvas, 5, 0), kWhitePx);
}

TEST(QImageCanvas, PassDrawsTheMoveInYellowOverTheGrid)
{
    QImageCanvas canvas(594, 232);
    ViewState view;
    machGitter(canvas, view);
    EXPECT_EQ(at(canvas, 5, 100), 0xC0C0C0u); // a grid line at zoom 5
    PreviewPass pass;
    Readouts r;
    PassFlags flags;
    flags.einfaerben = true;
    ASSERT_FALSE(pass.neuZeichnen(canvas, view, {"N000 G91", "N001 G01  X20  Y-10  Z0"}, flags, r));
    EXPECT_EQ(r.xPos, 125);
    EXPECT_EQ(r.yPos, 75);
    EXPECT_EQ(at(canvas, 100, 62), 0xFFFF00u); // midway along the cut
    EXPECT_EQ(at(canvas, 27, 27), kBlackPx);  // the marker over it
}

} // namespace
} // namespace tarvelo

namespace tarvelo {
namespace {

// The same strokes straight onto a QImage with the canvas's pens, none left out.
QImage strokedByHand(const std::vector<std::array<int, 7>>& strokes, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const auto& [x1, y1, x2, y2, width, rgb, fill] : strokes) {
        if (fill) {
            p.fillRect(QRect(x1, y1, x2, y2), QColor(QRgb(static_cast<unsigned>(rgb))));
            continue;
        }
        p.setPen(QPen(QColor(QRgb(static_cast<unsigned>(rgb))), width, Qt::SolidLine,
                      width > 1 ? Qt::RoundCap : Qt::SquareCap, Qt::RoundJoin));
        p.drawLine(x1, y1, x2, y2);
    }
    return image;
}

// Wide strokes come from stamps: whatever the stroke, wherever it lies (over
// an edge, off the picture), in whichever order and colour, the picture is the
// one QPainter draws stroke by stroke.
TEST(QImageCanvas, StampedStrokesPaintWhatQPainterPaints)
{
    const int w = 160, h = 120;
    const std::array<std::uint32_t, 3> colours{0x000000, 0xFF0000, 0xFFFF00};
    std::vector<std::array<int, 7>> strokes;
    std::uint32_t seed = 12345;
    const auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    // Short steps as a traced arc makes them, repeated, and long strokes
    // across and beyond the picture; now and then a fill.
    for (int i = 0; i < 1500; ++i) {
        const int x = next(w + 60) - 30, y = next(h + 60) - 30;
        const bool longOne = next(5) == 0;
        const int dx = longOne ? next(700) - 350 : next(9) - 4;
        const int dy = longOne ? next(700) - 350 : next(9) - 4;
        const int width = std::array{1, 2, 3, 4, 5, 9, 16, 41}[static_cast<std::size_t>(next(8))];
        const auto colour = static_cast<int>(colours[static_cast<std::size_t>(next(3))]);
        if (next(60) == 0)
            strokes.push_back({next(w), next(h), 1 + next(20), 1 + next(20), 0, colour, 1});
        else
            strokes.push_back({x, y, x + dx, y + dy, width, colour, 0});
    }
    QImageCanvas canvas(w, h);
    for (const auto& [x1, y1, x2, y2, width, rgb, fill] : strokes) {
        const Rgb colour{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                         static_cast<std::uint8_t>(rgb)};
        canvas.setPenColor(colour);
        if (fill) {
            canvas.setBrushColor(colour);
            canvas.setPenWidth(1);
            canvas.rectangle(x1, y1, x1 + x2 + 1, y1 + y2 + 1);
            continue;
        }
        canvas.setPenWidth(width);
        canvas.moveTo(x1, y1);
        canvas.lineTo(x2, y2);
    }
    // The fills by hand: the rectangle as the canvas draws it (brush and outline).
    for (auto& s : strokes)
        if (s[6]) {
            s[2] = s[2] + 1;
            s[3] = s[3] + 1;
        }
    EXPECT_EQ(canvas.image().convertToFormat(QImage::Format_RGB32), strokedByHand(strokes, w, h));
}

} // namespace
} // namespace tarvelo
