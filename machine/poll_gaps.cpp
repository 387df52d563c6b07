#include "machine/poll_gaps.h"

#include "core/numbers.h"

namespace tarvelo {

namespace {

// Milliseconds to a tenth, with the decimal comma: 6300 us is "6,3".
std::string ms(std::int64_t us)
{
    return formatGeneral(static_cast<double>((us + 50) / 100) / 10.0);
}

} // namespace

void PollGapMeter::reset() noexcept
{
    *this = PollGapMeter{};
}

void PollGapMeter::record(std::int64_t gapUs) noexcept
{
    if (gapUs < 0)
        gapUs = 0;
    lastGapUs_ = gapUs;
    const auto bin = static_cast<std::size_t>(gapUs / kBinUs);
    ++bins_[bin < kBins ? bin : kBins - 1];
    ++count_;
    if (gapUs > kLateUs)
        ++late_;
    if (gapUs > longestUs_)
        longestUs_ = gapUs;
    if (inLoop_) {
        if (loop_.counts && gapUs > loop_.longestGapUs)
            loop_.longestGapUs = gapUs;
        return;
    }
    // No loop told its sensor: judged by the fixed limit.
    if (gapUs > kLateUs)
        ++lateOutsideMoves_;
    if (gapUs > longestOutsideUs_)
        longestOutsideUs_ = gapUs;
}

void PollGapMeter::beginLoop(const char* name, bool countsPulses) noexcept
{
    inLoop_ = true;
    loop_ = Loop{name, countsPulses, 0, -1, -1};
    lastSeen_ = -1;
    lastChangeUs_ = -1;
}

void PollGapMeter::sensorSeen(bool actuated, std::int64_t nowUs) noexcept
{
    const int seen = actuated ? 1 : 0;
    if (!inLoop_ || seen == lastSeen_)
        return;
    // A change is placed sharply only by a poll that came in time after the
    // one before; after a late poll the cycle catches up with polls in quick
    // succession, and a phase timed from such a poll looks far shorter than
    // it was. A phase counts only between two changes seen, both sharply:
    // the stretch from the motor's start to the first pulse may be any part
    // of a rest.
    const bool sharp = lastGapUs_ <= kSharpUs;
    if (lastSeen_ >= 0 && lastChangeUs_ >= 0 && lastChangeSharp_ && sharp) {
        const std::int64_t lasted = nowUs - lastChangeUs_;
        if (lastSeen_ == 1)
            loop_.shortestOnUs = shorter(loop_.shortestOnUs, lasted);
        else
            loop_.shortestOffUs = shorter(loop_.shortestOffUs, lasted);
    }
    if (lastSeen_ >= 0 || actuated) {
        lastChangeUs_ = nowUs;
        lastChangeSharp_ = sharp;
    }
    lastSeen_ = seen;
}

std::int64_t PollGapMeter::pulseLimitUs(const Loop& loop) noexcept
{
    const std::int64_t limit = shorter(loop.shortestOnUs, loop.shortestOffUs);
    return limit < 0 ? kLateUs : limit;
}

void PollGapMeter::endLoop() noexcept
{
    if (!inLoop_)
        return;
    inLoop_ = false;
    if (!loop_.counts)
        return;
    shortestOnUs_ = shorter(shortestOnUs_, loop_.shortestOnUs);
    shortestOffUs_ = shorter(shortestOffUs_, loop_.shortestOffUs);
    const std::int64_t excess = loop_.longestGapUs - pulseLimitUs(loop_);
    if (excess <= 0)
        return;
    ++movesAtRisk_;
    if (excess > worstExcessUs_) {
        worstExcessUs_ = excess;
        worst_ = loop_;
    }
}

std::int64_t PollGapMeter::percentileUs(double p) const noexcept
{
    if (count_ == 0)
        return 0;
    const auto wanted = static_cast<long long>(p * static_cast<double>(count_));
    long long seen = 0;
    for (std::size_t i = 0; i < kBins; ++i) {
        seen += bins_[i];
        if (seen > wanted)
            return static_cast<std::int64_t>(i + 1) * kBinUs;
    }
    return longestUs_;
}

std::string PollGapMeter::report() const
{
    if (movesAtRisk_ > 0) {
        std::string text = "Impulse können verpasst worden sein: in der Bewegung „" +
                           std::string(worst_.name ? worst_.name : "?") + "“ lagen bis zu " +
                           ms(worst_.longestGapUs) + " ms zwischen zwei Abfragen der Sensoren";
        if (worst_.shortestOnUs >= 0) {
            text += ", ihr kürzester Impuls dauerte " + ms(worst_.shortestOnUs) + " ms";
            if (worst_.shortestOffUs >= 0)
                text += ", ihre kürzeste Pause " + ms(worst_.shortestOffUs) + " ms";
            text += ".";
        } else if (worst_.shortestOffUs >= 0) {
            text += ", ihre kürzeste Pause dauerte " + ms(worst_.shortestOffUs) + " ms.";
        } else {
            text += ", und ihr Sensor hat keinen Impuls ganz gezeigt.";
        }
        if (movesAtRisk_ > 1)
            text += " Betroffen sind " + std::to_string(movesAtRisk_) + " Bewegungen.";
        return text + " Die gezählten Wege sind nicht sicher. Bitte die Lage der Maschine prüfen.";
    }
    if (lateOutsideMoves_ == 0)
        return {};
    return std::to_string(lateOutsideMoves_) + "-mal lagen mehr als 2 ms zwischen zwei Abfragen der Sensoren "
           "(längste Lücke " + ms(longestOutsideUs_) + " ms): dabei können Impulse verpasst worden sein, die "
           "gezählten Wege sind nicht sicher. Bitte die Lage der Maschine prüfen.";
}

std::string PollGapMeter::statusText() const
{
    if (count_ == 0)
        return {};
    std::string text = "Längste Lücke zwischen zwei Abfragen der Sensoren: " + ms(longestUs_) + " ms";
    if (shortestOnUs_ >= 0)
        text += ", kürzester Impuls " + ms(shortestOnUs_) + " ms";
    if (shortestOffUs_ >= 0)
        text += ", kürzeste Pause " + ms(shortestOffUs_) + " ms";
    return text + ".";
}

} // namespace tarvelo
