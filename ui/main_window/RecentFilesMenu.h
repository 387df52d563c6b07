#pragma once
// "Datei" / "Zuletzt verwendet": the recent scripts, newest first, rebuilt
// each time the menu opens; choosing one opens it (or drops a file that is gone).
#include <QMenu>

namespace tarvelo {

class FileCommands;
class Prompter;
class RecentFiles;

class RecentFilesMenu : public QMenu {
    Q_OBJECT
public:
    RecentFilesMenu(RecentFiles& recent, FileCommands& files, Prompter& prompter, QWidget* parent = nullptr);
    // Makes the entries from the list as it stands now.
    void rebuild();

private:
    RecentFiles& recent_;
    FileCommands& files_;
    Prompter& prompter_;
};

} // namespace tarvelo
