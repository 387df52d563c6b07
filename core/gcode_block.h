#pragma once
// The second stage of reading a G-code file: the words of one line as a
// block. Every word goes to its slot, G and M words to their modal groups, and
// every check that needs no position of the machine is made here, so a line is
// refused before any of it is converted.
#include "core/gcode_reader.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace tarvelo::gcode {

enum class Motion {
    None,
    Rapid,
    Feed,
    Clockwise,
    CounterClockwise,
    // The drilling cycles: G81, G82 (dwell at the bottom), G83 (pecks back to
    // R), G73 (pecks with a short lift), G85 (back out at feed), G89 (dwell,
    // back out at feed).
    Drill,
    DrillDwell,
    Peck,
    ChipBreak,
    Bore,
    BoreDwell,
};

bool isCycle(Motion motion);

// The plane of arcs: G17 XY, G18 XZ, G19 YZ.
enum class Plane { XY, XZ, YZ };

// The axes of a plane as RS274 orders them (0 X, 1 Y, 2 Z): the first and the
// second axis of the plane, and the one across it. G18 runs from Z to X.
struct PlaneAxes {
    std::size_t first;
    std::size_t second;
    std::size_t across;
};
PlaneAxes planeAxes(Plane plane);

// The words of one line by their meaning; null where the line has none. The
// pointers lead into the words the block was read from.
struct Block {
    const Word* x = nullptr;
    const Word* y = nullptr;
    const Word* z = nullptr;
    const Word* i = nullptr;
    const Word* j = nullptr;
    const Word* k = nullptr;
    const Word* r = nullptr;
    const Word* l = nullptr;
    const Word* h = nullptr;
    const Word* p = nullptr;
    const Word* q = nullptr;
    const Word* t = nullptr;
    const Word* motion = nullptr; // G0, G1, G2, G3, G80, a drilling cycle
    const Word* dwell = nullptr;  // G4
    const Word* g64 = nullptr;
    const Word* toolLength = nullptr; // G43, G49: no offset is applied
    const Word* stop = nullptr;    // M0, M1, M2, M30
    const Word* spindle = nullptr; // M3, M5
    const Word* toolChange = nullptr;
    bool coolantOn = false;
    bool flood = false;
    bool coolantOff = false;
    std::optional<bool> inches;
    std::optional<bool> incremental;
    std::optional<Plane> plane;
    std::optional<bool> retractToR; // G99; G98 back to the level before the cycles
    bool feedOrSpeed = false;

    // What the words mean together.
    Motion runs = Motion::None; // the motion the line runs with, modal
    bool axisWords = false;     // X, Y or Z given
    bool arcNow = false;        // an arc runs on this line (with or without axes)
    long long dwellMs = 0;      // G4 P in whole milliseconds

    bool cycleNow = false;      // a drilling cycle runs on this line

    bool arcMotion() const { return runs == Motion::Clockwise || runs == Motion::CounterClockwise; }
    // The first axis word; only while axisWords.
    const Word& firstAxis() const { return x ? *x : y ? *y : *z; }
    // The word the messages of an arc name: G2/G3, or for a modal arc its
    // first axis.
    const Word& arcWord() const { return motion ? *motion : firstAxis(); }
};

// Reads the words of line fileLine (from 1, for messages) into a block, with
// modal the motion and plane the plane in force before the line. Throws
// GcodeError for a word Tarvelo does not run, a word given twice, two words of
// one modal group and words that do not fit the motion.
Block readBlock(std::size_t fileLine, const std::vector<Word>& words, Motion modal, Plane plane);

} // namespace tarvelo::gcode
