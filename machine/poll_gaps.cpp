#include "machine/poll_gaps.h"

#include "core/numbers.h"

namespace tarvelo {

void PollGapMeter::reset() noexcept
{
    bins_.fill(0);
    count_ = 0;
    late_ = 0;
    longestUs_ = 0;
}

void PollGapMeter::record(std::int64_t gapUs) noexcept
{
    if (gapUs < 0)
        gapUs = 0;
    const auto bin = static_cast<std::size_t>(gapUs / kBinUs);
    ++bins_[bin < kBins ? bin : kBins - 1];
    ++count_;
    if (gapUs > kLateUs)
        ++late_;
    if (gapUs > longestUs_)
        longestUs_ = gapUs;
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
    if (late_ == 0)
        return {};
    const std::string longest = formatGeneral(static_cast<double>((longestUs_ + 50) / 100) / 10.0);
    return std::to_string(late_) + "-mal lagen mehr als 2 ms zwischen zwei Abfragen der Sensoren "
           "(längste Lücke " + longest + " ms): dabei können Impulse verpasst worden sein, die "
           "gezählten Wege sind nicht sicher. Bitte die Lage der Maschine prüfen.";
}

} // namespace tarvelo
