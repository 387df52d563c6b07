#include "machine/job_estimate.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/file_error.h"
#include "core/ini_file.h"
#include "core/job_preparation.h"
#include "core/machine_settings.h"
#include "core/numbers.h"
#include "machine/job_state.h"
#include "machine/outputs.h"

namespace tarvelo {
namespace {

std::uint32_t saturatedAdd(std::uint32_t a, long long b)
{
    const long long sum = static_cast<long long>(a) + std::max(b, 0LL);
    return static_cast<std::uint32_t>(std::min<long long>(sum, std::numeric_limits<std::uint32_t>::max()));
}

// A setting the job will refuse or report later counts as nothing here.
long long settingOrZero(const MachineSettings& settings, Setting s)
{
    try {
        return settingValue(settings, s);
    } catch (const ConversionError&) {
        return 0;
    }
}

long long integerOrZero(const std::string& text)
{
    try {
        return parseInteger(text);
    } catch (const ConversionError&) {
        return 0;
    }
}

// Beyond what a long long holds only with hand-edited seeds on absurd lists.
long long clampedMs(double ms)
{
    if (!(ms < 9.0e18))
        return std::numeric_limits<long long>::max();
    return static_cast<long long>(ms + 0.5);
}

} // namespace

JobEstimate::JobEstimate(LineView expanded, std::size_t first,
                         const MachineSettings& settings, const JobState& state, const PulseTimes& seeds)
    : first_(std::min(first, expanded.size())), seeds_(seeds)
{
    lines_.resize(expanded.size() - first_);
    // The direction words the moves leave behind, followed through the lines
    // so each change of direction adds its backlash and its wait.
    JobState directions;
    directions.XWar = state.XWar;
    directions.YWar = state.YWar;
    directions.ZWar = state.ZWar;
    std::array<long long, kMoveCount> backlash{};
    for (std::size_t m = 0; m < kMoveCount; ++m)
        backlash[m] = std::max(0LL, settingOrZero(settings, axisMoveRow(static_cast<AxisMove>(m)).backlash));

    TravelsPerPulse travels(settings);
    MoveBuffer buffer;
    for (std::size_t i = first_; i < expanded.size(); ++i) {
        LineWork& work = lines_[i - first_];
        try {
            prepareLine(expanded[i], travels, buffer);
        } catch (const std::exception&) {
            continue; // the job reports this line when it gets there
        }
        for (const BufferStep& step : buffer) {
            if (step.kind == BufferStep::Kind::Move) {
                const AxisMove move = bufferStepMove(step);
                const long long count = step.text.empty() ? step.count : integerOrZero(step.text);
                if (count <= 0)
                    continue; // a move of no pulses does nothing, not even turn
                const AxisMoveRow& row = axisMoveRow(move);
                std::string& last = directions.*row.lastDirection;
                long long pulses = count;
                if (last == row.oppositeWord) {
                    pulses += backlash[moveIndex(move)];
                    work.waitMs = saturatedAdd(work.waitMs, kBacklashWaitMs);
                }
                last = row.word;
                work.pulses[moveIndex(move)] = saturatedAdd(work.pulses[moveIndex(move)], pulses);
            } else if (step.kind == BufferStep::Kind::Pause) {
                // Every repetition stands for 2 ms; a hand-edited pause near the
                // end of the number range must not wrap round to nothing.
                const long long repetitions = pauseRepetitions(integerOrZero(step.text));
                work.waitMs = saturatedAdd(work.waitMs, repetitions > std::numeric_limits<long long>::max() / 2
                                                            ? std::numeric_limits<long long>::max()
                                                            : 2 * repetitions);
            }
        }
    }
    for (const LineWork& line : lines_)
        add(rest_, line, 1);
}

void JobEstimate::measured(AxisMove move, long long pulses, std::int64_t us)
{
    if (pulses <= 0 || us < 0)
        return;
    measuredPulses_[moveIndex(move)] += pulses;
    measuredUs_[moveIndex(move)] += us;
    lineDonePulses_[moveIndex(move)] += pulses;
    running_ = Running{};
}

void JobEstimate::running(AxisMove move, long long pulses, std::int64_t us)
{
    // The pace is taken from the first pulse on: the motor starts anywhere
    // between two marks, so the time to the first one says nothing.
    if (running_.move != moveIndex(move) || pulses <= 1)
        running_ = Running{moveIndex(move), 0, 0, us};
    running_.pulses = std::max(pulses, 0LL);
    running_.us = us;
}

bool JobEstimate::runningPace(long long& intervals, std::int64_t& us) const
{
    if (running_.move >= kMoveCount || running_.pulses < kFewPulses || running_.us <= running_.firstUs)
        return false;
    intervals = running_.pulses - 1;
    us = running_.us - running_.firstUs;
    return true;
}

double JobEstimate::msPerPulse(std::size_t move) const
{
    if (measuredPulses_[move] > 0)
        return static_cast<double>(measuredUs_[move]) / 1000.0 / static_cast<double>(measuredPulses_[move]);
    if (seeds_.msPerPulse[move] > 0.0)
        return seeds_.msPerPulse[move];
    long long runningIntervals = 0;
    std::int64_t runningUs = 0;
    const bool runningKnown = runningPace(runningIntervals, runningUs);
    if (runningKnown && running_.move == move)
        return static_cast<double>(runningUs) / 1000.0 / static_cast<double>(runningIntervals);
    long long pulses = 0;
    std::int64_t us = 0;
    for (std::size_t m = 0; m < kMoveCount; ++m) {
        pulses += measuredPulses_[m];
        us += measuredUs_[m];
    }
    if (runningKnown) {
        pulses += runningIntervals;
        us += runningUs;
    }
    return pulses > 0 ? static_cast<double>(us) / 1000.0 / static_cast<double>(pulses) : kDefaultMsPerPulse;
}

long long JobEstimate::remainingMs(std::size_t next)
{
    lineDonePulses_ = {};
    running_ = Running{};
    return clampedMs(restMs(next));
}

long long JobEstimate::remainingMsDuring(std::size_t line)
{
    double ms = restMs(line);
    for (std::size_t m = 0; m < kMoveCount; ++m)
        ms -= static_cast<double>(lineDonePulses_[m]) * msPerPulse(m);
    if (running_.move < kMoveCount)
        ms -= static_cast<double>(running_.pulses) * msPerPulse(running_.move);
    return clampedMs(std::max(ms, 0.0));
}

double JobEstimate::restMs(std::size_t next)
{
    const std::size_t from = std::min(std::max(next, first_) - first_, lines_.size());
    // The job asks line after line, so the sums move along with it; each line
    // is added once at the start and taken off once.
    if (from < cursor_) {
        cursor_ = 0;
        rest_ = Totals{};
        for (const LineWork& line : lines_)
            add(rest_, line, 1);
    }
    for (; cursor_ < from; ++cursor_)
        add(rest_, lines_[cursor_], -1);
    double ms = static_cast<double>(rest_.waitMs);
    for (std::size_t m = 0; m < kMoveCount; ++m)
        ms += static_cast<double>(rest_.pulses[m]) * msPerPulse(m);
    return ms;
}

void JobEstimate::add(Totals& totals, const LineWork& line, int sign)
{
    for (std::size_t m = 0; m < kMoveCount; ++m)
        totals.pulses[m] += sign * static_cast<long long>(line.pulses[m]);
    totals.waitMs += sign * static_cast<long long>(line.waitMs);
}

PulseTimes JobEstimate::pulseTimes() const
{
    PulseTimes times = seeds_;
    for (std::size_t m = 0; m < kMoveCount; ++m)
        if (measuredPulses_[m] > 0)
            times.msPerPulse[m] = msPerPulse(m);
    return times;
}

std::string pulseTimeKey(AxisMove move)
{
    static constexpr const char* names[kMoveCount] = {"XRe", "XLi", "YVor", "YZurueck", "ZAuf", "ZAb"};
    return std::string("Impulsms") + names[moveIndex(move)];
}

PulseTimes readPulseTimes(const std::string& iniPath)
{
    PulseTimes times;
    const IniFile ini(iniPath);
    for (std::size_t m = 0; m < kMoveCount; ++m) {
        const std::string text = ini.readString(kJobSection, pulseTimeKey(static_cast<AxisMove>(m)), "");
        try {
            const double value = text.empty() ? 0.0 : parseDecimal(text);
            // A hand-edited value that no pulse can take is as good as none.
            times.msPerPulse[m] = value > 0.0 && value < 1e6 ? value : 0.0;
        } catch (const ConversionError&) {
            times.msPerPulse[m] = 0.0;
        }
    }
    return times;
}

bool storePulseTimes(const std::string& iniPath, const PulseTimes& times)
{
    std::vector<IniEntry> entries;
    for (std::size_t m = 0; m < kMoveCount; ++m)
        if (times.msPerPulse[m] > 0.0)
            entries.push_back({kJobSection, pulseTimeKey(static_cast<AxisMove>(m)), formatGeneral(times.msPerPulse[m])});
    if (entries.empty())
        return true;
    try {
        IniFile(iniPath).writeStrings(entries);
    } catch (const FileError&) {
        return false;
    }
    return true;
}

long long readSpinUpMs(const std::string& iniPath)
{
    const long long ms = IniFile(iniPath).readInteger(kJobSection, kSpinUpKey, kDefaultSpinUpMs);
    // More than ten minutes is no spin-up but a typing error.
    return ms >= 0 && ms <= 600000 ? ms : kDefaultSpinUpMs;
}

} // namespace tarvelo
