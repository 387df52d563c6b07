#include "preview/preview.h"
#include "recording_canvas.h"

#include "core/numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

using test::Call;
using test::Op;
using test::RecordingCanvas;
using Script = std::vector<std::string>;

std::vector<Call> ofOp(const RecordingCanvas& canvas, Op op)
{
    std::vector<Call> out;
    for (const Call& c : canvas.calls)
        if (c.op == op)
            out.push_back(c);
    return out;
}

// ---- Background ---------------------------------------------------------------

TEST(MachGitter, GridLineCountsFollowRoundedSizeOverZoom)
{
    RecordingCanvas canvas(594, 232);
    ViewState view;
    view.zoom = 2;
    machGitter(canvas, view);
    int vertical = 0;
    int horizontal = 0;
    for (const Call& c : canvas.lines()) {
        if (c.pen != colors::kSilver)
            continue;
        EXPECT_EQ(c.width, 1);
        if (c.x1 == c.x2) {
            ++vertical;
            EXPECT_EQ(c.x1, 2 * vertical);
            EXPECT_EQ(c.y1, 0);
            EXPECT_EQ(c.y2, 232);
        } else {
            ++horizontal;
            EXPECT_EQ(c.y1, 2 * horizontal);
        }
    }
    EXPECT_EQ(vertical, 298);
    EXPECT_EQ(horizontal, 117);
}

TEST(MachGitter, FrameGaugeAndKeptCopy)
{
    RecordingCanvas canvas(594, 232);
    machGitter(canvas, ViewState{});
    const auto rects = ofOp(canvas, Op::Rectangle);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(std::vector<int>({rects[0].x1, rects[0].y1, rects[0].x2, rects[0].y2}),
              std::vector<int>({0, 0, 594, 232}));
    EXPECT_EQ(rects[0].pen, colors::kWhite);
    EXPECT_EQ(rects[0].brush, colors::kWhite);
    EXPECT_EQ(std::vector<int>({rects[1].x1, rects[1].y1, rects[1].x2, rects[1].y2}),
              std::vector<int>({578, 80, 587, 227}));
    EXPECT_EQ(rects[1].pen, colors::kBlack);
    EXPECT_EQ(rects[1].brush, colors::kWhite);

    const auto lines = canvas.lines();
    // The gauge bar: 5 px from (W-12, 83) to the middle, Round((232-92)/2)+83.
    const Call& bar = lines.back();
    EXPECT_EQ(bar.width, 5);
    EXPECT_EQ(bar.pen, colors::kBlack);
    EXPECT_EQ(std::vector<int>({bar.x1, bar.y1, bar.x2, bar.y2}), std::vector<int>({582, 83, 582, 153}));
    // The frame: the four black lines before the gauge.
    std::vector<std::vector<int>> frame;
    for (std::size_t i = lines.size() - 5; i < lines.size() - 1; ++i)
        frame.push_back({lines[i].x1, lines[i].y1, lines[i].x2, lines[i].y2});
    EXPECT_EQ(frame, (std::vector<std::vector<int>>{
                         {0, 0, 593, 0}, {593, 0, 593, 231}, {593, 231, 0, 231}, {0, 231, 0, 0}}));
    EXPECT_EQ(canvas.calls.back().op, Op::KeepCopy);
}

// ---- Zero point and workpiece -------------------------------------------------

TEST(MachNullPunkt, MarkerAtStartValues)
{
    RecordingCanvas canvas;
    Readouts r;
    machNullPunkt(canvas, ViewState{}, r);
    EXPECT_EQ(r.xPos, 25);
    EXPECT_EQ(r.yPos, 25);
    EXPECT_EQ(canvas.penX(), 25);
    EXPECT_EQ(canvas.penY(), 25);
    const auto ellipses = ofOp(canvas, Op::Ellipse);
    ASSERT_EQ(ellipses.size(), 2u);
    EXPECT_EQ(std::vector<int>({ellipses[0].x1, ellipses[0].y1, ellipses[0].x2, ellipses[0].y2}),
              std::vector<int>({15, 15, 36, 36}));
    EXPECT_EQ(std::vector<int>({ellipses[1].x1, ellipses[1].y1, ellipses[1].x2, ellipses[1].y2}),
              std::vector<int>({18, 18, 33, 33}));
    EXPECT_EQ(ellipses[0].brush, colors::kWhite);
    const auto fills = ofOp(canvas, Op::FloodFill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].x1, 27);
    EXPECT_EQ(fills[0].y1, 27);
    EXPECT_EQ(fills[0].brush, colors::kBlack);
    EXPECT_EQ(fills[0].border, colors::kBlack);
    // The cross, and nothing else: the outline is hidden at start.
    EXPECT_EQ(canvas.lines().size(), 2u);
}

TEST(MachNullPunkt, PositionFollowsZeroPointAndScroll)
{
    struct Case {
        int zoom, sx, sy, x, y;
        long long px, py;
    };
    const Case cases[] = {
        {5, 0, 0, 5, 5, 25, 25},
        {5, 0, 1, 5, 5, 25, 20},   // vertical offset up by one: marker up by zoom
        {5, 0, 0, 5, 6, 25, 30},   // zero point Y up by one: marker down by zoom
        {10, 40, -20, 5, 5, -350, 250},
        {2, 0, 0, 0, -100, 0, -200},
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        ViewState view;
        view.zoom = c.zoom;
        view.scrollX = c.sx;
        view.scrollY = c.sy;
        view.zeroX = c.x;
        view.zeroY = c.y;
        Readouts r;
        machNullPunkt(canvas, view, r);
        EXPECT_EQ(r.xPos, c.px) << c.zoom << " " << c.sx << " " << c.sy;
        EXPECT_EQ(r.yPos, c.py) << c.zoom << " " << c.sx << " " << c.sy;
    }
}

TEST(MachNullPunkt, HiddenMarkerStillSetsReadoutsAndPen)
{
    RecordingCanvas canvas;
    ViewState view;
    view.markerVisible = false;
    view.zeroX = 7;
    Readouts r;
    machNullPunkt(canvas, view, r);
    EXPECT_TRUE(canvas.calls.empty());
    EXPECT_EQ(r.xPos, 35);
    EXPECT_EQ(canvas.penX(), 35);
    EXPECT_EQ(canvas.penY(), 25);
}

TEST(MachNullPunkt, WorkpieceOutlineAtTablePositionFive)
{
    RecordingCanvas canvas;
    ViewState view;
    view.zoom = 2;
    view.zeroX = 40; // the outline does not follow the zero point
    view.markerVisible = false;
    view.outlineHidden = false;
    Readouts r;
    machNullPunkt(canvas, view, r);
    std::vector<std::vector<int>> outline;
    for (const Call& c : canvas.lines()) {
        EXPECT_EQ(c.width, 1);
        EXPECT_EQ(c.pen, colors::kBlack);
        outline.push_back({c.x1, c.y1, c.x2, c.y2});
    }
    EXPECT_EQ(outline, (std::vector<std::vector<int>>{
                           {10, 10, 110, 10}, {110, 10, 110, 60}, {110, 60, 10, 60}, {10, 60, 10, 10}}));
}

TEST(MachNullPunkt, NonIntegerWorkpieceSizeFailsOnlyWhenShown)
{
    RecordingCanvas canvas;
    ViewState view;
    view.workpieceWidth = "2,5";
    Readouts r;
    EXPECT_NO_THROW(machNullPunkt(canvas, view, r)); // hidden: not converted
    view.outlineHidden = false;
    r = Readouts{};
    EXPECT_THROW(machNullPunkt(canvas, view, r), ConversionError);
    EXPECT_EQ(r.xPos, 0); // stopped before the read-outs
}

// ---- The pass ---------------------------------------------------------------------

class PassTest : public ::testing::Test {
protected:
    PassTest() { view.markerVisible = false; } // only the path is recorded

    std::optional<PassError> draw(const Script& script, PassFlags flags = {})
    {
        return pass.neuZeichnen(canvas, view, script, flags, r);
    }
    std::optional<PassError> drawLine(const std::string& command, PassFlags flags = {})
    {
        return draw({"N000 G91", "N001 " + command}, flags);
    }

    RecordingCanvas canvas;
    ViewState view;
    Readouts r;
    PreviewPass pass;
};

TEST_F(PassTest, EmptyListDrawsBackgroundAndMarkerOnly)
{
    view.markerVisible = true;
    view.outlineHidden = false;
    r.zPosmm = "-3";
    EXPECT_FALSE(draw({}));
    EXPECT_TRUE(pass.expandedList().empty());
    EXPECT_EQ(canvas.calls.front().op, Op::RestoreCopy);
    // Marker and outline at the start and again at the end.
    EXPECT_EQ(ofOp(canvas, Op::Ellipse).size(), 4u);
    EXPECT_EQ(canvas.lines().size(), 2u * (2 + 4));
    EXPECT_EQ(r.xPos, 25);
    EXPECT_EQ(r.yPos, 25);
    EXPECT_EQ(r.zPosmm, "-3");
}

TEST_F(PassTest, StraightMoveFromZeroPoint)
{
    ASSERT_FALSE(drawLine("G01  X10  Y5  Z0"));
    const auto lines = canvas.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(std::vector<int>({lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2}),
              std::vector<int>({25, 25, 75, 0}));
    EXPECT_EQ(lines[0].pen, colors::kBlack);
    EXPECT_EQ(lines[0].width, 3);
    EXPECT_EQ(r.xPos, 75);
    EXPECT_EQ(r.yPos, 0);
    EXPECT_EQ(canvas.penX(), 75);
    EXPECT_EQ(canvas.penY(), 0);
    EXPECT_EQ(r.zPosmm, "0");
}

TEST_F(PassTest, PreparedListIsDrawnInPlaceOfTheScriptUntilCleared)
{
    auto prepared = std::make_shared<const LineTable>(
        std::vector<std::string>{"N000 G01  X10  Y0  Z0", "Q000 G01  X0  Y0  Z-1", "N000 REM"});
    pass.setPreparedList(prepared, PreviewPass::Rounding::FollowPath);
    PassFlags flags;
    flags.findeElement = 0; // the first file line, with its "Q" line
    ASSERT_FALSE(draw({"N000 G91", "N001 G01  X0  Y5  Z0"}, flags));
    EXPECT_EQ(pass.expandedList()[0].data(), (*prepared)[0].data()); // shared, not copied
    const auto lines = canvas.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(std::vector<int>({lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2}),
              std::vector<int>({25, 25, 75, 25}));
    EXPECT_EQ(lines[0].pen, colors::kLime);
    EXPECT_EQ(r.zPosmm, "-1");

    pass.clearPreparedList();
    canvas.calls.clear();
    ASSERT_FALSE(draw({"N000 G91", "N001 G01  X0  Y5  Z0"}));
    EXPECT_EQ(pass.expandedList().size(), 2u);
    EXPECT_EQ(canvas.lines().back().y2, 0);
}

// A converted G-code file is a chain of pulse steps, most below a pixel: the
// pass follows the exact path instead of rounding each step away, while a
// script's list keeps rounding every line on its own.
TEST_F(PassTest, PulseStepsOfAGcodeFileAddUpWhereAScriptsLinesRoundEachOnItsOwn)
{
    // Ten steps of 0,04 mm right and ten of 0,06 mm up at zoom 5: 0,2 and 0,3 px each.
    std::vector<std::string> steps;
    for (int i = 0; i < 10; ++i)
        steps.push_back("N000 G01  X0,04  Y0  Z0");
    for (int i = 0; i < 10; ++i)
        steps.push_back("Q000 G01  X0  Y0,06  Z0");
    const auto prepared = std::make_shared<const LineTable>(steps);

    pass.setPreparedList(prepared, PreviewPass::Rounding::FollowPath);
    ASSERT_FALSE(draw({}));
    EXPECT_EQ(r.xPos, 25 + 2);
    EXPECT_EQ(r.yPos, 25 - 3);
    // The pixels go on one at a time where the path crosses into them.
    const auto lines = canvas.lines();
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(std::vector<int>({lines[2].x2, lines[3].x2, lines[7].x2, lines[8].x2}),
              std::vector<int>({26, 26, 27, 27}));

    // A redraw starts again from the zero point, nothing carried over.
    canvas.calls.clear();
    ASSERT_FALSE(draw({}));
    EXPECT_EQ(r.xPos, 25 + 2);
    EXPECT_EQ(r.yPos, 25 - 3);

    pass.setPreparedList(prepared, PreviewPass::Rounding::PerLine);
    ASSERT_FALSE(draw({}));
    EXPECT_EQ(r.xPos, 25);
    EXPECT_EQ(r.yPos, 25);
}

TEST_F(PassTest, RapidsOfAGcodeFileAreThinRedStraightLines)
{
    // A G-code rapid: lift, across on the diagonal the machine travels, lower;
    // then a cut. The sought file line's rapid is lime, every one of its lines.
    auto prepared = std::make_shared<const LineTable>(std::vector<std::string>{
        "N000 G01  X0  Y0  Z2  (G0)", "Q000 G01  X4  Y-2  Z0  (G0)", "Q000 G01  X0  Y0  Z-3  (G0)",
        "N000 G01  X2  Y0  Z0", "N000 G01  X2  Y2  Z0  (G0)", "Q000 G01  X1  Y0  Z0  (G0)"});
    pass.setPreparedList(prepared, PreviewPass::Rounding::FollowPath);
    PassFlags flags;
    flags.findeElement = 2;
    ASSERT_FALSE(draw({}, flags));
    const auto lines = canvas.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(std::vector<int>({lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2}),
              std::vector<int>({25, 25, 45, 35}));
    EXPECT_EQ(lines[0].pen, colors::kRed);
    EXPECT_EQ(lines[0].width, 1);
    EXPECT_EQ(lines[1].pen, colors::kBlack); // the cut: width and colour come back
    EXPECT_EQ(lines[1].width, 3);
    for (const auto& line : {lines[2], lines[3]}) {
        EXPECT_EQ(line.pen, colors::kLime);
        EXPECT_EQ(line.width, 1);
    }
    EXPECT_EQ(r.zPosmm, "-1"); // the rapid's Z counts as the machine moves it
}

TEST_F(PassTest, InfeedOnlyCountsInTheDepthReadout)
{
    ASSERT_FALSE(draw({"N000 G91", "N001 G01  X0  Y0  Z-2", "N002 G01  X0  Y0  Z-0,5"}));
    EXPECT_TRUE(canvas.lines().empty());
    EXPECT_EQ(r.xPos, 25);
    EXPECT_EQ(r.yPos, 25);
    EXPECT_EQ(r.zPosmm, "-2,5");
    // Every pass starts the sum at 0.
    ASSERT_FALSE(drawLine("G01  X0  Y0  Z-2"));
    EXPECT_EQ(r.zPosmm, "-2");
}

TEST_F(PassTest, EachMoveIsRoundedOnItsOwn)
{
    view.zoom = 2;
    Script script{"N000 G91"};
    for (int i = 1; i <= 10; ++i)
        script.push_back("N" + std::string(i < 10 ? "00" : "0") + std::to_string(i) +
                         " G01  X0,1  Y0  Z0");
    ASSERT_FALSE(draw(script));
    EXPECT_EQ(r.xPos, 10);
    EXPECT_EQ(r.yPos, 10);
    for (const Call& c : canvas.lines())
        EXPECT_EQ(c.x2, 10);
    // 0,3 mm at zoom 5 is 1,5 px: halves go to the even neighbour, move by move.
    view.zoom = 5;
    ASSERT_FALSE(draw({"N000 G91", "N001 G01  X0,3  Y0  Z0", "N002 G01  X0,3  Y0  Z0",
                       "N003 G01  X0,3  Y0  Z0"}));
    std::vector<int> ends;
    for (const Call& c : canvas.lines())
        ends.push_back(c.x2);
    EXPECT_EQ(std::vector<int>(ends.end() - 3, ends.end()), std::vector<int>({26, 28, 30}));
}

TEST_F(PassTest, ClockwiseQuarterStepsPixelByPixel)
{
    ASSERT_FALSE(drawLine("G02  R10  AW0  EW90"));
    const auto lines = canvas.lines();
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines.front().x1, 25);
    EXPECT_EQ(lines.front().y1, 25);
    EXPECT_EQ(lines.front().x2, 26); // first step along the tangent, nothing fallen yet
    EXPECT_EQ(lines.front().y2, 25);
    EXPECT_EQ(lines.back().x2, 75);
    EXPECT_EQ(lines.back().y2, 75);
    EXPECT_EQ(r.xPos, 75);
    EXPECT_EQ(r.yPos, 75);
    for (std::size_t i = 1; i < lines.size(); ++i) { // a connected chain, each step one pixel along
        EXPECT_EQ(lines[i].x1, lines[i - 1].x2);
        EXPECT_EQ(lines[i].x2 - lines[i].x1, 1);
        EXPECT_GE(lines[i].y2, lines[i].y1);
    }
}

TEST_F(PassTest, ArcStartingMidQuarterContinuesFromThePen)
{
    // 45 to 180 degrees: the skipped steps of quarter 0 are taken as where the pen stands.
    ASSERT_FALSE(drawLine("G02  R10  AW45  EW180"));
    const auto lines = canvas.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().x1, 25);
    EXPECT_EQ(lines.front().y1, 25);
    EXPECT_LE(std::abs(lines.front().x2 - 25) + std::abs(lines.front().y2 - 25), 2);
    // From 45 degrees round to 6 o'clock: R sin 45 left, R(1 + cos 45) down.
    EXPECT_NEAR(static_cast<double>(r.xPos - 25), -50 * std::sqrt(0.5), 1.0);
    EXPECT_NEAR(static_cast<double>(r.yPos - 25), 50 * (1 + std::sqrt(0.5)), 1.0);
}

TEST_F(PassTest, ArcsThatDrawNothing)
{
    const char* const lines[] = {
        "G02  R10  AW270  EW90", // would cross 12 o'clock
        "G03  R10  AW0  EW90",   // counter-clockwise from 0 (mirrored to 360)
        "G02  R0,1  AW0  EW90",  // below a pixel at zoom 2
    };
    view.zoom = 2;
    for (const char* line : lines) {
        canvas.calls.clear();
        ASSERT_FALSE(drawLine(line)) << line;
        EXPECT_TRUE(canvas.lines().empty()) << line;
        EXPECT_EQ(r.xPos, 10) << line;
        EXPECT_EQ(r.yPos, 10) << line;
    }
}

TEST_F(PassTest, CounterClockwiseEndAtZeroOr360IsTheSameQuarter)
{
    ASSERT_FALSE(drawLine("G03  R10  AW90  EW0"));
    const auto endZero = canvas.lines();
    const long long x0 = r.xPos, y0 = r.yPos;
    canvas.calls.clear();
    ASSERT_FALSE(drawLine("G03  R10  AW90  EW360"));
    const auto end360 = canvas.lines();
    ASSERT_EQ(endZero.size(), 50u);
    ASSERT_EQ(end360.size(), endZero.size());
    for (std::size_t i = 0; i < endZero.size(); ++i) {
        EXPECT_EQ(end360[i].x2, endZero[i].x2);
        EXPECT_EQ(end360[i].y2, endZero[i].y2);
    }
    // From 3 o'clock up to 12 o'clock: left and up.
    EXPECT_EQ(x0, 25 - 50);
    EXPECT_EQ(y0, 25 - 50);
    EXPECT_EQ(r.xPos, x0);
    EXPECT_EQ(r.yPos, y0);
}

// The arc stepped k by k exactly as the machine's screen does it, every step a
// line: the reference for the pass, which leaves out steps far off the picture.
std::vector<Call> steppedArc(const std::string& code, double r, long long aw, long long ew, int zoom,
                             long long& x, long long& y)
{
    const bool clockwise = code == "G02";
    if (!clockwise) {
        aw = 360 - aw;
        ew = 360 - ew;
        if (ew == 0)
            ew = 360;
    }
    const long long rp = roundHalfEven(r * zoom);
    std::vector<Call> out;
    for (int q = 0; q < 4 && rp >= 1; ++q) {
        const long long v = x, w = y;
        long long a = 0, b = 0;
        for (long long k = 1; k <= rp; ++k) {
            const long long g = static_cast<long long>(
                std::trunc(static_cast<double>(rp) - std::sqrt(static_cast<double>((rp + k) * (rp - k)))));
            double theta = q * 90 + std::asin(static_cast<double>(k) / static_cast<double>(rp)) * 57.29577951308232;
            if (static_cast<double>(ew) < theta)
                theta = -1;
            if (static_cast<double>(aw) >= theta) {
                a = g;
                b = k;
                continue;
            }
            const long long s = clockwise ? 1 : -1;
            const long long along = k - b, across = g - a;
            const long long table[4][2] = {{v + s * along, w + across}, {v - s * across, w + along},
                                           {v - s * along, w - across}, {v + s * across, w - along}};
            Call c{Op::Line, static_cast<int>(x), static_cast<int>(y), static_cast<int>(table[q][0]),
                   static_cast<int>(table[q][1])};
            out.push_back(c);
            x = table[q][0];
            y = table[q][1];
        }
    }
    return out;
}

TEST_F(PassTest, ArcsMatchTheStepByStepReference)
{
    struct Case {
        const char* code;
        const char* r;
        double radius;
        int aw, ew, zoom;
        bool nearPicture; // every step within reach: the very same lines
    };
    const Case cases[] = {
        {"G02", "10", 10, 0, 90, 5, true},       {"G02", "10", 10, 45, 180, 5, true},
        {"G02", "7,3", 7.3, 10, 350, 7, true},   {"G03", "10", 10, 90, 0, 5, true},
        {"G03", "12", 12, 300, 20, 3, true},     {"G02", "10", 10, -5, 90, 5, true},
        {"G03", "10", 10, 400, 90, 5, true},     {"G02", "10", 10, 90, -10, 5, true},
        {"G02", "10", 10, -1, 45, 5, true},      {"G02", "1", 1, 0, 360, 2, true},
        {"G02", "400", 400, 0, 360, 50, false},
        {"G03", "400", 400, 350, 10, 50, false}, {"G02", "250", 250, 100, 300, 50, false},
    };
    const int reach = 5; // the pen is 3 pixels wide
    const auto touches = [&](const Call& c) {
        return std::max(c.x1, c.x2) >= -reach && std::min(c.x1, c.x2) <= canvas.width() - 1 + reach &&
               std::max(c.y1, c.y2) >= -reach && std::min(c.y1, c.y2) <= canvas.height() - 1 + reach;
    };
    const auto key = [](const std::vector<Call>& lines) {
        std::vector<std::vector<int>> out;
        for (const Call& c : lines)
            out.push_back({c.x1, c.y1, c.x2, c.y2});
        return out;
    };
    for (const Case& c : cases) {
        const std::string line = std::string(c.code) + "  R" + c.r + "  AW" + std::to_string(c.aw) +
                                 "  EW" + std::to_string(c.ew);
        view.zoom = c.zoom;
        view.scrollY = c.zoom == 50 ? 4 : 0; // the zero point inside the picture
        canvas.calls.clear();
        ASSERT_FALSE(drawLine(line)) << line;
        long long x = zeroPixelX(view), y = zeroPixelY(view);
        const std::vector<Call> expected = steppedArc(c.code, c.radius, c.aw, c.ew, c.zoom, x, y);
        const std::vector<Call> drawn = canvas.lines();
        EXPECT_EQ(r.xPos, x) << line;
        EXPECT_EQ(r.yPos, y) << line;
        if (c.nearPicture) {
            EXPECT_EQ(key(drawn), key(expected)) << line;
            continue;
        }
        std::vector<Call> expectedSeen, drawnSeen;
        std::copy_if(expected.begin(), expected.end(), std::back_inserter(expectedSeen), touches);
        std::copy_if(drawn.begin(), drawn.end(), std::back_inserter(drawnSeen), touches);
        EXPECT_FALSE(expectedSeen.empty()) << line;
        EXPECT_EQ(key(drawnSeen), key(expectedSeen)) << line;
        EXPECT_LT(drawn.size(), expected.size()) << line; // the far steps are left out
        // and what is drawn are steps of the reference, in order.
        const auto all = key(expected);
        auto at = all.begin();
        for (const auto& step : key(drawn)) {
            at = std::find(at, all.end(), step);
            ASSERT_NE(at, all.end()) << line;
        }
    }
}

TEST_F(PassTest, HugeRadiusStepsOnlyNearThePicture)
{
    // A hand-edited radius of a kilometre at zoom 50: 50 million steps a quarter.
    view.zoom = 50;
    ASSERT_FALSE(drawLine("G02  R1000000  AW0  EW90"));
    EXPECT_EQ(r.xPos, 250 + 50'000'000LL);
    EXPECT_EQ(r.yPos, 250 + 50'000'000LL);
    EXPECT_LT(canvas.lines().size(), 20'000u);
    // Far beyond what a long long product of the stepping holds: still the quarter.
    ASSERT_FALSE(drawLine("G02  R100000000  AW0  EW90"));
    EXPECT_EQ(r.xPos, 250 + 5'000'000'000LL);
    EXPECT_EQ(r.yPos, 250 + 5'000'000'000LL);
    // A radius whose pixels would overrun the read-outs is reported, not drawn.
    canvas.calls.clear();
    const auto error = drawLine("G02  R1E17  AW0  EW90");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->lineIndex, 1);
    EXPECT_EQ(error->badText, "1E17");
    EXPECT_TRUE(canvas.lines().empty());
}

TEST_F(PassTest, RapidMoveIsThinRedXThenY)
{
    ASSERT_FALSE(draw({"N000 G91", "N001 G00  X2  Y-3  Z5", "N002 G01  X1  Y0  Z0"}));
    const auto lines = canvas.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::vector<int>({lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2}),
              std::vector<int>({25, 25, 35, 25}));
    EXPECT_EQ(std::vector<int>({lines[1].x1, lines[1].y1, lines[1].x2, lines[1].y2}),
              std::vector<int>({35, 25, 35, 40}));
    for (const auto& line : {lines[0], lines[1]}) {
        EXPECT_EQ(line.pen, colors::kRed);
        EXPECT_EQ(line.width, 1);
    }
    EXPECT_EQ(lines[2].pen, colors::kBlack); // width and colour come back
    EXPECT_EQ(lines[2].width, 3);
    EXPECT_EQ(r.zPosmm, "0"); // a rapid's Z is no infeed
}

TEST_F(PassTest, ToolWidthAndColours)
{
    const Script script{"N000 G91", "N001 G01  X1  Y0  Z0", "N002 G00  X1  Y0  Z1",
                        "N003 G02  R1  AW0  EW90", "N004 G03  R1  AW90  EW0"};
    struct Case {
        int fraeser, zoom;
        PassFlags flags;
        int cutWidth;
        Rgb cut;
    };
    PassFlags yellow;
    yellow.einfaerben = true;
    const Case cases[] = {
        {4, 10, {}, 40, colors::kBlack},
        {0, 10, {}, 3, colors::kBlack},
        {0, 5, yellow, 3, colors::kYellow},
    };
    for (const Case& c : cases) {
        view.fraeser = c.fraeser;
        view.zoom = c.zoom;
        canvas.calls.clear();
        ASSERT_FALSE(draw(script, c.flags));
        int cuts = 0;
        for (const Call& line : canvas.lines()) {
            if (line.pen == colors::kRed) {
                EXPECT_EQ(line.width, 1);
                continue;
            }
            ++cuts;
            EXPECT_EQ(line.width, c.cutWidth);
            EXPECT_EQ(line.pen, c.cut);
        }
        EXPECT_EQ(cuts, 1 + 2 * c.zoom);
    }
}

TEST_F(PassTest, FindeElementHighlightsTheSoughtLine)
{
    const Script script{"N000 G91", "N001 G01  X1  Y0  Z0", "N002 G00  X1  Y0  Z0",
                        "N003 G01  X1  Y0  Z0"};
    const auto colours = [&](int find) {
        canvas.calls.clear();
        PassFlags flags;
        flags.findeElement = find;
        EXPECT_FALSE(draw(script, flags));
        std::vector<Rgb> out;
        for (const Call& c : canvas.lines())
            out.push_back(c.pen);
        return out;
    };
    using namespace colors;
    EXPECT_EQ(colours(-1), (std::vector<Rgb>{kBlack, kRed, kRed, kBlack}));
    EXPECT_EQ(colours(1), (std::vector<Rgb>{kLime, kRed, kRed, kBlack}));
    EXPECT_EQ(colours(2), (std::vector<Rgb>{kBlack, kLime, kLime, kBlack}));
    EXPECT_EQ(colours(3), (std::vector<Rgb>{kBlack, kRed, kRed, kLime}));
}

TEST_F(PassTest, FindeElementOnATextColoursAllItsStrokes)
{
    PassFlags flags;
    flags.findeElement = 1;
    ASSERT_FALSE(draw({"N000 G91", "N001 GT0 H10 Z1 A2 \"AB\"", "N002 G01  X1  Y0  Z0"}, flags));
    const auto lines = canvas.lines();
    ASSERT_GT(lines.size(), 3u);
    int lime = 0;
    int red = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].pen == colors::kRed) {
            ++red;
            EXPECT_EQ(lines[i].width, 1);
        } else {
            ++lime;
            EXPECT_EQ(lines[i].pen, colors::kLime);
        }
    }
    EXPECT_GT(lime, 0);
    EXPECT_GT(red, 0); // the jump from A to B
    EXPECT_EQ(lines.back().pen, colors::kBlack);
}

TEST_F(PassTest, LetteredCopiesInALoopShiftTheHighlight)
{
    // The text in the loop's range is lettered twice more, and each copy adds a
    // start marker beginning with "N": the script line after the loop is found two
    // lines later than its index.
    const Script script{"N000 G91", "N001 GT0 H10 Z1 A2 \"I\"", "N002 L00 A N001  B N001  W2",
                        "N003 G01  X1  Y0  Z0", "N004 G01  X0  Y1  Z0", "N005 G01  X0  Y0  Z0"};
    PassFlags flags;
    flags.findeElement = 3;
    ASSERT_FALSE(draw(script, flags));
    auto lines = canvas.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[lines.size() - 3].pen, colors::kLime); // N003 itself is not lit
    flags.findeElement = 5;
    canvas.calls.clear();
    ASSERT_FALSE(draw(script, flags));
    lines = canvas.lines();
    EXPECT_EQ(lines[lines.size() - 3].pen, colors::kLime); // N003 lit for line 5
    EXPECT_EQ(lines[lines.size() - 2].pen, colors::kBlack);
}

TEST_F(PassTest, SingleLinePassDrawsOnlyThatLineFromTheReadouts)
{
    const Script script{"N000 G91", "N001 G01  X1  Y0  Z0", "N002 G01  X10  Y0  Z0",
                        "N003 G01  X0  Y0  Z-1"};
    PassFlags yellow;
    yellow.einfaerben = true;
    ASSERT_FALSE(draw(script, yellow));
    canvas.calls.clear();
    r.xPos = 100;
    r.yPos = 90;
    PassFlags job;
    job.fraesVorgang = true;
    job.zeile = 3;
    ASSERT_FALSE(draw(script, job));
    EXPECT_TRUE(ofOp(canvas, Op::RestoreCopy).empty()); // the picture stays
    const auto lines = canvas.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(std::vector<int>({lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2}),
              std::vector<int>({100, 90, 150, 90}));
    EXPECT_EQ(lines[0].pen, colors::kBlack);
    EXPECT_EQ(r.xPos, 150);
    EXPECT_EQ(canvas.penX(), 150);
    EXPECT_EQ(r.zPosmm, "0");
    // The next line, an infeed: the depth read-out shows this line's infeed.
    job.zeile = 4;
    ASSERT_FALSE(draw(script, job));
    EXPECT_EQ(r.zPosmm, "-1");
    EXPECT_EQ(r.xPos, 150);
}

// ---- A job run from a line ----------------------------------------------------

TEST_F(PassTest, RunFromALineGreysTheSkippedPartOfTheYellowPass)
{
    const Script script{"N000 G91", "N001 G01  X1  Y0  Z0", "N002 G00  X1  Y0  Z0",
                        "N003 G01  X1  Y0  Z0", "N004 G01  X0  Y1  Z0"};
    using namespace colors;
    const Rgb S = kSkipped, Y = kYellow, R = kRed, L = kLime, K = kBlack;
    struct Case {
        int startZeile, findeElement;
        bool einfaerben;
        std::vector<Rgb> colours; // N001, the two strokes of N002, N003, N004
    };
    const Case cases[] = {
        {1, -1, true, {Y, R, R, Y, Y}},
        {4, -1, true, {S, S, S, Y, Y}},  // the skipped rapid reads grey as well
        {4, 1, true, {L, S, S, Y, Y}},   // the sought line wins over grey
        {4, 2, true, {S, L, L, Y, Y}},
        {99, -1, true, {S, S, S, S, S}}, // beyond the list: all of it skipped
        {4, -1, false, {K, R, R, K, K}}, // only the job's own passes know a start line
    };
    for (const Case& c : cases) {
        canvas.calls.clear();
        PassFlags flags;
        flags.einfaerben = c.einfaerben;
        flags.startZeile = c.startZeile;
        flags.findeElement = c.findeElement;
        ASSERT_FALSE(draw(script, flags));
        std::vector<Rgb> colours;
        for (const Call& line : canvas.lines())
            colours.push_back(line.pen);
        EXPECT_EQ(colours, c.colours) << c.startZeile << " " << c.findeElement;
        EXPECT_EQ(r.xPos, 25 + 15);
    }
}

class RunFromLineTest : public PassTest {
protected:
    // Rounded at zoom 3 (half pixels), a rapid, an infeed and an arc.
    RunFromLineTest() { view.zoom = 3; }

    const Script script{"N000 G91",
                        "N001 G01  X0,5  Y0,5  Z0",
                        "N002 G00  X1,5  Y-0,5  Z0",
                        "N003 G01  X0  Y0  Z-1",
                        "N004 G02  R2  AW0  EW90",
                        "N005 G01  X0,5  Y0  Z-0,5",
                        "N006 G01  X0,5  Y0  Z0",
                        "N007 G01  X0  Y0,5  Z0"};

    // A plain full pass of the first n lines of the script, on its own canvas.
    std::vector<Call> plainPass(std::size_t n, Readouts& end) const
    {
        RecordingCanvas own;
        PreviewPass plain;
        const Script prefix(script.begin(), script.begin() + static_cast<long>(n));
        EXPECT_FALSE(plain.neuZeichnen(own, view, prefix, {}, end));
        return own.lines();
    }

    // The lines of a plain pass of the first n lines as a job pass draws them:
    // the first `skipped` grey, then cuts in `run` and rapids red.
    std::vector<std::vector<int>> expected(std::size_t n, std::size_t skippedLines, Rgb run) const
    {
        Readouts end;
        std::vector<std::vector<int>> out;
        const auto lines = plainPass(n, end);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Call& c = lines[i];
            const Rgb colour = i < skippedLines ? colors::kSkipped : c.pen == colors::kRed ? c.pen : run;
            out.push_back({c.x1, c.y1, c.x2, c.y2, colour.r, colour.g, colour.b});
        }
        return out;
    }
    std::size_t lineCount(std::size_t n) const
    {
        Readouts end;
        return plainPass(n, end).size();
    }
    static std::vector<std::vector<int>> drawn(const std::vector<Call>& lines)
    {
        std::vector<std::vector<int>> out;
        for (const Call& c : lines)
            out.push_back({c.x1, c.y1, c.x2, c.y2, c.pen.r, c.pen.g, c.pen.b});
        return out;
    }
};

TEST_F(RunFromLineTest, FirstRunLineDrawsTheSkippedPartAndGoesOnWhereItEnds)
{
    for (int start : {3, 5, 6}) {
        PassFlags yellow;
        yellow.einfaerben = true;
        yellow.startZeile = start;
        ASSERT_FALSE(draw(script, yellow));
        canvas.calls.clear();
        // A hold may have left the read-outs anywhere: the skipped part starts
        // at the zero point all the same.
        r.xPos = 300;
        r.yPos = 7;
        r.zPosmm = "9";
        PassFlags job;
        job.fraesVorgang = true;
        job.startZeile = start;
        job.zeile = start;
        ASSERT_FALSE(draw(script, job));
        EXPECT_TRUE(ofOp(canvas, Op::RestoreCopy).empty()) << start; // drawn over the picture
        const auto n = static_cast<std::size_t>(start);
        EXPECT_EQ(drawn(canvas.lines()), expected(n, lineCount(n - 1), colors::kBlack)) << start;
        Readouts full;
        plainPass(n, full);
        EXPECT_EQ(r.xPos, full.xPos) << start;
        EXPECT_EQ(r.yPos, full.yPos) << start;
        EXPECT_EQ(r.zPosmm, full.zPosmm) << start; // the depth the run starts at
        EXPECT_EQ(canvas.penX(), full.xPos) << start;

        // The next line goes on from the read-outs as in any job.
        canvas.calls.clear();
        job.zeile = start + 1;
        ASSERT_FALSE(draw(script, job));
        Readouts next;
        plainPass(n + 1, next);
        EXPECT_EQ(r.xPos, next.xPos) << start;
        EXPECT_EQ(r.yPos, next.yPos) << start;
        for (const Call& c : canvas.lines())
            EXPECT_EQ(c.pen, colors::kBlack) << start;
    }
}

TEST_F(RunFromLineTest, HeldPassRedrawsTheWholePictureAndEndsBeforeTheHeldLine)
{
    struct Case {
        int startZeile, zeile;
        std::size_t ranTo; // the lines drawn again, 0 .. ranTo
    };
    const Case cases[] = {
        {3, 7, 6},
        {3, 3, 2},  // held in the first run line: where the skipped part ends
        {1, 1, 0},  // held in the very first line: the zero point
        {1, 4, 3},  // a whole job
        {3, 99, 8}, // beyond the list: as much as there is
    };
    for (const Case& c : cases) {
        canvas.calls.clear();
        r.xPos = 300;
        r.yPos = 7;
        r.zPosmm = "-1,5";
        PassFlags held;
        held.fraesVorgang = true;
        held.angehalten = true;
        held.startZeile = c.startZeile;
        held.zeile = c.zeile;
        ASSERT_FALSE(draw(script, held));
        EXPECT_EQ(canvas.calls.front().op, Op::RestoreCopy);
        const std::size_t skippedLines = lineCount(static_cast<std::size_t>(c.startZeile - 1));
        auto want = expected(script.size(), skippedLines, colors::kYellow);
        const auto ran = expected(c.ranTo, skippedLines, colors::kBlack);
        want.insert(want.end(), ran.begin(), ran.end());
        EXPECT_EQ(drawn(canvas.lines()), want) << c.startZeile << " " << c.zeile;
        Readouts end;
        plainPass(c.ranTo, end);
        EXPECT_EQ(r.xPos, end.xPos) << c.zeile;
        EXPECT_EQ(r.yPos, end.yPos) << c.zeile;
        EXPECT_EQ(canvas.penX(), end.xPos) << c.zeile;
        EXPECT_EQ(canvas.penY(), end.yPos) << c.zeile;
        EXPECT_EQ(r.zPosmm, "-1,5") << c.zeile; // a redraw, not a move of the tool
    }
}

TEST_F(RunFromLineTest, HeldPassDrawsTheMarkerOnTop)
{
    view.markerVisible = true;
    PassFlags held;
    held.fraesVorgang = true;
    held.angehalten = true;
    held.startZeile = 3;
    held.zeile = 5;
    ASSERT_FALSE(draw(script, held));
    // Marker at the start and again over the path, as in a full pass.
    EXPECT_EQ(ofOp(canvas, Op::Ellipse).size(), 4u);
    EXPECT_EQ(canvas.calls.back().op, Op::FloodFill);
}

TEST_F(PassTest, ConversionErrorStopsAtItsLineAndKeepsWhatWasDrawn)
{
    r.zPosmm = "7";
    const auto error = draw({"N000 G91", "N001 G01  X10  Y0  Z0", "N002 G01  X1.5  Y0  Z0",
                             "N003 G01  X10  Y0  Z0"});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, PassError::Kind::Conversion);
    EXPECT_EQ(error->lineIndex, 2);
    EXPECT_EQ(error->lineText, "N002 G01  X1.5  Y0  Z0");
    EXPECT_EQ(error->badText, "1.5");
    EXPECT_NE(error->message.find("1.5"), std::string::npos);
    const auto lines = canvas.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].x2, 75);
    EXPECT_EQ(r.xPos, 75);
    EXPECT_EQ(r.zPosmm, "0");
    // The arc's angles are integers: "90,5" stops it too, before any step.
    canvas.calls.clear();
    const auto arcError = drawLine("G02  R10  AW0  EW90,5");
    ASSERT_TRUE(arcError);
    EXPECT_EQ(arcError->badText, "90,5");
    EXPECT_TRUE(canvas.lines().empty());
    // An angle far outside a circle is refused with its line, not wrapped.
    const auto hugeAngle = drawLine("G03  R2  AW-9223372036854775808  EW90");
    ASSERT_TRUE(hugeAngle);
    EXPECT_EQ(hugeAngle->kind, PassError::Kind::Conversion);
    EXPECT_EQ(hugeAngle->badText, "-9223372036854775808");
    EXPECT_NE(hugeAngle->message.find("Winkel"), std::string::npos) << hugeAngle->message;
    EXPECT_TRUE(canvas.lines().empty());
}

TEST_F(PassTest, WorkpieceSizeErrorStopsThePass)
{
    view.outlineHidden = false;
    view.workpieceLength = "x";
    const auto error = drawLine("G01  X10  Y0  Z0");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, PassError::Kind::Conversion);
    EXPECT_EQ(error->lineIndex, -1);
    EXPECT_EQ(error->badText, "x");
    EXPECT_TRUE(canvas.lines().empty());
}

TEST_F(PassTest, ExpansionErrorDrawsNothing)
{
    ASSERT_FALSE(drawLine("G01  X10  Y0  Z0"));
    ASSERT_FALSE(pass.expandedList().empty());
    canvas.calls.clear();
    const auto error = draw({"N000 G91", "N001 G01  X10  Y0  Z0", "N002 L00 A N001  B N009  W2"});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, PassError::Kind::Expansion);
    EXPECT_FALSE(error->message.empty());
    EXPECT_TRUE(canvas.calls.empty());
    EXPECT_TRUE(pass.expandedList().empty()); // no stale list for a job to run
}

TEST_F(PassTest, ExpandedListFollowsEveryChangeOfTheScript)
{
    Script script{"N000 G91", "N001 G01  X10  Y0  Z0", "N002 L00 A N001  B N001  W2"};
    ASSERT_FALSE(draw(script));
    EXPECT_EQ(pass.expandedList().size(), 6u);
    EXPECT_EQ(r.xPos, 25 + 3 * 50);
    script[1] = "N001 G01  X1  Y0  Z0"; // same length, one character changed
    ASSERT_FALSE(draw(script));
    EXPECT_EQ(pass.expandedList()[3], "Q001 G01  X1  Y0  Z0");
    EXPECT_EQ(r.xPos, 25 + 3 * 5);
    script.pop_back();
    ASSERT_FALSE(draw(script));
    EXPECT_EQ(pass.expandedList(), script);
}

} // namespace
} // namespace tarvelo
