#pragma once
// The fourth stage of reading a G-code file: arcs. First the circle from the
// words of the line (a radius R, or a centre from the start: I, J in the XY
// plane, K, I in XZ, J, K in YZ), with the checks that the arc can be drawn at
// all; then the tracing of the arc on the pulse grid: in the XY plane as
// straight lines between grid points, in XZ and YZ (Z never moves together
// with another motor) pulse by pulse through the grid cells the arc crosses.
#include "core/gcode_block.h"
#include "core/gcode_pulse_path.h"

#include <array>
#include <cstddef>

namespace tarvelo::gcode {

// An arc of one file line (from 1, for messages) from the file's position to
// its target; a helix when Z changes too.
struct ArcMove {
    std::size_t fileLine = 0;
    bool clockwise = false; // seen from the positive end of the axis across the plane
    PlaneAxes axes{0, 1, 2};
    std::array<Extended, 3> start{}; // millimetres from the zero point, as the file means them
    std::array<Extended, 3> end{};
    Point target; // end in whole pulses
};

// The centre in the plane's first and second axis and the radius at the start
// and at the end (millimetres); the two radii differ by what the file rounded.
struct ArcCircle {
    Extended cx = 0;
    Extended cy = 0;
    Extended r0 = 0;
    Extended r1 = 0;
};

// The circle of block's arc; inches reads R, I, J and K in inches. Throws
// GcodeError for R with I or J, a full circle by R, a radius too short for
// the chord, no centre at all, a centre on the start, an end off the circle.
ArcCircle arcCircle(const Block& block, const ArcMove& move, bool inches);

// Traces the arc on path from its position to move.target, every corner a
// point of the true arc rounded to the grid. Throws GcodeError naming arcWord
// for an arc too long to follow.
void traceArc(PulsePath& path, const ArcMove& move, const ArcCircle& circle, const Word& arcWord);

} // namespace tarvelo::gcode
