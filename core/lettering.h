#pragma once
// Single-stroke standard lettering: every "GT0" text line becomes the relative
// moves that engrave its text.
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

// Replaces every text line of the list by its framed stroke lines and leaves
// every other line as it is. Throws ConversionError or ExpansionError.
std::vector<std::string> machText(const std::vector<std::string>& list);

// The stroke lines of one text line, markers included (empty for an empty text).
std::vector<std::string> letterTextLine(std::string_view textLine);

} // namespace tarvelo
