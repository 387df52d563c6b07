/*
 * Reports why a settings file is unusable: a file that stat finds missing passes, and any other
 * must survive readWholeFile, whose FileError message is returned.
 */
#include "core/settings_file_check.h"

#include "core/atomic_file.h"
#include "core/file_error.h"

#include <cerrno>
#include <sys/stat.h>

namespace tarvelo {

std::optional<std::string> settingsFileProblem(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT)
        return std::nullopt;
    try {
        readWholeFile(path);
    } catch (const FileError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

} // namespace tarvelo
