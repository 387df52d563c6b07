#include "ui/ProgramWindows.h"

#include "core/gcode_export.h"
#include "ui/command_windows/CommandWindows.h"
#include "ui/setup_windows/SettingsWindow.h"
#include "ui/info_windows/HelpWindow.h"
#include "ui/setup_windows/ManualControlWindow.h"
#include "ui/setup_windows/MotorTestWindow.h"
#include "ui/main_window/panels/PreviewPanel.h"
#include "ui/main_window/RecentFilesMenu.h"
#include "ui/main_window/GcodeView.h"
#include "ui/main_window/Toolbar.h"
#include "ui/info_windows/AboutWindow.h"
#include "ui/main_window/MainWindow.h"
#include "ui/machine_bridge/MachineWorker.h"
#include "ui/View3dLink.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>

namespace tarvelo {

// The command windows of the running program: they draw into the main window's
// preview panel; resetZoom sets its zoom bar back to the start factor (which
// redraws). The owner plugs their openers and the workpiece and zero point
// buttons into the main window.
class ProgramCommandWindows {
public:
    ProgramCommandWindows(ScriptEditor& editor, Prompter& prompter, const MachineSettings& settings,
                          const std::string& iniPath, QWidget* mainWindow, PreviewPanel& panel,
                          std::function<void()> resetZoom);
    ~ProgramCommandWindows();
    CommandWindows& windows() { return *windows_; }

private:
    std::unique_ptr<DialogPreview> preview_;
    std::unique_ptr<CommandWindows> windows_;
};

namespace {

// The main window's preview panel as the command windows see it.
class PanelPreview final : public DialogPreview {
public:
    PanelPreview(PreviewPanel& panel, std::function<void()> resetZoom)
        : panel_(panel), resetZoom_(std::move(resetZoom)) {}
    void drawElement(const Draw& draw) override { panel_.drawElement(draw); }
    void neuZeichnen() override { panel_.NeuZeichnen(); }
    void redrawWithBackground() override { panel_.redrawAll(); }
    void resetView() override
    {
        resetZoom_();
        panel_.reframe();
    }

private:
    PreviewPanel& panel_;
    std::function<void()> resetZoom_;
};

} // namespace

ProgramCommandWindows::ProgramCommandWindows(ScriptEditor& editor, Prompter& prompter,
                                             const MachineSettings& settings, const std::string& iniPath,
                                             QWidget* mainWindow, PreviewPanel& panel,
                                             std::function<void()> resetZoom)
    : preview_(std::make_unique<PanelPreview>(panel, std::move(resetZoom))),
      windows_(std::make_unique<CommandWindows>(CommandWindowsSeams{
          editor, prompter, settings, *preview_, panel.zeroPointAndWorkpiece(), iniPath, mainWindow}))
{
}

ProgramCommandWindows::~ProgramCommandWindows() = default;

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
    if (!seams_.worker) {
        ownWorker_ = std::make_unique<MachineWorker>(seams_.clock, seams_.prompter, RealtimeCalls{});
        ownWorker_->setReportIntervalMs(0);
        seams_.worker = ownWorker_.get();
    }
    files_.setFileUsedListener([this](const std::string& path) {
        recent_.add(path);
        if (recentMenu_)
            recentMenu_->listChanged();
    });
    // The main window, and the script named on the command line (no renumbering,
    // no check; a file that cannot be read is reported and leaves no current file).
    form1_ = std::make_unique<TForm1>(MainWindowParts{editor_, files_, openers_, actions_, seams_.settings,
                                                      seams_.port, seams_.clock, seams_.prompter, seams_.iniPath, seams_.workDir,
                                                      &lease_, seams_.worker});
    if (!seams_.scriptFile.empty())
        files_.loadFile(seams_.scriptFile);

    // Then the other windows in the program's order: the zero-point window, the
    // settings window, the line, arc, positioning and Z infeed dialogs, the
    // workpiece and motor-test windows, the pause and remark dialogs, About,
    // help, the loop dialog, the manual window, the text dialog and the toolbar.
    TForm1* form = form1_.get();
    dialogs_ = std::make_unique<ProgramCommandWindows>(
        editor_, seams_.prompter, seams_.settings, seams_.iniPath, form, *form->panel(),
        [form] { form->TrackBarZoom()->setValue(5); }); // redraws when the zoom changes
    CommandWindows& commands = dialogs_->windows();
    for (CommandDialog which : kCommandWindowDialogs)
        setOpener(which, commands.opener(which));
    actions_.provide(QStringLiteral("ColorButton4"), [&commands] { commands.openWorkpiece(); });
    actions_.provide(QStringLiteral("ColorButton13"), [&commands] { commands.openZeroPoint(); });
    const SetupSeams setup{seams_.settings, seams_.port,   seams_.clock, seams_.prompter, form1_->state(),
                           &lease_,         seams_.worker};
    einstellungen_ = new TFormEinstellungen(setup, seams_.iniPath, form1_.get());
    motor_ = new TFormMotor(setup, form1_.get());
    ueber_ = new TFormUeber(form1_.get());
    anleitung_ = new TFormAnleitung(form1_.get());
    manuell_ = new TFormManuell(setup, form1_.get());
    toolbar_ = new TFormToolbar(actions_, form1_.get());
    form1_->attachWindows(toolbar_, anleitung_, ueber_);
    new View3dLink(*form1_, seams_.settings); // "Ansicht / 3D-Ansicht...", owned by the main window

    // Extras: "Einstellungen..." and the settings button, "Motor-Test", and
    // the manual-control button.
    actions_.provide(QStringLiteral("ColorButton6"), [this] { showSettingsWindow(); });
    actions_.provide(QStringLiteral("ColorButton10"), [this] { showManualWindow(); });
    const auto menu = [this](const char* name, void (ProgramWindows::*show)()) {
        QAction* item = form1_->menuItem(QString::fromLatin1(name));
        item->setEnabled(true);
        QObject::connect(item, &QAction::triggered, form1_.get(), [this, show] { (this->*show)(); });
    };
    menu("MenuEinstellungen", &ProgramWindows::showSettingsWindow);
    menu("MenuMotorTest", &ProgramWindows::showMotorWindow);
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
                     [this] { exportieren(); });
    datei->insertAction(beenden, exportItem);
    datei->insertSeparator(beenden);
}

ProgramWindows::~ProgramWindows() = default;

bool ProgramWindows::machineActive()
{
    return editor_.Aktiv() || form1_->state().Aktiv || lease_.busy();
}

void ProgramWindows::showSettingsWindow()
{
    if (machineActive())
        return;
    einstellungen_->exec();
    // An open G-code file follows a changed travel per pulse.
    form1_->gcode().refresh();
}

// The export of what the machine runs: the script, or the open G-code file as
// converted for the machine's travel per pulse.
void ProgramWindows::exportieren()
{
    const double feed = exportFeedFromSettings(seams_.iniPath);
    GcodeView& gcode = form1_->gcode();
    if (!gcode.active()) {
        form1_->warnUnreadableLines();
        files_.exportieren(feed, seams_.settings);
        return;
    }
    std::shared_ptr<const GcodeProgram> program;
    try {
        program = gcode.runnable();
    } catch (const std::exception& error) {
        seams_.prompter.warn("Tarvelo!", std::string(kExportFailed) + "\n" + error.what());
        return;
    }
    const std::string& path = gcode.job().path();
    files_.exportieren(program->expanded, path.substr(path.find_last_of('/') + 1), feed, seams_.settings);
}

void ProgramWindows::showMotorWindow()
{
    motor_->exec();
}

void ProgramWindows::showManualWindow()
{
    if (machineActive())
        return;
    manuell_->exec();
}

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
