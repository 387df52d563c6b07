// Job preparation of every line of any script, with fuzzed travel settings: a
// first line "T x;y;z" sets the travel per pulse texts of the three axes.
#include "core/file_error.h"
#include "core/job_preparation.h"
#include "core/machine_settings.h"
#include "core/numbers.h"
#include "core/script_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// Bytes that decodeScript refuses end the run at once. Otherwise every script line after an
// optional T line goes through prepareLine, and one buffer is shared by all of those lines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tarvelo::ScriptText script;
    try {
        script = tarvelo::decodeScript(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const tarvelo::FileError&) {
        return 0;
    }
    tarvelo::MachineSettings settings;
    const tarvelo::Setting axes[] = {tarvelo::Setting::XTakt, tarvelo::Setting::YTakt,
                                     tarvelo::Setting::ZTakt};
    // These defaults matter only without a T line, because a T line sets all three axes and gives
    // "" to those it leaves out.
    for (const auto axis : axes)
        settings.setText(axis, "0,25");
    std::size_t first = 0;
    if (!script.lines.empty() && script.lines[0].starts_with("T ")) {
        // For "T 1;2", X gets "1" and Y gets "2". No semicolon follows "2", so rest becomes empty
        // and Z gets "".
        std::string_view rest = std::string_view(script.lines[0]).substr(2);
        for (const auto axis : axes) {
            const auto semicolon = rest.find(';');
            settings.setText(axis, std::string(rest.substr(0, semicolon)));
            rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
        }
        // The T line has been used as settings, so it is never passed to prepareLine.
        first = 1;
    }
    std::vector<std::string> buffer;
    for (std::size_t i = first; i < script.lines.size(); ++i) {
        try {
            tarvelo::prepareLine(script.lines[i], settings, buffer);
            // A buffer that ever holds more than 2 * kMaxStaircaseLines + 8 entries counts as a
            // failure.
            if (buffer.size() > 2 * static_cast<std::size_t>(tarvelo::kMaxStaircaseLines) + 8)
                std::abort();
        } catch (const tarvelo::ConversionError&) {
        } catch (const tarvelo::JobPreparationError&) {
        }
    }
    return 0;
}
