#pragma once
// "Datei" / "Zuletzt verwendet": the recent scripts, newest first, rebuilt
// each time the menu opens; choosing one opens it (or drops a file that is gone).
// The item is enabled whenever the list holds a file: a disabled submenu never
// opens, so its state follows every change of the list, not its opening.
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
    // The list changed (a script opened or saved): the item follows. The
    // entries are made when the menu opens; this may run inside one of them.
    void listChanged();

private:
    RecentFiles& recent_;
    FileCommands& files_;
    Prompter& prompter_;
};

} // namespace tarvelo
