/*
 * Builds the German refusal messages for an expanded list past kMaxExpandedLines or
 * kMaxExpandedBytes, with the bound written into the sentence.
 */
#include "core/expansion_limits.h"

namespace tarvelo {

namespace {

// 2000000 -> "2.000.000"
std::string groupedThousands(std::size_t value)
{
    std::string digits = std::to_string(value);
    // Dots go in from the right every three digits: "2000000" has 7 digits, so a dot goes in at 4
    // and then at 1, and the loop stops once three or fewer digits remain in front.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ".");
    return digits;
}

} // namespace

std::string expandedListTooLongMessage(const std::string& cause)
{
    return cause + " würde die aufgelöste Liste auf mehr als " +
           groupedThousands(kMaxExpandedLines) +
           " Zeilen anwachsen lassen. Bitte die Wiederholzahl verkleinern oder die Texte "
           "kürzen.";
}

std::string expandedListTooLargeMessage(const std::string& cause)
{
    return cause + " würde die aufgelöste Liste auf mehr als " +
           std::to_string(kMaxExpandedBytes / (1024 * 1024)) +
           " MiB Text anwachsen lassen. Bitte die Wiederholzahl verkleinern oder die "
           "wiederholten Zeilen kürzen.";
}

} // namespace tarvelo
