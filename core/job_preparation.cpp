#include "core/job_preparation.h"

#include "core/arc_angles.h"
#include "core/machine_settings.h"
#include "core/numbers.h"
#include "core/script_line.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tarvelo {

namespace {

// Millimetres and travels are held in extended precision (64-bit mantissa on
// x86), so a length that is an exact half number of pulses in decimal, like
// 0,3 mm at 0,2 mm per pulse, still rounds as the half it is.
using Extended = long double;

// A decimal-comma text as an extended value; a bad text is reported in the usual words.
Extended parseExtended(std::string_view text)
{
    return parseDecimalLD(text);
}

Extended field(std::string_view line, char key, int offset = 1)
{
    return parseExtended(operandText(line, key, offset));
}

// The travel per pulse of one axis, read from its settings text now. A travel
// of 0 is an unconfigured machine (the start default when there is no settings
// file); dividing by it would give nonsense pulse counts, so it is refused.
Extended travel(const MachineSettings& settings, Setting axis)
{
    const Extended value = parseExtended(settings.text(axis));
    if (value == 0) {
        throw JobPreparationError(
            std::string("Die Maschine ist nicht eingerichtet: Der Weg zwischen zwei Signalen "
                        "der ") +
            settingInfo(axis).section +
            " ist 0. Bitte in den Einstellungen den Weg zwischen zwei Signalen f\xC3\xBCr "
            "alle drei Achsen eintragen und den Auftrag erneut starten.");
    }
    if (value < 0 || value > kMaxTravelPerPulse) {
        throw JobPreparationError(
            std::string("Der Weg zwischen zwei Signalen der ") + settingInfo(axis).section +
            " ist mit \xE2\x80\x9E" + settings.text(axis) +
            " mm\xE2\x80\x9C nicht m\xC3\xB6glich. Bitte in den Einstellungen einen Weg "
            "gr\xC3\xB6\xC3\x9F" "er als 0 und h\xC3\xB6" "chstens " +
            formatGeneral(static_cast<double>(kMaxTravelPerPulse)) +
            " mm eintragen und den Auftrag erneut starten.");
    }
    return value;
}

long long pulses(Extended millimetres, Extended travelPerPulse)
{
    return roundHalfEvenLD(millimetres / travelPerPulse);
}

// The step that the buffer line prefix + count reads as: "X" with -3 gives
// "X-3", the move "X-" of 3 pulses; "X-" with -3 gives "X--3", the move "X-"
// of -3 pulses.
BufferStep countStep(std::string_view prefix, long long count)
{
    BufferStep step;
    step.axis = prefix[0] == 'X' ? BufferStep::Axis::X : prefix[0] == 'Y' ? BufferStep::Axis::Y : BufferStep::Axis::Z;
    step.minus = prefix.size() > 1 || count < 0;
    if (prefix.size() > 1 || count >= 0)
        step.count = count;
    else if (count != std::numeric_limits<long long>::min())
        step.count = -count;
    else
        step.text = std::to_string(count).substr(1); // no count: fails when it runs
    return step;
}

void addCount(MoveBuffer& buffer, std::string_view prefix, long long count)
{
    buffer.push_back(countStep(prefix, count));
}

// A straight line with both X and Y travel, as a staircase driven by the Y
// pulses: after q of the n Y pulses the ideal X position is Nx*q/n. That ratio
// is compared exactly by cross-multiplication (128 bits, so no count that fits a
// long long can overflow), and C++ integer division truncates toward zero.
__extension__ typedef __int128 Wide;

// The smallest whole number at or above a / b, for a >= 0 and b > 0.
Wide ceilDivide(Wide a, Wide b)
{
    return (a + b - 1) / b;
}

void addStaircase(long long nx, long long ny, MoveBuffer& buffer)
{
    const std::string_view yPrefix = ny < 0 ? "Y-" : "Y";
    const Wide n = ny < 0 ? -static_cast<Wide>(ny) : static_cast<Wide>(ny);
    const Wide xPulses = nx < 0 ? -static_cast<Wide>(nx) : static_cast<Wide>(nx);
    // Every group but the last sends at least one X pulse, and each holds at
    // least one Y pulse: at most min(n, |Nx|) groups of two lines.
    if (2 * std::min(n, xPulses) > kMaxStaircaseLines)
        throw JobPreparationError(
            "Die gerade Bewegung um " + std::to_string(nx) + " Impulse in X und " + std::to_string(ny) +
            " Impulse in Y ist zu lang: sie erg\xC3\xA4" "be mehr als " + std::to_string(kMaxStaircaseLines) +
            " Fahrbefehle. Bitte die Zeile pr\xC3\xBC" "fen und die Strecke in k\xC3\xBCrzere Bewegungen teilen.");
    Wide e = 0; // X pulses sent so far, signed
    Wide m = 0; // Y pulses sent so far
    while (m < n) {
        // The next Y pulse q at which the ideal X position Nx*q/n has moved a
        // whole pulse away from e: Nx*q >= (e+1)*n going right, Nx*q <= (e-1)*n
        // going left. Jumping there gives the same groups as testing every q.
        Wide q = nx > 0 ? ceilDivide((e + 1) * n, xPulses) : ceilDivide((1 - e) * n, xPulses);
        q = std::min(std::max(q, m + 1), n);
        const Wide truncated = static_cast<Wide>(nx) * q / n;
        addCount(buffer, yPrefix, static_cast<long long>(q - m));
        addCount(buffer, "X", static_cast<long long>(truncated - e));
        e = truncated;
        m = q;
    }
}

void prepareStraight(std::string_view line, TravelsPerPulse& travels, MoveBuffer& buffer)
{
    const std::string xText = operandText(line, 'X');
    const std::string yText = operandText(line, 'Y');
    if (xText == "0" && yText == "0") {
        const Extended z = field(line, 'Z');
        addCount(buffer, "Z", pulses(z, travels.of(Setting::ZTakt)));
        return;
    }
    const long long nx = pulses(parseExtended(xText), travels.of(Setting::XTakt));
    const long long ny = pulses(parseExtended(yText), travels.of(Setting::YTakt));
    if (ny == 0) {
        addCount(buffer, "X", nx);
        return;
    }
    if (nx == 0) {
        addCount(buffer, "Y", ny);
        return;
    }
    addStaircase(nx, ny, buffer);
}

// Lift, X, Y, lower: each line is converted as it is added, so a field that
// fails leaves the lines before it in the buffer.
void preparePositioning(std::string_view line, TravelsPerPulse& travels, MoveBuffer& buffer)
{
    addCount(buffer, "Z", pulses(field(line, 'Z'), travels.of(Setting::ZTakt)));
    addCount(buffer, "X", pulses(field(line, 'X'), travels.of(Setting::XTakt)));
    addCount(buffer, "Y", pulses(field(line, 'Y'), travels.of(Setting::YTakt)));
    addCount(buffer, "Z", pulses(-field(line, 'Z'), travels.of(Setting::ZTakt)));
}

// One quarter of the circle: which axis advances one pulse per step, and the
// prefixes of its X and Y lines.
struct ArcPass {
    bool steppingX;
    std::string_view xLine;
    std::string_view yLine;
};

using ArcPasses = std::array<ArcPass, 4>;

constexpr ArcPasses kClockwisePasses{{
    {true, "X", "Y-"},   // top to +X side
    {false, "X-", "Y-"}, // +X side to bottom
    {true, "X-", "Y"},   // bottom to -X side
    {false, "X", "Y"},   // -X side to top
}};

constexpr ArcPasses kCounterClockwisePasses{{
    {true, "X-", "Y-"},  // top to -X side
    {false, "X", "Y-"},  // -X side to bottom
    {true, "X", "Y"},    // bottom to +X side
    {false, "X-", "Y"},  // +X side to top
}};

// How far the circle of radius v has fallen away from the pass's straight start
// direction after k pulses along it. v <= kMaxArcRadiusPulses keeps the product
// inside 32 bits.
long long arcFall(std::int32_t v, std::int32_t k)
{
    const std::int32_t product = (v - k) * (v + k);
    return static_cast<long long>(std::trunc(static_cast<Extended>(v) - std::sqrt(static_cast<Extended>(product))));
}

// The working angle of step k of pass j in degrees, rounded to double at the end.
double arcStepAngle(std::int32_t v, std::int32_t k, int j)
{
    const Extended degrees =
        std::asin(static_cast<Extended>(k) / static_cast<Extended>(v)) * 57.29577951308232L +
        90.0L * j;
    return static_cast<double>(degrees);
}

struct HeldPulses {
    long long count = 0;
    int pass = 0; // the pass in which they were held back
};

// Traces the arc on the pulse grid from working angle a to b, quadrant by quadrant.
// Pulses of the steady axis are held back while the other axis does not change
// and go out with its next change, X line first.
//
// When the arc ends inside a quadrant on such a stretch, the machine sends the
// held pulses as a last move on the steady axis of the pass that held them, so
// the tool ends on the arc's last grid step and no pulse of the arc is lost; a
// full circle then adds up to nothing in both axes.
void traceArc(std::int32_t v, long long a, long long b, const ArcPasses& passes,
              MoveBuffer& buffer)
{
    HeldPulses hx;
    HeldPulses hy;
    for (int j = 0; j < 4; ++j) {
        const ArcPass& pass = passes[static_cast<std::size_t>(j)];
        long long previousFall = 0;
        for (std::int32_t k = 1; k <= v; ++k) {
            const long long fall = arcFall(v, k);
            const long long d = fall - previousFall;
            previousFall = fall;
            const double angle = arcStepAngle(v, k, j);
            // A step past the end counts as angle -1, which no start angle from
            // 0 on lets onto the arc; as a plain test it also keeps a negative
            // start angle from tracing the rest of the circle.
            const bool pastEnd = angle > static_cast<double>(b);
            if (pastEnd || static_cast<double>(a) >= angle)
                continue;
            if (pass.steppingX) {
                if (d == 0) {
                    ++hx.count;
                    hx.pass = j;
                } else {
                    addCount(buffer, pass.xLine, hx.count + 1);
                    addCount(buffer, pass.yLine, d);
                    hx.count = 0;
                }
            } else {
                if (d == 0) {
                    ++hy.count;
                    hy.pass = j;
                } else {
                    addCount(buffer, pass.xLine, d);
                    addCount(buffer, pass.yLine, hy.count + 1);
                    hy.count = 0;
                }
            }
        }
    }
    if (hx.count != 0)
        addCount(buffer, passes[static_cast<std::size_t>(hx.pass)].xLine, hx.count);
    if (hy.count != 0)
        addCount(buffer, passes[static_cast<std::size_t>(hy.pass)].yLine, hy.count);
}

void prepareArc(std::string_view line, bool clockwise, TravelsPerPulse& travels, MoveBuffer& buffer)
{
    const std::string radiusText = operandText(line, 'R');
    const Extended r = parseExtended(radiusText);
    const long long startAngle = readArcAngle(line, 'A');
    const long long endAngle = readArcAngle(line, 'E');
    const Extended xTravel = travels.of(Setting::XTakt);
    const long long v = roundHalfEvenLD(r * (1.0L / xTravel));
    if (v < 1)
        return;
    if (v > kMaxArcRadiusPulses) {
        throw JobPreparationError(
            "Der Kreisbogen mit dem Radius " + radiusText + " mm ergibt " + std::to_string(v) +
            " Sensorimpulse; die Steuerung kann B\xC3\xB6gen nur bis " +
            std::to_string(kMaxArcRadiusPulses) + " Impulse Radius (hier " +
            formatGeneral(static_cast<double>(kMaxArcRadiusPulses * xTravel)) +
            " mm) fahren. Bitte einen kleineren Radius w\xC3\xA4hlen oder in den Einstellungen "
            "einen gr\xC3\xB6\xC3\x9F" "eren Weg zwischen zwei Signalen der X-Achse eintragen.");
    }
    long long a = startAngle;
    long long b = endAngle;
    if (!clockwise) {
        // A counter-clockwise arc is traced as the mirrored clockwise one; an end
        // at 0 or 360 both mean the top of the circle.
        a = 360 - startAngle;
        b = 360 - endAngle;
        if (b == 0)
            b = 360;
    }
    traceArc(static_cast<std::int32_t>(v), a, b,
             clockwise ? kClockwisePasses : kCounterClockwisePasses, buffer);
}

} // namespace

long double travelPerPulse(const MachineSettings& settings, Setting axis)
{
    return travel(settings, axis);
}

long double TravelsPerPulse::of(Setting axis)
{
    std::optional<long double>& kept = axis == Setting::XTakt ? x_ : axis == Setting::YTakt ? y_ : z_;
    if (!kept)
        kept = travel(settings_, axis);
    return *kept;
}

std::string bufferLineText(const BufferStep& step)
{
    switch (step.kind) {
    case BufferStep::Kind::Pause:
        return "H" + step.text;
    case BufferStep::Kind::Switch:
        switch (step.code) {
        case BufferStep::Switch::SpindleOn: return "M03";
        case BufferStep::Switch::SpindleOff: return "M05";
        case BufferStep::Switch::CoolantOn: return "M07";
        case BufferStep::Switch::CoolantOff: return "M09";
        }
        return {};
    case BufferStep::Kind::Move:
        break;
    }
    std::string line(1, step.axis == BufferStep::Axis::X ? 'X' : step.axis == BufferStep::Axis::Y ? 'Y' : 'Z');
    if (step.minus)
        line += '-';
    line += step.text.empty() ? std::to_string(step.count) : step.text;
    return line;
}

std::vector<std::string> bufferText(const MoveBuffer& buffer)
{
    std::vector<std::string> lines;
    lines.reserve(buffer.size());
    for (const BufferStep& step : buffer)
        lines.push_back(bufferLineText(step));
    return lines;
}

long long pauseRepetitions(long long ms)
{
    if (ms <= 0)
        return 0;
    const long long half = ms / 2;
    // ms odd: exactly half-way between half and half + 1; take the even one.
    if (ms % 2 == 1 && half % 2 == 1)
        return half + 1;
    return half;
}

void prepareLine(std::string_view line, TravelsPerPulse& travels, MoveBuffer& buffer)
{
    buffer.clear();
    const std::string code = commandCode(line);
    if (code == "M03" || code == "M05" || code == "M07" || code == "M09") {
        BufferStep step;
        step.kind = BufferStep::Kind::Switch;
        step.code = code == "M03"   ? BufferStep::Switch::SpindleOn
                    : code == "M05" ? BufferStep::Switch::SpindleOff
                    : code == "M07" ? BufferStep::Switch::CoolantOn
                                    : BufferStep::Switch::CoolantOff;
        buffer.push_back(step);
    } else if (code == "G04") {
        BufferStep step;
        step.kind = BufferStep::Kind::Pause;
        step.text = operandText(line, 'H');
        buffer.push_back(std::move(step));
    } else if (code == "G01") {
        prepareStraight(line, travels, buffer);
    } else if (code == "G00") {
        preparePositioning(line, travels, buffer);
    } else if (code == "G02" || code == "G03") {
        prepareArc(line, code == "G02", travels, buffer);
    }
    // Every other code ("G91", "REM", "L00", "GT0", a placeholder) moves nothing.
}

void prepareLine(std::string_view line, const MachineSettings& settings, MoveBuffer& buffer)
{
    TravelsPerPulse travels(settings);
    prepareLine(line, travels, buffer);
}

void prepareLine(std::string_view line, const MachineSettings& settings, std::vector<std::string>& buffer)
{
    MoveBuffer steps;
    try {
        prepareLine(line, settings, steps);
    } catch (...) {
        buffer = bufferText(steps); // the lines before the failure stay
        throw;
    }
    buffer = bufferText(steps);
}

} // namespace tarvelo
