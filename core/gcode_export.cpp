#include "core/gcode_export.h"

#include "core/arc_angles.h"
#include "core/atomic_file.h"
#include "core/ini_file.h"
#include "core/expansion.h"
#include "core/numbers.h"
#include "core/script_line.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace tarvelo {
namespace {

double field(const std::string& line, char key) { return parseDecimal(operandText(line, key)); }

// RS274 comments end at the first ")" and cannot nest; keep the text readable.
std::string comment(std::string text)
{
    for (char& c : text)
        if (c == '(' || c == ')')
            c = c == '(' ? '[' : ']';
        else if (c == '\r' || c == '\n')
            c = ' ';
    return "(" + text + ")";
}

double radians(long long degrees) { return static_cast<double>(degrees) * std::numbers::pi / 180.0; }

void exportArc(const std::string& line, bool clockwise, const std::string& feed, std::vector<std::string>& out)
{
    const double r = field(line, 'R');
    const long long aw = readArcAngle(line, 'A');
    const long long ew = readArcAngle(line, 'E');
    // Angles in the direction of travel, as the machine traces them: a
    // counter-clockwise arc mirrors both, and its end at the top counts as 360.
    long long a = clockwise ? aw : 360 - aw;
    long long b = clockwise ? ew : 360 - ew;
    if (!clockwise && b == 0)
        b = 360;
    if (b <= a || r <= 0.0) {
        out.push_back(comment("leerer Bogen: " + line));
        return;
    }
    // Geometrically both start at AW and end at EW, clockwise from +Y; the
    // centre lies R back from the start along that angle.
    const double i = -r * std::sin(radians(aw));
    const double j = -r * std::cos(radians(aw));
    const double x = r * (std::sin(radians(ew)) - std::sin(radians(aw)));
    const double y = r * (std::cos(radians(ew)) - std::cos(radians(aw)));
    out.push_back(std::string(clockwise ? "G2" : "G3") + " X" + gcodeNumber(x) + " Y" + gcodeNumber(y) + " I" +
                  gcodeNumber(i) + " J" + gcodeNumber(j) + " F" + feed);
}

} // namespace

void gcodeForLine(const std::string& line, double feedValue, std::vector<std::string>& out)
{
    const std::string feed = gcodeNumber(feedValue);
    const std::string code = commandCode(line);
    if (code == "G00") {
        const double z = field(line, 'Z');
        const double x = field(line, 'X');
        const double y = field(line, 'Y');
        out.push_back("G0 Z" + gcodeNumber(z));
        out.push_back("G0 X" + gcodeNumber(x) + " Y" + gcodeNumber(y));
        out.push_back("G0 Z" + gcodeNumber(-z));
    } else if (code == "G01") {
        if (operandText(line, 'X') == "0" && operandText(line, 'Y') == "0")
            out.push_back("G1 Z" + gcodeNumber(field(line, 'Z')) + " F" + feed);
        else
            out.push_back("G1 X" + gcodeNumber(field(line, 'X')) + " Y" + gcodeNumber(field(line, 'Y')) + " F" +
                          feed);
    } else if (code == "G02" || code == "G03") {
        exportArc(line, code == "G02", feed, out);
    } else if (code == "G04") {
        out.push_back("G4 P" + gcodeNumber(static_cast<double>(parseInteger(operandText(line, 'H'))) / 1000.0));
    } else if (code == "M03" || code == "M05" || code == "M07" || code == "M09") {
        out.push_back("M" + code.substr(2));
    } else if (code == "REM") {
        out.push_back(comment(remarkText(line)));
    }
}

std::string gcodeNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

bool parseExportFeed(const std::string& text, double& feed)
{
    std::string comma = text;
    for (char& c : comma)
        if (c == '.')
            c = ',';
    double value = 0.0;
    if (!tryParseDecimal(comma, value) || !(value > 0.0) || !std::isfinite(value))
        return false;
    feed = value;
    return true;
}

std::vector<std::string> exportGcode(const std::vector<std::string>& script, const GcodeExportOptions& options)
{
    const std::vector<std::string> expanded = buildExpandedList(script);
    const std::string feed = gcodeNumber(options.feed);
    std::vector<std::string> out;
    out.push_back(comment("Tarvelo G-Code-Export von " + options.sourceName));
    out.push_back(comment("Millimeter, relative Wege wie im CNC-Script; Vorschub F" + feed + " mm/min"));
    out.push_back("G21 G91 G17 G94");
    for (const std::string& line : expanded)
        gcodeForLine(line, options.feed, out);
    out.push_back("M5");
    out.push_back("M9");
    out.push_back("M2");
    return out;
}

} // namespace tarvelo

namespace tarvelo {

double exportFeedFromSettings(const std::string& iniPath)
{
    double feed = kDefaultExportFeed;
    if (!iniPath.empty() && !parseExportFeed(IniFile(iniPath).readString(kExportSection, kExportFeedKey, ""), feed))
        feed = kDefaultExportFeed;
    return feed;
}

void writeGcodeFile(const std::string& outPath, const std::vector<std::string>& script,
                    const GcodeExportOptions& options)
{
    std::string text;
    for (const std::string& line : exportGcode(script, options)) {
        text += line;
        text += '\n';
    }
    writeFileAtomically(outPath, text);
}

} // namespace tarvelo
