#pragma once
// A line of a G-code file that Tarvelo refuses, and the German wording every
// stage of the reading uses to say why.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace tarvelo {

// A line the conversion refuses. what() is the German message for the user,
// naming the file line (from 1) and the word.
class GcodeError : public std::runtime_error {
public:
    GcodeError(std::size_t fileLine, std::string word, const std::string& message)
        : std::runtime_error(message), fileLine_(fileLine), word_(std::move(word)) {}
    // 1-based line of the file.
    std::size_t fileLine() const { return fileLine_; }
    // The word refused as it stands in the file ("G41", "#1", "O100", ...).
    const std::string& word() const { return word_; }

private:
    std::size_t fileLine_;
    std::string word_;
};

namespace gcode {

// The text in German quotation marks: „text“, every control character as a
// visible escape ("\x00"), so a NUL byte never cuts a message short.
std::string quoted(std::string_view text);

// Throws the GcodeError "Zeile N der G-Code-Datei: „WORD“ – REASON"; a word
// longer than kQuotedWordLength characters is cut there ("X1234…").
[[noreturn]] void refuse(std::size_t fileLine, const std::string& word, const std::string& reason);

inline constexpr std::size_t kQuotedWordLength = 24;

// When a G-code file does not fit into memory.
inline constexpr const char* kOutOfMemoryMessage =
    "Der Arbeitsspeicher reicht f\xC3\xBCr diese G-Code-Datei nicht aus. Bitte die Datei im CAM-Programm in "
    "mehrere Dateien teilen.";

// What the user can do about a function Tarvelo does not run.
inline constexpr const char* kExportAdvice = " Bitte die Datei im CAM-Programm ohne diese Funktion ausgeben.";

// "WHAT kann Tarvelo nicht ausführen." and the advice above.
std::string unsupported(const std::string& what);

} // namespace gcode
} // namespace tarvelo
