#pragma once
// The texts of the status bar while a job runs: the progress bar's caption and
// the time left.
#include <cstddef>
#include <string>

namespace tarvelo {

// "12 von 40 Zeilen (30 %)": lines done of all, the percentage rounded down so
// that 100 % means every line has run. 0 % for a job without lines.
std::string progressText(std::size_t linesDone, std::size_t linesTotal);

// "Restzeit: h:mm:ss", the milliseconds rounded up to whole seconds, so the
// display reaches 0:00:00 only when nothing is left. Below 0 counts as 0.
std::string remainingTimeText(long long remainingMs);

} // namespace tarvelo
