#pragma once
// What a command window draws the moment it writes its element: the new move at
// the end of the path drawn so far, without a full pass. The pen is taken to
// stand where the read-outs XPos, YPos say; end points are rounded half to even
// from there, so the picture matches what the next full pass draws.
#include "preview/canvas.h"
#include "preview/preview.h"

namespace tarvelo {

// A cut of (x, y) mm: black, the cutting width; the read-outs move to its end.
void drawCutAtOnce(Canvas& canvas, const ViewState& view, double x, double y, Readouts& readouts);

// A rapid move of (x, y) mm: red, 1 pixel, first along x, then along y; the
// read-outs move to its end.
void drawRapidAtOnce(Canvas& canvas, int zoom, double x, double y, Readouts& readouts);

// An arc of radius mm from the start angle aw to the end angle ew (whole degrees):
// black, the cutting width, stepped as the full pass steps it. Returns false,
// drawing nothing, when the radius is too large to step.
bool drawArcAtOnce(Canvas& canvas, const ViewState& view, double radius, long long aw,
                   long long ew, bool clockwise, Readouts& readouts);

// The Z gauge at the right edge for the depth zPosmm (mm): cleared in white,
// then the black bar, which reaches the middle at 0 and moves 3 pixels per
// millimetre, up when the tool is lifted. The pen goes back to the read-outs.
// Returns the lower end of the bar.
int drawZGaugeAtOnce(Canvas& canvas, double zPosmm, const Readouts& readouts);

} // namespace tarvelo
