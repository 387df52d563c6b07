/*
 * Builds the German messages for refused G-code lines: quoted makes control bytes visible inside
 * the quotation marks, refuse shortens the word and throws GcodeError, and unsupported appends
 * kExportAdvice.
 */
#include "core/gcode_refusal.h"

namespace tarvelo::gcode {

std::string quoted(std::string_view text)
{
    std::string out = "\xE2\x80\x9E";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x00 to 0x1F and 0x7F become \x plus two hex digits, so a tab shows as \x09; bytes
        // from 0x80 up pass unchanged, which keeps UTF-8 intact.
        if (byte < 0x20 || byte == 0x7F) {
            constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out + "\xE2\x80\x9C";
}

void refuse(std::size_t fileLine, const std::string& word, const std::string& reason)
{
    std::string_view shown = word;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx); at the
        // lead byte of character 25 the view is cut just before it.
        if ((static_cast<unsigned char>(shown[i]) & 0xC0) != 0x80 && ++characters > kQuotedWordLength) {
            shown = shown.substr(0, i);
            break;
        }
    }
    const std::string cut = shown.size() < word.size() ? std::string(shown) + "\xE2\x80\xA6" : word;
    throw GcodeError(fileLine, word,
                     "Zeile " + std::to_string(fileLine) + " der G-Code-Datei: " + quoted(cut) + " \xE2\x80\x93 " +
                         reason);
}

std::string unsupported(const std::string& what)
{
    return what + " kann Tarvelo nicht ausf\xC3\xBChren." + kExportAdvice;
}

} // namespace tarvelo::gcode
