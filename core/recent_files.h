#pragma once
// The scripts the user opened or saved last, newest first, kept in the
// settings file's own section so the "Datei" menu offers them at the next start.
#include <cstddef>
#include <string>
#include <vector>

namespace tarvelo {

class FileCommands;
class Prompter;

// Section and keys in the settings file: "Datei1" (newest) to "Datei8".
inline constexpr const char* kRecentSection = "Zuletzt";
inline constexpr std::size_t kRecentMax = 8;

class RecentFiles {
public:
    // Reads the list from the settings file at iniPath (a missing file: none).
    explicit RecentFiles(std::string iniPath);

    const std::vector<std::string>& paths() const { return paths_; }

    // An opened or saved script: to the front, once only, at most kRecentMax.
    // Both write the list at once; a settings file that cannot be written
    // leaves the list in memory and returns false (the script itself is fine,
    // so nobody is bothered with a message).
    bool add(const std::string& path);
    bool remove(const std::string& path);

private:
    bool store();

    std::string iniPath_;
    std::vector<std::string> paths_;
};

// The message for a chosen entry whose file is gone.
std::string recentFileMissingMessage(const std::string& path);

// The message for a chosen entry that names a folder, a pipe or a device
// (kind: "ein Ordner", "eine Pipe (FIFO)", "ein Gerät", ...).
std::string recentNotAFileMessage(const std::string& path, const std::string& kind);

// An entry of the list chosen: a file that no longer exists, or a name that
// now stands for something that is no file, is removed from the list with a
// message ("Tarvelo!") that says which; otherwise it is opened like "Öffnen..."
// without the dialog (the save question first). Returns whether it was loaded.
bool openRecent(const std::string& path, RecentFiles& recent, FileCommands& files, Prompter& prompter);

} // namespace tarvelo
