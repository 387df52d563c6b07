#pragma once
// CNC-Script files: one script line per line, CR LF after every line.
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

enum class TextEncoding { Windows1252, Utf8Bom, Utf16LE, Utf16BE };

struct ScriptText {
    std::vector<std::string> lines; // UTF-8
    TextEncoding encoding = TextEncoding::Windows1252;
};

// Bytes -> lines. A leading byte-order mark picks the encoding; otherwise the
// bytes are Windows-1252. Lines split at CR LF, LF and CR; a final line end makes
// no extra empty line.
ScriptText decodeScript(std::string_view bytes);
// Lines -> bytes, CR LF after every line. A Windows-1252 script holding a
// character that code page cannot represent is written as UTF-8 with its mark
// instead; the encoding actually used is returned through usedEncoding.
std::string encodeScript(const std::vector<std::string>& lines, TextEncoding encoding,
                         TextEncoding* usedEncoding = nullptr);

// Throws FileError (missing, a folder, no permission, undecodable, more lines
// than kMaxScriptLines).
ScriptText readScriptFile(const std::string& path);
// Atomic; throws FileError. Returns the encoding written.
TextEncoding writeScriptFile(const std::string& path, const std::vector<std::string>& lines,
                             TextEncoding encoding);

// True when a script of that many lines keeps the three-digit numbering.
bool withinLineLimit(std::size_t lineCount);
// The German message that refuses a script over the limit.
std::string lineLimitMessage();

} // namespace tarvelo
