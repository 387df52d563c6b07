// The preview pass: an incremental plotter over the expanded list. The pen
// position lives only in the read-outs; every move reads them, rounds its own
// end point to whole pixels and writes it back, so roundings add up move by move
// exactly as on the machine's screen.
#include "preview/preview.h"

#include "core/arc_angles.h"
#include "core/expansion.h"
#include "core/gcode_program.h"
#include "core/numbers.h"
#include "core/script_line.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

namespace tarvelo {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Far off-screen points are clipped by the canvas anyway; this only keeps the
// conversion to the canvas's int defined for absurd hand-written lengths.
int toCanvas(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN / 2, INT_MAX / 2));
}

void penTo(Canvas& canvas, Readouts& readouts, long long x, long long y)
{
    canvas.lineTo(toCanvas(x), toCanvas(y));
    readouts.xPos = x;
    readouts.yPos = y;
}

// The operand from the character after key up to the next blank, as
// operandText(line, key) reads it, but without a copy: the pass reads three or
// four of them per line.
std::string_view operandAfter(std::string_view line, char key)
{
    std::size_t start = line.find(key);
    if (start == std::string_view::npos)
        return {};
    // One character on: the key's byte and any continuation bytes after it.
    ++start;
    while (start < line.size() && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80)
        ++start;
    const std::string_view rest = line.substr(start);
    return rest.substr(0, rest.find(' '));
}

// A number as the dialogs write it: an optional minus, digits, and after a
// comma at least one more digit, 15 digits at most. Its digits make a whole
// number below 2^53 and the power of ten is exact, so the one division rounds
// exactly as parseDecimal() does. Anything else is left to parseDecimal().
bool readPlainDecimal(std::string_view text, double& out)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    std::uint64_t whole = 0;
    std::size_t digits = 0;
    std::size_t fractionDigits = 0;
    const auto takeDigits = [&](std::size_t& count) {
        while (i < text.size() && isDigit(text[i]) && digits < 16) {
            whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
            ++digits;
            ++count;
            ++i;
        }
        return count > 0;
    };
    std::size_t wholeDigits = 0;
    if (!takeDigits(wholeDigits))
        return false;
    if (i < text.size() && text[i] == ',') {
        ++i;
        if (!takeDigits(fractionDigits))
            return false;
    }
    if (i != text.size() || digits > 15)
        return false;
    const double value = static_cast<double>(whole) / kPowersOfTen[fractionDigits];
    out = negative ? -value : value;
    return true;
}

double readDecimal(std::string_view line, char key)
{
    const std::string_view text = operandAfter(line, key);
    double value = 0.0;
    if (readPlainDecimal(text, value))
        return value;
    return parseDecimal(text);
}

// The command at character positions 6 to 8. The lines of an expanded list
// start with ASCII, where characters are bytes; any other line goes the long
// way through commandCode().
std::string_view commandOf(std::string_view line, std::string& spare)
{
    if (line.size() >= 8 &&
        std::all_of(line.begin(), line.begin() + 8, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return line.substr(5, 3);
    spare = commandCode(line);
    return spare;
}

// A move of (x, y) mm ends at Round(pen + zoom * x), Round(pen - zoom * y):
// script Y grows upwards, pixel y downwards.
long long endX(const Readouts& r, int zoom, double x)
{
    return roundHalfEven(static_cast<double>(r.xPos) + zoom * x);
}

long long endY(const Readouts& r, int zoom, double y)
{
    return roundHalfEven(static_cast<double>(r.yPos) - zoom * y);
}

// What one line is drawn with.
struct Pen {
    Rgb normal;     // black, yellow for the job start's pass, grey when skipped
    Rgb color;      // normal, or lime for the sought script line
    Rgb rapid;      // red, grey when skipped, lime for the sought line's own rapid
    int width;      // the cutting width
};

// The summed infeed of a pass. The depth read-out shows it once the first
// straight line has been read; only its last value can be seen, so it is
// written as text once, when the pass stops (formatting a number costs more
// than drawing a short line).
struct Depth {
    double infeed = 0.0;
    bool shown = false;

    void writeTo(Readouts& readouts) const
    {
        if (shown)
            readouts.zPosmm = formatGeneral(infeed);
    }
};

// A line of a converted G-code file ends where the exact path stands: the
// pen, plus what the roundings before left over, plus the line's move.
void followPathTo(Canvas& canvas, Readouts& readouts, int zoom, double x, double y)
{
    const double exactX = static_cast<double>(readouts.xPos) + readouts.remainderX + zoom * x;
    const double exactY = static_cast<double>(readouts.yPos) + readouts.remainderY - zoom * y;
    const long long ex = roundHalfEven(exactX);
    const long long ey = roundHalfEven(exactY);
    penTo(canvas, readouts, ex, ey);
    readouts.remainderX = exactX - static_cast<double>(ex);
    readouts.remainderY = exactY - static_cast<double>(ey);
}

// "G01": a cut when Z is 0; an infeed (Z not 0) only counts in the depth read-out.
void drawStraight(Canvas& canvas, std::string_view line, int zoom, Readouts& readouts, Depth& depth,
                  PreviewPass::Rounding rounding)
{
    const double x = readDecimal(line, 'X');
    const double y = readDecimal(line, 'Y');
    const double z = readDecimal(line, 'Z');
    if (z == 0.0) {
        if (rounding == PreviewPass::Rounding::FollowPath)
            followPathTo(canvas, readouts, zoom, x, y);
        else
            penTo(canvas, readouts, endX(readouts, zoom, x), endY(readouts, zoom, y));
    }
    depth.infeed += z;
    depth.shown = true;
}

// "G00": thin and red (grey when skipped), X first, then Y, as the machine travels.
void drawRapid(Canvas& canvas, std::string_view line, int zoom, const Pen& pen,
               Readouts& readouts)
{
    canvas.setPenWidth(1);
    canvas.setPenColor(pen.rapid);
    const double x = readDecimal(line, 'X');
    const double y = readDecimal(line, 'Y');
    readDecimal(line, 'Z'); // read like the others, but a rapid move keeps the depth
    const long long ex = endX(readouts, zoom, x);
    const long long ey = endY(readouts, zoom, y);
    canvas.lineTo(toCanvas(ex), toCanvas(readouts.yPos));
    penTo(canvas, readouts, ex, ey);
    canvas.setPenColor(pen.normal);
    canvas.setPenWidth(pen.width);
}

// A rapid of a G-code file ("G01 ...  (G0)"): drawn as the straight line
// the machine travels, but thin and in the colour of a positioning move.
void drawConvertedRapid(Canvas& canvas, std::string_view line, int zoom, Rgb color, const Pen& pen,
                        Readouts& readouts, Depth& depth, PreviewPass::Rounding rounding)
{
    canvas.setPenWidth(1);
    canvas.setPenColor(color);
    drawStraight(canvas, line, zoom, readouts, depth, rounding);
    canvas.setPenColor(pen.color);
    canvas.setPenWidth(pen.width);
}

// How far the circle has fallen away from a quarter's starting tangent after k
// pixels along it. The product is formed in long double: exact wherever a long
// long would hold it, and still defined for a hand-written huge radius.
long long fallenAway(long long rp, long long k)
{
    const long double product = static_cast<long double>(rp + k) * static_cast<long double>(rp - k);
    return static_cast<long long>(std::trunc(static_cast<double>(rp) - std::sqrt(static_cast<double>(product))));
}

// The angle of step k of quarter q, in degrees clockwise from 12 o'clock.
double stepAngle(int q, long long k, long long rp)
{
    return q * 90 + std::asin(static_cast<double>(k) / static_cast<double>(rp)) * kDegreesPerRadian;
}

// How many steps k = 1..rp of quarter q lie at or before the angle limit. The
// angle grows with k, so they are the first ones.
long long stepsUpTo(int q, long long rp, long long limit)
{
    // A step's angle lies between q * 90 and q * 90 + 90 (asin of 1 may come
    // out a hair above 90): a whole-degree limit outside that needs no search,
    // and at the quarter's start only a radius too large to draw does.
    if (limit < q * 90)
        return 0;
    // Step 1 lies past the quarter's start by at least asin(2^-40) degrees,
    // far more than the last bit of a number below 360.
    if (limit == q * 90 && rp < (1LL << 40))
        return 0;
    if (limit > q * 90 + 90)
        return rp;
    long long low = 0; // steps 1..low are at or before the limit
    long long high = rp;
    while (low < high) {
        const long long mid = low + (high - low + 1) / 2;
        if (stepAngle(q, mid, rp) <= static_cast<double>(limit))
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

// The first k in [low, high] for which holds(k) is true, when it turns from
// false to true once as k grows; high + 1 when it never holds.
template <typename Holds>
long long firstHolding(long long low, long long high, Holds holds)
{
    ++high;
    while (low < high) {
        const long long mid = low + (high - low) / 2;
        if (holds(mid))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

// Steps are drawn only where they can touch the picture, with a wide margin so
// that an arc near the picture is drawn step by step exactly as computed. Far
// away, the pen just moves on to where the stepping would have left it.
constexpr long long kArcMargin = 4096;

// One quarter of an arc, stepped pixel by pixel along the quarter's starting
// tangent. Points before the start angle (or past the end angle) are skipped;
// the pen is taken to stand on the last skipped point, so the first drawn point
// continues from the pen.
//
// The angle grows with k, so the drawn steps are one run k1..k2: those after the
// start angle up to the end angle (a start angle below -1 also draws the steps
// past the end angle, which the test sets to -1). Both coordinates move one way
// along the run, so the steps near the picture are one run as well, and a huge
// radius costs no more than the picture's size.
void drawArcQuarter(Canvas& canvas, int q, long long rp, long long aw, long long ew,
                    bool clockwise, int penWidth, Readouts& readouts)
{
    const long long v = readouts.xPos;
    const long long w = readouts.yPos;
    const long long upToEnd = stepsUpTo(q, rp, ew);
    long long k1 = 1;
    long long k2 = rp;
    if (aw >= -1) {
        k1 = std::min(stepsUpTo(q, rp, aw), upToEnd) + 1;
        k2 = upToEnd;
    }
    if (k1 > k2)
        return;
    const long long b = k1 - 1; // the last skipped step, where the pen stands
    const long long a = b > 0 ? fallenAway(rp, b) : 0;
    struct Point {
        long long x, y;
    };
    const auto point = [&](long long k) -> Point {
        if (k == b)
            return {v, w};
        const long long along = k - b;                // along the starting tangent
        const long long across = fallenAway(rp, k) - a; // fallen away from it
        switch (q) {
        case 0: return {clockwise ? v + along : v - along, w + across};
        case 1: return {clockwise ? v - across : v + across, w + along};
        case 2: return {clockwise ? v - along : v + along, w - across};
        default: return {clockwise ? v + across : v - across, w - along};
        }
    };

    // Which way x and y run as k grows, and the box a step must reach to be drawn.
    const bool xGrows = (q == 0 || q == 3) == clockwise;
    const bool yGrows = q < 2;
    const long long margin = kArcMargin + penWidth;
    const long long low = -margin;
    const long long highX = canvas.width() - 1 + margin;
    const long long highY = canvas.height() - 1 + margin;
    const auto inside = [&](long long c, bool grows, long long high, bool front) {
        // front: step k's end has reached the box; otherwise its start has not left it.
        if (front)
            return grows ? c >= low : c <= high;
        return grows ? c <= high : c >= low;
    };
    const auto reached = [&](long long k) {
        const Point p = point(k);
        return inside(p.x, xGrows, highX, true) && inside(p.y, yGrows, highY, true);
    };
    const auto left = [&](long long k) {
        const Point p = point(k - 1);
        return !(inside(p.x, xGrows, highX, false) && inside(p.y, yGrows, highY, false));
    };
    // Mostly the whole run lies near the picture: no search then.
    const long long s1 = reached(k1) ? k1 : firstHolding(k1, k2, reached);
    const long long s2 = !left(k2) ? k2 : firstHolding(k1, k2, left) - 1;
    if (s1 <= s2) {
        if (s1 > k1) {
            const Point p = point(s1 - 1);
            canvas.moveTo(toCanvas(p.x), toCanvas(p.y));
        }
        for (long long k = s1; k <= s2; ++k) {
            const Point p = point(k);
            penTo(canvas, readouts, p.x, p.y);
        }
        if (s2 == k2)
            return;
    }
    const Point end = point(k2);
    canvas.moveTo(toCanvas(end.x), toCanvas(end.y));
    readouts.xPos = end.x;
    readouts.yPos = end.y;
}

// "G02" / "G03". The pen stands on the arc's start point; the centre is never
// computed.
void drawArc(Canvas& canvas, std::string_view line, int zoom, bool clockwise, const Pen& pen,
             Readouts& readouts)
{
    const double r = readDecimal(line, 'R');
    const long long aw = readArcAngle(line, 'A');
    const long long ew = readArcAngle(line, 'E');
    canvas.setPenWidth(pen.width);
    const long long rp = roundHalfEven(r * zoom);
    if (!drawArcSteps(canvas, rp, aw, ew, clockwise, pen.width, readouts)) {
        const std::string radius = operandText(line, 'R');
        throw ConversionError(radius, "Der Radius „" + radius +
                                          "“ ist zu groß für die Vorschau. Bitte einen kleineren Radius eingeben.");
    }
}

PassError conversionError(std::size_t index, std::string_view line, const ConversionError& e)
{
    PassError error;
    error.kind = PassError::Kind::Conversion;
    error.lineIndex = static_cast<int>(index);
    error.lineText = std::string(line);
    error.badText = e.text();
    error.message = "Die Vorschau wurde in Zeile " + std::to_string(index + 1) +
                    " der aufgelösten Liste angehalten („" + std::string(line) + "“): " + e.what();
    return error;
}

PassError workpieceError(const ConversionError& e)
{
    PassError error;
    error.kind = PassError::Kind::Conversion;
    error.badText = e.text();
    error.message = std::string("Die Werkstückgröße kann nicht gezeichnet werden: ") + e.what() +
                    " Bitte Länge und Breite des Werkstücks in ganzen Millimetern angeben.";
    return error;
}

PassError expansionError(const std::string& badText, const char* what)
{
    PassError error;
    error.kind = PassError::Kind::Expansion;
    error.badText = badText;
    error.message = std::string("Die Vorschau kann nicht gezeichnet werden: ") + what;
    return error;
}

} // namespace

// A counter-clockwise arc mirrors its angles and then runs the same test as a
// clockwise one, with the points of its own column.
bool drawArcSteps(Canvas& canvas, long long rp, long long aw, long long ew, bool clockwise,
                  int penWidth, Readouts& readouts)
{
    if (!clockwise) {
        aw = 360 - aw;
        ew = 360 - ew;
        if (ew == 0)
            ew = 360;
    }
    if (rp < 1)
        return true;
    // The pen wanders at most 3 * rp from where it stands; keep that a long long.
    const long double reach = std::max(std::fabs(static_cast<long double>(readouts.xPos)),
                                       std::fabs(static_cast<long double>(readouts.yPos))) +
                              3.0L * rp;
    if (reach >= static_cast<long double>(LLONG_MAX))
        return false;
    for (int q = 0; q < 4; ++q)
        drawArcQuarter(canvas, q, rp, aw, ew, clockwise, penWidth, readouts);
    return true;
}

void PreviewPass::setPreparedList(std::shared_ptr<const LineTable> expanded, Rounding rounding)
{
    prepared_ = std::move(expanded);
    rounding_ = prepared_ ? rounding : Rounding::PerLine;
    valid_ = false;
    ++listVersion_;
    script_.clear();
    expanded_ = ExpandedScript{};
    ownerCount_.clear();
    if (prepared_)
        ownerCount_ = expandedLineOwners(*prepared_);
    ownerCount_.shrink_to_fit();
}

void PreviewPass::clearPreparedList() { setPreparedList(nullptr, Rounding::PerLine); }

bool PreviewPass::ensureExpanded(const std::vector<std::string>& script,
                                 std::optional<PassError>& error)
{
    if (prepared_)
        return true;
    if (valid_ && script == script_)
        return true;
    valid_ = false;
    ++listVersion_;
    expanded_ = ExpandedScript{};
    ownerCount_.clear();
    script_.clear();
    try {
        expanded_ = expandScript(script);
        if (expanded_.failure)
            std::rethrow_exception(expanded_.failure);
        ownerCount_ = expandedLineOwners(*expanded_.lines);
    } catch (const ExpansionError& e) {
        error = expansionError({}, e.what());
        return false;
    } catch (const ConversionError& e) {
        error = expansionError(e.text(), e.what());
        return false;
    } catch (const std::bad_alloc&) {
        // The limits keep the list far below what a PC holds; should the memory
        // run out all the same, the window must live on with its script.
        expanded_.lines = std::make_shared<const LineTable>();
        expanded_.failure = std::current_exception();
        ownerCount_.clear();
        ownerCount_.shrink_to_fit();
        error = expansionError({}, kOutOfMemoryMessage);
        return false;
    }
    script_ = script;
    valid_ = true;
    return true;
}

ExpandedScript PreviewPass::expansion(const std::vector<std::string>& script)
{
    if (prepared_)
        return expandScript(script);
    std::optional<PassError> error;
    ensureExpanded(script, error);
    return expanded_;
}

void PreviewPass::drawLines(Canvas& canvas, const ViewState& view, int findeElement,
                            Rgb runColor, std::size_t skippedEnd, Readouts& readouts,
                            std::size_t first, std::size_t last,
                            std::optional<PassError>& error) const
{
    Pen pen;
    pen.width = cuttingPenWidth(view);
    canvas.setPenWidth(pen.width);
    canvas.moveTo(toCanvas(readouts.xPos), toCanvas(readouts.yPos));
    Depth depth;
    const LineView lines = expandedList();
    std::string spare;
    for (std::size_t i = first; i < last; ++i) {
        const std::string_view line = lines[i];
        const bool skipped = i < skippedEnd;
        const bool sought = ownerCount_[i] == findeElement + 1;
        const bool soughtOwn = sought && !line.empty() && line.front() == 'N';
        pen.normal = skipped ? colors::kSkipped : runColor;
        pen.color = sought ? colors::kLime : pen.normal;
        pen.rapid = soughtOwn ? colors::kLime : skipped ? colors::kSkipped : colors::kRed;
        canvas.setPenColor(pen.color);
        const std::string_view code = commandOf(line, spare);
        try {
            if (code == "G01" && isConvertedRapid(line))
                drawConvertedRapid(canvas, line, view.zoom,
                                   sought ? colors::kLime : skipped ? colors::kSkipped : colors::kRed, pen,
                                   readouts, depth, rounding_);
            else if (code == "G01")
                drawStraight(canvas, line, view.zoom, readouts, depth, rounding_);
            else if (code == "G00")
                drawRapid(canvas, line, view.zoom, pen, readouts);
            else if (code == "G02" || code == "G03")
                drawArc(canvas, line, view.zoom, code == "G02", pen, readouts);
        } catch (const ConversionError& e) {
            depth.writeTo(readouts);
            error = conversionError(i, line, e);
            return;
        }
    }
    depth.writeTo(readouts);
}

std::optional<PassError> PreviewPass::neuZeichnen(Canvas& canvas, const ViewState& view,
                                                  const std::vector<std::string>& script,
                                                  const PassFlags& flags, Readouts& readouts)
{
    std::optional<PassError> error;
    if (!ensureExpanded(script, error))
        return error;
    const bool held = flags.fraesVorgang && flags.angehalten;
    try {
        if (!flags.fraesVorgang || held) {
            canvas.restoreCopy();
            machNullPunkt(canvas, view, readouts);
        }
    } catch (const ConversionError& e) {
        return workpieceError(e);
    }

    const std::size_t size = expandedList().size();
    // A job run from a line: the lines before startZeile are the skipped part.
    const bool job = flags.einfaerben || flags.fraesVorgang;
    const std::size_t skippedEnd =
        job && flags.startZeile > 1 ? std::min(static_cast<std::size_t>(flags.startZeile - 1), size) : 0;
    const Rgb run = flags.einfaerben ? colors::kYellow : colors::kBlack;
    const auto fromZeroPoint = [&] {
        readouts.xPos = zeroPixelX(view);
        readouts.yPos = zeroPixelY(view);
        readouts.remainderX = 0.0;
        readouts.remainderY = 0.0;
    };

    if (held) {
        // The whole path as the job start drew it, then the lines up to zeile - 1
        // again from the zero point: grey where skipped, black where run. The
        // depth read-out is the job's, not the picture's: it stays as it was.
        const std::string depth = readouts.zPosmm;
        drawLines(canvas, view, flags.findeElement, colors::kYellow, skippedEnd, readouts, 0, size,
                  error);
        if (!error) {
            fromZeroPoint();
            const std::size_t before =
                flags.zeile > 1 ? std::min(static_cast<std::size_t>(flags.zeile - 1), size) : 0;
            drawLines(canvas, view, flags.findeElement, colors::kBlack, skippedEnd, readouts, 0,
                      before, error);
        }
        readouts.zPosmm = depth;
    } else if (flags.fraesVorgang) {
        // A line outside the list draws nothing.
        const bool inList = flags.zeile >= 1 && static_cast<std::size_t>(flags.zeile) <= size;
        std::size_t first = inList ? static_cast<std::size_t>(flags.zeile - 1) : 0;
        const std::size_t last = inList ? first + 1 : 0;
        // The first line run from a line: the skipped part first, from the zero
        // point whatever the read-outs say (a hold may have moved them), so the
        // pen goes on from where it ends.
        if (inList && first == skippedEnd && skippedEnd > 0) {
            first = 0;
            fromZeroPoint();
        }
        drawLines(canvas, view, flags.findeElement, run, skippedEnd, readouts, first, last, error);
    } else {
        drawLines(canvas, view, flags.findeElement, run, skippedEnd, readouts, 0, size, error);
    }
    if (error)
        return error;

    // The marker and the outline go over the path; the read-outs and the pen
    // then show where the path ended.
    const long long x = readouts.xPos;
    const long long y = readouts.yPos;
    const double remainderX = readouts.remainderX;
    const double remainderY = readouts.remainderY;
    try {
        machNullPunkt(canvas, view, readouts);
    } catch (const ConversionError& e) {
        return workpieceError(e);
    }
    readouts.xPos = x;
    readouts.yPos = y;
    readouts.remainderX = remainderX;
    readouts.remainderY = remainderY;
    canvas.moveTo(toCanvas(x), toCanvas(y));
    return std::nullopt;
}

} // namespace tarvelo
