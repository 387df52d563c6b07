#pragma once
// Job preparation: one line of the expanded list -> the move buffer of single-axis
// pulse counts, pauses and spindle/coolant switches the machine can run.
//
// As text (bufferLineText, what tarvelo-cli buffer prints) a step reads
// "X" / "X-" / "Y" / "Y-" / "Z" / "Z-" followed by a pulse count, "H" followed
// by the pause text, or one of "M03", "M05", "M07", "M09".
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

class MachineSettings;

// A line that cannot be turned into moves for a reason other than a number that
// does not convert (that is a ConversionError), e.g. a radius too large to trace
// or a travel per pulse of 0. what() is a German message for the user.
class JobPreparationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest arc radius in pulses: the arc tracer squares the radius in a
// 32-bit integer, and 46340 * 46340 is the last square below 2^31.
inline constexpr long long kMaxArcRadiusPulses = 46340;

// The most buffer lines one straight move may make. A staircase makes two lines
// for every X pulse it can send, so only a move of more than a million pulses on
// both axes (tens of metres) reaches this: such a line comes from a mistyped or
// hand-edited file and is refused instead of filling the memory.
inline constexpr long long kMaxStaircaseLines = 2'000'000;

// The largest travel per sensor pulse a machine can plausibly have. A negative
// travel would run every move backwards and a huge one rounds every move to 0
// pulses; both only come from a hand-edited settings file and are refused.
inline constexpr long double kMaxTravelPerPulse = 100.0L;

enum class Setting;

// One step of a move buffer.
struct BufferStep {
    enum class Kind : unsigned char { Move, Pause, Switch };
    enum class Axis : unsigned char { X, Y, Z };
    enum class Switch : unsigned char { SpindleOn, SpindleOff, CoolantOn, CoolantOff }; // M03 M05 M07 M09

    Kind kind = Kind::Move;
    Axis axis = Axis::X;    // Move
    bool minus = false;     // Move: the "-" direction ("X-" runs the X motor to the right)
    Switch code = Switch::SpindleOn; // Switch
    // Move: the pulse count as the step's text reads it (a count beyond the
    // machine's int is refused when the step runs, with the count quoted).
    long long count = 0;
    // Pause: the pause as the line gives it, milliseconds read when it runs.
    // Move: the count's text when it does not read as a number at all (the
    // step then fails when it runs, as the text did); empty otherwise.
    std::string text;
};

using MoveBuffer = std::vector<BufferStep>;

// The step as a buffer line: "X-12", "H500", "M03".
std::string bufferLineText(const BufferStep& step);
std::vector<std::string> bufferText(const MoveBuffer& buffer);

// The travel per pulse of the three axes for the lines of one job: each is
// converted from its settings text at its first use and kept (the settings
// window cannot open while a job runs), so a travel that does not convert
// still fails first at the line that needs it, with the same message.
class TravelsPerPulse {
public:
    explicit TravelsPerPulse(const MachineSettings& settings) : settings_(settings) {}
    // As travelPerPulse below; a failed conversion is not kept.
    long double of(Setting axis);

private:
    const MachineSettings& settings_;
    std::optional<long double> x_, y_, z_;
};

// The travel per sensor pulse of one axis (Setting::XTakt, YTakt or ZTakt) as
// prepareLine reads it, with the same checks: throws ConversionError for a text
// that is no number and JobPreparationError for 0, a negative travel or one
// over kMaxTravelPerPulse.
long double travelPerPulse(const MachineSettings& settings, Setting axis);

// Fills buffer (after clearing it) with the moves of one line. Steps added before
// a failing conversion stay in the buffer; the error is thrown to the caller.
// Throws ConversionError (a field or travel setting that is no number) or
// JobPreparationError (travel 0, negative or over kMaxTravelPerPulse, arc radius
// over kMaxArcRadiusPulses, a staircase of more than kMaxStaircaseLines).
void prepareLine(std::string_view line, TravelsPerPulse& travels, MoveBuffer& buffer);
// The same with the travels read from settings now.
void prepareLine(std::string_view line, const MachineSettings& settings, MoveBuffer& buffer);
// The same as buffer lines (bufferText).
void prepareLine(std::string_view line, const MachineSettings& settings,
                 std::vector<std::string>& buffer);

// The repetitions of 2 ms that run an "H" line of ms milliseconds: ms / 2,
// halves to even (5 gives 2, 7 gives 4); none for a negative pause. The
// machine waits twice this many milliseconds.
long long pauseRepetitions(long long ms);

} // namespace tarvelo
