#include "render/repeated_strokes.h"

#include <algorithm>

namespace tarvelo {

void RepeatedStrokes::reset(int width, int height)
{
    columns_ = width > 0 ? ((width - 1) >> kCellShift) + 1 : 0;
    rows_ = height > 0 ? ((height - 1) >> kCellShift) + 1 : 0;
    cells_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), Cell{});
    drawn_.clear();
    invalidate();
}

std::size_t RepeatedStrokes::KeyHash::operator()(const Key& k) const noexcept
{
    std::uint64_t h = 0x9E3779B97F4A7C15ULL;
    for (const std::uint64_t v :
         {static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.x1)), static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.y1)),
          static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.x2)), static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.y2)),
          static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.width)), static_cast<std::uint64_t>(k.rgb)}) {
        h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ULL;
    }
    return static_cast<std::size_t>(h ^ (h >> 31));
}

bool RepeatedStrokes::cellRange(const Key& k, int& cx1, int& cy1, int& cx2, int& cy2) const
{
    // A wide pen reaches half its width beyond the ends (its round caps); two
    // pixels more cover the rasteriser's rounding. Coordinates are clamped far
    // inside int by the preview, so the margin cannot overflow.
    const long long margin = k.width / 2 + 2;
    const long long left = std::min(k.x1, k.x2) - margin;
    const long long right = std::max(k.x1, k.x2) + margin;
    const long long top = std::min(k.y1, k.y2) - margin;
    const long long bottom = std::max(k.y1, k.y2) + margin;
    const long long width = static_cast<long long>(columns_) << kCellShift;
    const long long height = static_cast<long long>(rows_) << kCellShift;
    if (right < 0 || bottom < 0 || left >= width || top >= height)
        return false;
    cx1 = static_cast<int>(std::max(0LL, left) >> kCellShift);
    cy1 = static_cast<int>(std::max(0LL, top) >> kCellShift);
    cx2 = static_cast<int>(std::min(width - 1, right) >> kCellShift);
    cy2 = static_cast<int>(std::min(height - 1, bottom) >> kCellShift);
    return true;
}

bool RepeatedStrokes::repeated(int x1, int y1, int x2, int y2, int width, std::uint32_t rgb)
{
    const Key key{x1, y1, x2, y2, width, rgb};
    int cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
    if (!cellRange(key, cx1, cy1, cx2, cy2))
        return false; // off the picture: nothing to remember, drawing it costs little
    const auto cell = [this](int cx, int cy) -> Cell& {
        return cells_[static_cast<std::size_t>(cy) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(cx)];
    };
    // Only the cells the stroke's pixels can reach: those whose centre lies
    // within the pen's reach of the line, plus half a cell's diagonal. A long
    // diagonal's bounding box would take in many cells it never touches.
    const double ax = x1, ay = y1;
    const double dx = static_cast<double>(x2) - ax, dy = static_cast<double>(y2) - ay;
    const double lengthSquared = dx * dx + dy * dy;
    const double reach = width / 2.0 + 2.0 + kCellSize * 0.7072;
    const auto reached = [&](int cx, int cy) {
        const double px = (cx + 0.5) * kCellSize - ax, py = (cy + 0.5) * kCellSize - ay;
        const double along = lengthSquared > 0 ? std::clamp((px * dx + py * dy) / lengthSquared, 0.0, 1.0) : 0.0;
        const double ox = px - along * dx, oy = py - along * dy;
        return ox * ox + oy * oy <= reach * reach;
    };
    if (const auto found = drawn_.find(key); found != drawn_.end() && found->second > barrier_) {
        const std::uint64_t drawnAt = found->second;
        bool unchanged = true;
        for (int cy = cy1; cy <= cy2 && unchanged; ++cy)
            for (int cx = cx1; cx <= cx2 && unchanged; ++cx) {
                const Cell& c = cell(cx, cy);
                unchanged = c.lastPainted <= drawnAt || (c.colour == rgb && c.sameColourSince <= drawnAt) ||
                            !reached(cx, cy);
            }
        if (unchanged)
            return true;
    }
    const std::uint64_t t = ++now_;
    for (int cy = cy1; cy <= cy2; ++cy)
        for (int cx = cx1; cx <= cx2; ++cx) {
            if (!reached(cx, cy))
                continue;
            Cell& c = cell(cx, cy);
            if (c.lastPainted == 0 || c.colour != rgb) {
                c.colour = rgb;
                c.sameColourSince = t;
            }
            c.lastPainted = t;
        }
    if (drawn_.size() >= kMaxRemembered)
        drawn_.clear();
    drawn_[key] = t;
    return false;
}

} // namespace tarvelo
