/*
 * Draws one move at a time from the pen position that the read-outs hold. Each function sets its
 * own pen colour and width, rounds the end point half to even, and writes it back into the
 * read-outs, so calls in sequence continue one another.
 */
#include "preview/drawn_at_once.h"

#include "core/numbers.h"

#include <algorithm>
#include <climits>

namespace tarvelo {

namespace {

int toCanvas(long long value)
{
    // Clamps to half the int range before narrowing, so a distant end point stays a distant
    // coordinate instead of wrapping.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN / 2, INT_MAX / 2));
}

// Script Y grows upwards, pixel y downwards.
long long endX(const Readouts& r, int zoom, double x)
{
    return roundHalfEven(static_cast<double>(r.xPos) + zoom * x);
}

long long endY(const Readouts& r, int zoom, double y)
{
    // For example, yPos 200, zoom 4 and y 2.5 give 190, which is 10 pixels higher on the picture.
    return roundHalfEven(static_cast<double>(r.yPos) - zoom * y);
}

void startAtReadouts(Canvas& canvas, const Readouts& readouts)
{
    canvas.moveTo(toCanvas(readouts.xPos), toCanvas(readouts.yPos));
}

} // namespace

void drawCutAtOnce(Canvas& canvas, const ViewState& view, double x, double y, Readouts& readouts)
{
    canvas.setPenColor(colors::kBlack);
    canvas.setPenWidth(cuttingPenWidth(view));
    startAtReadouts(canvas, readouts);
    const long long ex = endX(readouts, view.zoom, x);
    const long long ey = endY(readouts, view.zoom, y);
    canvas.lineTo(toCanvas(ex), toCanvas(ey));
    // The read-outs keep the unclamped end, so the next move starts from the true position.
    readouts.xPos = ex;
    readouts.yPos = ey;
}

void drawRapidAtOnce(Canvas& canvas, int zoom, double x, double y, Readouts& readouts)
{
    canvas.setPenColor(colors::kRed);
    canvas.setPenWidth(1);
    startAtReadouts(canvas, readouts);
    const long long ex = endX(readouts, zoom, x);
    const long long ey = endY(readouts, zoom, y);
    // The horizontal leg runs at the old y; the vertical leg then goes to the end point.
    canvas.lineTo(toCanvas(ex), toCanvas(readouts.yPos));
    canvas.lineTo(toCanvas(ex), toCanvas(ey));
    readouts.xPos = ex;
    readouts.yPos = ey;
}

bool drawArcAtOnce(Canvas& canvas, const ViewState& view, double radius, long long aw,
                   long long ew, bool clockwise, Readouts& readouts)
{
    const int width = cuttingPenWidth(view);
    canvas.setPenColor(colors::kBlack);
    canvas.setPenWidth(width);
    startAtReadouts(canvas, readouts);
    long long rp = 0;
    try {
        // A radius too large to round throws, and the function returns false before any line is
        // drawn.
        rp = roundHalfEven(radius * view.zoom);
    } catch (const ConversionError&) {
        return false;
    }
    return drawArcSteps(canvas, rp, aw, ew, clockwise, width, readouts);
}

int drawZGaugeAtOnce(Canvas& canvas, double zPosmm, const Readouts& readouts)
{
    const int w = canvas.width();
    const int h = canvas.height();
    const int x = w - 12;
    canvas.setPenWidth(5);
    canvas.setPenColor(colors::kWhite);
    canvas.moveTo(x, 83);
    canvas.lineTo(x, h - 9);
    // Far beyond the gauge the bar stands at an end anyway.
    const double lift = std::clamp(zPosmm * 3.0, -1e9, 1e9);
    // For example, h=492 and depth 0 give 283; a lift of 10 mm raises that by 30 to 253. The end
    // is kept between 83 and h-9.
    const long long y = roundHalfEven((h - 92) / 2.0) - roundHalfEven(lift) + 83;
    const int bottom = static_cast<int>(std::clamp<long long>(y, 83, std::max(83, h - 9)));
    canvas.setPenColor(colors::kBlack);
    canvas.moveTo(x, 83);
    canvas.lineTo(x, bottom);
    // Returns the pen to the path's end, so the next move continues from there.
    startAtReadouts(canvas, readouts);
    return bottom;
}

} // namespace tarvelo
