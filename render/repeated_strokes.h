#pragma once
// Recognises a stroke that would change no pixel because the very same stroke
// (same ends, width and colour) was drawn before and nothing of another colour
// has been drawn near it since.
//
// A CAM program clears a pocket or a profile in several step-downs: the same
// rings, drawn at every depth, land on the same pixels of the top view. The
// preview draws opaque, without antialiasing, so drawing a stroke again paints
// exactly the pixels it painted the first time, in the same colour; as long as
// every stroke drawn over them since had that colour too, they still have it
// and the second stroke can be left out. Nothing else may be left out: a stroke
// of another colour crossing the first (a red rapid over a black cut) is
// painted over again when the black cut comes back.
//
// The picture is divided into cells; each remembers when it was last painted
// and since when it has been painted only in its last colour. A stroke drawn
// before at time t0 is repeated harmlessly when every cell its pixels can
// reach has been painted in its colour alone since t0 (or not at all).
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tarvelo {

class RepeatedStrokes {
public:
    // Forgets everything and covers a picture of this size.
    void reset(int width, int height);
    // Something other than a stroke changed the picture (a fill, a copy put
    // back): no stroke drawn before counts as drawn any more.
    void invalidate() { barrier_ = ++now_; }

    // A straight stroke from (x1, y1) to (x2, y2), `width` pixels wide, in the
    // colour `rgb`: true when it would change no pixel and may be skipped;
    // otherwise it is recorded as drawn now and the caller draws it.
    bool repeated(int x1, int y1, int x2, int y2, int width, std::uint32_t rgb);

private:
    struct Cell {
        std::uint64_t lastPainted = 0;
        std::uint64_t sameColourSince = 0; // the first stroke of the run in `colour`
        std::uint32_t colour = 0;
    };
    struct Key {
        int x1, y1, x2, y2, width;
        std::uint32_t rgb;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept;
    };
    // The cells a stroke's pixels can reach, clipped to the picture; false when
    // none lies in it.
    bool cellRange(const Key& k, int& cx1, int& cy1, int& cx2, int& cy2) const;

    static constexpr int kCellShift = 2; // cells of 4 x 4 pixels
    static constexpr double kCellSize = 1 << kCellShift;
    // Bounds the memory of strokes drawn; forgetting them only costs speed.
    static constexpr std::size_t kMaxRemembered = 1u << 16;

    int columns_ = 0;
    int rows_ = 0;
    std::vector<Cell> cells_;
    std::unordered_map<Key, std::uint64_t, KeyHash> drawn_;
    std::uint64_t now_ = 0;
    std::uint64_t barrier_ = 0;
};

} // namespace tarvelo
