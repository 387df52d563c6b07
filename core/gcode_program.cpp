#include "core/gcode_program.h"

#include "core/atomic_file.h"
#include "core/expansion.h"
#include "core/file_error.h"
#include "core/job_preparation.h"
#include "core/machine_settings.h"
#include "core/numbers.h"
#include "core/script_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string_view>

namespace tarvelo {

namespace {

// Targets are tracked in millimetres of extended precision, as job preparation
// reads its fields, and rounded to whole pulses half to even.
using Extended = long double;

constexpr Extended kMillimetresPerInch = 25.4L;

// Exact cross-multiplications of pulse counts.
__extension__ typedef __int128 Wide;

// A target farther than this from the zero point in pulses (kilometres on any
// machine) only comes from a broken file; beyond it the pulse differences of
// two targets could no longer be formed safely.
constexpr Extended kMaxTargetPulses = 1e15L;

// An arc is followed through sample points of its true curve; a curve that
// needs more than this many is far larger than any table and is refused
// instead of keeping the program busy for minutes.
constexpr long long kMaxArcSamples = 20'000'000;

// RS274 allows 360 degrees of rounding slack when start and end coincide.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

std::string quoted(std::string_view text)
{
    return "\xE2\x80\x9E" + std::string(text) + "\xE2\x80\x9C";
}

// The German refusal of one word of a file line.
[[noreturn]] void refuse(std::size_t fileLine, const std::string& word, const std::string& reason)
{
    throw GcodeError(fileLine, word,
                     "Zeile " + std::to_string(fileLine) + " der G-Code-Datei: " + quoted(word) + " \xE2\x80\x93 " +
                         reason);
}

const char* const kExportAdvice = " Bitte die Datei im CAM-Programm ohne diese Funktion ausgeben.";

std::string unsupported(const std::string& what)
{
    return what + " kann Tarvelo nicht ausf\xC3\xBChren." + kExportAdvice;
}

// ---------------------------------------------------------------------------
// Millimetres as exact multiples of the travel per pulse.

// The travel text of the settings as a decimal: digits * 10^-scale. A count of
// pulses times it is written exactly, so job preparation, which divides the
// text by the same travel text, gets back the very count, and the preview draws
// the machine's own millimetres.
struct DecimalTravel {
    Extended value = 0;
    std::string digits; // significant digits, no leading zeros
    int scale = 0;
};

DecimalTravel decimalTravel(const MachineSettings& settings, Setting axis)
{
    DecimalTravel travel;
    travel.value = travelPerPulse(settings, axis); // checks the text and the range
    const std::string& text = settings.text(axis);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    int fractionDigits = 0;
    bool inFraction = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ',') {
            inFraction = true;
        } else if (c >= '0' && c <= '9') {
            if (!(travel.digits.empty() && c == '0'))
                travel.digits += c;
            if (inFraction)
                ++fractionDigits;
        } else {
            break; // the exponent
        }
    }
    int exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        long long e = 0;
        const std::string_view rest(text.data() + i + 1, text.size() - i - 1);
        const std::string_view digits = rest.substr(!rest.empty() && rest[0] == '+' ? 1 : 0);
        // parseDecimalLD accepted the text, so the exponent is a plain integer;
        // one that does not fit an int would have made the travel 0 or huge.
        if (!tryParseInteger(digits, e) || e < -4000 || e > 4000)
            throw JobPreparationError("Der Weg zwischen zwei Signalen ist nicht lesbar.");
        exponent = static_cast<int>(e);
    }
    travel.scale = fractionDigits - exponent;
    return travel;
}

// Appends count * travel in the script's number form: decimal comma, no
// trailing zeros, no comma for whole values ("0", "2,5", "-0,4347826087").
void appendMillimetres(std::string& out, long long count, const DecimalTravel& travel)
{
    if (count == 0) {
        out += '0';
        return;
    }
    if (count < 0)
        out += '-';
    // Counts stay below 2 * kMaxTargetPulses, so ten times a count and the
    // carry fit 64 bits.
    const unsigned long long factor =
        count < 0 ? 0ULL - static_cast<unsigned long long>(count) : static_cast<unsigned long long>(count);
    // Schoolbook multiplication from the last digit; digits come out reversed.
    char reversed[128];
    std::size_t n = 0;
    unsigned long long carry = 0;
    for (auto it = travel.digits.rbegin(); it != travel.digits.rend() && n < sizeof reversed; ++it) {
        carry += static_cast<unsigned long long>(*it - '0') * factor;
        reversed[n++] = static_cast<char>('0' + static_cast<int>(carry % 10));
        carry /= 10;
    }
    while (carry != 0 && n < sizeof reversed) {
        reversed[n++] = static_cast<char>('0' + static_cast<int>(carry % 10));
        carry /= 10;
    }
    const int scale = travel.scale;
    if (scale <= 0) {
        for (std::size_t k = n; k > 0; --k)
            out += reversed[k - 1];
        out.append(static_cast<std::size_t>(-scale), '0');
        return;
    }
    const auto fraction = static_cast<std::size_t>(scale);
    // Trailing zeros of the fraction are dropped.
    std::size_t firstKept = 0;
    while (firstKept < fraction && firstKept < n && reversed[firstKept] == '0')
        ++firstKept;
    if (firstKept < fraction && firstKept >= n)
        firstKept = fraction; // all digits were zeros (cannot happen for count != 0)
    if (n <= fraction) {
        out += '0';
    } else {
        for (std::size_t k = n; k > fraction; --k)
            out += reversed[k - 1];
    }
    if (firstKept < fraction) {
        out += ',';
        for (std::size_t k = fraction; k > firstKept; --k)
            out += k - 1 < n ? reversed[k - 1] : '0';
    }
}

// ---------------------------------------------------------------------------
// Reading one line into words.

struct Word {
    char letter = 0;
    Extended value = 0;
    std::string text; // as in the file, blanks removed ("G01", "X-1.5")
};

struct ParsedLine {
    std::vector<Word> words;
    std::string comment; // the first comment, for hold messages
    bool percent = false;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isLetter(char c)
{
    const char u = upper(c);
    return u >= 'A' && u <= 'Z';
}

// The text of a refused piece that is no word: from i up to the next blank,
// at most a few characters.
std::string pieceAt(std::string_view line, std::size_t i)
{
    std::size_t end = i;
    while (end < line.size() && !isBlank(line[end]) && end - i < 16)
        ++end;
    // Keep a UTF-8 sequence whole.
    while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
        ++end;
    return std::string(line.substr(i, std::max<std::size_t>(end - i, 1)));
}

void parseLine(std::size_t fileLine, std::string_view line, ParsedLine& parsed)
{
    parsed.words.clear();
    parsed.comment.clear();
    parsed.percent = false;
    std::size_t first = 0;
    while (first < line.size() && isBlank(line[first]))
        ++first;
    std::size_t last = line.size();
    while (last > first && isBlank(line[last - 1]))
        --last;
    if (last - first == 1 && line[first] == '%') {
        parsed.percent = true;
        return;
    }
    std::size_t i = first;
    while (i < last) {
        const char c = line[i];
        if (isBlank(c)) {
            ++i;
        } else if (c == '(') {
            const std::size_t close = line.find(')', i + 1);
            if (close == std::string_view::npos)
                refuse(fileLine, pieceAt(line, i),
                       "der Kommentar wird nicht mit \xE2\x80\x9E)\xE2\x80\x9C geschlossen. Bitte die "
                       "Klammer in der Datei erg\xC3\xA4nzen.");
            if (parsed.comment.empty())
                parsed.comment = std::string(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (c == ';') {
            if (parsed.comment.empty())
                parsed.comment = std::string(line.substr(i + 1, last - i - 1));
            break;
        } else if (c == '#') {
            refuse(fileLine, pieceAt(line, i), unsupported("Parameter (#)"));
        } else if (c == '[') {
            refuse(fileLine, pieceAt(line, i), unsupported("Ausdr\xC3\xBC" "cke in eckigen Klammern"));
        } else if (c == '/') {
            refuse(fileLine, "/", unsupported("Das Ausblenden von S\xC3\xA4tzen (/)"));
        } else if (isLetter(c)) {
            Word word;
            word.letter = upper(c);
            word.text += word.letter;
            std::size_t j = i + 1;
            // RS274 ignores blanks inside a word ("X 1 0.5" is X10.5).
            char number[64];
            std::size_t length = 0;
            bool digits = false;
            bool point = false;
            bool sign = false;
            for (; j < last; ++j) {
                const char d = line[j];
                if (isBlank(d))
                    continue;
                if ((d == '+' || d == '-') && length == 0 && !sign) {
                    sign = true;
                } else if (d >= '0' && d <= '9') {
                    digits = true;
                } else if (d == '.' && !point) {
                    point = true;
                } else {
                    break;
                }
                word.text += d;
                if (d != '+' && length + 1 < sizeof number)
                    number[length++] = d;
            }
            if (word.letter == 'O')
                refuse(fileLine, pieceAt(line, i), unsupported("Unterprogramme und Programmschleifen (O-W\xC3\xB6rter)"));
            if (!digits) {
                if (j < last && (line[j] == '#' || line[j] == '['))
                    refuse(fileLine, word.text + pieceAt(line, j),
                           unsupported(line[j] == '#' ? "Parameter (#)" : "Ausdr\xC3\xBC" "cke in eckigen Klammern"));
                refuse(fileLine, word.text,
                       "nach dem Buchstaben steht keine Zahl. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
            }
            const auto [end, error] = std::from_chars(number, number + length, word.value);
            if (error != std::errc() || end != number + length || !std::isfinite(word.value))
                refuse(fileLine, word.text,
                       "die Zahl ist zu gro\xC3\x9F. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
            parsed.words.push_back(std::move(word));
            i = j;
        } else {
            refuse(fileLine, pieceAt(line, i),
                   "dieses Zeichen geh\xC3\xB6rt nicht zu einem G-Code-Wort. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
        }
    }
}

// ---------------------------------------------------------------------------
// The conversion.

enum class Motion { None, Rapid, Feed, Clockwise, CounterClockwise };

struct Axis {
    DecimalTravel travel;
    Extended ideal = 0;  // the file's target in millimetres from the start
    long long pulses = 0; // the same rounded to whole pulses
};

struct Point {
    long long x = 0;
    long long y = 0;
    long long z = 0;
};

class Converter {
public:
    Converter(const MachineSettings& settings, GcodeProgram& program)
        : program_(program)
    {
        axes_[0].travel = decimalTravel(settings, Setting::XTakt);
        axes_[1].travel = decimalTravel(settings, Setting::YTakt);
        axes_[2].travel = decimalTravel(settings, Setting::ZTakt);
    }

    // Converts one file line (index from 0); false once the program has ended.
    bool convert(std::size_t index, std::string_view text);

private:
    struct Block;

    void emit(std::string& line);
    std::string& startLine();
    void moveXY(long long x, long long y);
    void moveZ(long long z);
    void moveTo(const Point& target, Motion motion);
    void walk3d(const Point& target);
    void arc(const Block& block, bool clockwise, const std::array<Extended, 3>& ideal, const Point& target);
    void note(bool& given, const char* text);
    long long toPulses(int axis, Extended millimetres, const Word& word) const;
    void checkSize();

    GcodeProgram& program_;
    std::array<Axis, 3> axes_;
    std::size_t fileLine_ = 0; // from 1, for messages
    bool lineStarted_ = false;
    std::size_t bytes_ = 0;
    std::string scratch_;

    Motion motion_ = Motion::None;
    bool inches_ = false;
    bool incremental_ = false;
    bool percentSeen_ = false;
    bool anyLine_ = false;
    std::optional<long long> tool_;
    bool feedNoted_ = false;
    bool floodNoted_ = false;
    ParsedLine parsed_;
};

struct Converter::Block {
    const Word* x = nullptr;
    const Word* y = nullptr;
    const Word* z = nullptr;
    const Word* i = nullptr;
    const Word* j = nullptr;
    const Word* r = nullptr;
    const Word* p = nullptr;
    const Word* q = nullptr;
    const Word* t = nullptr;
    const Word* motion = nullptr; // G0, G1, G2, G3, G80
    const Word* dwell = nullptr;  // G4
    const Word* g64 = nullptr;
    const Word* stop = nullptr;    // M0, M1, M2, M30
    const Word* spindle = nullptr; // M3, M5
    const Word* toolChange = nullptr;
    bool coolantOn = false;
    bool flood = false;
    bool coolantOff = false;
    std::optional<bool> inches;
    std::optional<bool> incremental;
    bool feedOrSpeed = false;
};

std::string& Converter::startLine()
{
    scratch_.clear();
    scratch_ += lineStarted_ ? "Q000 " : "N000 ";
    lineStarted_ = true;
    return scratch_;
}

void Converter::checkSize()
{
    if (program_.expanded.size() > kMaxExpandedLines || bytes_ > kMaxExpandedBytes) {
        const bool lines = program_.expanded.size() > kMaxExpandedLines;
        throw ExpansionError(
            "Die G-Code-Datei ergibt bis Zeile " + std::to_string(fileLine_) + " mehr als " +
            (lines ? std::to_string(kMaxExpandedLines) + " Fahrzeilen"
                   : std::to_string(kMaxExpandedBytes / (1024 * 1024)) + " MiB Fahrzeilen") +
            "; so viel kann Tarvelo nicht auf einmal fahren. Bitte die Datei im CAM-Programm in "
            "mehrere Dateien teilen.");
    }
}

void Converter::emit(std::string& line)
{
    bytes_ += line.size();
    program_.expanded.push_back(line);
    checkSize();
}

void Converter::moveXY(long long x, long long y)
{
    const long long dx = x - axes_[0].pulses;
    const long long dy = y - axes_[1].pulses;
    if (dx == 0 && dy == 0)
        return;
    std::string& line = startLine();
    line += "G01  X";
    appendMillimetres(line, dx, axes_[0].travel);
    line += "  Y";
    appendMillimetres(line, dy, axes_[1].travel);
    line += "  Z0";
    emit(line);
    axes_[0].pulses = x;
    axes_[1].pulses = y;
}

void Converter::moveZ(long long z)
{
    const long long dz = z - axes_[2].pulses;
    if (dz == 0)
        return;
    std::string& line = startLine();
    line += "G01  X0  Y0  Z";
    appendMillimetres(line, dz, axes_[2].travel);
    emit(line);
    axes_[2].pulses = z;
}

void Converter::moveTo(const Point& target, Motion motion)
{
    const bool xy = target.x != axes_[0].pulses || target.y != axes_[1].pulses;
    const bool z = target.z != axes_[2].pulses;
    if (motion == Motion::Rapid) {
        // Up first, then across, down last: the tool never travels low.
        if (target.z > axes_[2].pulses)
            moveZ(target.z);
        moveXY(target.x, target.y);
        moveZ(target.z);
    } else if (!xy || !z) {
        moveXY(target.x, target.y);
        moveZ(target.z);
    } else {
        walk3d(target);
    }
}

// A cut that changes X, Y and Z at once. The machine runs one motor at a time,
// so the line becomes a walk on the pulse grid: the k-th of the n pulses of an
// axis is sent at the point k - 1/2 of n along the line, so after every pulse
// each axis is within half a pulse of where the ideal line stands at that
// moment. Consecutive pulses of one axis make one expanded line.
void Converter::walk3d(const Point& target)
{
    const std::array<long long, 3> start{axes_[0].pulses, axes_[1].pulses, axes_[2].pulses};
    const std::array<long long, 3> end{target.x, target.y, target.z};
    std::array<Wide, 3> count{};
    std::array<Wide, 3> done{};
    std::array<int, 3> sign{};
    for (std::size_t a = 0; a < 3; ++a) {
        const Wide d = static_cast<Wide>(end[a]) - start[a];
        sign[a] = d < 0 ? -1 : 1;
        count[a] = d < 0 ? -d : d;
    }
    for (;;) {
        // The axis whose next pulse comes first: pulse k of n at (2k-1)/(2n);
        // on a tie the lower axis goes first.
        int next = -1;
        for (int a = 0; a < 3; ++a) {
            const auto ua = static_cast<std::size_t>(a);
            if (done[ua] >= count[ua])
                continue;
            if (next < 0) {
                next = a;
                continue;
            }
            const auto un = static_cast<std::size_t>(next);
            if ((2 * done[ua] + 1) * (2 * count[un]) < (2 * done[un] + 1) * (2 * count[ua]))
                next = a;
        }
        if (next < 0)
            break;
        const auto m = static_cast<std::size_t>(next);
        // How many pulses of that axis come before the next pulse of another.
        Wide last = count[m];
        for (std::size_t k = 0; k < 3; ++k) {
            if (k == m || done[k] >= count[k])
                continue;
            const Wide p = 2 * done[k] + 1;
            const Wide q = 2 * count[k];
            // Pulse i of m comes no later than (p/q) when (2i-1) q <= 2 n_m p
            // (before a higher axis) or strictly earlier (after a lower one).
            const Wide limit = k > m ? (2 * count[m] * p + q) / (2 * q) : (2 * count[m] * p - 1 + q) / (2 * q);
            last = std::min(last, limit);
        }
        last = std::max(last, done[m] + 1);
        done[m] = last;
        const long long position = start[m] + sign[m] * static_cast<long long>(last);
        if (m == 0)
            moveXY(position, axes_[1].pulses);
        else if (m == 1)
            moveXY(axes_[0].pulses, position);
        else
            moveZ(position);
    }
}

long long Converter::toPulses(int axis, Extended millimetres, const Word& word) const
{
    const Extended count = millimetres / axes_[static_cast<std::size_t>(axis)].travel.value;
    if (!(std::fabs(count) <= kMaxTargetPulses))
        refuse(fileLine_, word.text,
               "das Ziel liegt weiter als jede Maschine fahren kann. Bitte die Zahl in der Datei "
               "pr\xC3\xBC" "fen.");
    return roundHalfEvenLD(count);
}

void Converter::note(bool& given, const char* text)
{
    if (given)
        return;
    given = true;
    program_.notes.emplace_back(text);
}

// ---------------------------------------------------------------------------
// Arcs in the XY plane, traced as straight lines between points of the pulse
// grid. Every corner is a point of the true arc rounded to whole pulses, and a
// line is only as long as all its points stay within half a pulse of the arc
// per axis, i.e. the box of half a pulse around each point still touches the
// circle. Outwards that holds along the whole line once it holds at its ends
// (the circle widened by the box is convex); inwards it is checked at the
// point of the line nearest the centre.

struct ArcGeometry {
    double cx = 0;
    double cy = 0;
    double r0 = 0;
    double r1 = 0;
    double a0 = 0;
    double sweep = 0; // signed: negative clockwise
    double hx = 0;    // half a pulse of each axis in millimetres
    double hy = 0;
};

// Whether the box around every point of the line from (x0, y0) to (x1, y1)
// (millimetres) reaches out to the circle of radius r: the farthest corner,
// (|ax| + hx, |ay| + hy) from the centre, is at least r away. That distance is
// convex along the line, so its minimum is found per piece of fixed signs.
bool staysOutside(const ArcGeometry& g, double r, double x0, double y0, double x1, double y1)
{
    const double ax = x0 - g.cx;
    const double ay = y0 - g.cy;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    // Quick case: the whole line at least r - min(hx, hy) from the centre;
    // the box around each point holds a disc of that radius.
    {
        const double length2 = dx * dx + dy * dy;
        const double s = length2 > 0 ? std::clamp(-(ax * dx + ay * dy) / length2, 0.0, 1.0) : 0.0;
        const double nx = ax + dx * s;
        const double ny = ay + dy * s;
        const double reach = r - std::min(g.hx, g.hy);
        if (reach <= 0 || nx * nx + ny * ny >= reach * reach * (1.0 + 1e-12))
            return true;
    }
    const auto farthest = [&](double s) {
        const double px = std::fabs(ax + dx * s) + g.hx;
        const double py = std::fabs(ay + dy * s) + g.hy;
        return px * px + py * py;
    };
    std::array<double, 4> cuts{0.0, 1.0, 1.0, 1.0};
    std::size_t n = 1;
    if (dx != 0) {
        const double s = -ax / dx;
        if (s > 0 && s < 1)
            cuts[n++] = s;
    }
    if (dy != 0) {
        const double s = -ay / dy;
        if (s > 0 && s < 1)
            cuts[n++] = s;
    }
    cuts[n++] = 1.0;
    std::sort(cuts.begin(), cuts.begin() + static_cast<std::ptrdiff_t>(n));
    const double r2 = r * r * (1.0 - 1e-12);
    const double length2 = dx * dx + dy * dy;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double lo = cuts[k];
        const double hi = cuts[k + 1];
        const double mid = 0.5 * (lo + hi);
        const double sx = ax + dx * mid < 0 ? -1.0 : 1.0;
        const double sy = ay + dy * mid < 0 ? -1.0 : 1.0;
        double s = lo;
        if (length2 > 0)
            s = -(sx * dx * (sx * ax + g.hx) + sy * dy * (sy * ay + g.hy)) / length2;
        s = std::clamp(s, lo, hi);
        if (farthest(s) < r2 || farthest(lo) < r2 || farthest(hi) < r2)
            return false;
    }
    return true;
}

void Converter::arc(const Block& block, bool clockwise, const std::array<Extended, 3>& ideal, const Point& target)
{
    const Extended unit = inches_ ? kMillimetresPerInch : 1.0L;
    const Extended sx = axes_[0].ideal;
    const Extended sy = axes_[1].ideal;
    const Extended ex = ideal[0];
    const Extended ey = ideal[1];
    const bool closed = ex == sx && ey == sy;
    // The word the messages name: G2/G3, or for a modal arc its first axis.
    const Word& arcWord = block.motion ? *block.motion : block.x ? *block.x : block.y ? *block.y : *block.z;
    Extended cx = 0;
    Extended cy = 0;
    if (block.r) {
        if (block.i || block.j)
            refuse(fileLine_, block.r->text,
                   "ein Bogen hat entweder einen Radius (R) oder einen Mittelpunkt (I, J), nicht "
                   "beides. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
        if (closed)
            refuse(fileLine_, block.r->text,
                   "ein Vollkreis l\xC3\xA4sst sich nicht mit R angeben, Start und Ende sind gleich. "
                   "Bitte den Kreis im CAM-Programm mit I und J ausgeben.");
        const Extended radius = block.r->value * unit;
        const Extended mx = (sx + ex) / 2;
        const Extended my = (sy + ey) / 2;
        const Extended ux = ex - sx;
        const Extended uy = ey - sy;
        const Extended chord = std::hypot(ux, uy);
        const Extended half = chord / 2;
        Extended h2 = radius * radius - half * half;
        // RS274 readers let a radius fall short of half the chord by a
        // rounding margin; the arc is then a half circle.
        const Extended tolerance = inches_ ? 0.00005L * kMillimetresPerInch : 0.001L;
        if (h2 < 0) {
            if (half - std::fabs(radius) > tolerance * (1 + 1e-9L))
                refuse(fileLine_, block.r->text,
                       "der Radius ist kleiner als der halbe Abstand von Start und Ende, der Bogen "
                       "erreicht sein Ende nicht. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
            h2 = 0;
        }
        const Extended h = std::sqrt(h2);
        // Right of the way from start to end for a clockwise arc of at most
        // half a circle (R > 0); left for counter-clockwise; R < 0 the other side.
        const Extended rx = uy / chord;
        const Extended ry = -ux / chord;
        const Extended side = (clockwise ? 1 : -1) * (radius > 0 ? 1 : -1);
        cx = mx + side * h * rx;
        cy = my + side * h * ry;
    } else {
        if (!block.i && !block.j)
            refuse(fileLine_, arcWord.text,
                   "dem Bogen fehlt der Mittelpunkt (I, J) oder der Radius (R). Bitte die Zeile in "
                   "der Datei pr\xC3\xBC" "fen.");
        cx = sx + (block.i ? block.i->value * unit : 0);
        cy = sy + (block.j ? block.j->value * unit : 0);
    }
    const Extended r0 = std::hypot(sx - cx, sy - cy);
    const Extended r1 = std::hypot(ex - cx, ey - cy);
    if (r0 == 0)
        refuse(fileLine_, arcWord.text,
               "der Mittelpunkt des Bogens liegt auf seinem Startpunkt (Radius 0). Bitte die Zeile "
               "in der Datei pr\xC3\xBC" "fen.");
    if (!block.r) {
        // The end must lie on the circle within what CAM output rounds to.
        const Extended tolerance =
            std::max(inches_ ? 0.002L * kMillimetresPerInch : 0.05L, 0.001L * std::max(r0, r1));
        if (std::fabs(r1 - r0) > tolerance)
            refuse(fileLine_, arcWord.text,
                   "das Ende des Bogens liegt nicht auf seinem Kreis (Radius am Start " +
                       formatGeneral(static_cast<double>(r0)) + " mm, am Ende " +
                       formatGeneral(static_cast<double>(r1)) +
                       " mm). Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
    }

    ArcGeometry g;
    g.cx = static_cast<double>(cx);
    g.cy = static_cast<double>(cy);
    g.r0 = static_cast<double>(r0);
    g.r1 = static_cast<double>(r1);
    g.a0 = static_cast<double>(std::atan2(sy - cy, sx - cx));
    const double a1 = static_cast<double>(std::atan2(ey - cy, ex - cx));
    double sweep = clockwise ? g.a0 - a1 : a1 - g.a0;
    if (closed) {
        sweep = kTwoPi;
    } else {
        sweep = std::fmod(sweep, kTwoPi);
        if (sweep <= 0)
            sweep += kTwoPi;
    }
    g.sweep = clockwise ? -sweep : sweep;
    const double tx = static_cast<double>(axes_[0].travel.value);
    const double ty = static_cast<double>(axes_[1].travel.value);
    const double tz = static_cast<double>(axes_[2].travel.value);
    g.hx = 0.5 * tx;
    g.hy = 0.5 * ty;

    // Samples close enough that the longest line the tolerance allows spans
    // several of them: that line is about 2 sqrt(r t) long.
    const double rMax = std::max(g.r0, g.r1);
    const double tMin = std::min(tx, ty);
    const double spacing = std::max(tMin, 0.4 * std::sqrt(rMax * tMin));
    const double zStart = static_cast<double>(axes_[2].ideal);
    const double zEnd = static_cast<double>(ideal[2]);
    const double zPulses = std::fabs(zEnd - zStart) / tz;
    const double wanted = std::max({std::ceil(sweep * rMax / spacing), std::ceil(sweep * 8.0 / kTwoPi),
                                    std::ceil(2.0 * zPulses), 1.0});
    if (!(wanted <= static_cast<double>(kMaxArcSamples)))
        refuse(fileLine_, arcWord.text,
               "der Bogen ist zu gro\xC3\x9F, um ihn auf dem Impulsraster nachzufahren. Bitte die "
               "Zahlen der Zeile pr\xC3\xBC" "fen.");
    const auto samples = static_cast<long long>(wanted);

    struct Corner {
        long long x, y, z;
        double t;
    };
    const auto millimetresX = [&](long long p) { return static_cast<double>(p) * tx; };
    const auto millimetresY = [&](long long p) { return static_cast<double>(p) * ty; };
    const auto radiusAt = [&](double t) { return g.r0 + (g.r1 - g.r0) * t; };
    const auto fits = [&](const Corner& from, const Corner& to) {
        if (std::llabs(to.z - from.z) > 1)
            return false;
        if (to.x == from.x && to.y == from.y)
            return true;
        return staysOutside(g, std::max(radiusAt(from.t), radiusAt(to.t)), millimetresX(from.x),
                            millimetresY(from.y), millimetresX(to.x), millimetresY(to.y));
    };
    const auto lineTo = [&](const Corner& c) {
        moveXY(c.x, c.y);
        moveZ(c.z);
    };

    Corner vertex{axes_[0].pulses, axes_[1].pulses, axes_[2].pulses, 0.0};
    Corner reach = vertex; // the farthest corner a line from vertex may go to
    const double step = g.sweep / static_cast<double>(samples);
    const double cosStep = std::cos(step);
    const double sinStep = std::sin(step);
    double ux = std::cos(g.a0);
    double uy = std::sin(g.a0);
    for (long long k = 1; k <= samples; ++k) {
        const double t = static_cast<double>(k) / static_cast<double>(samples);
        Corner c{};
        if (k == samples) {
            c = {target.x, target.y, target.z, 1.0};
        } else {
            if (k % 256 == 0) {
                ux = std::cos(g.a0 + step * static_cast<double>(k));
                uy = std::sin(g.a0 + step * static_cast<double>(k));
            } else {
                const double nx = ux * cosStep - uy * sinStep;
                uy = ux * sinStep + uy * cosStep;
                ux = nx;
            }
            const double r = radiusAt(t);
            c.x = static_cast<long long>(std::nearbyint((g.cx + r * ux) / tx));
            c.y = static_cast<long long>(std::nearbyint((g.cy + r * uy) / ty));
            c.z = static_cast<long long>(std::nearbyint((zStart + (zEnd - zStart) * t) / tz));
            c.t = t;
        }
        if (c.x == reach.x && c.y == reach.y && c.z == reach.z && k != samples)
            continue;
        if (fits(vertex, c)) {
            reach = c;
        } else {
            if (reach.x != vertex.x || reach.y != vertex.y || reach.z != vertex.z) {
                lineTo(reach);
                vertex = reach;
            }
            if (!fits(vertex, c)) {
                // Even the next corner is too far (a few pulses of radius):
                // it is taken as it is.
                lineTo(c);
                vertex = c;
            }
            reach = c;
        }
    }
    lineTo(reach);
}

bool Converter::convert(std::size_t index, std::string_view text)
{
    fileLine_ = index + 1;
    lineStarted_ = false;
    parseLine(fileLine_, text, parsed_);
    if (parsed_.percent) {
        // A file framed by "%" lines ends at the second one.
        const bool ends = percentSeen_ || anyLine_;
        percentSeen_ = true;
        std::string& line = startLine();
        line += "REM";
        emit(line);
        return !ends;
    }
    if (!parsed_.words.empty())
        anyLine_ = true;

    Block block;
    const auto once = [&](const Word*& slot, const Word& word) {
        if (slot)
            refuse(fileLine_, word.text,
                   "das Wort " + std::string(1, word.letter) +
                       " steht zweimal in der Zeile. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
        slot = &word;
    };
    std::array<const Word*, 11> groups{}; // modal groups of G words
    const auto inGroup = [&](std::size_t group, const Word& word) {
        if (groups[group])
            refuse(fileLine_, word.text,
                   "die Zeile enth\xC3\xA4lt schon " + quoted(groups[group]->text) +
                       " aus derselben Gruppe. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
        groups[group] = &word;
    };
    const Word* spindleGroup = nullptr;
    for (const Word& word : parsed_.words) {
        switch (word.letter) {
        case 'N':
            break;
        case 'X': once(block.x, word); break;
        case 'Y': once(block.y, word); break;
        case 'Z': once(block.z, word); break;
        case 'I': once(block.i, word); break;
        case 'J': once(block.j, word); break;
        case 'R': once(block.r, word); break;
        case 'P': once(block.p, word); break;
        case 'Q': once(block.q, word); break;
        case 'T':
            once(block.t, word);
            if (word.value < 0 || word.value != std::floor(word.value) || word.value > 1e9L)
                refuse(fileLine_, word.text,
                       "die Werkzeugnummer muss eine ganze Zahl ab 0 sein. Bitte die Zeile in der "
                       "Datei pr\xC3\xBC" "fen.");
            break;
        case 'F':
        case 'S':
            block.feedOrSpeed = true;
            break;
        case 'G': {
            const Extended tenths = word.value * 10;
            const long long code = std::fabs(tenths - std::nearbyint(tenths)) < 1e-6L && std::fabs(tenths) < 1e6L
                                       ? static_cast<long long>(std::nearbyint(tenths))
                                       : -1;
            switch (code) {
            case 0: case 10: case 20: case 30: case 800:
                inGroup(0, word);
                block.motion = &word;
                break;
            case 40:
                inGroup(1, word);
                block.dwell = &word;
                break;
            case 170: inGroup(2, word); break;
            case 180: case 190:
                refuse(fileLine_, word.text,
                       unsupported("Bewegungen in der XZ- oder YZ-Ebene (G18, G19)") +
                           " Tarvelo f\xC3\xA4hrt B\xC3\xB6gen nur in der XY-Ebene (G17).");
            case 200: inGroup(3, word); block.inches = true; break;
            case 210: inGroup(3, word); block.inches = false; break;
            case 900: inGroup(4, word); block.incremental = false; break;
            case 910: inGroup(4, word); block.incremental = true; break;
            case 911: inGroup(10, word); break; // I and J from the start point, as every arc is read
            case 940: inGroup(5, word); break;
            case 400: inGroup(6, word); break;
            case 490: inGroup(7, word); break;
            case 540: inGroup(8, word); break;
            case 610: inGroup(9, word); break;
            case 640:
                inGroup(9, word);
                block.g64 = &word;
                break;
            case 410: case 420: case 411: case 421:
                refuse(fileLine_, word.text, unsupported("Die Fr\xC3\xA4serradiuskorrektur (G41, G42)"));
            case 430: case 431: case 432:
                refuse(fileLine_, word.text, unsupported("Die Werkzeugl\xC3\xA4ngenkorrektur (G43)"));
            case 280: case 281: case 300: case 301: case 530:
                refuse(fileLine_, word.text,
                       unsupported("Das Anfahren fester Maschinenpunkte (G28, G30, G53)") +
                           " Tarvelo kennt nur die Lage, an der der Auftrag beginnt.");
            case 810: case 820: case 830: case 840: case 850: case 860: case 870: case 880: case 890:
            case 730: case 740: case 760:
                refuse(fileLine_, word.text,
                       unsupported("Bohr- und Gewindezyklen (G73 bis G89)"));
            case 920: case 921: case 922: case 923: case 100:
                refuse(fileLine_, word.text,
                       unsupported("Das Verschieben des Nullpunkts (G92, G10)"));
            default:
                refuse(fileLine_, word.text,
                       unsupported("Diesen G-Befehl"));
            }
            break;
        }
        case 'M': {
            const long long code = word.value == std::floor(word.value) && word.value >= 0 && word.value < 1e6L
                                       ? static_cast<long long>(word.value)
                                       : -1;
            switch (code) {
            case 0: case 1: case 2: case 30:
                if (block.stop)
                    refuse(fileLine_, word.text,
                           "die Zeile enth\xC3\xA4lt schon " + quoted(block.stop->text) +
                               ". Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
                block.stop = &word;
                break;
            case 3: case 5:
                if (spindleGroup)
                    refuse(fileLine_, word.text,
                           "die Zeile enth\xC3\xA4lt schon " + quoted(spindleGroup->text) +
                               ". Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
                spindleGroup = &word;
                block.spindle = &word;
                break;
            case 4:
                refuse(fileLine_, word.text,
                       unsupported("Die Spindel links herum (M4)") +
                           " Die Spindel der Maschine l\xC3\xA4uft nur in eine Richtung (M3).");
            case 6:
                once(block.toolChange, word);
                break;
            case 7: block.coolantOn = true; break;
            case 8: block.coolantOn = true; block.flood = true; break;
            case 9: block.coolantOff = true; break;
            default:
                refuse(fileLine_, word.text, unsupported("Diesen M-Befehl"));
            }
            break;
        }
        case 'K':
            refuse(fileLine_, word.text,
                   unsupported("K geh\xC3\xB6rt zu B\xC3\xB6gen au\xC3\x9F" "erhalb der XY-Ebene und") +
                       " Tarvelo f\xC3\xA4hrt B\xC3\xB6gen nur in der XY-Ebene (G17).");
        case 'A': case 'B': case 'C': case 'U': case 'V': case 'W':
            refuse(fileLine_, word.text,
                   "diese Achse hat die Maschine nicht, sie hat nur X, Y und Z." + std::string(kExportAdvice));
        default:
            refuse(fileLine_, word.text, unsupported("Dieses Wort"));
        }
    }
    if (block.coolantOn && block.coolantOff)
        refuse(fileLine_, "M9",
               "die Zeile schaltet die K\xC3\xBChlung zugleich ein und aus. Bitte die Zeile in der "
               "Datei pr\xC3\xBC" "fen.");

    // The motion this line runs with, and the words that need it.
    const bool axisWords = block.x || block.y || block.z;
    Motion motion = motion_;
    if (block.motion) {
        const Extended v = block.motion->value;
        motion = v == 0 ? Motion::Rapid : v == 1 ? Motion::Feed : v == 2 ? Motion::Clockwise
               : v == 3 ? Motion::CounterClockwise : Motion::None;
        if (motion == Motion::None && axisWords) {
            const Word& axis = block.x ? *block.x : block.y ? *block.y : *block.z;
            refuse(fileLine_, axis.text,
                   "nach G80 f\xC3\xA4hrt eine Achse nur mit G0, G1, G2 oder G3. Bitte die Zeile in "
                   "der Datei pr\xC3\xBC" "fen.");
        }
    }
    if (axisWords && motion == Motion::None) {
        const Word& axis = block.x ? *block.x : block.y ? *block.y : *block.z;
        refuse(fileLine_, axis.text,
               "vor dieser Achsbewegung steht kein Bewegungsbefehl (G0, G1, G2 oder G3). Bitte die "
               "Zeile in der Datei pr\xC3\xBC" "fen.");
    }
    const bool arcMotion = motion == Motion::Clockwise || motion == Motion::CounterClockwise;
    const bool arcNow = arcMotion && (axisWords || block.motion);
    for (const Word* w : {block.i, block.j, block.r})
        if (w && !arcNow)
            refuse(fileLine_, w->text,
                   std::string(1, w->letter) +
                       " geh\xC3\xB6rt zu einem Bogen (G2, G3). Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
    if (block.p && !block.dwell && !block.g64)
        refuse(fileLine_, block.p->text,
               "P geh\xC3\xB6rt hier nur zur Verweilzeit G4. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
    if (block.q && !block.g64)
        refuse(fileLine_, block.q->text, unsupported("Dieses Wort"));
    if (block.dwell && block.g64)
        refuse(fileLine_, block.g64->text,
               "G4 und G64 teilen sich das Wort P. Bitte die Befehle auf zwei Zeilen schreiben.");
    long long dwellMs = 0;
    if (block.dwell) {
        if (!block.p)
            refuse(fileLine_, block.dwell->text,
                   "der Verweilzeit fehlt ihre Dauer P in Sekunden. Bitte die Zeile in der Datei "
                   "pr\xC3\xBC" "fen.");
        const Extended ms = block.p->value * 1000;
        if (ms < 0 || ms > 1e15L)
            refuse(fileLine_, block.p->text,
                   "eine Verweilzeit muss zwischen 0 und 10\xC2\xB9\xC2\xB2 Sekunden liegen. Bitte die "
                   "Zeile in der Datei pr\xC3\xBC" "fen.");
        dwellMs = roundHalfEvenLD(ms);
    }

    // The order of a line: tool change, spindle, coolant, dwell, modes, motion, stop.
    if (block.feedOrSpeed)
        note(feedNoted_,
             "Vorschub (F) und Drehzahl (S) der G-Code-Datei werden nicht beachtet: die Motoren "
             "fahren mit ihrer einen Geschwindigkeit.");
    if (block.t)
        tool_ = static_cast<long long>(block.t->value);
    const auto remark = [this] { return parsed_.comment.empty() ? std::string() : " " + quoted(parsed_.comment); };
    if (block.toolChange) {
        const std::string place = " (Zeile " + std::to_string(fileLine_) + ")";
        program_.holds.push_back(
            {program_.expanded.size(),
             "Werkzeugwechsel" + place + ": Bitte " +
                 (tool_ ? "das Werkzeug T" + std::to_string(*tool_) : std::string("das n\xC3\xA4" "chste Werkzeug")) +
                 remark() + " einsetzen und dann \xE2\x80\x9E" "Fortsetzen\xE2\x80\x9C w\xC3\xA4hlen."});
    }
    if (block.spindle) {
        std::string& line = startLine();
        line += block.spindle->value == 3 ? "M03" : "M05";
        emit(line);
    }
    if (block.coolantOn || block.coolantOff) {
        std::string& line = startLine();
        line += block.coolantOn ? "M07" : "M09";
        emit(line);
        if (block.flood)
            note(floodNoted_,
                 "M8 (Flutk\xC3\xBChlung) schaltet denselben einen K\xC3\xBChlungsausgang wie M7.");
    }
    if (block.dwell) {
        std::string& line = startLine();
        line += "G04 H";
        line += std::to_string(dwellMs);
        emit(line);
    }
    if (block.inches)
        inches_ = *block.inches;
    if (block.incremental)
        incremental_ = *block.incremental;
    motion_ = motion;

    // An arc word without any axis is a full circle back to where it starts.
    if (axisWords || arcNow) {
        const Extended unit = inches_ ? kMillimetresPerInch : 1.0L;
        std::array<Extended, 3> ideal{axes_[0].ideal, axes_[1].ideal, axes_[2].ideal};
        Point target{axes_[0].pulses, axes_[1].pulses, axes_[2].pulses};
        const std::array<const Word*, 3> words{block.x, block.y, block.z};
        for (std::size_t a = 0; a < 3; ++a) {
            if (!words[a])
                continue;
            const Extended value = words[a]->value * unit;
            ideal[a] = incremental_ ? axes_[a].ideal + value : value;
            const long long p = toPulses(static_cast<int>(a), ideal[a], *words[a]);
            (a == 0 ? target.x : a == 1 ? target.y : target.z) = p;
        }
        if (arcMotion)
            arc(block, motion == Motion::Clockwise, ideal, target);
        else
            moveTo(target, motion);
        for (std::size_t a = 0; a < 3; ++a)
            axes_[a].ideal = ideal[a];
    }

    if (!lineStarted_) {
        std::string& line = startLine();
        line += "REM";
        emit(line);
    }
    if (block.stop) {
        const long long code = static_cast<long long>(block.stop->value);
        if (code == 0 || code == 1)
            program_.holds.push_back(
                {program_.expanded.size(),
                 std::string(code == 0 ? "Programmhalt (M0" : "Wahlweiser Halt (M1") + ", Zeile " +
                     std::to_string(fileLine_) + ")" + remark() + ": Weiter mit \xE2\x80\x9E" "Fortsetzen\xE2\x80\x9C."});
        else
            return false; // M2, M30: the program ends here
    }
    return true;
}

} // namespace

namespace {

// Converts program.fileLines into the rest of program.
void convertLines(GcodeProgram& program, const MachineSettings& settings)
{
    const LineTable& fileLines = program.fileLines;
    program.lineStarts.reserve(fileLines.size() + 1);
    // Most lines of a CAM file are one straight move, arcs a few lines each,
    // and a converted line is somewhat longer than the file's; the table is
    // trimmed to what it holds at the end.
    program.expanded.reserve(std::min(3 * fileLines.size() + 16, kMaxExpandedLines),
                             std::min(4 * fileLines.textSize() + 256, kMaxExpandedBytes));
    Converter converter(settings, program);
    bool running = true;
    for (std::size_t i = 0; i < fileLines.size(); ++i) {
        program.lineStarts.push_back(program.expanded.size());
        if (running)
            running = converter.convert(i, fileLines[i]);
    }
    program.lineStarts.push_back(program.expanded.size());
    program.expanded.shrink_to_fit();
}

} // namespace

GcodeProgram convertGcode(LineTable fileLines, const MachineSettings& settings)
{
    GcodeProgram program;
    program.fileLines = std::move(fileLines);
    convertLines(program, settings);
    return program;
}

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned minimum = 0;
        unsigned value = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            minimum = 0x80;
            value = c & 0x1Fu;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            minimum = 0x800;
            value = c & 0x0Fu;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            minimum = 0x10000;
            value = c & 0x07u;
        } else {
            return false;
        }
        if (i + length > n)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (d & 0x3Fu);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace

GcodeProgram readGcodeFile(const std::string& path, const MachineSettings& settings)
{
    GcodeProgram program;
    LineTable& lines = program.fileLines;
    {
        const std::string bytes = readWholeFile(path, kMaxExpandedBytes);
        // CAM programs write ASCII or UTF-8; a file with a byte-order mark or
        // with bytes that are no UTF-8 is read as a script file is.
        if (!bytes.starts_with("\xEF\xBB\xBF") && isUtf8(bytes)) {
            lines.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1,
                          bytes.size());
            std::size_t start = 0;
            const std::size_t n = bytes.size();
            while (start < n) {
                std::size_t end = bytes.find_first_of("\r\n", start);
                if (end == std::string::npos)
                    end = n;
                lines.push_back(std::string_view(bytes).substr(start, end - start));
                if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
                    ++end;
                start = end + 1;
            }
        } else {
            lines = LineTable(decodeScript(bytes).lines);
        }
    }
    convertLines(program, settings);
    return program;
}

bool isGcodeFileName(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string extension;
    for (std::size_t i = dot + 1; i < path.size(); ++i)
        extension += upper(path[i]);
    return extension == "NGC" || extension == "NC" || extension == "GCODE" || extension == "TAP";
}

} // namespace tarvelo
