/*
 * Draws wide, round-capped strokes by copying pixel runs that were captured from a QPainter
 * rendering of the same offset and width. A stroke drawn again anywhere then costs only row fills.
 * stroke looks a stamp up by (dx, dy, width). The first time a key is seen it is only noted, and
 * false sends the caller to QPainter. The second time, stamp builds the runs, and later strokes
 * reuse them. Both caches are emptied when they grow past their limits.
 */
#include "render/stroke_stamps.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdlib>

namespace tarvelo {

std::size_t StrokeStamps::KeyHash::operator()(const Key& k) const noexcept
{
    std::uint64_t h = static_cast<std::uint32_t>(k.dx);
    h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(k.dy);
    h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(k.width);
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// The stroke drawn by QPainter exactly as the canvas draws it, from a start
// point that leaves room for the caps, and its pixels read back as runs.
const std::vector<StrokeStamps::Run>& StrokeStamps::stamp(const Key& key)
{
    // The whole cache is dropped at once rather than pruned, so afterwards the stamp being built
    // is the only one.
    if (stamps_.size() >= kMaxStamps || runs_ >= kMaxRuns) {
        stamps_.clear();
        runs_ = 0;
    }
    // The pad leaves room for the round caps. For width 10 and dx -20: pad is 8, startX is 28, and
    // the picture is 37 pixels wide, so the line runs from 28 to 8 and its cap stays inside.
    const int pad = key.width / 2 + 3;
    const int startX = pad + std::max(0, -key.dx);
    const int startY = pad + std::max(0, -key.dy);
    QImage picture(std::abs(key.dx) + 2 * pad + 1, std::abs(key.dy) + 2 * pad + 1, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::black, key.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPoint(startX, startY), QPoint(startX + key.dx, startY + key.dy));
    }
    std::vector<Run> runs;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width();) {
            if ((row[x] & 0xFFFFFF) != 0) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < picture.width() && (row[x] & 0xFFFFFF) == 0)
                ++x;
            // Runs are stored relative to the start point, so laying them at (x1, y1) covers the
            // pixels QPainter would have painted there.
            runs.push_back({from - startX, y - startY, x - from});
        }
    }
    runs_ += runs.size();
    return stamps_.emplace(key, std::move(runs)).first->second;
}

bool StrokeStamps::stroke(QImage& image, int x1, int y1, int x2, int y2, int width, QRgb rgb)
{
    const Key key{static_cast<int>(static_cast<long long>(x2) - x1), static_cast<int>(static_cast<long long>(y2) - y1),
                  width};
    const auto found = stamps_.find(key);
    if (found == stamps_.end()) {
        // A key seen for the first time is not stamped, because a stroke that never repeats would
        // gain nothing from it.
        if (seenOnce_.insert(key).second) {
            if (seenOnce_.size() > 4 * kMaxStamps)
                seenOnce_.clear();
            return false;
        }
        // Second sighting: the key leaves the seen-once set and is stamped below.
        seenOnce_.erase(key);
    }
    const std::vector<Run>& runs = found != stamps_.end() ? found->second : stamp(key);
    const int w = image.width();
    const int h = image.height();
    uchar* bits = image.bits();
    const auto bytesPerLine = static_cast<std::size_t>(image.bytesPerLine());
    // The alpha byte is forced to opaque, as the canvas's RGB32 pixels carry it.
    const QRgb pixel = 0xFF000000u | rgb;
    for (const Run& run : runs) {
        const long long y = static_cast<long long>(y1) + run.dy;
        if (y < 0 || y >= h)
            continue;
        // Each run is clipped to the image in long long arithmetic, so runs that stick out past
        // either edge are trimmed, and those wholly outside are skipped.
        const long long from = std::max(0LL, static_cast<long long>(x1) + run.dx);
        const long long to = std::min(static_cast<long long>(w), static_cast<long long>(x1) + run.dx + run.length);
        if (from >= to)
            continue;
        auto* row = reinterpret_cast<QRgb*>(bits + static_cast<std::size_t>(y) * bytesPerLine);
        std::fill(row + from, row + to, pixel);
    }
    return true;
}

} // namespace tarvelo
