// The conversion of any G-code file, with fuzzed travel settings: a first line
// "T x;y;z" sets the travel per pulse texts of the three axes. Whatever it
// returns must keep the layout every reader of the expanded list relies on.
#include "core/expansion.h"
#include "core/gcode_program.h"
#include "core/job_preparation.h"
#include "core/machine_settings.h"
#include "core/numbers.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> lines;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    tarvelo::MachineSettings settings;
    const tarvelo::Setting axes[] = {tarvelo::Setting::XTakt, tarvelo::Setting::YTakt,
                                     tarvelo::Setting::ZTakt};
    for (const auto axis : axes)
        settings.setText(axis, "0,04347826087");
    if (!lines.empty() && lines[0].starts_with("T ")) {
        std::string_view rest = std::string_view(lines[0]).substr(2);
        for (const auto axis : axes) {
            const auto semicolon = rest.find(';');
            settings.setText(axis, std::string(rest.substr(0, semicolon)));
            rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
        }
        lines[0].clear();
    }
    tarvelo::GcodeProgram program;
    try {
        program = tarvelo::convertGcode(lines, settings);
    } catch (const tarvelo::GcodeError& e) {
        // Line 0: the file as a whole (empty, or without a move).
        if (e.fileLine() > lines.size())
            std::abort();
        return 0;
    } catch (const tarvelo::ExpansionError&) {
        return 0;
    } catch (const tarvelo::ConversionError&) {
        return 0;
    } catch (const tarvelo::JobPreparationError&) {
        return 0;
    }
    const auto& starts = program.lineStarts;
    if (starts.size() != lines.size() + 1 || starts.front() != 0 || starts.back() != program.expanded.size())
        std::abort();
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        if (starts[i] > starts[i + 1])
            std::abort();
        for (std::size_t k = starts[i]; k < starts[i + 1]; ++k)
            if (!program.expanded[k].starts_with(k == starts[i] ? "N000 " : "Q000 "))
                std::abort();
    }
    std::size_t last = 0;
    for (const auto& hold : program.holds) {
        if (hold.expandedIndex < last || hold.expandedIndex > program.expanded.size() || hold.message.empty())
            std::abort();
        last = hold.expandedIndex;
    }
    // Every line reads back through job preparation (a short file's worth).
    std::vector<std::string> buffer;
    for (std::size_t k = 0; k < program.expanded.size() && k < 200; ++k) {
        try {
            tarvelo::prepareLine(program.expanded[k], settings, buffer);
        } catch (const tarvelo::JobPreparationError&) {
            // A straight move of millions of pulses on both axes.
        }
    }
    return 0;
}
