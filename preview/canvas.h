#pragma once
// The drawing surface of the preview: the picture the main window shows, plus
// one kept copy of it (the background, BildPuffer). Plain C++ so the preview
// pass runs in tests against a recording canvas and in the program on a QImage.
//
// Coordinates are pixels, x to the right, y downwards. The pen has a position,
// a colour and a width; the brush fills rectangles, ellipses and flood fills.
#include <cstdint>

namespace tarvelo {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

namespace colors {
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kSilver{192, 192, 192};
inline constexpr Rgb kYellow{255, 255, 0};
inline constexpr Rgb kLime{0, 255, 0};
inline constexpr Rgb kRed{255, 0, 0};
// The part of the path a job run from a line leaves out.
inline constexpr Rgb kSkipped{128, 128, 128};
} // namespace colors

class Canvas {
public:
    virtual ~Canvas() = default;

    // Size of the picture in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;

    virtual void setPenColor(Rgb color) = 0;
    // Width in pixels, at least 1.
    virtual void setPenWidth(int width) = 0;
    virtual void setBrushColor(Rgb color) = 0;

    // Moves the pen without drawing.
    virtual void moveTo(int x, int y) = 0;
    // Draws a line from the pen position to (x, y) with the pen; the pen then
    // stands at (x, y).
    virtual void lineTo(int x, int y) = 0;
    // Filled with the brush and outlined with the pen; covers x1..x2-1 and
    // y1..y2-1 (right and bottom edge excluded).
    virtual void rectangle(int x1, int y1, int x2, int y2) = 0;
    // The ellipse inscribed in the same box as rectangle(), filled with the brush
    // and outlined with the pen.
    virtual void ellipse(int x1, int y1, int x2, int y2) = 0;
    // Fills with the brush the area connected to (x, y) that is bounded by pixels
    // of the colour border. Nothing happens when (x, y) lies outside the picture
    // or has the border colour itself.
    virtual void floodFill(int x, int y, Rgb border) = 0;

    // Keeps a copy of the whole picture (replacing the one kept before) and puts
    // it back. Restoring without a kept copy leaves the picture as it is.
    virtual void keepCopy() = 0;
    virtual void restoreCopy() = 0;
};

} // namespace tarvelo
