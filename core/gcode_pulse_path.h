#pragma once
// The third stage of reading a G-code file: moves on the pulse grid. The
// position is tracked in absolute whole sensor pulses per axis, and each
// expanded line moves by the difference of two rounded targets, written in the
// machine's own millimetres (whole multiples of the travel per pulse): job
// preparation turns them back into the very pulses, and rounding never
// accumulates.
#include "core/gcode_reader.h"
#include "core/line_table.h"
#include "core/machine_settings.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>
#include <string_view>

namespace tarvelo::gcode {

// The travel text of the settings as a decimal: digits * 10^-scale. A count of
// pulses times it is written exactly, so job preparation, which divides the
// text by the same travel text, gets back the very count, and the preview draws
// the machine's own millimetres.
struct DecimalTravel {
    Extended value = 0;
    std::string digits; // significant digits, no leading zeros
    int scale = 0;
};

// Throws ConversionError or JobPreparationError for a travel that is no use.
DecimalTravel decimalTravel(const MachineSettings& settings, Setting axis);

// Appends count * travel in the script's number form: decimal comma, no
// trailing zeros, no comma for whole values ("0", "2,5", "-0,4347826087").
void appendMillimetres(std::string& out, long long count, const DecimalTravel& travel);

// A position in whole pulses.
struct Point {
    long long x = 0;
    long long y = 0;
    long long z = 0;
};

// Writes the moves of the file's lines into an expanded list, one motor at a
// time. The first expanded line of a file line begins with "N000 ", every
// further one with "Q000 ".
class PulsePath {
public:
    // Throws as decimalTravel.
    PulsePath(const MachineSettings& settings, LineTable& expanded);

    // The next file line (from 1, for messages) begins.
    void beginLine(std::size_t fileLine);
    // Whether the current file line has written an expanded line.
    bool lineStarted() const { return lineStarted_; }
    // Writes an expanded line that moves nothing: "REM", "M03", "G04 H500"...
    void write(std::string_view command);

    const Point& position() const { return position_; }
    // Whether any line moved an axis.
    bool moved() const { return moved_; }
    const DecimalTravel& travel(std::size_t axis) const { return travels_[axis]; }
    // millimetres from the start on axis (0 X, 1 Y, 2 Z) as whole pulses, half
    // to even. Throws GcodeError naming word for a target beyond any machine.
    long long toPulses(std::size_t axis, Extended millimetres, const Word& word) const;

    // Straight moves: X and Y together, Z alone; the lines of a rapid end in
    // kRapidMark.
    void moveXY(long long x, long long y, bool rapid = false);
    void moveZ(long long z, bool rapid = false);
    // A rapid lifts first and lowers last; a cut that changes X, Y and Z at
    // once walks the grid along its line.
    void moveTo(const Point& target, bool rapid);

private:
    std::string& startLine();
    void emit(std::string& line);
    void walk3d(const Point& target);
    // appendMillimetres, with the few short counts that make most lines of
    // a traced arc or a surfacing file written once per axis and then copied.
    void appendAxis(std::string& line, std::size_t axis, long long count);

    LineTable& expanded_;
    std::array<DecimalTravel, 3> travels_;
    Point position_;
    std::size_t fileLine_ = 0;
    bool lineStarted_ = false;
    bool moved_ = false;
    std::size_t bytes_ = 0;
    std::string scratch_;
    static constexpr long long kKeptCounts = 64; // counts -64..64
    std::array<std::vector<std::string>, 3> keptTexts_;
};

} // namespace tarvelo::gcode
