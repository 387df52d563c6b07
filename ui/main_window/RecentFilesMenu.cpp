#include "ui/main_window/RecentFilesMenu.h"

#include "core/recent_files.h"

#include <QAction>

#include <string>

namespace tarvelo {

RecentFilesMenu::RecentFilesMenu(RecentFiles& recent, FileCommands& files, Prompter& prompter, QWidget* parent)
    : QMenu(QStringLiteral("Zuletzt verwendet"), parent), recent_(recent), files_(files), prompter_(prompter)
{
    setObjectName(QStringLiteral("MenuZuletzt"));
    menuAction()->setObjectName(QStringLiteral("MenuZuletztVerwendet"));
    connect(this, &QMenu::aboutToShow, this, &RecentFilesMenu::rebuild);
    rebuild();
}

void RecentFilesMenu::rebuild()
{
    clear();
    const auto& paths = recent_.paths();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string path = paths[i];
        // The stored bytes are UTF-8 (what the open dialog hands over); a "&"
        // in a name is shown, not taken for a mnemonic.
        QString shown = QString::fromStdString(path);
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        item->setObjectName(QStringLiteral("MenuZuletzt%1").arg(i + 1));
        connect(item, &QAction::triggered, this, [this, path] {
            openRecent(path, recent_, files_, prompter_);
            listChanged(); // a file that is gone has left the list
        });
    }
    listChanged();
}

void RecentFilesMenu::listChanged()
{
    menuAction()->setEnabled(!recent_.paths().empty());
}

} // namespace tarvelo
