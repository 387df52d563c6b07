// The background of the preview and the zero-point marker with the workpiece.
#include "core/numbers.h"
#include "preview/preview.h"

namespace tarvelo {

namespace {

// The Z gauge under the read-out "Z in mm"; its bar reaches the middle for depth 0.
void drawZGauge(Canvas& canvas, int w, int h)
{
    canvas.setPenWidth(1);
    canvas.setPenColor(colors::kBlack);
    canvas.setBrushColor(colors::kWhite);
    canvas.rectangle(w - 16, 80, w - 7, h - 5);
    canvas.setPenWidth(5);
    canvas.moveTo(w - 12, 83);
    // The bar starts at y 83 and runs half of h-92; for example, h=492 puts its end at 200+83=283.
    canvas.lineTo(w - 12, static_cast<int>(roundHalfEven((h - 92) / 2.0)) + 83);
}

void drawGrid(Canvas& canvas, int zoom, int w, int h)
{
    canvas.setPenWidth(1);
    canvas.setPenColor(colors::kSilver);
    // For example, w=500 and zoom=7 give round(71.4)+1=72 lines; the last one lies at x=504, past
    // the edge. Lines start at i=1, so none lies at x=0, where the border is drawn.
    const long long columns = roundHalfEven(static_cast<double>(w) / zoom) + 1;
    for (long long i = 1; i <= columns; ++i) {
        const int x = static_cast<int>(i * zoom);
        canvas.moveTo(x, 0);
        canvas.lineTo(x, h);
    }
    const long long rows = roundHalfEven(static_cast<double>(h) / zoom) + 1;
    for (long long i = 1; i <= rows; ++i) {
        const int y = static_cast<int>(i * zoom);
        canvas.moveTo(0, y);
        canvas.lineTo(w, y);
    }
}

void drawMarker(Canvas& canvas, int px, int py)
{
    canvas.setPenWidth(1);
    canvas.setPenColor(colors::kBlack);
    canvas.setBrushColor(colors::kWhite);
    // Since the right and bottom edges are excluded, both boxes are centred on (px, py): the outer
    // one is 21 pixels wide, the inner one 15.
    canvas.ellipse(px - 10, py - 10, px + 11, py + 11);
    canvas.ellipse(px - 7, py - 7, px + 8, py + 8);
    canvas.moveTo(px - 10, py);
    canvas.lineTo(px + 10, py);
    canvas.moveTo(px, py - 10);
    canvas.lineTo(px, py + 10);
    // Blackens the lower right quarter of the inner circle.
    canvas.setBrushColor(colors::kBlack);
    // The black cross lines and the inner circle's black outline bound the fill, which starts just
    // inside that quarter.
    canvas.floodFill(px + 2, py + 2, colors::kBlack);
}

// The workpiece lies at table position (5 mm, 5 mm) whatever the zero point:
// its width runs to the right, its length downwards.
void drawWorkpiece(Canvas& canvas, const ViewState& view)
{
    const long long length = parseInteger(view.workpieceLength);
    const long long width = parseInteger(view.workpieceWidth);
    // Table millimetres become pixels as zoom*(mm-scroll); for example, zoom 4 and scrollX 0 put
    // the left edge at x=20.
    const long long x0 = static_cast<long long>(view.zoom) * (5 - view.scrollX);
    const long long y0 = static_cast<long long>(view.zoom) * (5 - view.scrollY);
    const long long x1 = x0 + width * view.zoom;
    const long long y1 = y0 + length * view.zoom;
    canvas.setPenWidth(1);
    canvas.setPenColor(colors::kBlack);
    canvas.moveTo(static_cast<int>(x0), static_cast<int>(y0));
    canvas.lineTo(static_cast<int>(x1), static_cast<int>(y0));
    canvas.lineTo(static_cast<int>(x1), static_cast<int>(y1));
    canvas.lineTo(static_cast<int>(x0), static_cast<int>(y1));
    canvas.lineTo(static_cast<int>(x0), static_cast<int>(y0));
}

} // namespace

long long zeroPixelX(const ViewState& view)
{
    return static_cast<long long>(view.zoom) * (view.zeroX - view.scrollX);
}

long long zeroPixelY(const ViewState& view)
{
    return static_cast<long long>(view.zoom) * (view.zeroY - view.scrollY);
}

int cuttingPenWidth(const ViewState& view)
{
    // A cutter value of 0 gives 3 pixels; otherwise, for example, zoom 4 and value 2 give 8
    // pixels.
    return view.fraeser != 0 ? view.zoom * view.fraeser : 3;
}

void machGitter(Canvas& canvas, const ViewState& view)
{
    const int w = canvas.width();
    const int h = canvas.height();
    canvas.setPenWidth(1);
    canvas.setPenColor(colors::kWhite);
    canvas.setBrushColor(colors::kWhite);
    // Clears the whole picture before the grid is drawn on it.
    canvas.rectangle(0, 0, w, h);

    drawGrid(canvas, view.zoom, w, h);

    canvas.setPenColor(colors::kBlack);
    canvas.moveTo(0, 0);
    canvas.lineTo(w - 1, 0);
    canvas.lineTo(w - 1, h - 1);
    canvas.lineTo(0, h - 1);
    canvas.lineTo(0, 0);

    drawZGauge(canvas, w, h);
    // Kept last, so the grid, border and empty gauge form the copy that restoreCopy brings back;
    // anything drawn after this call is not part of it.
    canvas.keepCopy();
}

void machNullPunkt(Canvas& canvas, const ViewState& view, Readouts& readouts)
{
    const int px = static_cast<int>(zeroPixelX(view));
    const int py = static_cast<int>(zeroPixelY(view));
    if (view.markerVisible)
        drawMarker(canvas, px, py);
    if (!view.outlineHidden)
        drawWorkpiece(canvas, view);
    // The read-outs and the pen both start at the zero pixel with no remainder, so the path drawn
    // next begins at the zero point.
    readouts.xPos = px;
    readouts.yPos = py;
    readouts.remainderX = 0.0;
    readouts.remainderY = 0.0;
    canvas.moveTo(px, py);
}

} // namespace tarvelo
