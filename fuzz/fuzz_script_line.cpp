// The one reading rule of script lines, on any bytes.
#include "core/arc_angles.h"
#include "core/numbers.h"
#include "core/script_line.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::string code = tarvelo::commandCode(line);
    // Neither the command code nor any operand may be longer than the line it came from.
    if (code.size() > line.size())
        std::abort();
    (void)tarvelo::isPlaceholder(line);
    // Ten keys with offsets 1 to 3 make thirty operand reads on every input.
    for (const char key : {'X', 'Y', 'Z', 'R', 'A', 'E', 'H', 'W', 'B', 'N'})
        for (int offset = 1; offset <= 3; ++offset) {
            const std::string operand = tarvelo::operandText(line, key, offset);
            // An operand is a piece of the line and holds no blank.
            if (operand.size() > line.size() || operand.find(' ') != std::string::npos)
                std::abort();
        }
    (void)tarvelo::remarkText(line);
    (void)tarvelo::quotedText(line);
    (void)tarvelo::quotedTextClosed(line);
    const std::size_t characters = tarvelo::characterCount(line);
    if (characters > line.size())
        std::abort();
    // With 10 characters the arguments are 3 and 6. With 0 characters they are 0 and 1, so the
    // second can pass the count, and the result must still stay within the line's size.
    const std::string slice = tarvelo::characterSlice(line, characters / 3, characters / 2 + 1);
    if (slice.size() > line.size())
        std::abort();
    for (const char key : {'A', 'E'}) {
        try {
            // Every angle readArcAngle returns for A or E must lie within
            // kMinArcAngle..kMaxArcAngle. A ConversionError counts as an accepted answer.
            const long long angle = tarvelo::readArcAngle(line, key);
            if (angle < tarvelo::kMinArcAngle || angle > tarvelo::kMaxArcAngle)
                std::abort();
        } catch (const tarvelo::ConversionError&) {
        }
    }
    return 0;
}
