#pragma once
// Wide strokes drawn from stamps. A wide pen (round caps) costs QPainter's
// stroker a polygon of Bezier caps and a fill for every segment, and a CAM
// file's preview has hundreds of thousands of segments, most of them a few
// pixels long in a handful of directions. The pixels a stroke covers depend
// only on its vector and its width: the stroke is rasterised once by QPainter
// onto a small picture of its own, kept as runs of pixels, and stamped in the
// pen's colour wherever the same vector comes again. The preview draws opaque
// and without antialiasing, and a stroke moved by whole pixels covers the same
// pixels moved by as much, so the picture is the one QPainter draws.
#include <QImage>

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarvelo {

class StrokeStamps {
public:
    // Paints the stroke from (x1, y1) to (x2, y2), `width` (more than 1) pixels
    // wide with round caps, in `rgb` onto `image` (Format_RGB32), clipped to it,
    // and returns true; or returns false, painting nothing, when the stroke's
    // vector and width come for the first time: the caller strokes it itself.
    // A stamp is made only for what comes again, so a path whose strokes all
    // differ costs a look-up each, not a small picture each.
    bool stroke(QImage& image, int x1, int y1, int x2, int y2, int width, QRgb rgb);

private:
    struct Run {
        int dx;     // from the stroke's start
        int dy;
        int length; // pixels to the right
    };
    struct Key {
        int dx, dy, width;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept;
    };
    const std::vector<Run>& stamp(const Key& key);

    // Bounds the memory kept: a stamp is made again when it is needed again.
    static constexpr std::size_t kMaxStamps = 4096;
    static constexpr std::size_t kMaxRuns = 1u << 20;
    std::unordered_map<Key, std::vector<Run>, KeyHash> stamps_;
    std::unordered_set<Key, KeyHash> seenOnce_;
    std::size_t runs_ = 0;
};

} // namespace tarvelo
