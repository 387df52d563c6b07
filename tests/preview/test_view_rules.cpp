/*
 * Table-driven checks of the view rules: scroll limits and zoom clamping, pan steps rounded half
 * to even, and zero-point text clamped into the window's range; each failure names its input.
 */
#include <gtest/gtest.h>

#include "preview/view_rules.h"

#include <optional>

namespace tarvelo::view {
namespace {

TEST(ViewRules, ScrollMaximaFollowTheZoom)
{
    // Rows fit maxX = 120 + 6·zoom and maxY = 180 + zoom (zoom 20 gives 240 and 200); clampZoom
    // keeps zoom in 2 to 50.
    const struct {
        int zoom, maxX, maxY;
    } cases[] = {{50, 420, 230}, {2, 132, 182}, {5, 150, 185}, {20, 240, 200}};
    for (const auto& c : cases) {
        EXPECT_EQ(scrollXMaximum(c.zoom), c.maxX) << c.zoom;
        EXPECT_EQ(scrollYMaximum(c.zoom), c.maxY) << c.zoom;
    }
    EXPECT_EQ(clampZoom(0), 2);
    EXPECT_EQ(clampZoom(999999999999LL), 50);
}

TEST(ViewRules, PanDeltaRoundsHalfToEven)
{
    const struct {
        int mouseX;
        long long dx;
    } cases[] = {{496, 0}, {495, 0}, {494, 1}, {485, 2}, {525, -2}, {535, -4}};
    // From 500 to 485 at step 10 is 1.5 steps, giving 2; from 495 it is 0.5, rounding to even 0.
    for (const auto& c : cases)
        EXPECT_EQ(panDelta(500, 300, c.mouseX, 300, 10).dx, c.dx) << c.mouseX;
    EXPECT_EQ(panDelta(500, 300, 500, 300 - 35, 10).dy, 4);
}

TEST(ViewRules, ZeroPointFromTheSettingsFileStaysInTheWindowsRange)
{
    // X clamps to 0..500 and y to -100..250, even beyond int; non-numbers and text past long long
    // give no value.
    const struct {
        const char* text;
        std::optional<int> x, y;
    } cases[] = {
        {"12", 12, 12},
        {"-50", 0, -50},
        {"2147483647", 500, 250},   // used to overflow the background drawing
        {"4294967301", 500, 250},   // used to wrap round to 5
        {"-9223372036854775808", 0, -100},
        {"99999999999999999999", std::nullopt, std::nullopt}, // no integer Tarvelo can hold
        {"zwölf", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zeroXFromText(c.text), c.x) << c.text;
        EXPECT_EQ(zeroYFromText(c.text), c.y) << c.text;
    }
}

} // namespace
} // namespace tarvelo::view
