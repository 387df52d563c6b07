#pragma once
// Scripts for the benchmarks: every kind of line the preview draws, texts and
// loops, written as the dialogs write them.
#include "core/numbers.h"
#include "core/script_line.h"

#include <string>
#include <vector>

namespace tarvelo::bench {

inline std::string commaNumber(double value) { return formatGeneral(value); }

// About `lineCount` script lines (at most 1000): straight moves, infeeds,
// rapids, arcs both ways, remarks, a text every 50 lines and a loop over the ten
// lines before it every 100 lines. The path wanders round the zero point.
inline std::vector<std::string> stressScript(int lineCount = 1000)
{
    std::vector<std::string> s{std::string(kStartLine)};
    for (int i = 1; i < lineCount; ++i) {
        const std::string n = linePrefix(i);
        const double d = 0.5 + (i % 7) * 0.25;
        const double sign = (i / 9) % 2 == 0 ? 1.0 : -1.0;
        if (i % 100 == 99) {
            s.push_back(n + "L00 A N" + lineNumberText(i - 10) + "  B N" + lineNumberText(i - 1) + "  W3");
            continue;
        }
        if (i % 50 == 25) {
            s.push_back(n + "GT0 H8 Z1 A2 \"Tarvelo 2\"");
            continue;
        }
        switch (i % 8) {
        case 0: s.push_back(n + "G01  X" + commaNumber(sign * d) + "  Y" + commaNumber(d / 2) + "  Z0"); break;
        case 1: s.push_back(n + "G02  R" + commaNumber(d * 2) + "  AW0  EW90"); break;
        case 2: s.push_back(n + "G01  X0  Y0  Z-0,5"); break;
        case 3: s.push_back(n + "G03  R" + commaNumber(d * 2) + "  AW360  EW270"); break;
        case 4: s.push_back(n + "G00  X" + commaNumber(-sign * d) + "  Y" + commaNumber(-d) + "  Z2"); break;
        case 5: s.push_back(n + "G01  X0  Y0  Z0,5"); break;
        case 6: s.push_back(n + "REM Zeile " + std::to_string(i)); break;
        default: s.push_back(n + "G02  R" + commaNumber(d) + "  AW90  EW180"); break;
        }
    }
    return s;
}

// A script of `lines` plain straight moves (no loops, no texts): its expanded
// list is itself.
inline std::vector<std::string> plainMoves(int lines)
{
    std::vector<std::string> s{std::string(kStartLine)};
    for (int i = 1; i < lines; ++i)
        s.push_back(linePrefix(i) + (i % 2 ? "G01  X1  Y0,5  Z0" : "G01  X-1  Y-0,5  Z0"));
    return s;
}

// The same number of script lines, but the last one repeats all moves before it
// `times` times: an expanded list about `times` + 1 times as long.
inline std::vector<std::string> loopedMoves(int lines, int times)
{
    std::vector<std::string> s = plainMoves(lines - 1);
    s.push_back(linePrefix(lines - 1) + "L00 A N001  B N" + lineNumberText(lines - 2) + "  W" +
                std::to_string(times));
    return s;
}

} // namespace tarvelo::bench
