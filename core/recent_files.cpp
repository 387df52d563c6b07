/*
 * Keeps the list of recently used scripts in memory and in the settings file, and opens a chosen
 * entry. The constructor reads the keys "Datei1" to "Datei8" once. add and remove change the list
 * in memory first, then rewrite every key through store, so the file matches memory whenever the
 * write succeeds. openRecent checks the path on disk before handing it to FileCommands, and drops
 * entries that are gone or are not a regular file.
 */
#include "core/recent_files.h"

#include "core/file_commands.h"
#include "core/file_error.h"
#include "core/ini_file.h"
#include "core/prompter.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tarvelo {
namespace {

// Index 0 gives "Datei1", index 7 gives "Datei8".
std::string keyOf(std::size_t index) { return "Datei" + std::to_string(index + 1); }

// A value the settings file cannot hold as one line of text.
bool storable(const std::string& path)
{
    return !path.empty() && path.find_first_of("\r\n") == std::string::npos;
}

} // namespace

RecentFiles::RecentFiles(std::string iniPath) : iniPath_(std::move(iniPath))
{
    const IniFile ini(iniPath_);
    for (std::size_t i = 0; i < kRecentMax; ++i) {
        const std::string path = ini.readString(kRecentSection, keyOf(i), "");
        // Empty values and repeats are skipped, so a file naming one path under two keys keeps
        // only the first, newest, occurrence.
        if (!path.empty() && std::find(paths_.begin(), paths_.end(), path) == paths_.end())
            paths_.push_back(path);
    }
}

bool RecentFiles::add(const std::string& path)
{
    if (!storable(path))
        return false;
    // Any older copy goes before the insert, so adding b to [a, b, c] gives [b, a, c].
    paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
    paths_.insert(paths_.begin(), path);
    if (paths_.size() > kRecentMax)
        paths_.resize(kRecentMax);
    return store();
}

bool RecentFiles::remove(const std::string& path)
{
    paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
    return store();
}

bool RecentFiles::store()
{
    // Quoted, so blanks at either end of a name survive the reader's trimming.
    std::vector<IniEntry> entries;
    // All kRecentMax keys are written, those past the list's end as empty values, so entries left
    // over from a longer earlier list are cleared.
    for (std::size_t i = 0; i < kRecentMax; ++i)
        entries.push_back({kRecentSection, keyOf(i), i < paths_.size() ? "\"" + paths_[i] + "\"" : ""});
    try {
        IniFile(iniPath_).writeStrings(entries);
    } catch (const FileError&) {
        return false;
    }
    return true;
}

std::string recentFileMissingMessage(const std::string& path)
{
    return "Die Datei „" + path +
           "“ gibt es nicht mehr. Sie wird aus der Liste der zuletzt verwendeten Dateien entfernt.";
}

std::string recentNotAFileMessage(const std::string& path, const std::string& kind)
{
    return "„" + path + "“ ist keine gewöhnliche Datei, sondern " + kind +
           ", und kann nicht als Programm geöffnet werden. Der Eintrag wird aus der Liste der "
           "zuletzt verwendeten Dateien entfernt.";
}

namespace {

std::string kindOf(std::filesystem::file_type type)
{
    using Type = std::filesystem::file_type;
    switch (type) {
    case Type::directory:
        return "ein Ordner";
    case Type::fifo:
        return "eine Pipe (FIFO)";
    case Type::character:
    case Type::block:
        return "ein Gerät";
    case Type::socket:
        return "ein Socket";
    default:
        return "etwas anderes";
    }
}

} // namespace

bool openRecent(const std::string& path, RecentFiles& recent, FileCommands& files, Prompter& prompter)
{
    std::error_code error;
    // The error_code overload does not throw; a missing file comes back as type not_found.
    const std::filesystem::file_status status = std::filesystem::status(std::filesystem::u8path(path), error);
    if (status.type() == std::filesystem::file_type::not_found) {
        recent.remove(path);
        prompter.warn("Tarvelo!", recentFileMissingMessage(path));
        return false;
    }
    // When status failed for any other reason, its type is not used and the load below is tried
    // instead.
    if (!error && status.type() != std::filesystem::file_type::regular) {
        recent.remove(path);
        prompter.warn("Tarvelo!", recentNotAFileMessage(path, kindOf(status.type())));
        return false;
    }
    // Whatever else stands in the way (no permission) the load reports itself.
    return files.oeffnenDatei(path);
}

} // namespace tarvelo
