/*
 * Runs the at-once drawing calls against a RecordingCanvas and checks the lines it records and the
 * Readouts they leave. Each call starts at the pixel position held in the Readouts and writes its
 * end back there, so consecutive calls chain. Pixel Y grows downward, so a positive Y in
 * millimetres is subtracted from the row.
 */
#include <gtest/gtest.h>

#include "preview/drawn_at_once.h"
#include "recording_canvas.h"

namespace tarvelo {
namespace {

using test::RecordingCanvas;

// Only the pixel position is set; every other readout keeps its default.
Readouts at(long long x, long long y)
{
    Readouts r;
    r.xPos = x;
    r.yPos = y;
    return r;
}

TEST(DrawnAtOnce, CutRunsFromThePenAndMovesTheReadouts)
{
    // Tool 0 is expected to draw 3 pixels wide and tool 2 10 pixels wide; at zoom 5 the end is 100
    // + 5 × 10 = 150 and 200 − 5 × 5 = 175.
    for (const auto& [tool, width] : {std::pair{0, 3}, std::pair{2, 10}}) {
        RecordingCanvas canvas;
        ViewState view;
        view.zoom = 5;
        view.fraeser = tool;
        Readouts r = at(100, 200);
        drawCutAtOnce(canvas, view, 10, 5, r);
        const auto lines = canvas.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].x1, 100);
        EXPECT_EQ(lines[0].y1, 200);
        EXPECT_EQ(lines[0].x2, 150);
        EXPECT_EQ(lines[0].y2, 175);
        EXPECT_EQ(lines[0].width, width);
        EXPECT_EQ(lines[0].pen, colors::kBlack);
        EXPECT_EQ(r.xPos, 150);
        EXPECT_EQ(r.yPos, 175);
    }
}

TEST(DrawnAtOnce, CutEndsAreRoundedHalfToEven)
{
    RecordingCanvas canvas;
    ViewState view;
    view.zoom = 5;
    Readouts r = at(0, 0);
    // Y is negative, so the pen moves down the screen: 0 − 5 × (−0.3) = 1.5 pixels.
    drawCutAtOnce(canvas, view, 0.5, -0.3, r); // 2.5 -> 2, 1.5 -> 2
    EXPECT_EQ(r.xPos, 2);
    EXPECT_EQ(r.yPos, 2);
}

TEST(DrawnAtOnce, RapidGoesAlongXThenYInThinRed)
{
    RecordingCanvas canvas;
    Readouts r = at(100, 200);
    // The expected ends trace as 100 + 5 × (−4) = 80 along X first, then 200 − 5 × 2 = 190 along
    // Y.
    drawRapidAtOnce(canvas, 5, -4, 2, r);
    const auto lines = canvas.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].x2, 80);
    EXPECT_EQ(lines[0].y2, 200);
    EXPECT_EQ(lines[1].x2, 80);
    EXPECT_EQ(lines[1].y2, 190);
    for (const auto& l : lines) {
        EXPECT_EQ(l.pen, colors::kRed);
        EXPECT_EQ(l.width, 1);
    }
    EXPECT_EQ(r.xPos, 80);
    EXPECT_EQ(r.yPos, 190);
}

TEST(DrawnAtOnce, ArcsEndWhereTheirQuarterEnds)
{
    const struct {
        bool clockwise;
        long long aw, ew;
        long long dx, dy; // last drawn point from the start
        std::size_t steps;
    } cases[] = {
        {true, 0, 90, 25, 25, 25},
        {false, 360, 270, -25, 25, 25},
        {true, 0, 360, 0, 0, 100},  // the full circle comes back
        {false, 90, 360, -25, -25, 25}, // mirrored 270..360: from the right side up to the top
        {true, 90, 0, 0, 0, 0},     // start not below the end: nothing
    };
    // At zoom 5 the 5 mm radius is 25 pixels, so a quarter ends 25 pixels off on each axis after
    // 25 lines, and the full circle takes 100; the last case draws nothing, yet the call still
    // returns true.
    for (const auto& c : cases) {
        RecordingCanvas canvas;
        ViewState view;
        view.zoom = 5;
        Readouts r = at(300, 100);
        ASSERT_TRUE(drawArcAtOnce(canvas, view, 5, c.aw, c.ew, c.clockwise, r));
        const auto lines = canvas.lines();
        EXPECT_EQ(lines.size(), c.steps) << c.aw << ".." << c.ew;
        EXPECT_EQ(r.xPos - 300, c.dx) << c.aw << ".." << c.ew;
        EXPECT_EQ(r.yPos - 100, c.dy) << c.aw << ".." << c.ew;
        if (!lines.empty()) {
            EXPECT_EQ(lines.front().x1, 300);
            EXPECT_EQ(lines.front().y1, 100);
            EXPECT_EQ(lines.back().x2, r.xPos);
            EXPECT_EQ(lines.back().width, 3);
        }
    }
}

TEST(DrawnAtOnce, ArcFromHundredToTwoHundredDegreesStartsAtThePen)
{
    RecordingCanvas canvas;
    ViewState view;
    view.zoom = 5;
    Readouts r = at(300, 100);
    // The start angle lies inside a quarter, yet the first line still begins at the pen.
    ASSERT_TRUE(drawArcAtOnce(canvas, view, 5, 100, 200, true, r));
    const auto lines = canvas.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().x1, 300);
    EXPECT_EQ(lines.front().y1, 100);
    // Moving down and to the left, across the bottom of the circle.
    EXPECT_LT(r.xPos, 300);
    EXPECT_GT(r.yPos, 100);
}

TEST(DrawnAtOnce, ZGaugeBarFollowsTheDepthWithinTheGauge)
{
    const struct {
        double z;
        int bottom;
    } cases[] = {
        {0, 153}, {-2, 159}, {1.5, 149}, {0.5, 151}, // 1.5 -> 2 pixels up, half to even
        {100, 83}, {-100, 223},
    };
    // The gauge runs at column 582 from row 83 to 223, centred on 153 for Z 0, at 3 pixels per
    // millimetre: −2 goes 6 down to 159, 1.5 gives 4.5 rounded to 4 up to 149, and ±100 stop at
    // the gauge's ends.
    for (const auto& c : cases) {
        RecordingCanvas canvas(594, 232);
        const Readouts r = at(40, 50);
        EXPECT_EQ(drawZGaugeAtOnce(canvas, c.z, r), c.bottom) << c.z;
        const auto lines = canvas.lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].pen, colors::kWhite);
        EXPECT_EQ(lines[0].x1, 582);
        EXPECT_EQ(lines[0].y1, 83);
        EXPECT_EQ(lines[0].y2, 223);
        EXPECT_EQ(lines[1].pen, colors::kBlack);
        EXPECT_EQ(lines[1].width, 5);
        EXPECT_EQ(lines[1].y2, c.bottom);
        // The canvas pen is left at the readout position, so a following lineTo continues from the
        // tool and not from the gauge.
        EXPECT_EQ(canvas.penX(), 40);
        EXPECT_EQ(canvas.penY(), 50);
    }
}

} // namespace
} // namespace tarvelo
