#include "core/gcode_refusal.h"

namespace tarvelo::gcode {

std::string quoted(std::string_view text)
{
    return "\xE2\x80\x9E" + std::string(text) + "\xE2\x80\x9C";
}

void refuse(std::size_t fileLine, const std::string& word, const std::string& reason)
{
    throw GcodeError(fileLine, word,
                     "Zeile " + std::to_string(fileLine) + " der G-Code-Datei: " + quoted(word) + " \xE2\x80\x93 " +
                         reason);
}

std::string unsupported(const std::string& what)
{
    return what + " kann Tarvelo nicht ausf\xC3\xBChren." + kExportAdvice;
}

} // namespace tarvelo::gcode
