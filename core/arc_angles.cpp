/*
 * Reads the integer after an arc line's key and bounds it, so every later angle sum stays small.
 */
#include "core/arc_angles.h"

#include "core/numbers.h"
#include "core/script_line.h"

#include <string>

namespace tarvelo {

long long readArcAngle(std::string_view line, char key)
{
    const std::string text = operandText(line, key, 2);
    const long long angle = parseInteger(text);
    // Both bounds are inclusive: -360 and 720 pass, 721 throws, though the message asks for 0 to
    // 360, the range the dialogs write.
    if (angle < kMinArcAngle || angle > kMaxArcAngle)
        throw ConversionError(text, "Der Winkel \xE2\x80\x9E" + text + "\xE2\x80\x9C liegt au\xC3\x9F" "erhalb von " +
                                        std::to_string(kMinArcAngle) + " bis " +
                                        std::to_string(kMaxArcAngle) +
                                        " Grad. Bitte einen Winkel von 0 bis 360 Grad eingeben.");
    return angle;
}

} // namespace tarvelo
