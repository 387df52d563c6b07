// The preview pass: an incremental plotter over the expanded list. The pen
// position lives only in the read-outs; every move reads them, rounds its own
// end point to whole pixels and writes it back, so roundings add up move by move
// exactly as on the machine's screen.
#include "preview/preview.h"

#include "core/expansion.h"
#include "core/numbers.h"
#include "core/script_line.h"

#include <algorithm>
#include <climits>
#include <cmath>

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

double readDecimal(const std::string& line, char key)
{
    return parseDecimal(operandText(line, key));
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
    Rgb normal;     // black, or yellow for the job start's pass
    Rgb color;      // normal, or lime for the sought script line
    int width;      // the cutting width
    bool soughtOwn; // the line is the sought script line's own "N" line
};

// "G01": a cut when Z is 0; an infeed (Z not 0) only counts in the depth read-out.
void drawStraight(Canvas& canvas, const std::string& line, int zoom, Readouts& readouts,
                  double& infeed)
{
    const double x = readDecimal(line, 'X');
    const double y = readDecimal(line, 'Y');
    const double z = readDecimal(line, 'Z');
    if (z == 0.0)
        penTo(canvas, readouts, endX(readouts, zoom, x), endY(readouts, zoom, y));
    infeed += z;
    readouts.zPosmm = formatGeneral(infeed);
}

// "G00": thin and red, X first, then Y, as the machine travels.
void drawRapid(Canvas& canvas, const std::string& line, int zoom, const Pen& pen,
               Readouts& readouts)
{
    canvas.setPenWidth(1);
    canvas.setPenColor(pen.soughtOwn ? colors::kLime : colors::kRed);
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

// One quarter of an arc, stepped pixel by pixel along the quarter's starting
// tangent. Points before the start angle (or past the end angle) are skipped;
// the pen is taken to stand on the last skipped point, so the first drawn point
// continues from the pen.
void drawArcQuarter(Canvas& canvas, int q, long long rp, long long aw, long long ew,
                    bool clockwise, Readouts& readouts)
{
    const long long v = readouts.xPos;
    const long long w = readouts.yPos;
    long long a = 0;
    long long b = 0;
    for (long long k = 1; k <= rp; ++k) {
        const long long g =
            static_cast<long long>(std::trunc(rp - std::sqrt(static_cast<double>((rp + k) * (rp - k)))));
        double theta = q * 90 + std::asin(static_cast<double>(k) / rp) * kDegreesPerRadian;
        if (ew < theta)
            theta = -1;
        if (aw >= theta) {
            a = g;
            b = k;
            continue;
        }
        const long long along = k - b; // along the starting tangent
        const long long across = g - a; // fallen away from it
        long long x = 0;
        long long y = 0;
        switch (q) {
        case 0: x = clockwise ? v + along : v - along; y = w + across; break;
        case 1: x = clockwise ? v - across : v + across; y = w + along; break;
        case 2: x = clockwise ? v - along : v + along; y = w - across; break;
        default: x = clockwise ? v + across : v - across; y = w - along; break;
        }
        penTo(canvas, readouts, x, y);
    }
}

// "G02" / "G03". The pen stands on the arc's start point; the centre is never
// computed. A counter-clockwise arc mirrors its angles and then runs the same
// test as a clockwise one, with the points of its own column.
void drawArc(Canvas& canvas, const std::string& line, int zoom, bool clockwise, const Pen& pen,
             Readouts& readouts)
{
    const double r = readDecimal(line, 'R');
    long long aw = parseInteger(operandText(line, 'A', 2));
    long long ew = parseInteger(operandText(line, 'E', 2));
    canvas.setPenWidth(pen.width);
    if (!clockwise) {
        aw = 360 - aw;
        ew = 360 - ew;
        if (ew == 0)
            ew = 360;
    }
    const long long rp = roundHalfEven(r * zoom);
    if (rp < 1)
        return;
    for (int q = 0; q < 4; ++q)
        drawArcQuarter(canvas, q, rp, aw, ew, clockwise, readouts);
}

PassError conversionError(std::size_t index, const std::string& line, const ConversionError& e)
{
    PassError error;
    error.kind = PassError::Kind::Conversion;
    error.lineIndex = static_cast<int>(index);
    error.lineText = line;
    error.badText = e.text();
    error.message = "Die Vorschau wurde in Zeile " + std::to_string(index + 1) +
                    " der aufgelösten Liste angehalten („" + line + "“): " + e.what();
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

bool PreviewPass::ensureExpanded(const std::vector<std::string>& script,
                                 std::optional<PassError>& error)
{
    if (valid_ && script == script_)
        return true;
    valid_ = false;
    expanded_.clear();
    ownerCount_.clear();
    script_.clear();
    try {
        expanded_ = buildExpandedList(script);
    } catch (const ExpansionError& e) {
        error = expansionError({}, e.what());
        return false;
    } catch (const ConversionError& e) {
        error = expansionError(e.text(), e.what());
        return false;
    }
    ownerCount_.reserve(expanded_.size());
    int count = 0;
    for (const std::string& line : expanded_) {
        if (!line.empty() && line.front() == 'N')
            ++count;
        ownerCount_.push_back(count);
    }
    script_ = script;
    valid_ = true;
    return true;
}

void PreviewPass::drawLines(Canvas& canvas, const ViewState& view, const PassFlags& flags,
                            Readouts& readouts, std::size_t first, std::size_t last,
                            std::optional<PassError>& error) const
{
    Pen pen;
    pen.normal = flags.einfaerben ? colors::kYellow : colors::kBlack;
    pen.width = cuttingPenWidth(view);
    canvas.setPenWidth(pen.width);
    canvas.moveTo(toCanvas(readouts.xPos), toCanvas(readouts.yPos));
    double infeed = 0.0;
    for (std::size_t i = first; i < last; ++i) {
        const std::string& line = expanded_[i];
        const bool sought = ownerCount_[i] == flags.findeElement + 1;
        pen.color = sought ? colors::kLime : pen.normal;
        pen.soughtOwn = sought && !line.empty() && line.front() == 'N';
        canvas.setPenColor(pen.color);
        const std::string code = commandCode(line);
        try {
            if (code == "G01")
                drawStraight(canvas, line, view.zoom, readouts, infeed);
            else if (code == "G00")
                drawRapid(canvas, line, view.zoom, pen, readouts);
            else if (code == "G02" || code == "G03")
                drawArc(canvas, line, view.zoom, code == "G02", pen, readouts);
        } catch (const ConversionError& e) {
            error = conversionError(i, line, e);
            return;
        }
    }
}

std::optional<PassError> PreviewPass::neuZeichnen(Canvas& canvas, const ViewState& view,
                                                  const std::vector<std::string>& script,
                                                  const PassFlags& flags, Readouts& readouts)
{
    std::optional<PassError> error;
    if (!ensureExpanded(script, error))
        return error;
    try {
        if (!flags.fraesVorgang) {
            canvas.restoreCopy();
            machNullPunkt(canvas, view, readouts);
        }
    } catch (const ConversionError& e) {
        return workpieceError(e);
    }

    std::size_t first = 0;
    std::size_t last = expanded_.size();
    if (flags.fraesVorgang) {
        // A line outside the list draws nothing.
        const bool inList = flags.zeile >= 1 && static_cast<std::size_t>(flags.zeile) <= last;
        first = inList ? static_cast<std::size_t>(flags.zeile - 1) : 0;
        last = inList ? first + 1 : 0;
    }
    drawLines(canvas, view, flags, readouts, first, last, error);
    if (error)
        return error;

    // The marker and the outline go over the path; the read-outs and the pen
    // then show where the path ended.
    const long long x = readouts.xPos;
    const long long y = readouts.yPos;
    try {
        machNullPunkt(canvas, view, readouts);
    } catch (const ConversionError& e) {
        return workpieceError(e);
    }
    readouts.xPos = x;
    readouts.yPos = y;
    canvas.moveTo(toCanvas(x), toCanvas(y));
    return std::nullopt;
}

} // namespace tarvelo
