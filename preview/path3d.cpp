#include "preview/path3d.h"

#include "core/gcode_program.h"
#include "core/job_preparation.h"
#include "core/machine_settings.h"
#include "core/numbers.h"
#include "core/script_line.h"
#include "preview/view_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <new>

namespace tarvelo {

void PathBox::add(const PathPoint& p)
{
    if (empty) {
        min = max = p;
        empty = false;
        return;
    }
    min.x = std::min(min.x, p.x);
    min.y = std::min(min.y, p.y);
    min.z = std::min(min.z, p.z);
    max.x = std::max(max.x, p.x);
    max.y = std::max(max.y, p.y);
    max.z = std::max(max.z, p.z);
}

namespace {

// The machine's position in whole pulses per axis, and the walk that turns
// moves into segments.
class Walker {
public:
    Walker(const MachineSettings& settings, Path3d& path, bool keepSegments)
        : settings_(settings), path_(path), keepSegments_(keepSegments),
          travel_{travelPerPulse(settings, Setting::XTakt), travelPerPulse(settings, Setting::YTakt),
                  travelPerPulse(settings, Setting::ZTakt)}
    {
    }

    void line(std::string_view text, std::uint32_t index)
    {
        index_ = index;
        const std::string code = commandCode(text);
        if (code == "G01")
            straight(text);
        else if (code == "G00")
            buffered(text, PathKind::Positioning, false);
        else if (code == "G02" || code == "G03")
            buffered(text, PathKind::Cut, true);
        // Every other line moves nothing.
    }

private:
    long long pulses(std::string_view line, char key, std::size_t axis) const
    {
        return roundHalfEvenLD(parseDecimalLD(operandText(line, key)) / travel_[axis]);
    }

    // As job preparation: X and Y both "0" is a Z infeed, anything else moves
    // X and Y only. Drawn as the straight line the staircase follows.
    void straight(std::string_view line)
    {
        const PathKind kind = isConvertedRapid(line) ? PathKind::Rapid : PathKind::Cut;
        std::array<long long, 3> to = at_;
        if (operandText(line, 'X') == "0" && operandText(line, 'Y') == "0") {
            to[2] += pulses(line, 'Z', 2);
        } else {
            to[0] += pulses(line, 'X', 0);
            to[1] += pulses(line, 'Y', 1);
        }
        moveTo(to, kind);
    }

    // A positioning move or an arc: the move buffer of job preparation, walked
    // pulse count by pulse count. The steps of an arc come as an X and a Y
    // line each; they are joined to one slanted segment per step, which stays
    // within a pulse of the motors' path.
    void buffered(std::string_view line, PathKind kind, bool joinSteps)
    {
        prepareLine(line, settings_, buffer_);
        std::array<long long, 3> to = at_;
        std::array<bool, 3> moved{};
        for (const std::string& move : buffer_) {
            if (move.empty())
                continue;
            const std::size_t axis = move[0] == 'X' ? 0 : move[0] == 'Y' ? 1 : move[0] == 'Z' ? 2 : 3;
            if (axis > 2)
                continue; // a pause or a spindle or coolant code
            const std::string_view count = std::string_view(move).substr(1);
            long long n = 0;
            if (!tryParseInteger(count, n))
                continue;
            to[axis] += n;
            moved[axis] = moved[axis] || n != 0;
            if (!joinSteps || (moved[0] && moved[1]) || moved[2]) {
                moveTo(to, kind);
                moved = {};
            }
        }
        moveTo(to, kind);
    }

    void moveTo(const std::array<long long, 3>& to, PathKind kind)
    {
        if (to == at_)
            return;
        PathSegment segment;
        segment.from = point(at_);
        segment.to = point(to);
        segment.kind = kind;
        segment.line = index_;
        if (keepSegments_)
            path_.segments.push_back(segment);
        path_.box.add(segment.from);
        path_.box.add(segment.to);
        if (kind == PathKind::Cut) {
            path_.cutBox.add(segment.from);
            path_.cutBox.add(segment.to);
            if (to[0] != at_[0] || to[1] != at_[1]) {
                path_.depthBox.add(segment.from);
                path_.depthBox.add(segment.to);
            }
        }
        at_ = to;
    }

    PathPoint point(const std::array<long long, 3>& p) const
    {
        return {static_cast<float>(static_cast<long double>(p[0]) * travel_[0]),
                static_cast<float>(static_cast<long double>(p[1]) * travel_[1]),
                static_cast<float>(static_cast<long double>(p[2]) * travel_[2])};
    }

    const MachineSettings& settings_;
    Path3d& path_;
    bool keepSegments_;
    std::array<long double, 3> travel_;
    std::array<long long, 3> at_{};
    std::uint32_t index_ = 0;
    std::vector<std::string> buffer_;
};

// The settings with every unusable travel replaced by the fallback.
MachineSettings usableTravels(const MachineSettings& settings, bool& fallback)
{
    MachineSettings usable = settings;
    for (Setting axis : {Setting::XTakt, Setting::YTakt, Setting::ZTakt}) {
        try {
            (void)travelPerPulse(settings, axis);
        } catch (const std::exception&) {
            usable.setText(axis, kFallbackTravelText);
            fallback = true;
        }
    }
    return usable;
}

Path3d walkPath(LineView expanded, const MachineSettings& settings, bool keepSegments)
{
    Path3d path;
    const MachineSettings usable = usableTravels(settings, path.fallbackTravel);
    Walker walker(usable, path, keepSegments);
    std::size_t i = 0;
    try {
        for (; i < expanded.size(); ++i)
            walker.line(expanded[i], static_cast<std::uint32_t>(i));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        path.error = "Die 3D-Ansicht endet vor Zeile " + std::to_string(i + 1) + " der aufgelösten Liste (\xE2\x80\x9E" +
                     std::string(expanded[i]) + "\xE2\x80\x9C): " + e.what();
    }
    return path;
}

} // namespace

Path3d buildPath3d(LineView expanded, const MachineSettings& settings)
{
    return walkPath(expanded, settings, true);
}

Path3d pathExtents(LineView expanded, const MachineSettings& settings)
{
    return walkPath(expanded, settings, false);
}

// Table millimetres grow to the right and downwards on the picture; the
// path's Y grows upwards from the zero point.
PartFrame framePart(const Path3d& path, int zeroX, int zeroY, int width, int height)
{
    PartFrame frame;
    frame.zoom = view::kZoomStart;
    const PathBox& box = path.cutBox.empty ? path.box : path.cutBox;
    if (box.empty || width <= 0 || height <= 0)
        return frame;
    constexpr double kMarginPixels = 10.0;
    const double left = zeroX + static_cast<double>(box.min.x);
    const double right = zeroX + static_cast<double>(box.max.x);
    const double top = zeroY - static_cast<double>(box.max.y);
    const double bottom = zeroY - static_cast<double>(box.min.y);
    double zoom = view::kZoomMax;
    if (right > left)
        zoom = std::min(zoom, (width - 2.0 * kMarginPixels) / (right - left));
    if (bottom > top)
        zoom = std::min(zoom, (height - 2.0 * kMarginPixels) / (bottom - top));
    frame.zoom = view::clampZoom(static_cast<long long>(std::floor(std::max(zoom, 0.0))));
    // The middle of the part in the middle of the picture, in whole mm.
    const double middleX = (left + right) / 2.0 - width / (2.0 * frame.zoom);
    const double middleY = (top + bottom) / 2.0 - height / (2.0 * frame.zoom);
    frame.scrollX = static_cast<int>(std::clamp(std::floor(middleX), static_cast<double>(view::kScrollXMin),
                                                static_cast<double>(view::scrollXMaximum(frame.zoom))));
    frame.scrollY = static_cast<int>(std::clamp(std::floor(middleY), static_cast<double>(view::kScrollYMin),
                                                static_cast<double>(view::scrollYMaximum(frame.zoom))));
    return frame;
}

PathPoint toolPositionAfter(const std::vector<PathSegment>& segments, std::size_t lines)
{
    // Segments come in line order: the last one of a line before `lines`.
    const auto after = std::partition_point(segments.begin(), segments.end(), [lines](const PathSegment& s) {
        return static_cast<std::size_t>(s.line) < lines;
    });
    return after == segments.begin() ? PathPoint{} : std::prev(after)->to;
}

} // namespace tarvelo
