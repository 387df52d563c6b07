// The settings file reader and writer, written by hand on purpose: generic INI
// libraries (QSettings included) reorder keys, quote or escape values and drop
// comments and unknown lines when they write. A user's hand-edited tarvelo.ini
// must come back byte for byte except for the one value that changed, so this
// keeps the file as a list of raw lines and touches only the line it writes.
#include "core/ini_file.h"

#include "core/atomic_file.h"
#include "core/file_error.h"

#include <charconv>
#include <limits>
#include <filesystem>
#include <optional>
#include <system_error>

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNewLine = "\r\n"; // a new file is written Windows-style
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    return true;
}

std::string_view trimBlanks(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

std::string_view stripQuotes(std::string_view s)
{
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

// One line of the file with its own line end ("\r\n", "\n" or none for an
// unterminated last line), so unchanged lines are written back exactly.
struct Line {
    std::string text;
    std::string end;
};

enum class LineKind { Section, Key, Other };

struct LineInfo {
    LineKind kind = LineKind::Other;
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // key lines: the text after the first '='
};

LineInfo classify(std::string_view text)
{
    const auto body = trimBlanks(text);
    if (body.empty() || body.front() == ';' || body.front() == '#')
        return {};
    if (body.front() == '[') {
        const auto close = body.find(']');
        if (close == std::string_view::npos)
            return {};
        return {LineKind::Section, trimBlanks(body.substr(1, close - 1)), {}};
    }
    const auto equals = body.find('=');
    if (equals == std::string_view::npos)
        return {};
    const auto name = trimBlanks(body.substr(0, equals));
    if (name.empty())
        return {};
    return {LineKind::Key, name, body.substr(equals + 1)};
}

class IniDocument {
public:
    explicit IniDocument(std::string_view bytes)
    {
        split(bytes);
        // New lines take the line end the file already uses.
        for (const Line& line : lines_) {
            if (!line.end.empty()) {
                newLine_ = line.end;
                break;
            }
        }
    }

    std::optional<std::string> find(std::string_view section, std::string_view key) const
    {
        const auto range = sectionRange(section);
        if (!range)
            return std::nullopt;
        for (std::size_t i = range->header + 1; i < range->end; ++i) {
            const auto info = infoOf(i);
            if (info.kind == LineKind::Key && equalsFolded(info.name, key))
                return std::string(stripQuotes(trimBlanks(info.value)));
        }
        return std::nullopt;
    }

    void set(std::string_view section, std::string_view key, std::string_view value)
    {
        const auto range = sectionRange(section);
        if (!range) {
            terminateLastLine();
            lines_.push_back({"[" + std::string(section) + "]", newLine_});
            lines_.push_back({keyLine(key, value), newLine_});
            return;
        }
        std::size_t insertAfter = range->header;
        for (std::size_t i = range->header + 1; i < range->end; ++i) {
            const auto info = infoOf(i);
            if (info.kind != LineKind::Key)
                continue;
            if (equalsFolded(info.name, key)) {
                // Keep the name as the file spells it, and the line's own line end.
                lines_[i].text = keyLine(info.name, value);
                return;
            }
            insertAfter = i;
        }
        if (lines_[insertAfter].end.empty())
            lines_[insertAfter].end = newLine_;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAfter + 1),
                      Line{keyLine(key, value), newLine_});
    }

    std::string bytes() const
    {
        std::string out;
        for (const auto& line : lines_)
            out += line.text + line.end;
        return out;
    }

private:
    struct Range {
        std::size_t header;
        std::size_t end; // one past the section's last line
    };

    // Lines end in "\r\n", "\n" or a lone "\r" (old Mac files); each keeps its own end.
    void split(std::string_view bytes)
    {
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            const auto brk = bytes.find_first_of("\r\n", pos);
            if (brk == std::string_view::npos) {
                lines_.push_back({std::string(bytes.substr(pos)), {}});
                break;
            }
            const bool crlf = bytes[brk] == '\r' && brk + 1 < bytes.size() && bytes[brk + 1] == '\n';
            const std::size_t next = brk + (crlf ? 2 : 1);
            lines_.push_back({std::string(bytes.substr(pos, brk - pos)),
                              std::string(bytes.substr(brk, next - brk))});
            pos = next;
        }
    }

    // A UTF-8 byte order mark in front of the first line is no part of it.
    LineInfo infoOf(std::size_t i) const
    {
        std::string_view text = lines_[i].text;
        if (i == 0 && text.starts_with(kUtf8Bom))
            text.remove_prefix(kUtf8Bom.size());
        return classify(text);
    }

    // The first section of that name; a repeated section later in the file is
    // ignored for reading and writing alike.
    std::optional<Range> sectionRange(std::string_view section) const
    {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const auto info = infoOf(i);
            if (info.kind != LineKind::Section || !equalsFolded(info.name, section))
                continue;
            std::size_t end = i + 1;
            while (end < lines_.size() && infoOf(end).kind != LineKind::Section)
                ++end;
            return Range{i, end};
        }
        return std::nullopt;
    }

    void terminateLastLine()
    {
        if (!lines_.empty() && lines_.back().end.empty())
            lines_.back().end = newLine_;
    }

    // A line break inside a value would end the key line and turn the rest of
    // the value into lines of their own (a new key or even a section), so
    // breaks are stored as blanks.
    static std::string keyLine(std::string_view key, std::string_view value)
    {
        std::string line(key);
        line += '=';
        for (char c : value)
            line += (c == '\r' || c == '\n') ? ' ' : c;
        return line;
    }

    std::vector<Line> lines_;
    std::string newLine_{kNewLine};
};

// Reading never fails: a file that is missing or cannot be read is treated as
// empty, so every key takes its default.
std::string readForLookup(const std::string& path)
{
    try {
        return readWholeFile(path);
    } catch (const FileError&) {
        return {};
    }
}

// Writing starts from the current contents; only a missing file counts as
// empty. A file that exists but cannot be read is not overwritten.
std::string readForUpdate(const std::string& path)
{
    std::error_code ec;
    if (!fs::exists(fs::path(path), ec) && !ec)
        return {};
    return readWholeFile(path);
}

void createParentFolder(const std::string& path)
{
    const auto parent = fs::path(path).parent_path();
    if (parent.empty())
        return;
    std::error_code ec;
    if (fs::is_directory(parent, ec))
        return;
    fs::create_directories(parent, ec);
    if (ec)
        throw FileError(path, "Die Datei \"" + path + "\" konnte nicht gespeichert werden, weil sich "
                              "der Ordner \"" + parent.string() + "\" nicht anlegen lässt. "
                              "Bitte prüfen Sie Pfad und Schreibrechte.");
}

std::optional<long long> parseProfileInteger(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Digits only from here: from_chars would accept a second sign.
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    unsigned long long magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    constexpr auto maxPositive = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    if (!negative && magnitude > maxPositive)
        return std::nullopt;
    if (negative && magnitude > maxPositive + 1)
        return std::nullopt;
    if (negative)
        return magnitude == maxPositive + 1 ? std::numeric_limits<long long>::min()
                                            : -static_cast<long long>(magnitude);
    return static_cast<long long>(magnitude);
}

} // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const
{
    const IniDocument doc(readForLookup(path_));
    return doc.find(section, key).value_or(defaultValue);
}

long long IniFile::readInteger(const std::string& section, const std::string& key,
                               long long defaultValue) const
{
    const IniDocument doc(readForLookup(path_));
    const auto text = doc.find(section, key);
    if (!text)
        return defaultValue;
    return parseProfileInteger(*text).value_or(defaultValue);
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value)
{
    writeStrings({{section, key, value}});
}

void IniFile::writeInteger(const std::string& section, const std::string& key, long long value)
{
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(const std::string& section, const std::string& key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

void IniFile::writeStrings(const std::vector<IniEntry>& entries)
{
    std::string current;
    try {
        current = readForUpdate(path_);
    } catch (const FileError& error) {
        // Say what failed: the save. The old contents are needed to keep the
        // keys that are not written now, so the file is left as it is.
        std::error_code ec;
        if (fs::is_directory(fs::path(path_), ec))
            throw FileError(path_, "Die Einstellungen konnten nicht gespeichert werden: " + quotedFileName(path_) +
                                       " ist ein Ordner. Bitte mit --ini eine Datei angeben.");
        throw FileError(path_, "Die Einstellungen konnten nicht gespeichert werden, weil der bisherige Inhalt "
                               "der Datei nicht zu lesen ist. " +
                                   std::string(error.what()));
    }
    IniDocument doc(current);
    for (const auto& entry : entries)
        doc.set(entry.section, entry.key, entry.value);
    createParentFolder(path_);
    writeFileAtomically(path_, doc.bytes());
}

} // namespace tarvelo
