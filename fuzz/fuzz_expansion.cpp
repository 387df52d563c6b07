// Loop expansion and lettering of any script: an error or a list within both
// limits, never a crash or an exploding list.
#include "core/expansion.h"
#include "core/file_error.h"
#include "core/numbers.h"
#include "core/script_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tarvelo::ScriptText script;
    try {
        script = tarvelo::decodeScript(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const tarvelo::FileError&) {
        return 0;
    }
    try {
        const auto list = tarvelo::buildExpandedList(script.lines);
        std::size_t bytes = 0;
        for (const auto& line : list)
            bytes += line.size();
        if (list.size() > tarvelo::kMaxExpandedLines || bytes > tarvelo::kMaxExpandedBytes)
            std::abort();
    } catch (const tarvelo::ExpansionError&) {
    } catch (const tarvelo::ConversionError&) {
    }
    return 0;
}
