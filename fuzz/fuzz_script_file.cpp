// Script-file decoding in all four encodings: whatever decodes encodes back to
// the same lines.
#include "core/file_error.h"
#include "core/script_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tarvelo::ScriptText script;
    try {
        script = tarvelo::decodeScript(bytes);
    } catch (const tarvelo::FileError&) {
        return 0;
    }
    // Each of the four encodings is tried on the same decoded lines. Decoding the result again
    // must give the same lines and the encoding that encodeScript reported.
    for (const auto encoding : {tarvelo::TextEncoding::Windows1252, tarvelo::TextEncoding::Utf8Bom,
                                tarvelo::TextEncoding::Utf16LE, tarvelo::TextEncoding::Utf16BE}) {
        // This starts as the requested encoding. encodeScript receives its address, and the check
        // compares against whatever it holds after the call.
        tarvelo::TextEncoding used = encoding;
        const std::string encoded = tarvelo::encodeScript(script.lines, encoding, &used);
        // This call is outside any try, so a FileError on bytes that encodeScript produced escapes
        // and ends the run as a failure.
        const tarvelo::ScriptText back = tarvelo::decodeScript(encoded);
        if (back.lines != script.lines || back.encoding != used)
            std::abort();
    }
    return 0;
}
