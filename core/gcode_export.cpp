/*
 * Writes the expanded list of script lines as a G-code program in relative millimetres.
 * exportExpandedGcode writes a header of comments and G21 G91 G17 G94, passes each line to one
 * Exporter, and ends with M5, M9 and M2. The Exporter turns remarks into comments and spindle or
 * coolant codes into M words. For G00 to G04 it lets prepareLine fill buffer_ with per-axis pulse
 * lines and converts those into moves. For each axis it keeps the absolute pulse count and the
 * ten-thousandths last written, so each relative value is the difference of two rounded absolute
 * positions and rounding errors never add up.
 */
#include "core/gcode_export.h"

#include "core/arc_angles.h"
#include "core/atomic_file.h"
#include "core/expansion.h"
#include "core/ini_file.h"
#include "core/job_preparation.h"
#include "core/machine_settings.h"
#include "core/numbers.h"
#include "core/script_line.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace tarvelo {
namespace {

// RS274 comments end at the first ")" and cannot nest; keep the text readable.
std::string comment(std::string text)
{
    // Parentheses become brackets and line breaks become spaces, so the text always stays one
    // comment on one output line.
    for (char& c : text)
        if (c == '(' || c == ')')
            c = c == '(' ? '[' : ']';
        else if (c == '\r' || c == '\n')
            c = ' ';
    return "(" + text + ")";
}

// A whole number of ten-thousandths as a decimal text: 12345 -> "1.2345",
// -5000 -> "-0.5", 0 -> "0". Exact, so no rounding is added on writing.
std::string fromTenThousandths(long long value)
{
    const bool negative = value < 0;
    // |value| is at most 2^53 here, so the negation cannot overflow.
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                                  : static_cast<unsigned long long>(value);
    // Example: -5000 gives magnitude 5000, so the whole part is "0" and the fraction is "0". The
    // fraction pads to "0000" and strips to empty, then the sign makes "-0.5". Correction traced
    // properly: 5000 % 10000 is 5000, which strips to "5", giving "0.5" and then "-0.5".
    std::string text = std::to_string(magnitude / 10000);
    std::string fraction = std::to_string(magnitude % 10000);
    // Padding to four digits makes 5 ten-thousandths read 0.0005 and not 0.5.
    fraction.insert(0, 4 - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty())
        text += "." + fraction;
    return negative && text != "0" ? "-" + text : text;
}

// The same for a count of milliseconds as seconds.
std::string secondsFromMilliseconds(long long ms)
{
    // A millisecond is ten ten-thousandths of a second, so 1500 ms becomes 15000 and is written
    // "1.5".
    return fromTenThousandths(ms * 10);
}

// One axis of the tool: its absolute position in pulses and as written.
struct Axis {
    long long pulses = 0;
    // Relative values are always taken against this rounded figure, not against the exact
    // position.
    long long written = 0; // ten-thousandths of a millimetre, as last written
};

class Exporter {
public:
    Exporter(const MachineSettings& settings, const std::string& feed, std::vector<std::string>& out)
        : settings_(settings), feed_(feed), out_(out)
    {
    }

    void line(std::size_t index, std::string_view text)
    {
        // index_ and text_ are kept only for the messages of fail.
        index_ = index;
        text_ = text;
        const std::string code = commandCode(text);
        if (code == "REM") {
            out_.push_back(comment(remarkText(text)));
            return;
        }
        if (code == "M03" || code == "M05" || code == "M07" || code == "M09") {
            // code is three characters, and substr(2) keeps the last digit, so M03 is written as
            // M3.
            out_.push_back("M" + code.substr(2));
            return;
        }
        if (code != "G00" && code != "G01" && code != "G02" && code != "G03" && code != "G04")
            return; // "G91", loop markers, placeholders: the machine does nothing
        // Any other exception from preparing or converting the line is thrown again as a
        // GcodeExportError naming the line. An error that is already a GcodeExportError passes
        // through unchanged.
        try {
            prepareLine(text, settings_, buffer_);
            if (code == "G04")
                pause();
            else
                moves(code);
        } catch (const GcodeExportError&) {
            throw;
        } catch (const std::exception& error) {
            fail(error.what());
        }
    }

private:
    [[noreturn]] void fail(const std::string& reason) const
    {
        // index_ counts from 0, so the message shows index_ + 1.
        throw GcodeExportError(index_, "Die Zeile „" + std::string(text_) + "“ (Zeile " + std::to_string(index_ + 1) +
                                           " der aufgelösten Liste) kann nicht als G-Code geschrieben werden: " +
                                           reason);
    }

    long double travel(Setting axis) const { return travelPerPulse(settings_, axis); }

    // The buffer line's axis ('X', 'Y', 'Z') and its signed pulses; 0 for a
    // line that moves nothing.
    static char bufferMove(const std::string& line, long long& pulses)
    {
        // A buffer line is read as its letter, an optional '-' and a count. For example, "X-120"
        // gives 'X' and -120.
        if (line.empty() || (line[0] != 'X' && line[0] != 'Y' && line[0] != 'Z'))
            return 0;
        const bool backwards = line.size() > 1 && line[1] == '-';
        const long long count = parseInteger(std::string_view(line).substr(backwards ? 2 : 1));
        pulses = backwards ? -count : count;
        return line[0];
    }

    Axis& axis(char letter) { return letter == 'X' ? x_ : letter == 'Y' ? y_ : z_; }

    long double travelOf(char letter) const
    {
        return letter == 'X' ? travel(Setting::XTakt) : letter == 'Y' ? travel(Setting::YTakt) : travel(Setting::ZTakt);
    }

    // Moves one axis by pulses; returns the relative value to write, in
    // ten-thousandths: the new rounded absolute position minus the old one.
    long long step(char letter, long long pulses)
    {
        Axis& a = axis(letter);
        long long target = 0;
        // The new absolute pulse count must fit in a long long before it is converted.
        if (__builtin_add_overflow(a.pulses, pulses, &target))
            fail("Die Position der " + std::string(1, letter) + "-Achse ist zu groß.");
        // Pulses times millimetres per pulse times 10000 gives ten-thousandths of a millimetre.
        const long double ideal = static_cast<long double>(target) * travelOf(letter) * 10000.0L;
        // The comparison is negated so that a NaN position fails too.
        if (!(std::fabs(ideal) <= static_cast<long double>(kMaxExportTenThousandths)))
            fail("Die " + std::string(1, letter) +
                 "-Achse käme weiter als " + fromTenThousandths(kMaxExportTenThousandths) +
                 " mm vom Start; so große Zahlen liest eine G-Code-Steuerung nicht genau. Bitte den Weg "
                 "verkürzen.");
        const long long written = roundHalfEvenLD(ideal);
        // Example with 0.00133 mm per pulse: one pulse is written as 13, and two pulses give 26.6,
        // rounded to 27. The second step therefore writes 14, and the running total matches the
        // true position.
        const long long relative = written - a.written;
        a.pulses = target;
        a.written = written;
        return relative;
    }

    void pause()
    {
        const std::string& text = buffer_.front();
        // The count after the first buffer line's letter goes through pauseRepetitions and is
        // doubled to give milliseconds.
        const long long ms = 2 * pauseRepetitions(parseInteger(std::string_view(text).substr(1)));
        out_.push_back("G4 P" + secondsFromMilliseconds(ms));
    }

    // The net pulses of the buffer per axis.
    void sums(long long& dx, long long& dy, long long& dz) const
    {
        dx = dy = dz = 0;
        for (const std::string& b : buffer_) {
            long long p = 0;
            const char letter = bufferMove(b, p);
            // Letter 0 would pick dz, so the addition is guarded by letter != 0 and lines that
            // move nothing add nothing.
            long long& sum = letter == 'X' ? dx : letter == 'Y' ? dy : dz;
            if (letter != 0 && __builtin_add_overflow(sum, p, &sum))
                fail("Der Weg ist zu lang.");
        }
    }

    void moves(const std::string& code)
    {
        if (code == "G00") {
            // Lift, X, Y, lower: each axis alone, in the machine's order.
            for (const std::string& b : buffer_) {
                long long p = 0;
                const char letter = bufferMove(b, p);
                if (letter != 0 && p != 0)
                    out_.push_back(std::string("G0 ") + letter + fromTenThousandths(step(letter, p)));
            }
            return;
        }
        long long dx = 0, dy = 0, dz = 0;
        sums(dx, dy, dz);
        if (code == "G01") {
            // Z is written first and on its own line. X and Y follow together, so a line that
            // moves all three axes becomes two G1 lines.
            if (dz != 0)
                out_.push_back("G1 Z" + fromTenThousandths(step('Z', dz)) + " F" + feed_);
            if (dx != 0 || dy != 0) {
                const long long wx = step('X', dx);
                const long long wy = step('Y', dy);
                // Both X and Y are written even when one of them is zero, because step must also
                // advance that axis's position.
                out_.push_back("G1 X" + fromTenThousandths(wx) + " Y" + fromTenThousandths(wy) + " F" + feed_);
            }
            return;
        }
        arc(code == "G02", dx, dy);
    }

    // The arc as far as the machine traces it: from the tool to the end of its
    // pulses. The centre lies on the bisector of that chord, as near as it can
    // to the centre of the arc the line describes, so start and end are one
    // radius from it.
    void arc(bool clockwise, long long dx, long long dy)
    {
        // With no pulses only a comment is written, and no axis position changes.
        if (buffer_.empty()) {
            out_.push_back(comment("Bogen ohne Weg auf der Maschine: " + std::string(text_)));
            return;
        }
        const long double xTravel = travel(Setting::XTakt);
        // v is the script line's R operand converted to X pulses and rounded; A is read as degrees
        // and turned into radians.
        const long long v = roundHalfEvenLD(parseDecimalLD(operandText(text_, 'R')) * (1.0L / xTravel));
        const long double aw = static_cast<long double>(readArcAngle(text_, 'A')) * std::numbers::pi_v<long double> / 180.0L;
        const long long ex = step('X', dx);
        const long long ey = step('Y', dy);
        // In ten-thousandths, relative to the start.
        long double cx = -static_cast<long double>(v) * xTravel * 10000.0L * std::sin(aw);
        long double cy = -static_cast<long double>(v) * travel(Setting::YTakt) * 10000.0L * std::cos(aw);
        // Removing the part of the guess along the chord moves it onto the chord's perpendicular
        // bisector. Example: a chord (200, 0) and a guess (30, -500) give a midpoint (100, 0) and
        // along = -70, so the centre becomes (100, -500). A zero chord keeps the guess as it is.
        if (ex != 0 || ey != 0) {
            const long double mx = ex / 2.0L;
            const long double my = ey / 2.0L;
            const long double length = std::hypot(static_cast<long double>(ex), static_cast<long double>(ey));
            const long double ux = ex / length;
            const long double uy = ey / length;
            const long double along = (cx - mx) * ux + (cy - my) * uy;
            cx -= along * ux;
            cy -= along * uy;
        }
        out_.push_back(std::string(clockwise ? "G2" : "G3") + " X" + fromTenThousandths(ex) + " Y" +
                       fromTenThousandths(ey) + " I" + fromTenThousandths(roundHalfEvenLD(cx)) + " J" +
                       fromTenThousandths(roundHalfEvenLD(cy)) + " F" + feed_);
    }

    const MachineSettings& settings_;
    std::string feed_;
    std::vector<std::string>& out_;
    std::vector<std::string> buffer_;
    Axis x_, y_, z_;
    std::size_t index_ = 0;
    std::string_view text_;
};

std::string feedText(double feed)
{
    // gcodeNumber keeps four decimals, so a tiny feed such as 0.00001 prints as 0 and is refused
    // just like a non-finite or non-positive one.
    const std::string text = std::isfinite(feed) && feed > 0.0 ? gcodeNumber(feed) : std::string("0");
    if (text == "0")
        throw GcodeExportError(GcodeExportError::kNoLine,
                               "Der Vorschub von " + formatGeneral(feed) +
                                   " mm/min lässt sich nicht als G-Code schreiben (mit vier Nachkommastellen "
                                   "wäre er F0). Bitte einen Vorschub von mindestens 0,0001 mm/min angeben.");
    return text;
}

} // namespace

std::string gcodeNumber(double value)
{
    // The largest double has 309 digits before the point.
    char text[400];
    // The output is fixed with four decimals, so it always holds a point. The loops below
    // therefore strip only fraction zeros: 1.5 becomes "1.5000" and then "1.5", and 100 becomes
    // "100.0000" and then "100".
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    std::string s(text, result.ptr);
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    // A small negative such as -0.00001 prints as "-0.0000" and strips to "-0", which is written
    // as "0".
    return s == "-0" ? "0" : s;
}

bool parseExportFeed(const std::string& text, double& feed)
{
    std::string comma = text;
    // Points are turned into commas before parsing, so a feed written with a point is read the
    // same as one written with a comma.
    for (char& c : comma)
        if (c == '.')
            c = ',';
    double value = 0.0;
    // !(value > 0.0) also rejects NaN. On failure feed keeps its old value.
    if (!tryParseDecimal(comma, value) || !(value > 0.0) || !std::isfinite(value))
        return false;
    feed = value;
    return true;
}

std::vector<std::string> exportExpandedGcode(LineView expanded,
                                             const GcodeExportOptions& options, const MachineSettings& settings)
{
    const std::string feed = feedText(options.feed);
    std::vector<std::string> out;
    out.push_back(comment("Tarvelo G-Code-Export von " + options.sourceName));
    out.push_back(comment("Millimeter, relative Wege wie im CNC-Script; Vorschub F" + feed + " mm/min"));
    out.push_back("G21 G91 G17 G94");
    Exporter exporter(settings, feed, out);
    for (std::size_t i = 0; i < expanded.size(); ++i)
        exporter.line(i, expanded[i]);
    out.push_back("M5");
    out.push_back("M9");
    out.push_back("M2");
    return out;
}

std::vector<std::string> exportGcode(const std::vector<std::string>& script, const GcodeExportOptions& options,
                                     const MachineSettings& settings)
{
    return exportExpandedGcode(buildExpandedList(script), options, settings);
}

double exportFeedFromSettings(const std::string& iniPath)
{
    double feed = kDefaultExportFeed;
    // An empty path, or a value that does not parse as a positive feed, gives kDefaultExportFeed.
    if (!iniPath.empty() && !parseExportFeed(IniFile(iniPath).readString(kExportSection, kExportFeedKey, ""), feed))
        feed = kDefaultExportFeed;
    return feed;
}

void writeGcodeFile(const std::string& outPath, const std::vector<std::string>& program)
{
    std::string text;
    // Every line, the last one too, ends with '\n' before the whole text goes to
    // writeFileAtomically.
    for (const std::string& line : program) {
        text += line;
        text += '\n';
    }
    writeFileAtomically(outPath, text);
}

} // namespace tarvelo
