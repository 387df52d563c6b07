#include "preview/path3d.h"

#include "core/expansion.h"
#include "core/gcode_program.h"
#include "core/machine_settings.h"
#include "travel_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

using testing::travelSettings;
using Lines = std::vector<std::string>;

struct Expected {
    PathPoint from, to;
    PathKind kind;
    std::uint32_t line;
};

void expectSegments(const Path3d& path, const std::vector<Expected>& expected)
{
    ASSERT_FALSE(path.error) << *path.error;
    ASSERT_EQ(path.segments.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const PathSegment& s = path.segments[i];
        const Expected& e = expected[i];
        SCOPED_TRACE("segment " + std::to_string(i));
        EXPECT_FLOAT_EQ(s.from.x, e.from.x);
        EXPECT_FLOAT_EQ(s.from.y, e.from.y);
        EXPECT_FLOAT_EQ(s.from.z, e.from.z);
        EXPECT_FLOAT_EQ(s.to.x, e.to.x);
        EXPECT_FLOAT_EQ(s.to.y, e.to.y);
        EXPECT_FLOAT_EQ(s.to.z, e.to.z);
        EXPECT_EQ(s.kind, e.kind);
        EXPECT_EQ(s.line, e.line);
    }
}

constexpr PathKind kCut = PathKind::Cut;
constexpr PathKind kPos = PathKind::Positioning;

TEST(Path3d, StraightInfeedAndPositioningMoveAsTheMachineDoes)
{
    // 0,1 mm per pulse in X and Y, 0,05 in Z. The positioning lifts by its Z,
    // goes X, then Y, and lowers again; a "G01" with a Z beside X or Y moves
    // only X and Y, as job preparation runs it.
    const Lines list{"N000 G91",
                     "N001 G01  X10  Y5  Z0",
                     "N002 G01  X0  Y0  Z-1,5",
                     "N003 REM Nichts",
                     "N004 G00  X3  Y-4  Z2",
                     "N005 G01  X1  Y0  Z-7"};
    const Path3d path = buildPath3d(list, travelSettings("0,1", "0,1", "0,05"));
    expectSegments(path, {{{0, 0, 0}, {10, 5, 0}, kCut, 1},
                          {{10, 5, 0}, {10, 5, -1.5f}, kCut, 2},
                          {{10, 5, -1.5f}, {10, 5, 0.5f}, kPos, 4},
                          {{10, 5, 0.5f}, {13, 5, 0.5f}, kPos, 4},
                          {{13, 5, 0.5f}, {13, 1, 0.5f}, kPos, 4},
                          {{13, 1, 0.5f}, {13, 1, -1.5f}, kPos, 4},
                          {{13, 1, -1.5f}, {14, 1, -1.5f}, kCut, 5}});
    EXPECT_FLOAT_EQ(path.box.min.z, -1.5f);
    EXPECT_FLOAT_EQ(path.box.max.z, 0.5f);
    EXPECT_FLOAT_EQ(path.cutBox.max.x, 14.0f);
    EXPECT_FLOAT_EQ(path.cutBox.max.z, 0.0f);
    EXPECT_FLOAT_EQ(path.depthBox.min.z, -1.5f); // the depths cut across, not the infeed's
    EXPECT_FLOAT_EQ(path.depthBox.max.z, 0.0f);
    EXPECT_FALSE(path.fallbackTravel);
}

TEST(Path3d, EachLineIsRoundedToWholePulsesOnItsOwn)
{
    // At 0,2 mm per pulse, 0,1 mm is half a pulse: to the even 0, three times
    // over, though the three together would make two pulses. 0,3 mm is 1,5
    // pulses: to the even 2, i.e. 0,4 mm.
    const Lines list{"N000 G01  X0,1  Y0  Z0", "N001 G01  X0,1  Y0  Z0", "N002 G01  X0,1  Y0  Z0",
                     "N003 G01  X0,3  Y0  Z0"};
    const Path3d path = buildPath3d(list, travelSettings("0,2", "0,2", "0,2"));
    expectSegments(path, {{{0, 0, 0}, {0.4f, 0, 0}, kCut, 3}});
}

// Every corner of a traced arc lies within a pulse of the true circle, and the
// arc ends where job preparation ends it.
TEST(Path3d, ArcsFollowThePulseStepsOfTheirQuarter)
{
    struct Case {
        const char* line;
        float centreX, centreY; // from the start, the top of the circle for AW 0 / 360
        float endX, endY;
    };
    const Case cases[] = {
        {"N001 G02  R10  AW0  EW90", 0, -10, 10, -10},    // top to the +X side
        {"N001 G03  R10  AW360  EW270", 0, -10, -10, -10}, // top to the -X side
        {"N001 G02  R10  AW0  EW360", 0, -10, 0, 0},      // a full circle closes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Lines list{"N000 G91", c.line};
        const Path3d path = buildPath3d(list, travelSettings("0,1", "0,1", "0,1"));
        ASSERT_FALSE(path.error);
        ASSERT_GT(path.segments.size(), 20u); // traced, not a chord
        for (const PathSegment& s : path.segments) {
            EXPECT_EQ(s.kind, kCut);
            EXPECT_EQ(s.line, 1u);
            EXPECT_FLOAT_EQ(s.to.z, 0.0f);
            const double r = std::hypot(s.to.x - c.centreX, s.to.y - c.centreY);
            EXPECT_NEAR(r, 10.0, 0.1 + 1e-4);
        }
        EXPECT_NEAR(path.segments.back().to.x, c.endX, 1e-4);
        EXPECT_NEAR(path.segments.back().to.y, c.endY, 1e-4);
        for (std::size_t i = 1; i < path.segments.size(); ++i) // one connected path
            EXPECT_FLOAT_EQ(path.segments[i].from.x, path.segments[i - 1].to.x);
    }
}

TEST(Path3d, ALoopRepeatsItsLinesAndEachSegmentNamesItsExpandedLine)
{
    const Lines script{"N000 G91", "N001 G01  X1  Y0  Z0", "N002 L00 A N001  B N001  W3"};
    const std::vector<std::string> expanded = buildExpandedList(script);
    const Path3d path = buildPath3d(expanded, travelSettings("0,1", "0,1", "0,1"));
    ASSERT_EQ(path.segments.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const PathSegment& s = path.segments[i];
        EXPECT_FLOAT_EQ(s.to.x, static_cast<float>(i + 1));
        EXPECT_EQ(expanded[s.line].substr(5, 3), "G01");
        if (i > 0) {
            EXPECT_EQ(expanded[s.line][0], 'Q'); // a repetition's line
        }
    }
}

TEST(Path3d, AGcodeFileShowsItsRapidsAsRapidsAndItsCutsAsCuts)
{
    // Up, across and down as rapids; then the cuts, an arc among them.
    const MachineSettings settings = travelSettings("0,01", "0,01", "0,01");
    std::istringstream file("G21 G90\nG0 Z5\nG0 X10 Y10\nG0 Z1\nG1 Z-1 F100\nG1 X20\nG2 X30 Y10 I5 J0\n");
    Lines lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    const GcodeProgram program = convertGcode(lines, settings);
    const Path3d path = buildPath3d(program.expanded, settings);
    ASSERT_FALSE(path.error);
    ASSERT_GE(path.segments.size(), 6u);
    const auto fileLineOf = [&](const PathSegment& s) {
        std::size_t fileLine = 0;
        while (program.lineStarts[fileLine + 1] <= s.line)
            ++fileLine;
        return fileLine;
    };
    expectSegments(
        Path3d{{path.segments.begin(), path.segments.begin() + 5}, {}, {}, {}, false, {}},
        {{{0, 0, 0}, {0, 0, 5}, PathKind::Rapid, static_cast<std::uint32_t>(program.lineStarts[1])},
         {{0, 0, 5}, {10, 10, 5}, PathKind::Rapid, static_cast<std::uint32_t>(program.lineStarts[2])},
         {{10, 10, 5}, {10, 10, 1}, PathKind::Rapid, static_cast<std::uint32_t>(program.lineStarts[3])},
         {{10, 10, 1}, {10, 10, -1}, kCut, static_cast<std::uint32_t>(program.lineStarts[4])},
         {{10, 10, -1}, {20, 10, -1}, kCut, static_cast<std::uint32_t>(program.lineStarts[5])}});
    // The arc: clockwise over the top of the circle around (25, 10), radius 5.
    for (std::size_t i = 5; i < path.segments.size(); ++i) {
        const PathSegment& s = path.segments[i];
        EXPECT_EQ(fileLineOf(s), 6u);
        EXPECT_EQ(s.kind, kCut);
        EXPECT_GE(s.to.y, 10.0f - 0.006f);
        EXPECT_NEAR(std::hypot(s.to.x - 25.0, s.to.y - 10.0), 5.0, 0.02);
    }
    EXPECT_NEAR(path.segments.back().to.x, 30.0, 1e-4);
    EXPECT_NEAR(path.cutBox.max.y, 15.0, 0.01);
    EXPECT_FLOAT_EQ(path.cutBox.min.x, 10.0f); // the rapids from the zero point are no cut
    // The plunge from 1 mm above is a cut, but the part is cut at -1 only.
    EXPECT_FLOAT_EQ(path.cutBox.max.z, 1.0f);
    EXPECT_FLOAT_EQ(path.depthBox.min.z, -1.0f);
    EXPECT_FLOAT_EQ(path.depthBox.max.z, -1.0f);
}

TEST(Path3d, ABadLineEndsThePathWithAMessageAndUnsetTravelsFallBack)
{
    const Lines list{"N000 G01  X1  Y0  Z0", "N001 G01  X1.5  Y0  Z0", "N002 G01  X1  Y0  Z0"};
    const Path3d path = buildPath3d(list, travelSettings("0", "0,1", "abc"));
    EXPECT_TRUE(path.fallbackTravel);
    ASSERT_EQ(path.segments.size(), 1u);
    EXPECT_FLOAT_EQ(path.segments[0].to.x, 1.0f);
    ASSERT_TRUE(path.error);
    EXPECT_NE(path.error->find("Zeile 2"), std::string::npos) << *path.error;
    EXPECT_NE(path.error->find("X1.5"), std::string::npos) << *path.error;
}

TEST(Path3d, TheToolStandsAtTheEndOfTheLastLineRun)
{
    const Lines list{"N000 G91", "N001 G01  X2  Y0  Z0", "N002 REM", "N003 G00  X1  Y1  Z1"};
    const Path3d path = buildPath3d(list, travelSettings("0,1", "0,1", "0,1"));
    const auto at = [&](std::size_t lines) {
        const PathPoint p = toolPositionAfter(path.segments, lines);
        return std::vector<float>{p.x, p.y, p.z};
    };
    EXPECT_EQ(at(0), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(at(1), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(at(2), (std::vector<float>{2, 0, 0}));
    EXPECT_EQ(at(3), (std::vector<float>{2, 0, 0}));
    EXPECT_EQ(at(4), (std::vector<float>{3, 1, 0}));
}

} // namespace
} // namespace tarvelo

namespace tarvelo {
namespace {

Path3d partFrom(float x0, float y0, float x1, float y1)
{
    Path3d path;
    path.cutBox.add({x0, y0, -1});
    path.cutBox.add({x1, y1, -1});
    path.box = path.cutBox;
    path.box.add({0, 0, 5}); // the rapid from the zero point
    return path;
}

TEST(PartFrame, TheCutsFillThePictureAtTheLargestZoomThatHoldsThem)
{
    struct Case {
        float x0, y0, x1, y1;
        int zeroX, zeroY, width, height;
    };
    const Case cases[] = {
        {100, 20, 150, 40, 5, 5, 594, 232},   // off the zero point, wide
        {-30, -80, -10, 25, 5, 5, 594, 232},  // left of and below it, tall
        {0, 0, 1, 0.5f, 200, 100, 800, 600},  // tiny: the largest zoom
        {0, 0, 120, 0, 5, 5, 594, 232},       // a single line along X
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x0 << ".." << c.x1 << " x " << c.y0 << ".." << c.y1);
        const PartFrame f = framePart(partFrom(c.x0, c.y0, c.x1, c.y1), c.zeroX, c.zeroY, c.width, c.height);
        // Pixel of a path point: zoom * (zero + x - scroll), zoom * (zero - y - scroll).
        const auto px = [&](float x) { return f.zoom * (c.zeroX + static_cast<double>(x) - f.scrollX); };
        const auto py = [&](float y) { return f.zoom * (c.zeroY - static_cast<double>(y) - f.scrollY); };
        for (float x : {c.x0, c.x1}) {
            EXPECT_GE(px(x), 0.0);
            EXPECT_LE(px(x), c.width);
        }
        for (float y : {c.y0, c.y1}) {
            EXPECT_GE(py(y), 0.0);
            EXPECT_LE(py(y), c.height);
        }
        if (f.zoom < 50) { // one step more would not hold it
            EXPECT_TRUE((f.zoom + 1) * static_cast<double>(c.x1 - c.x0) > c.width - 20 ||
                        (f.zoom + 1) * static_cast<double>(c.y1 - c.y0) > c.height - 20);
        }
    }
}

TEST(PartFrame, APartBeyondTheBarsRangesGetsTheirEndsAndNoPathKeepsTheStartView)
{
    // Two metres wide: the smallest zoom, the scroll bar at its end.
    const PartFrame wide = framePart(partFrom(0, 0, 2000, 10), 5, 5, 594, 232);
    EXPECT_EQ(wide.zoom, 2);
    EXPECT_EQ(wide.scrollX, 132); // 6 * zoom + 120
    const PartFrame none = framePart(Path3d{}, 5, 5, 594, 232);
    EXPECT_EQ(none.zoom, 5);
    EXPECT_EQ(none.scrollX, 0);
    EXPECT_EQ(none.scrollY, 0);
    // Only rapids: they are framed.
    Path3d rapids;
    rapids.box.add({50, 0, 0});
    rapids.box.add({60, 10, 0});
    const PartFrame r = framePart(rapids, 5, 5, 594, 232);
    EXPECT_GT(r.scrollX, 5);
}

} // namespace
} // namespace tarvelo
