#pragma once
// The tool path of an expanded list in three dimensions, in millimetres from
// the zero point: for the 3-D view and for framing a part in the preview.
//
// Every line moves the tool as job preparation moves the machine, on whole
// sensor pulses of each axis: a straight move by its rounded pulse counts
// (drawn straight, not as the staircase the motors make of it), a Z infeed by
// its Z pulses, a positioning move as lift, X, Y, lower, and an arc along the
// pulse steps job preparation traces for it. So the path ends where the
// machine ends, line by line.
#include "core/line_table.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo {

class MachineSettings;

enum class PathKind : std::uint8_t {
    Cut,         // "G01" moves, Z infeeds and arcs
    Rapid,       // the lines of a G-code rapid (G0)
    Positioning, // a script's "G00": lift, X, Y, lower
};

struct PathPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct PathSegment {
    PathPoint from;
    PathPoint to;
    PathKind kind = PathKind::Cut;
    std::uint32_t line = 0; // 0-based line of the expanded list it comes from
};

// The smallest box around a set of points; empty until a point is added.
struct PathBox {
    bool empty = true;
    PathPoint min;
    PathPoint max;

    void add(const PathPoint& p);
};

// The travel per pulse taken for an axis whose setting is no usable travel
// (0 at a first start, a typo), so a script can be looked at before the
// machine is set up.
inline constexpr const char* kFallbackTravelText = "0,01";

struct Path3d {
    std::vector<PathSegment> segments; // in the order the machine runs them
    PathBox box;                       // of all segments
    PathBox cutBox;                    // of the cuts only
    // Of the cuts that move across, in X or Y: the depths the part is cut at.
    // A plunge from a safe height above it does not stretch this range.
    PathBox depthBox;
    bool fallbackTravel = false; // some axis was taken at kFallbackTravelText
    // A line that could not be read (a number that does not convert, an arc
    // too large to trace): the path stops before it. German, for the user.
    std::optional<std::string> error;
};

// The path of the whole list. Never throws for a bad line: see Path3d::error.
Path3d buildPath3d(LineView expanded, const MachineSettings& settings);
// The same walk for the boxes and the error alone: no segments are kept.
Path3d pathExtents(LineView expanded, const MachineSettings& settings);

// The preview's zoom and scroll positions that put a part in the picture.
struct PartFrame {
    int zoom = 5;
    int scrollX = 0;
    int scrollY = 0;
};
// The cuts of path (all its moves when it has no cut) as large as the zoom
// bar's range allows in a picture of width by height pixels, centred as far
// as the scroll bars reach; zeroX, zeroY is the zero point in table mm. An
// empty path keeps the start zoom and no offset.
PartFrame framePart(const Path3d& path, int zeroX, int zeroY, int width, int height);

// Where the tool stands after the lines [0, lines) have run: the end of the
// last segment of a line before `lines`, or the zero point.
PathPoint toolPositionAfter(const std::vector<PathSegment>& segments, std::size_t lines);

} // namespace tarvelo
