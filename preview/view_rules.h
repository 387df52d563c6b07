#pragma once
// The rules of the preview's view controls: the zoom bar, the tool menu, the
// scroll bars and panning, and the zero point's range. The main window's
// preview panel and tarvelo-cli render both take them from here.
#include <array>
#include <optional>
#include <string>

namespace tarvelo::view {

// Zoom bar: pixels per millimetre.
inline constexpr int kZoomMin = 2;
inline constexpr int kZoomMax = 50;
inline constexpr int kZoomStart = 5;
inline constexpr int kZoomTick = 10;
// The zoom bar's popup menu ("5x" ... "50x").
inline constexpr std::array<int, 8> kZoomFactors = {5, 10, 15, 20, 25, 30, 40, 50};
// A stored or typed zoom, brought into the bar's range.
int clampZoom(long long zoom);

// Tool menu: 0 is "Ohne", the others are "Fräser D=…mm".
inline constexpr std::array<int, 11> kToolDiameters = {0, 1, 2, 4, 5, 6, 8, 10, 12, 16, 20};
bool isToolDiameter(long long diameter);

// Scroll bars in millimetres. The maxima follow the zoom; the design maxima
// stand until the zoom first changes.
inline constexpr int kScrollXMin = -200;
inline constexpr int kScrollXDesignMax = 400;
inline constexpr int kScrollYMin = -150;
inline constexpr int kScrollYDesignMax = 350;
int scrollXMaximum(int zoom); // 6 * zoom + 120
int scrollYMaximum(int zoom); // zoom + 180

// Panning: one step every 25 ms while a mouse button is held on the picture.
inline constexpr int kPanIntervalMs = 25;
struct PanDelta {
    long long dx = 0; // added to the horizontal scroll position
    long long dy = 0;
};
// (anchor - mouse) / zoom on each axis, rounded half to even.
PanDelta panDelta(int anchorX, int anchorY, int mouseX, int mouseY, int zoom);

// Zero point in table millimetres, as the zero-point window's up-down
// controls hold it.
inline constexpr int kZeroXMin = 0;
inline constexpr int kZeroXMax = 500;
inline constexpr int kZeroYMin = -100;
inline constexpr int kZeroYMax = 250;
inline constexpr int kZeroDefault = 5;
int clampZeroX(long long x);
int clampZeroY(long long y);
// A zero-point coordinate from its settings-file text: a whole number is
// brought into the range (never wrapped), anything else gives nothing.
std::optional<int> zeroXFromText(const std::string& text);
std::optional<int> zeroYFromText(const std::string& text);

} // namespace tarvelo::view
