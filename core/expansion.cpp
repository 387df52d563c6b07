#include "core/expansion.h"

#include "core/lettering.h"
#include "core/numbers.h"
#include "core/script_line.h"

#include <algorithm>
#include <limits>

namespace tarvelo {

namespace {

bool isLoopLine(std::string_view line) { return commandCode(line) == "L00"; }
bool isTextLine(std::string_view line) { return commandCode(line) == "GT0"; }

std::string scriptLineName(std::size_t index)
{
    return "N" + lineNumberText(static_cast<int>(index));
}

// The values of one "L00" line, as written and as numbers.
struct Loop {
    std::string firstText;
    std::string lastText;
    std::string countText;
    long long first = 0;
    long long last = 0;
    long long count = 0;

    // Repeating n times makes nothing for n of 0 or below, like a range whose end lies before its start.
    bool makesCopies() const { return last >= first && count > 0; }
    std::size_t copiedLines() const
    {
        return static_cast<std::size_t>(last - first + 1) * static_cast<std::size_t>(count);
    }
};

Loop readLoop(std::string_view line, std::size_t index)
{
    Loop loop;
    loop.firstText = operandText(line, 'A', 3);
    loop.lastText = operandText(line, 'B', 3);
    loop.countText = operandText(line, 'W', 1);
    try {
        loop.first = parseInteger(loop.firstText);
        loop.last = parseInteger(loop.lastText);
        loop.count = parseInteger(loop.countText);
    } catch (const ConversionError& e) {
        // The same error, told where it stands.
        throw ConversionError(e.text(),
                              "Schleife in Zeile " + scriptLineName(index) + ": " + e.what());
    }
    return loop;
}

// A loop from a hand-edited file can name lines the script does not have; the
// loop dialog never writes that.
void checkLoop(const Loop& loop, std::size_t loopIndex, std::size_t scriptSize)
{
    if (!loop.makesCopies())
        return;
    const std::string where = "Die Schleife in Zeile " + scriptLineName(loopIndex);
    if (loop.first < 0 || static_cast<unsigned long long>(loop.last) >= scriptSize)
        throw ExpansionError(where + " verweist auf die Zeilen N" + loop.firstText + " bis N" +
                             loop.lastText + ", das Programm endet aber bei Zeile " +
                             scriptLineName(scriptSize - 1) +
                             ". Bitte den Bereich der Schleife korrigieren.");
}

// Lines the expansion of the script will hold; refuses a list past either
// limit (lines or bytes) before anything is built. Checks every loop on the way.
std::size_t expandedSize(const std::vector<std::string>& script)
{
    // bytesBefore[k]: the text of script lines 0 to k-1, for the bytes of a range.
    std::vector<std::size_t> bytesBefore(script.size() + 1, 0);
    for (std::size_t i = 0; i < script.size(); ++i)
        bytesBefore[i + 1] = bytesBefore[i] + script[i].size();

    std::size_t total = 0;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (!isLoopLine(script[i])) {
            ++total;
            bytes += script[i].size();
        } else {
            const Loop loop = readLoop(script[i], i);
            checkLoop(loop, i, script.size());
            total += 2; // the markers
            bytes += kLoopStartMarker.size() + kLoopEndMarker.size();
            if (loop.makesCopies()) {
                // Range and count are checked, but their product may still not fit.
                const auto first = static_cast<std::size_t>(loop.first);
                const auto last = static_cast<std::size_t>(loop.last);
                const std::size_t perCopy = last - first + 1;
                const auto copies = static_cast<std::size_t>(loop.count);
                const std::string cause = "Die Schleife in Zeile " + scriptLineName(i);
                if (copies > (kMaxExpandedLines - std::min(total, kMaxExpandedLines)) / perCopy)
                    throw ExpansionError(expandedListTooLongMessage(cause));
                const std::size_t rangeBytes = bytesBefore[last + 1] - bytesBefore[first];
                if (rangeBytes > 0 &&
                    copies > (kMaxExpandedBytes - std::min(bytes, kMaxExpandedBytes)) / rangeBytes)
                    throw ExpansionError(expandedListTooLargeMessage(cause));
                total += loop.copiedLines();
                bytes += copies * rangeBytes;
            }
        }
        if (total > kMaxExpandedLines)
            throw ExpansionError(expandedListTooLongMessage("Das Programm"));
        if (bytes > kMaxExpandedBytes)
            throw ExpansionError(expandedListTooLargeMessage("Das Programm"));
    }
    return total;
}

// weightBefore[k]: the lettered lines of script lines 0 to k-1, each taken
// alone (a text its strokes, every other line one), for the lines of a range.
std::vector<std::size_t> letteredWeightsBefore(const std::vector<std::string>& script)
{
    std::vector<std::size_t> weightBefore(script.size() + 1, 0);
    for (std::size_t i = 0; i < script.size(); ++i)
        weightBefore[i + 1] = weightBefore[i] + (isTextLine(script[i]) ? letterLineCount(script[i]) : 1);
    return weightBefore;
}

// The lines of the finished list, lettering included, counted from the script
// alone (expandedLineStarts): lets a list whose texts would pass the limit be
// refused before the loops are unrolled. The loops themselves have passed
// expandedSize.
void checkLetteredSize(const std::vector<std::string>& script)
{
    if (expandedLineStarts(script).back() > kMaxExpandedLines)
        throw ExpansionError(expandedListTooLongMessage("Die Texte des Programms"));
}

// The copy of a script line inside a loop: "Q" in place of the "N".
std::string generatedCopy(const std::string& line)
{
    if (line.empty())
        return line;
    // The first character, whole, even if a hand-edited file put a multi-byte one there.
    std::size_t firstLength = 1;
    while (firstLength < line.size() &&
           (static_cast<unsigned char>(line[firstLength]) & 0xC0) == 0x80)
        ++firstLength;
    return "Q" + line.substr(firstLength);
}

} // namespace

std::vector<std::string> expandLoops(const std::vector<std::string>& script)
{
    std::vector<std::string> out;
    out.reserve(expandedSize(script));
    for (std::size_t i = 0; i < script.size(); ++i) {
        const std::string& line = script[i];
        if (!isLoopLine(line)) {
            out.push_back(line);
            continue;
        }
        out.emplace_back(kLoopStartMarker);
        // Only the script is read: a loop line inside the range is copied as an
        // inert "Q" line, not unrolled again.
        const Loop loop = readLoop(line, i);
        if (loop.makesCopies())
            for (long long copy = 0; copy < loop.count; ++copy)
                for (long long k = loop.first; k <= loop.last; ++k)
                    out.push_back(generatedCopy(script[static_cast<std::size_t>(k)]));
        out.emplace_back(kLoopEndMarker);
    }
    return out;
}

std::vector<std::string> buildExpandedList(const std::vector<std::string>& script)
{
    const bool hasLoop = std::any_of(script.begin(), script.end(),
                                     [](const std::string& l) { return isLoopLine(l); });
    const bool hasText = std::any_of(script.begin(), script.end(),
                                     [](const std::string& l) { return isTextLine(l); });
    if (hasLoop && hasText) {
        expandedSize(script); // the loops' own refusals come first
        checkLetteredSize(script);
    }
    std::vector<std::string> list = hasLoop ? expandLoops(script) : script;
    if (hasText)
        list = machText(list);
    return list;
}

std::vector<int> expandedLineOwners(LineView expanded)
{
    std::vector<int> owners;
    owners.reserve(expanded.size());
    int count = 0;
    for (const std::string_view line : expanded) {
        if (!line.empty() && line.front() == 'N')
            ++count;
        owners.push_back(count);
    }
    return owners;
}

std::vector<std::size_t> expandedLineStarts(const std::vector<std::string>& script)
{
    // Counted from the script, not by the "N" lines of the list: the copies a
    // loop makes of a text each begin with a text start marker, and a text
    // without letters leaves no line at all.
    const std::vector<std::size_t> weightBefore = letteredWeightsBefore(script);
    const std::size_t most = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> starts;
    starts.reserve(script.size() + 1);
    std::size_t total = 0;
    starts.push_back(total);
    for (std::size_t i = 0; i < script.size(); ++i) {
        std::size_t lines = weightBefore[i + 1] - weightBefore[i];
        if (isLoopLine(script[i])) {
            const Loop loop = readLoop(script[i], i);
            lines = 2; // the markers
            if (loop.makesCopies() && loop.first >= 0 && static_cast<unsigned long long>(loop.last) < script.size()) {
                const std::size_t perCopy = weightBefore[static_cast<std::size_t>(loop.last) + 1] -
                                            weightBefore[static_cast<std::size_t>(loop.first)];
                const auto copies = static_cast<std::size_t>(loop.count);
                lines += perCopy > 0 && copies > (most - lines) / perCopy ? most - lines : copies * perCopy;
            }
        }
        total = lines > most - total ? most : total + lines;
        starts.push_back(total);
    }
    return starts;
}

std::size_t firstExpandedLineOf(const std::vector<std::string>& script, std::size_t scriptIndex)
{
    return expandedLineStarts(script)[std::min(scriptIndex, script.size())];
}

} // namespace tarvelo
