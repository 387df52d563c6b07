/*
 * Implements the preview's view-control rules: zoom and zero-point values are clamped into their
 * ranges rather than wrapped, a tool diameter is accepted only when it appears in the menu list,
 * the scroll maxima are derived from the zoom, a mouse drag becomes a scroll step in whole
 * millimetres, and zero-point settings text is parsed and clamped.
 */
#include "preview/view_rules.h"

#include "core/numbers.h"

#include <algorithm>

namespace tarvelo::view {

int clampZoom(long long zoom) { return static_cast<int>(std::clamp<long long>(zoom, kZoomMin, kZoomMax)); }

bool isToolDiameter(long long diameter)
{
    return std::find(kToolDiameters.begin(), kToolDiameters.end(), diameter) != kToolDiameters.end();
}

int scrollXMaximum(int zoom) { return 6 * zoom + 120; }
int scrollYMaximum(int zoom) { return zoom + 180; }

PanDelta panDelta(int anchorX, int anchorY, int mouseX, int mouseY, int zoom)
{
    // Example: anchor 100, mouse 75, zoom 10 gives 2.5, which rounds to 2. A drag of 35 pixels
    // gives 3.5, which rounds to 4.
    const double z = zoom;
    return {roundHalfEven((static_cast<double>(anchorX) - mouseX) / z),
            roundHalfEven((static_cast<double>(anchorY) - mouseY) / z)};
}

int clampZeroX(long long x) { return static_cast<int>(std::clamp<long long>(x, kZeroXMin, kZeroXMax)); }
int clampZeroY(long long y) { return static_cast<int>(std::clamp<long long>(y, kZeroYMin, kZeroYMax)); }

std::optional<int> zeroXFromText(const std::string& text)
{
    long long value = 0;
    if (!tryParseInteger(text, value))
        return std::nullopt;
    return clampZeroX(value);
}

std::optional<int> zeroYFromText(const std::string& text)
{
    long long value = 0;
    if (!tryParseInteger(text, value))
        return std::nullopt;
    return clampZeroY(value);
}

} // namespace tarvelo::view
