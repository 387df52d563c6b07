#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvelo {

// Whole-file reading and writing. writeFileAtomically writes a temporary file
// beside the target, flushes it to disk and renames it over the target, so a
// failed or interrupted write never destroys the previous file. Both throw
// FileError. Only plain files up to kMaxReadBytes are read: a device, a pipe or
// a huge file named by mistake is refused instead of hanging or eating memory
// (a script of 1000 lines and a settings file are far smaller).
inline constexpr std::size_t kMaxReadBytes = 16u * 1024u * 1024u;
std::string readWholeFile(const std::string& path);
// The same with a bound of its own, for files that are meant to be large
// (G-code from a CAM program runs to millions of lines).
std::string readWholeFile(const std::string& path, std::size_t maxBytes);
void writeFileAtomically(const std::string& path, std::string_view bytes);

// The German reason for an errno value, for messages about files
// ("nicht gefunden", "keine Berechtigung", ...); empty for a value without
// a German text, which the messages then leave out.
std::string fileErrorReason(int errnoValue);

// The file name quoted with German quotation marks: „name“.
std::string quotedFileName(const std::string& path);

} // namespace tarvelo
