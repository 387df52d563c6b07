/*
 * Builds the status-bar captions from plain numbers: lines done with a rounded-down percentage,
 * and the time left as h:mm:ss.
 */
#include "machine/job_progress_text.h"

#include <cstdio>

namespace tarvelo {

std::string progressText(std::size_t linesDone, std::size_t linesTotal)
{
    const unsigned long long percent =
        linesTotal == 0 ? 0 : static_cast<unsigned long long>(linesDone) * 100 / linesTotal;
    return std::to_string(linesDone) + " von " + std::to_string(linesTotal) + " Zeilen (" +
           std::to_string(percent) + " %)";
}

std::string remainingTimeText(long long remainingMs)
{
    // Rounds up to whole seconds: 1 ms and 1000 ms each give 1 s, 1001 ms gives 2 s.
    const long long seconds = remainingMs <= 0 ? 0 : (remainingMs - 1) / 1000 + 1;
    char text[48];
    std::snprintf(text, sizeof text, "Restzeit: %lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

} // namespace tarvelo
