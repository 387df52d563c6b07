#include "core/gcode_arc.h"

#include "core/gcode_refusal.h"
#include "core/numbers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace tarvelo::gcode {
namespace {

constexpr Extended kMillimetresPerInch = 25.4L;

// RS274 allows 360 degrees of rounding slack when start and end coincide.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// An arc is followed through sample points of its true curve; a curve that
// needs more than this many is far larger than any table and is refused
// instead of keeping the program busy for minutes.
constexpr long long kMaxArcSamples = 20'000'000;

bool closedCircle(const ArcMove& move)
{
    const PlaneAxes& a = move.axes;
    return move.end[a.first] == move.start[a.first] && move.end[a.second] == move.start[a.second];
}

// The centre word of the plane's first or second axis.
const Word* centreWord(const Block& block, std::size_t axis)
{
    return axis == 0 ? block.i : axis == 1 ? block.j : block.k;
}

// The angle of a point of the arc's plane seen from the centre.
double angleOf(const ArcMove& move, const ArcCircle& circle, const std::array<Extended, 3>& point)
{
    return static_cast<double>(
        std::atan2(point[move.axes.second] - circle.cy, point[move.axes.first] - circle.cx));
}

double startAngle(const ArcMove& move, const ArcCircle& circle)
{
    return angleOf(move, circle, move.start);
}

// How far the arc turns, in (0, 2 pi]; a full circle when start and end meet.
double unsignedSweep(const ArcMove& move, const ArcCircle& circle)
{
    if (closedCircle(move))
        return kTwoPi;
    const double a0 = startAngle(move, circle);
    const double a1 = angleOf(move, circle, move.end);
    const double sweep = std::fmod(move.clockwise ? a0 - a1 : a1 - a0, kTwoPi);
    return sweep <= 0 ? sweep + kTwoPi : sweep;
}

// The centre of an arc given by its radius: on the side of the chord that R's
// sign and the direction pick.
void centreFromRadius(const Block& block, const ArcMove& move, bool inches, ArcCircle& circle)
{
    if (centreWord(block, move.axes.first) || centreWord(block, move.axes.second))
        refuse(move.fileLine, block.r->text,
               "ein Bogen hat entweder einen Radius (R) oder einen Mittelpunkt (I, J, K), nicht "
               "beides. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
    if (closedCircle(move))
        refuse(move.fileLine, block.r->text,
               "ein Vollkreis l\xC3\xA4sst sich nicht mit R angeben, Start und Ende sind gleich. "
               "Bitte den Kreis im CAM-Programm mit I und J ausgeben.");
    const Extended sx = move.start[move.axes.first];
    const Extended sy = move.start[move.axes.second];
    const Extended ex = move.end[move.axes.first];
    const Extended ey = move.end[move.axes.second];
    const Extended radius = block.r->value * (inches ? kMillimetresPerInch : 1.0L);
    const Extended mx = (sx + ex) / 2;
    const Extended my = (sy + ey) / 2;
    const Extended ux = ex - sx;
    const Extended uy = ey - sy;
    const Extended chord = std::hypot(ux, uy);
    const Extended half = chord / 2;
    Extended h2 = radius * radius - half * half;
    // RS274 readers let a radius fall short of half the chord by a rounding
    // margin; the arc is then a half circle.
    const Extended tolerance = inches ? 0.00005L * kMillimetresPerInch : 0.001L;
    if (h2 < 0) {
        if (half - std::fabs(radius) > tolerance * (1 + 1e-9L))
            refuse(move.fileLine, block.r->text,
                   "der Radius ist kleiner als der halbe Abstand von Start und Ende, der Bogen "
                   "erreicht sein Ende nicht. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
        h2 = 0;
    }
    const Extended h = std::sqrt(h2);
    // Right of the way from start to end for a clockwise arc of at most half
    // a circle (R > 0); left for counter-clockwise; R < 0 the other side.
    const Extended rx = uy / chord;
    const Extended ry = -ux / chord;
    const Extended side = (move.clockwise ? 1 : -1) * (radius > 0 ? 1 : -1);
    circle.cx = mx + side * h * rx;
    circle.cy = my + side * h * ry;
}

// ---------------------------------------------------------------------------
// Tracing. Every corner is a point of the true arc rounded to whole pulses,
// and a line is only as long as all its points stay within half a pulse of
// the arc per axis, i.e. the box of half a pulse around each point still
// touches the circle. Outwards that holds along the whole line once it holds
// at its ends (the circle widened by the box is convex); inwards it is checked
// at the point of the line nearest the centre.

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

struct Corner {
    long long x, y, z;
    double t; // 0 at the start of the arc, 1 at its end
};

// The arc in doubles, with the travel per pulse of each axis.
class ArcTracer {
public:
    ArcTracer(PulsePath& path, const ArcMove& move, const ArcCircle& circle)
        : path_(path), tx_(static_cast<double>(path.travel(0).value)),
          ty_(static_cast<double>(path.travel(1).value)), tz_(static_cast<double>(path.travel(2).value)),
          zStart_(static_cast<double>(move.start[2])), zEnd_(static_cast<double>(move.end[2]))
    {
        g_.cx = static_cast<double>(circle.cx);
        g_.cy = static_cast<double>(circle.cy);
        g_.r0 = static_cast<double>(circle.r0);
        g_.r1 = static_cast<double>(circle.r1);
        g_.a0 = startAngle(move, circle);
        const double sweep = unsignedSweep(move, circle);
        sweep_ = sweep;
        g_.sweep = move.clockwise ? -sweep : sweep;
        g_.hx = 0.5 * tx_;
        g_.hy = 0.5 * ty_;
    }

    // How many sample points the arc is followed through; 0 past kMaxArcSamples.
    long long samples() const;
    void trace(long long samples, const Point& target);

private:
    double radiusAt(double t) const { return g_.r0 + (g_.r1 - g_.r0) * t; }
    bool fits(const Corner& from, const Corner& to) const;
    void lineTo(const Corner& c)
    {
        path_.moveXY(c.x, c.y);
        path_.moveZ(c.z);
    }

    PulsePath& path_;
    ArcGeometry g_;
    double sweep_ = 0; // unsigned
    double tx_, ty_, tz_;
    double zStart_, zEnd_;
};

long long ArcTracer::samples() const
{
    // Samples close enough that the longest line the tolerance allows spans
    // several of them: that line is about 2 sqrt(r t) long.
    const double rMax = std::max(g_.r0, g_.r1);
    const double tMin = std::min(tx_, ty_);
    const double spacing = std::max(tMin, 0.4 * std::sqrt(rMax * tMin));
    const double zPulses = std::fabs(zEnd_ - zStart_) / tz_;
    const double wanted = std::max({std::ceil(sweep_ * rMax / spacing), std::ceil(sweep_ * 8.0 / kTwoPi),
                                    std::ceil(2.0 * zPulses), 1.0});
    if (!(wanted <= static_cast<double>(kMaxArcSamples)))
        return 0;
    return static_cast<long long>(wanted);
}

bool ArcTracer::fits(const Corner& from, const Corner& to) const
{
    if (std::llabs(to.z - from.z) > 1)
        return false;
    if (to.x == from.x && to.y == from.y)
        return true;
    return staysOutside(g_, std::max(radiusAt(from.t), radiusAt(to.t)), static_cast<double>(from.x) * tx_,
                        static_cast<double>(from.y) * ty_, static_cast<double>(to.x) * tx_,
                        static_cast<double>(to.y) * ty_);
}

void ArcTracer::trace(long long samples, const Point& target)
{
    const Point& start = path_.position();
    Corner vertex{start.x, start.y, start.z, 0.0};
    Corner reach = vertex; // the farthest corner a line from vertex may go to
    const double step = g_.sweep / static_cast<double>(samples);
    const double cosStep = std::cos(step);
    const double sinStep = std::sin(step);
    double ux = std::cos(g_.a0);
    double uy = std::sin(g_.a0);
    for (long long k = 1; k <= samples; ++k) {
        const double t = static_cast<double>(k) / static_cast<double>(samples);
        Corner c{};
        if (k == samples) {
            c = {target.x, target.y, target.z, 1.0};
        } else {
            if (k % 256 == 0) {
                ux = std::cos(g_.a0 + step * static_cast<double>(k));
                uy = std::sin(g_.a0 + step * static_cast<double>(k));
            } else {
                const double nx = ux * cosStep - uy * sinStep;
                uy = ux * sinStep + uy * cosStep;
                ux = nx;
            }
            const double r = radiusAt(t);
            c.x = static_cast<long long>(std::nearbyint((g_.cx + r * ux) / tx_));
            c.y = static_cast<long long>(std::nearbyint((g_.cy + r * uy) / ty_));
            c.z = static_cast<long long>(std::nearbyint((zStart_ + (zEnd_ - zStart_) * t) / tz_));
            c.t = t;
        }
        if (c.x == reach.x && c.y == reach.y && c.z == reach.z && k != samples)
            continue;
        if (fits(vertex, c)) {
            reach = c;
            continue;
        }
        if (reach.x != vertex.x || reach.y != vertex.y || reach.z != vertex.z) {
            lineTo(reach);
            vertex = reach;
        }
        if (!fits(vertex, c)) {
            // Even the next corner is too far (a few pulses of radius): it is
            // taken as it is.
            lineTo(c);
            vertex = c;
        }
        reach = c;
    }
    lineTo(reach);
}

// ---------------------------------------------------------------------------
// Arcs in the XZ and YZ planes. Z never runs together with another motor, so
// the arc is walked pulse by pulse through the grid cells it crosses: the
// sample points of the true arc, close enough that the arc between two of them
// is straight to far below a pulse, are rounded to cells; where two axes
// change between neighbouring samples, the axis whose cell border the arc
// crosses first steps first. Every point reached is then a cell the arc
// passes through, within half a pulse of it on every axis. Consecutive pulses
// of one axis make one expanded line.
class ArcWalker {
public:
    ArcWalker(PulsePath& path, const ArcMove& move, const ArcCircle& circle)
        : path_(path), move_(move), circle_(circle)
    {
        for (std::size_t a = 0; a < 3; ++a)
            travel_[a] = static_cast<double>(path.travel(a).value);
        a0_ = startAngle(move, circle);
        const double sweep = unsignedSweep(move, circle);
        sweep_ = move.clockwise ? -sweep : sweep;
        const Point& p = path.position();
        cell_ = {p.x, p.y, p.z};
    }

    // Samples a tenth of the finest pulse apart, and ten per pulse across;
    // 0 past kMaxArcSamples.
    long long samples() const
    {
        const PlaneAxes& axes = move_.axes;
        const double rMax = static_cast<double>(std::max(circle_.r0, circle_.r1));
        const double fine = std::min(travel_[axes.first], travel_[axes.second]);
        const double across =
            static_cast<double>(std::fabs(move_.end[axes.across] - move_.start[axes.across])) / travel_[axes.across];
        const double wanted = std::max({std::ceil(std::fabs(sweep_) * rMax / (0.1 * fine)), std::ceil(10.0 * across),
                                        std::ceil(std::fabs(sweep_) * 8.0 / kTwoPi), 1.0});
        if (!(wanted <= static_cast<double>(kMaxArcSamples)))
            return 0;
        return static_cast<long long>(wanted);
    }

    void walk(long long samples)
    {
        std::array<double, 3> previous = at(0.0);
        for (long long k = 1; k <= samples; ++k) {
            const double t = static_cast<double>(k) / static_cast<double>(samples);
            const std::array<double, 3> point = at(t);
            std::array<long long, 3> cell{};
            if (k == samples) {
                cell = {move_.target.x, move_.target.y, move_.target.z};
            } else {
                for (std::size_t a = 0; a < 3; ++a)
                    cell[a] = static_cast<long long>(std::nearbyint(point[a]));
            }
            stepTo(previous, point, cell);
            previous = point;
        }
        flush();
    }

private:
    // The point of the arc at t (0 start, 1 end) in pulses per axis.
    std::array<double, 3> at(double t) const
    {
        const PlaneAxes& axes = move_.axes;
        const double r = static_cast<double>(circle_.r0 + (circle_.r1 - circle_.r0) * t);
        const double angle = a0_ + sweep_ * t;
        const double across0 = static_cast<double>(move_.start[axes.across]);
        const double across1 = static_cast<double>(move_.end[axes.across]);
        std::array<double, 3> p{};
        p[axes.first] = (static_cast<double>(circle_.cx) + r * std::cos(angle)) / travel_[axes.first];
        p[axes.second] = (static_cast<double>(circle_.cy) + r * std::sin(angle)) / travel_[axes.second];
        p[axes.across] = (across0 + (across1 - across0) * t) / travel_[axes.across];
        return p;
    }

    // From the current cell into cell, one pulse at a time, in the order the
    // straight piece from `from` to `to` crosses the cell borders.
    void stepTo(const std::array<double, 3>& from, const std::array<double, 3>& to, const std::array<long long, 3>& cell)
    {
        for (;;) {
            std::size_t next = 3;
            double first = 0;
            for (std::size_t a = 0; a < 3; ++a) {
                if (cell_[a] == cell[a])
                    continue;
                const double border = static_cast<double>(cell_[a]) + (cell[a] > cell_[a] ? 0.5 : -0.5);
                const double d = to[a] - from[a];
                const double crossing = d != 0 ? (border - from[a]) / d : 1.0;
                if (next == 3 || crossing < first) {
                    next = a;
                    first = crossing;
                }
            }
            if (next == 3)
                return;
            if (run_ != next)
                flush();
            run_ = next;
            cell_[next] += cell[next] > cell_[next] ? 1 : -1;
        }
    }

    void flush()
    {
        if (run_ == 2)
            path_.moveZ(cell_[2]);
        else if (run_ < 2)
            path_.moveXY(cell_[0], cell_[1]);
        run_ = 3;
    }

    PulsePath& path_;
    const ArcMove& move_;
    const ArcCircle& circle_;
    std::array<double, 3> travel_{};
    double a0_ = 0;
    double sweep_ = 0; // signed: negative clockwise
    std::array<long long, 3> cell_{};
    std::size_t run_ = 3; // the axis of the pulses not yet written; 3 for none
};

} // namespace

ArcCircle arcCircle(const Block& block, const ArcMove& move, bool inches)
{
    const Extended unit = inches ? kMillimetresPerInch : 1.0L;
    const std::size_t first = move.axes.first;
    const std::size_t second = move.axes.second;
    const Extended sx = move.start[first];
    const Extended sy = move.start[second];
    const Extended ex = move.end[first];
    const Extended ey = move.end[second];
    ArcCircle circle;
    if (block.r) {
        centreFromRadius(block, move, inches, circle);
    } else {
        const Word* ci = centreWord(block, first);
        const Word* cj = centreWord(block, second);
        if (!ci && !cj)
            refuse(move.fileLine, block.arcWord().text,
                   "dem Bogen fehlt der Mittelpunkt (I, J, K) oder der Radius (R). Bitte die Zeile in "
                   "der Datei pr\xC3\xBC" "fen.");
        circle.cx = sx + (ci ? ci->value * unit : 0);
        circle.cy = sy + (cj ? cj->value * unit : 0);
    }
    circle.r0 = std::hypot(sx - circle.cx, sy - circle.cy);
    circle.r1 = std::hypot(ex - circle.cx, ey - circle.cy);
    if (circle.r0 == 0)
        refuse(move.fileLine, block.arcWord().text,
               "der Mittelpunkt des Bogens liegt auf seinem Startpunkt (Radius 0). Bitte die Zeile "
               "in der Datei pr\xC3\xBC" "fen.");
    if (!block.r) {
        // The end must lie on the circle within what CAM output rounds to.
        const Extended tolerance =
            std::max(inches ? 0.002L * kMillimetresPerInch : 0.05L, 0.001L * std::max(circle.r0, circle.r1));
        if (std::fabs(circle.r1 - circle.r0) > tolerance)
            refuse(move.fileLine, block.arcWord().text,
                   "das Ende des Bogens liegt nicht auf seinem Kreis (Radius am Start " +
                       formatGeneral(static_cast<double>(circle.r0)) + " mm, am Ende " +
                       formatGeneral(static_cast<double>(circle.r1)) +
                       " mm). Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
    }
    return circle;
}

void traceArc(PulsePath& path, const ArcMove& move, const ArcCircle& circle, const Word& arcWord)
{
    const auto tooLarge = [&] {
        refuse(move.fileLine, arcWord.text,
               "der Bogen ist zu gro\xC3\x9F, um ihn auf dem Impulsraster nachzufahren. Bitte die "
               "Zahlen der Zeile pr\xC3\xBC" "fen.");
    };
    if (move.axes.across != 2) {
        ArcWalker walker(path, move, circle);
        const long long samples = walker.samples();
        if (samples == 0)
            tooLarge();
        walker.walk(samples);
        return;
    }
    ArcTracer tracer(path, move, circle);
    const long long samples = tracer.samples();
    if (samples == 0)
        tooLarge();
    tracer.trace(samples, move.target);
}

} // namespace tarvelo::gcode
