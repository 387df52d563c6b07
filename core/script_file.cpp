/*
 * Converts CNC-script files between their bytes on disk and lists of UTF-8 lines. Reading picks
 * the encoding from a leading byte-order mark, or Windows-1252 when there is none. It decodes
 * through iconv or a Windows-1252 table built once and splits at CR LF, LF or CR. Writing joins
 * with CR LF, validates the UTF-8 through codePointsOf and encodes back, switching to UTF-8 with
 * its mark when a character has no Windows-1252 byte. Converter owns each iconv descriptor;
 * failures reach callers as FileError with a German message.
 */
#include "core/script_file.h"

#include "core/atomic_file.h"
#include "core/file_error.h"
#include "core/script_line.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace tarvelo {

namespace {

// The byte-order marks. decodeNamed tests the UTF-8 mark before the UTF-16 ones, and encodeScript
// writes the matching mark in front of UTF-8 and UTF-16 output.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";

// One iconv conversion descriptor, closed on every way out.
class Converter {
public:
    // iconv_open signals failure with (iconv_t)-1 rather than null; throwing from the constructor
    // means the destructor never closes that invalid value.
    Converter(const char* to, const char* from) : cd_(::iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv kennt die Umwandlung ") + from +
                                     " -> " + to + " nicht.");
    }
    ~Converter() { ::iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The converted text, or nothing when the input holds an invalid or
    // incomplete sequence or a character the target cannot represent.
    std::optional<std::string> convert(std::string_view input)
    {
        std::string output;
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        char buffer[4096];
        while (inLeft > 0) {
            char* out = buffer;
            std::size_t outLeft = sizeof buffer;
            // E2BIG only means the 4096-byte buffer is full: what fits is appended and the loop
            // continues with a fresh buffer. Any other failure (an invalid, unrepresentable or
            // truncated sequence) yields nothing. Empty input skips the loop and yields an empty
            // string, not nothing.
            const std::size_t result = ::iconv(cd_, &in, &inLeft, &out, &outLeft);
            output.append(buffer, static_cast<std::size_t>(out - buffer));
            if (result == static_cast<std::size_t>(-1) && errno != E2BIG)
                return std::nullopt;
        }
        return output;
    }

private:
    iconv_t cd_;
};

// One to three UTF-8 bytes, which covers the code points the Windows-1252 table passes in.
// Example: 0xE4 gives C3 A4, and 0x20AC gives E2 82 AC.
std::string utf8OfCodePoint(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Windows-1252 in both directions, built once from iconv. glibc leaves the five
// bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D undefined; they stand for the C1 control
// characters of the same value here, so every byte file loads and saves back
// unchanged.
class CodePage1252 {
public:
    static const CodePage1252& instance()
    {
        // A function-local static, so the 256 conversions run only once, on the first load or save
        // that needs the code page.
        static const CodePage1252 table;
        return table;
    }
    const std::string& utf8Of(unsigned char byte) const { return toUtf8_[byte]; }
    std::optional<unsigned char> byteOf(char32_t c) const
    {
        const auto it = toByte_.find(c);
        if (it == toByte_.end())
            return std::nullopt;
        return it->second;
    }

private:
    CodePage1252()
    {
        Converter toUtf32("UTF-32LE", "WINDOWS-1252");
        for (std::size_t b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            // Each byte is converted alone. A defined byte yields four little-endian UTF-32 bytes,
            // assembled below; an undefined byte makes convert return nothing, so c keeps the
            // byte's own value.
            const auto wide = toUtf32.convert(std::string_view(&byte, 1));
            char32_t c = static_cast<char32_t>(b);
            if (wide && wide->size() == 4) {
                const auto* u = reinterpret_cast<const unsigned char*>(wide->data());
                c = static_cast<char32_t>(u[0] | (u[1] << 8) | (u[2] << 16) | (u[3] << 24));
            }
            toUtf8_[b] = utf8OfCodePoint(c);
            toByte_.emplace(c, static_cast<unsigned char>(b));
        }
    }
    std::array<std::string, 256> toUtf8_;
    std::unordered_map<char32_t, unsigned char> toByte_;
};

// The code points of a UTF-8 text, through iconv, which also checks the text.
std::optional<std::u32string> codePointsOf(std::string_view utf8)
{
    // Decodes and validates in one step: invalid or truncated UTF-8 gives nothing. Each code point
    // arrives as four little-endian bytes, e.g. 41 00 00 00 for A.
    const auto wide = Converter("UTF-32LE", "UTF-8").convert(utf8);
    if (!wide)
        return std::nullopt;
    std::u32string out;
    out.reserve(wide->size() / 4);
    const auto* u = reinterpret_cast<const unsigned char*>(wide->data());
    for (std::size_t i = 0; i + 3 < wide->size(); i += 4)
        out += static_cast<char32_t>(u[i] | (u[i + 1] << 8) | (u[i + 2] << 16) | (u[i + 3] << 24));
    return out;
}

std::string decode1252(std::string_view bytes)
{
    const CodePage1252& page = CodePage1252::instance();
    std::string out;
    out.reserve(bytes.size());
    for (char b : bytes)
        out += page.utf8Of(static_cast<unsigned char>(b));
    return out;
}

// Nothing when a character has no byte in the code page.
std::optional<std::string> encode1252(const std::u32string& text)
{
    const CodePage1252& page = CodePage1252::instance();
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // One character without a byte rejects the whole text, so encodeScript can switch
        // encodings instead of writing part of the script.
        const auto byte = page.byteOf(c);
        if (!byte)
            return std::nullopt;
        out += static_cast<char>(*byte);
    }
    return out;
}

const char* encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Windows1252:
        return "Windows-1252";
    case TextEncoding::Utf8Bom:
        return "UTF-8";
    case TextEncoding::Utf16LE:
        return "UTF-16 (Little Endian)";
    case TextEncoding::Utf16BE:
        return "UTF-16 (Big Endian)";
    }
    return "";
}

std::string fileLabel(const std::string& path)
{
    // decodeScript passes an empty path, which yields the label without a file name.
    return path.empty() ? std::string("Die Datei") : "Die Datei " + quotedFileName(path);
}

[[noreturn]] void throwUndecodable(const std::string& path, TextEncoding encoding)
{
    throw FileError(path, fileLabel(path) + " kann nicht gelesen werden: sie enth\xC3\xA4lt Bytes, "
                              "die in " + encodingName(encoding) +
                              " nicht g\xC3\xBCltig sind. Bitte die Datei in einem "
                              "Texteditor pr\xC3\xBC" "fen und neu speichern.");
}

// "A\r\nB" and "A\nB" both give A and B, while "A\r\rB" gives A, an empty line and B. Empty text
// gives no lines, and "\r\n" alone gives one empty line.
std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(current));
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            current += c;
        }
    }
    // Text after the last line end is a last line; a final line end adds nothing.
    if (!current.empty())
        lines.push_back(std::move(current));
    return lines;
}

// The encoding is chosen by the mark alone. UTF-8 bytes are checked and then kept as they are,
// UTF-16 is converted, and unmarked text goes through decode1252, which cannot fail. The path only
// serves the error message.
ScriptText decodeNamed(std::string_view bytes, const std::string& path)
{
    ScriptText script;
    std::string text;
    if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
        script.encoding = TextEncoding::Utf8Bom;
        bytes.remove_prefix(kUtf8Mark.size());
        if (!codePointsOf(bytes))
            throwUndecodable(path, script.encoding);
        text = bytes;
    } else if (bytes.substr(0, 2) == kUtf16LEMark || bytes.substr(0, 2) == kUtf16BEMark) {
        const bool little = bytes.substr(0, 2) == kUtf16LEMark;
        script.encoding = little ? TextEncoding::Utf16LE : TextEncoding::Utf16BE;
        bytes.remove_prefix(2);
        auto converted = Converter("UTF-8", little ? "UTF-16LE" : "UTF-16BE").convert(bytes);
        if (!converted)
            throwUndecodable(path, script.encoding);
        text = std::move(*converted);
    } else {
        text = decode1252(bytes);
    }
    script.lines = splitLines(text);
    return script;
}

// A CR LF after every line, the last included, so splitLines returns the same list: A plus an
// empty line becomes "A\r\n\r\n" and splits back into both.
std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

} // namespace

ScriptText decodeScript(std::string_view bytes) { return decodeNamed(bytes, std::string()); }

std::string encodeScript(const std::vector<std::string>& lines, TextEncoding encoding,
                         TextEncoding* usedEncoding)
{
    const std::string text = joinLines(lines);
    // The check runs before any target is chosen, so invalid UTF-8 is refused for every encoding.
    const auto codePoints = codePointsOf(text);
    if (!codePoints)
        throw FileError("", "Das Script enth\xC3\xA4lt ung\xC3\xBCltige Zeichen und kann nicht "
                            "gespeichert werden. Bitte die betroffenen Zeilen neu eingeben.");

    std::string bytes;
    if (encoding == TextEncoding::Windows1252) {
        if (auto narrow = encode1252(*codePoints))
            bytes = std::move(*narrow);
        else
            encoding = TextEncoding::Utf8Bom; // never alter a character to fit the code page
    }
    if (encoding == TextEncoding::Utf8Bom) {
        bytes = std::string(kUtf8Mark) + text;
    } else if (encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE) {
        const bool little = encoding == TextEncoding::Utf16LE;
        const auto wide = Converter(little ? "UTF-16LE" : "UTF-16BE", "UTF-8").convert(text);
        bytes = std::string(little ? kUtf16LEMark : kUtf16BEMark) + wide.value_or(std::string());
    }
    if (usedEncoding)
        *usedEncoding = encoding;
    return bytes;
}

ScriptText readScriptFile(const std::string& path)
{
    // The line limit is checked only after decoding, so an undecodable file reports that error
    // first.
    ScriptText script = decodeNamed(readWholeFile(path), path);
    if (!withinLineLimit(script.lines.size()))
        throw FileError(path, fileLabel(path) + " kann nicht geladen werden: sie hat " +
                                  std::to_string(script.lines.size()) + " Zeilen. " +
                                  lineLimitMessage());
    return script;
}

TextEncoding writeScriptFile(const std::string& path, const std::vector<std::string>& lines,
                             TextEncoding encoding)
{
    TextEncoding used = encoding;
    std::string bytes;
    try {
        // Encoding completes before writeFileAtomically runs, so a refused script leaves the file
        // on disk as it was. encodeScript's error carries no path and is wrapped with this file's
        // label.
        bytes = encodeScript(lines, encoding, &used);
    } catch (const FileError& e) {
        throw FileError(path, fileLabel(path) + " wurde nicht gespeichert. " + e.what());
    }
    writeFileAtomically(path, bytes);
    return used;
}

bool withinLineLimit(std::size_t lineCount)
{
    // With kMaxScriptLines at 1000, 1000 lines pass (N000 to N999) and 1001 fail.
    return lineCount <= static_cast<std::size_t>(kMaxScriptLines);
}

std::string lineLimitMessage()
{
    return "Ein CNC-Script hat h\xC3\xB6" "chstens 1000 Zeilen (Zeilennummern N000 bis N999). "
           "Bitte das Script k\xC3\xBCrzen oder auf mehrere Dateien aufteilen.";
}

} // namespace tarvelo
