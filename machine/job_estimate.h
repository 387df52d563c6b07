#pragma once
// The time a running job still needs, from what the machine really does.
//
// At the start every line of the expanded list that the job will run is turned
// into its move buffer once and summed up per line: the sensor pulses of each
// of the six moves (the backlash a change of direction adds included, with the
// directions followed from the job's start through the lines) and the
// milliseconds of its pauses. During the job the moves report how long their
// pulses took; the estimate of the lines still to come is their pulses times
// the measured milliseconds per pulse of their move, plus their pauses. A move
// not yet measured in this job takes the value of the last job (the seed), and
// without one the mean of the measured moves, else kDefaultMsPerPulse.
//
// Nothing of this runs per pulse: a line is prepared once at the start and a
// move reports once at its end.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/job_preparation.h"
#include "core/line_table.h"
#include "machine/axis_move.h"

namespace tarvelo {

class MachineSettings;
struct JobState;

inline constexpr std::size_t kMoveCount = 6;
// Index of a move in the arrays below: the order of AxisMove.
constexpr std::size_t moveIndex(AxisMove move) { return static_cast<std::size_t>(move); }

// The move a move step runs: "X-" is XRe, "X" XLi, "Y-" YVor, "Y" YZurueck,
// "Z-" ZAb, "Z" ZAuf.
constexpr AxisMove bufferStepMove(const BufferStep& step)
{
    switch (step.axis) {
    case BufferStep::Axis::X: return step.minus ? AxisMove::XRe : AxisMove::XLi;
    case BufferStep::Axis::Y: return step.minus ? AxisMove::YVor : AxisMove::YZurueck;
    case BufferStep::Axis::Z: break;
    }
    return step.minus ? AxisMove::ZAb : AxisMove::ZAuf;
}

// Milliseconds per sensor pulse of each move; 0 where nothing is known.
struct PulseTimes {
    std::array<double, kMoveCount> msPerPulse{};
};

// A pulse rate of 200 per second, the order of a small machine, for a move
// that nothing is known of.
inline constexpr double kDefaultMsPerPulse = 5.0;

class JobEstimate {
public:
    JobEstimate() = default;
    // Sums up the lines [first, expanded.size()) of the expanded list. A line that
    // cannot be prepared counts as no work (the job reports it when it gets
    // there). Directions start from the state's XWar, YWar and ZWar.
    JobEstimate(LineView expanded, std::size_t first, const MachineSettings& settings,
                const JobState& state, const PulseTimes& seeds);

    // A completed move: pulses counted (backlash included) in us microseconds.
    void measured(AxisMove move, long long pulses, std::int64_t us);
    // The move that runs now has counted pulses in us since its motor started.
    // From kFewPulses on, a move that nothing is known of yet (neither
    // measured in this job nor seeded) takes its own rate from here, and so do
    // the unknown moves that would take the mean of the measured ones.
    void running(AxisMove move, long long pulses, std::int64_t us);
    static constexpr long long kFewPulses = 5;

    // The estimated milliseconds of the lines [next, end) of the expanded list
    // (0-based); 0 past the end. Cheap when next grows from call to call, as
    // the job asks; a smaller next sums the lines up again. The lines before
    // next are done: what the moves of the running line did is forgotten.
    long long remainingMs(std::size_t next);
    // The same while line (0-based) runs: less what its completed moves and
    // the running move have done so far.
    long long remainingMsDuring(std::size_t line);

    // The milliseconds per pulse this estimate uses now, for the next job's seeds:
    // measured in this job where measured, else the seed (0 when neither).
    PulseTimes pulseTimes() const;

private:
    struct LineWork {
        std::array<std::uint32_t, kMoveCount> pulses{};
        std::uint32_t waitMs = 0; // pauses and the waits before a change of direction
    };
    struct Totals {
        std::array<long long, kMoveCount> pulses{};
        long long waitMs = 0;
    };
    static void add(Totals& totals, const LineWork& line, int sign);
    double msPerPulse(std::size_t move) const;
    double restMs(std::size_t next);
    // The running move's pulse intervals since its first pulse and their
    // microseconds, once kFewPulses have come.
    bool runningPace(long long& intervals, std::int64_t& us) const;

    std::size_t first_ = 0;
    std::vector<LineWork> lines_;            // lines [first_, end)
    std::size_t cursor_ = 0;                 // rest_ sums lines_[cursor_, end)
    Totals rest_;
    PulseTimes seeds_;
    std::array<long long, kMoveCount> measuredPulses_{};
    std::array<std::int64_t, kMoveCount> measuredUs_{};
    // The running line: pulses of its completed moves, and the move that runs.
    std::array<long long, kMoveCount> lineDonePulses_{};
    struct Running {
        std::size_t move = kMoveCount; // none
        long long pulses = 0;
        std::int64_t us = 0;
        std::int64_t firstUs = 0; // at its first pulse
    } running_;
};

// The job's own section of the settings file: the seeds of the estimate and the
// spindle's spin-up time. Missing keys or file: no seeds, kDefaultSpinUpMs.
inline constexpr const char* kJobSection = "Fraesvorgang";
inline constexpr const char* kSpinUpKey = "Spindelanlauf"; // milliseconds
inline constexpr long long kDefaultSpinUpMs = 2000;
// Keys of the seeds: "ImpulsmsXRe", "ImpulsmsXLi", ... (milliseconds per pulse).
std::string pulseTimeKey(AxisMove move);

PulseTimes readPulseTimes(const std::string& iniPath);
// Writes the known values; returns false when the file cannot be written (the
// job is done all the same, so nobody is bothered with a message).
bool storePulseTimes(const std::string& iniPath, const PulseTimes& times);
// The spin-up time in milliseconds; a value that is no whole number or below 0
// gives kDefaultSpinUpMs.
long long readSpinUpMs(const std::string& iniPath);

} // namespace tarvelo
