#pragma once
// Single-stroke standard lettering: every "GT0" text line becomes the relative
// moves that engrave its text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

// The markers that frame the strokes of one text.
inline constexpr std::string_view kTextStartMarker = "N000 REM >>> Text Start <<<";
inline constexpr std::string_view kTextEndMarker = "Q000 REM >>> Text Ende <<<";

// Replaces every text line of the list by its framed stroke lines and leaves
// every other line as it is. Throws ConversionError or ExpansionError.
std::vector<std::string> machText(const std::vector<std::string>& list);

// The stroke lines of one text line, markers included (empty for an empty text).
// Throws ConversionError for a height or spacing that is not a whole number.
std::vector<std::string> letterTextLine(std::string_view textLine);

// How many lines letterTextLine gives for the line, counted without building
// them (and without converting any number).
std::size_t letterLineCount(std::string_view textLine);

} // namespace tarvelo
