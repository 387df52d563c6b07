#include "core/gcode_pulse_path.h"

#include "core/expansion_limits.h"
#include "core/gcode_program.h"
#include "core/gcode_refusal.h"
#include "core/job_preparation.h"
#include "core/numbers.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::gcode {
namespace {

// Exact cross-multiplications of pulse counts.
__extension__ typedef __int128 Wide;

// A target farther than this from the zero point in pulses (kilometres on any
// machine) only comes from a broken file; beyond it the pulse differences of
// two targets could no longer be formed safely.
constexpr Extended kMaxTargetPulses = 1e15L;

} // namespace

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

PulsePath::PulsePath(const MachineSettings& settings, LineTable& expanded)
    : expanded_(expanded),
      travels_{decimalTravel(settings, Setting::XTakt), decimalTravel(settings, Setting::YTakt),
               decimalTravel(settings, Setting::ZTakt)}
{
}

void PulsePath::appendAxis(std::string& line, std::size_t axis, long long count)
{
    if (count < -kKeptCounts || count > kKeptCounts) {
        appendMillimetres(line, count, travels_[axis]);
        return;
    }
    std::vector<std::string>& kept = keptTexts_[axis];
    if (kept.empty()) {
        kept.resize(static_cast<std::size_t>(2 * kKeptCounts + 1));
        for (long long c = -kKeptCounts; c <= kKeptCounts; ++c)
            appendMillimetres(kept[static_cast<std::size_t>(c + kKeptCounts)], c, travels_[axis]);
    }
    line += kept[static_cast<std::size_t>(count + kKeptCounts)];
}

void PulsePath::beginLine(std::size_t fileLine)
{
    fileLine_ = fileLine;
    lineStarted_ = false;
}

std::string& PulsePath::startLine()
{
    scratch_.clear();
    scratch_ += lineStarted_ ? "Q000 " : "N000 ";
    lineStarted_ = true;
    return scratch_;
}

void PulsePath::emit(std::string& line)
{
    bytes_ += line.size();
    expanded_.push_back(line);
    if (expanded_.size() > kMaxGcodeMoveLines || bytes_ > kMaxGcodeMoveBytes) {
        const bool lines = expanded_.size() > kMaxGcodeMoveLines;
        throw ExpansionError(
            "Die G-Code-Datei ergibt bis Zeile " + std::to_string(fileLine_) + " mehr als " +
            (lines ? std::to_string(kMaxGcodeMoveLines) + " Fahrzeilen"
                   : std::to_string(kMaxGcodeMoveBytes / (1024 * 1024)) + " MiB Fahrzeilen") +
            "; so viel kann Tarvelo nicht auf einmal fahren. Bitte die Datei im CAM-Programm in "
            "mehrere Dateien teilen.");
    }
}

void PulsePath::write(std::string_view command)
{
    std::string& line = startLine();
    line += command;
    emit(line);
}

long long PulsePath::toPulses(std::size_t axis, Extended millimetres, const Word& word) const
{
    const Extended count = millimetres / travels_[axis].value;
    if (!(std::fabs(count) <= kMaxTargetPulses))
        refuse(fileLine_, word.text,
               "das Ziel liegt weiter als jede Maschine fahren kann. Bitte die Zahl in der Datei "
               "pr\xC3\xBC" "fen.");
    return roundHalfEvenLD(count);
}

void PulsePath::moveXY(long long x, long long y, bool rapid)
{
    const long long dx = x - position_.x;
    const long long dy = y - position_.y;
    if (dx == 0 && dy == 0)
        return;
    std::string& line = startLine();
    line += "G01  X";
    appendAxis(line, 0, dx);
    line += "  Y";
    appendAxis(line, 1, dy);
    line += "  Z0";
    if (rapid)
        line += kRapidMark;
    emit(line);
    position_.x = x;
    position_.y = y;
    moved_ = true;
}

void PulsePath::moveZ(long long z, bool rapid)
{
    const long long dz = z - position_.z;
    if (dz == 0)
        return;
    std::string& line = startLine();
    line += "G01  X0  Y0  Z";
    appendAxis(line, 2, dz);
    if (rapid)
        line += kRapidMark;
    emit(line);
    position_.z = z;
    moved_ = true;
}

void PulsePath::moveTo(const Point& target, bool rapid)
{
    const bool xy = target.x != position_.x || target.y != position_.y;
    const bool z = target.z != position_.z;
    if (rapid) {
        // Up first, then across, down last: the tool never travels low.
        if (target.z > position_.z)
            moveZ(target.z, true);
        moveXY(target.x, target.y, true);
        moveZ(target.z, true);
    } else if (!xy || !z) {
        moveXY(target.x, target.y);
        moveZ(target.z);
    } else {
        walk3d(target);
    }
}

// The machine runs one motor at a time, so a line that changes X, Y and Z at
// once becomes a walk on the pulse grid: the k-th of the n pulses of an axis
// is sent at the point k - 1/2 of n along the line, so after every pulse each
// axis is within half a pulse of where the ideal line stands at that moment.
// Consecutive pulses of one axis make one expanded line.
void PulsePath::walk3d(const Point& target)
{
    const std::array<long long, 3> start{position_.x, position_.y, position_.z};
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
            moveXY(position, position_.y);
        else if (m == 1)
            moveXY(position_.x, position);
        else
            moveZ(position);
    }
}

} // namespace tarvelo::gcode
