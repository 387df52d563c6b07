#include "ui/ProgramWindows.h"

#include "core/gcode_export.h"
#include "ui/CommandWindows.h"
#include "ui/Kurzanleitung.h"
#include "ui/PreviewPanel.h"
#include "ui/RecentFilesMenu.h"
#include "ui/Toolbar.h"
#include "ui/Ueber.h"
#include "ui/Unit1.h"

#include <QAction>
#include <QMenu>

namespace tarvelo {

QString dialogButtonName(CommandDialog dialog)
{
    switch (dialog) {
    case CommandDialog::Line: return QStringLiteral("ColorButton12");
    case CommandDialog::Positionierung: return QStringLiteral("ColorButton2");
    case CommandDialog::ZVorschub: return QStringLiteral("ColorButton3");
    case CommandDialog::KreisRechts: return QStringLiteral("ColorButton14");
    case CommandDialog::KreisLinks: return QStringLiteral("ColorButton11");
    case CommandDialog::Pause: return QStringLiteral("ColorButton9");
    case CommandDialog::REM: return QStringLiteral("ColorButton5");
    case CommandDialog::Text: return QStringLiteral("ColorButton15");
    case CommandDialog::Wiederhol: return QStringLiteral("ColorButton8");
    case CommandDialog::None: break;
    }
    return {};
}

ProgramWindows::ProgramWindows(ProgramSeams seams)
    : seams_(std::move(seams)),
      editor_(seams_.prompter),
      files_(editor_, seams_.prompter, seams_.chooser),
      openers_(editor_),
      recent_(seams_.iniPath)
{
    files_.setFileUsedListener([this](const std::string& path) { recent_.add(path); });
    // The main window, and the script named on the command line (no renumbering,
    // no check; a file that cannot be read is reported and leaves no current file).
    form1_ = std::make_unique<TForm1>(MainWindowParts{editor_, files_, openers_, actions_, seams_.settings,
                                                      seams_.port, seams_.clock, seams_.prompter, seams_.iniPath, seams_.workDir});
    if (!seams_.scriptFile.empty())
        files_.loadFile(seams_.scriptFile);

    // Then the other windows in the program's order: the zero-point window, the
    // settings window, the line, arc, positioning and Z infeed dialogs, the
    // workpiece and motor-test windows, the pause and remark dialogs, About,
    // help, the loop dialog, the manual window, the text dialog and the toolbar.
    dialogs_ = std::make_unique<ProgramCommandWindows>(*this);
    ueber_ = new TFormUeber(form1_.get());
    anleitung_ = new TFormAnleitung(form1_.get());
    toolbar_ = new TFormToolbar(actions_, form1_.get());
    form1_->attachWindows(toolbar_, anleitung_, ueber_);
    addFileMenuExtras();
}

// Below "Speichern unter...": the recent scripts and the export to G-code.
void ProgramWindows::addFileMenuExtras()
{
    QMenu* datei = form1_->menuDatei();
    QAction* beenden = form1_->menuItem(QStringLiteral("MenuBeenden"));
    recentMenu_ = new RecentFilesMenu(recent_, files_, seams_.prompter, datei);
    datei->insertSeparator(beenden);
    datei->insertMenu(beenden, recentMenu_);
    auto* exportItem = new QAction(QStringLiteral("Exportieren..."), datei);
    exportItem->setObjectName(QStringLiteral("MenuExportieren"));
    QObject::connect(exportItem, &QAction::triggered, datei,
                     [this] { files_.exportieren(exportFeedFromSettings(seams_.iniPath)); });
    datei->insertAction(beenden, exportItem);
    datei->insertSeparator(beenden);
}

ProgramWindows::~ProgramWindows() = default;

PreviewPanel& ProgramWindows::panel() { return *form1_->panel(); }

void ProgramWindows::setOpener(CommandDialog dialog, Opener opener)
{
    const QString button = dialogButtonName(dialog);
    if (button.isEmpty())
        return;
    const bool first = !openers_.hasOpener(dialog);
    openers_.setOpener(dialog, std::move(opener));
    if (first)
        actions_.provide(button, [this, dialog] { openers_.openNew(dialog); });
}

} // namespace tarvelo
