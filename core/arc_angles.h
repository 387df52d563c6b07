#pragma once
// The start and end angles of an arc line ("AW", "EW"), as every reader of arcs
// takes them.
#include <string_view>

namespace tarvelo {

// Whole degrees clockwise from the top of the circle. The dialogs write 0 to
// 360; a counter-clockwise arc mirrors its angles to 360 minus the angle, so
// this range stays closed under mirroring and keeps every later sum small.
inline constexpr long long kMinArcAngle = -360;
inline constexpr long long kMaxArcAngle = 720;

// The angle after the first "A" (start) or "E" (end) of the line, two
// characters on. Throws ConversionError for a text that is no integer and for an
// angle outside kMinArcAngle..kMaxArcAngle (only a hand-edited file has one).
long long readArcAngle(std::string_view line, char key);

} // namespace tarvelo
