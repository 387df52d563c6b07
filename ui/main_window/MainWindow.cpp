#include "ui/main_window/MainWindow.h"

#include "core/command_openers.h"
#include "core/file_commands.h"
#include "core/machine_settings.h"
#include "core/numbers.h"
#include "core/prompter.h"
#include "core/script_editor.h"
#include "core/script_line.h"
#include "preview/view_rules.h"
#include "ui/info_windows/AboutWindow.h"
#include "ui/info_windows/HelpWindow.h"
#include "ui/main_window/CommandButtons.h"
#include "ui/main_window/GcodeView.h"
#include "ui/main_window/GcodeViewSetup.h"
#include "ui/main_window/HandOverReceiver.h"
#include "ui/main_window/JobControls.h"
#include "ui/main_window/MainStatusBar.h"
#include "ui/main_window/StartUp.h"
#include "ui/main_window/Toolbar.h"
#include "ui/main_window/UnreadableLinesNote.h"
#include "ui/main_window/WindowTitle.h"
#include "ui/main_window/ZoomControl.h"
#include "ui/main_window/panels/GcodeList.h"
#include "ui/main_window/panels/PreviewImage.h"
#include "ui/main_window/panels/PreviewPanel.h"
#include "ui/main_window/panels/ScriptList.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QToolButton>
#include <QWheelEvent>

#include <utility>

namespace tarvelo {
namespace {

constexpr int kDesignWidth = 640;
constexpr int kDesignHeight = 460;
constexpr int kToolbarListWidening = 312;

// Places at the design size of 640 by 460, in the coordinates of the area
// under the menu bar.
constexpr int kLeft = 4;
constexpr int kImageTop = 10;
constexpr int kImageWidth = 594;
constexpr int kImageHeight = 232;
constexpr int kListTop = 272;
constexpr int kListWidth = 307;
constexpr int kListHeight = 128;
constexpr int kButtonAreaLeft = 318;

const char* const kFileErrorCaption = "Tarvelo!";

} // namespace

TForm1::TForm1(MainWindowParts parts, QWidget* parent) : QMainWindow(parent), parts_(std::move(parts))
{
    ensureUiResources();
    setObjectName(QStringLiteral("Form1"));
    setFont(windowFont());
    setWindowIcon(QIcon(QStringLiteral(":/icons/programm.svg")));
    setMinimumSize(kDesignWidth, kDesignHeight);

    // Creation: version and caption, the program's folder.
    state_.WorkDir = parts_.workDir;
    while (state_.WorkDir.size() > 1 && state_.WorkDir.back() == '/')
        state_.WorkDir.pop_back();
    showTitle();
    parts_.files.setFileNameListener([this] { showTitle(); });

    makeControls();
    makeMenus();
    provideCommands();
    makeGcodeView();
    resize(kDesignWidth, kDesignHeight);
}

TForm1::~TForm1() = default;

void TForm1::attachWindows(TFormToolbar* toolbar, TFormAnleitung* help, TFormUeber* about)
{
    toolbar_ = toolbar;
    anleitung_ = help;
    ueber_ = about;
    zoom_->attachToolbar(toolbar_);
    connect(toolbar_, &TFormToolbar::closedByUser, this, &TForm1::toolbarClosedByUser);
    // "Bearbeiten" with them: undo and redo change nothing while a job runs.
    job_->setLockedControls({Datei_, Bearbeiten_, Werkzeug_, Extras_, Hilfe_}, {TrackBarZoom_, toolbar_->zoomBar()});
}

void TForm1::showTitle() { setWindowTitle(mainWindowTitle(state_.Ver, parts_.files.DateiName(), gcode_)); }

void TForm1::makeControls()
{
    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(area_);

    panel_ = new PreviewPanel(parts_.editor, state_, parts_.prompter, area_);
    // Before the job's own handler: a start names the lines it will skip first.
    connect(parts_.actions.action(QStringLiteral("FraesBtn")), &QAction::triggered, this,
            [this] { warnUnreadableLines(); });
    job_ = new JobControls(JobControlsParts{state_, parts_.editor, *panel_, parts_.actions, parts_.port, parts_.clock,
                                            parts_.settings, parts_.prompter, parts_.iniPath, parts_.lease,
                                            parts_.worker},
                           this);
    handOvers_ = new HandOverReceiver(*this, *job_, parts_.files, parts_.prompter);
    ListBox1_ = new ScriptList(parts_.editor, area_);
    // A held job is for looking only: no line of the script is dragged to
    // another place while the job waits to go on with it.
    connect(job_, &JobControls::heldChanged, ListBox1_, [this](bool held) {
        ListBox1_->setLineDraggingAllowed(!held);
    });
    connect(ListBox1_, &ScriptList::editRequested, this, [this] { parts_.openers.openForEdit(); });

    for (const auto& info : kCommandButtons)
        makeCommandButton(info, parts_.actions.action(QString::fromUtf8(info.name)), area_);

    TrackBarZoom_ = makeZoomBar(area_);
    zoom_ = new ZoomControl(*TrackBarZoom_, *panel_, this);

    const JobProgressDisplays progress = makeMainStatusBar(*this, parts_.port, parts_.worker);
    job_->setProgressDisplays(progress.bar, progress.remaining);
}

void TForm1::makeMenus()
{
    auto addItem = [](QMenu* menu, const QString& text, const QString& name, QKeySequence shortcut = {}) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        action->setShortcut(shortcut);
        return action;
    };
    FileCommands& files = parts_.files;
    Datei_ = menuBar()->addMenu(QStringLiteral("Datei"));
    Datei_->setObjectName(QStringLiteral("MenuDatei"));
    connect(addItem(Datei_, QStringLiteral("Neu"), QStringLiteral("MenuNeu"), QKeySequence(Qt::CTRL | Qt::Key_N)),
            &QAction::triggered, this, [&files] { files.neu(); });
    connect(addItem(Datei_, QStringLiteral("Öffnen..."), QStringLiteral("MenuOeffnen")), &QAction::triggered, this,
            [&files] { files.oeffnen(); });
    connect(addItem(Datei_, QStringLiteral("G-Code öffnen..."), QStringLiteral("MenuGcodeOeffnen")),
            &QAction::triggered, this, [&files] { files.gcodeOeffnen(); });
    connect(addItem(Datei_, QStringLiteral("Hinzuladen..."), QStringLiteral("MenuHinzuladen"),
                    QKeySequence(Qt::CTRL | Qt::Key_H)),
            &QAction::triggered, this, [&files] { files.hinzuladen(); });
    Datei_->addSeparator();
    connect(addItem(Datei_, QStringLiteral("Speichern"), QStringLiteral("MenuSpeichern"),
                    QKeySequence(Qt::CTRL | Qt::Key_S)),
            &QAction::triggered, this, [&files] { files.speichern(); });
    connect(addItem(Datei_, QStringLiteral("Speichern unter..."), QStringLiteral("MenuSpeichernUnter")),
            &QAction::triggered, this, [&files] { files.speichernUnter(); });
    connect(addItem(Datei_, QStringLiteral("Beenden"), QStringLiteral("MenuBeenden")), &QAction::triggered, this,
            &QWidget::close);

    // Undo and redo of the script's changes; the editor refuses them while a job runs.
    ScriptEditor& editor = parts_.editor;
    Bearbeiten_ = menuBar()->addMenu(QStringLiteral("Bearbeiten"));
    Bearbeiten_->setObjectName(QStringLiteral("MenuBearbeiten"));
    QAction* undo = addItem(Bearbeiten_, QStringLiteral("Rückgängig"), QStringLiteral("MenuRueckgaengig"),
                            QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = addItem(Bearbeiten_, QStringLiteral("Wiederherstellen"), QStringLiteral("MenuWiederherstellen"),
                            QKeySequence(Qt::CTRL | Qt::Key_Y));
    connect(undo, &QAction::triggered, this, [&editor] { editor.undo(); });
    connect(redo, &QAction::triggered, this, [&editor] { editor.redo(); });
    // Off while a G-code file is open: nothing of the script is edited then.
    auto showHistory = [this, undo, redo, &editor] {
        const bool script = !gcode_ || !gcode_->active();
        undo->setEnabled(script && editor.undoCount() > 0);
        redo->setEnabled(script && editor.redoCount() > 0);
    };
    showHistory();
    editor.addListener([showHistory](const ScriptChange&) { showHistory(); });
    showHistory_ = showHistory;

    Ansicht_ = menuBar()->addMenu(QStringLiteral("Ansicht"));
    Ansicht_->setObjectName(QStringLiteral("MenuAnsicht"));
    Toolbar1_ = addItem(Ansicht_, QStringLiteral("Toolbar"), QStringLiteral("MenuToolbar"),
                        QKeySequence(Qt::CTRL | Qt::Key_T));
    Toolbar1_->setCheckable(true);
    connect(Toolbar1_, &QAction::triggered, this, &TForm1::ToolbarClick);

    Werkzeug_ = menuBar()->addMenu(QStringLiteral("Werkzeug"));
    Werkzeug_->setObjectName(QStringLiteral("MenuWerkzeug"));
    makeToolMenu(Werkzeug_);

    // The settings and motor-test windows enable their items when they are made.
    Extras_ = menuBar()->addMenu(QStringLiteral("Extras"));
    Extras_->setObjectName(QStringLiteral("MenuExtras"));
    addItem(Extras_, QStringLiteral("Einstellungen..."), QStringLiteral("MenuEinstellungen"))->setEnabled(false);
    addItem(Extras_, QStringLiteral("Motor-Test"), QStringLiteral("MenuMotorTest"))->setEnabled(false);
    // One item for the menu and the script list's context menu.
    QAction* fromLine = addItem(Extras_, QStringLiteral("Ab markierter Zeile fräsen"),
                                QStringLiteral("MenuAbMarkierterZeile"));
    ListBox1_->contextMenu()->addSeparator();
    ListBox1_->contextMenu()->addAction(fromLine);
    connect(fromLine, &QAction::triggered, this, [this] { warnUnreadableLines(); }); // before the job's handler
    job_->setRunFromLineItem(fromLine);

    Hilfe_ = menuBar()->addMenu(QStringLiteral("Hilfe"));
    Hilfe_->setObjectName(QStringLiteral("MenuHilfe"));
    connect(addItem(Hilfe_, QStringLiteral("Über..."), QStringLiteral("MenuUeber")), &QAction::triggered, this, [this] {
        ueber_->prepare(QString::fromStdString(state_.Ver), parts_.iniPath);
        ueber_->exec();
    });
    connect(addItem(Hilfe_, QStringLiteral("Hilfe"), QStringLiteral("MenuHilfeAnzeigen")), &QAction::triggered, this,
            [this] {
                anleitung_->openHelp(QString::fromStdString(state_.WorkDir));
                anleitung_->exec();
            });
}

void TForm1::makeToolMenu(QMenu* menu)
{
    tools_ = new QActionGroup(this);
    tools_->setExclusive(true);
    for (int diameter : view::kToolDiameters) {
        QAction* action = menu->addAction(diameter == 0 ? QStringLiteral("Ohne")
                                                        : QStringLiteral("Fräser D=%1mm").arg(diameter));
        action->setObjectName(QStringLiteral("MenuFraeser%1").arg(diameter));
        action->setCheckable(true);
        action->setChecked(diameter == 0);
        tools_->addAction(action);
        connect(action, &QAction::triggered, this, [this, diameter] { panel_->setFraeser(diameter); });
    }
}

// The buttons whose commands this window carries: the file buttons and Reframe.
void TForm1::provideCommands()
{
    CommandActions& actions = parts_.actions;
    FileCommands& files = parts_.files;
    actions.provide(QStringLiteral("ButtonNeu"), [&files] { files.neu(); });
    actions.provide(QStringLiteral("ButtonOeffnen"), [&files] { files.oeffnen(); });
    actions.provide(QStringLiteral("SaveButton"), [&files] { files.speichern(); });
    actions.provide(QStringLiteral("ColorButton1"), [this] { panel_->reframe(); });
}

// A G-code file opens as a read-only job in place of the script: its list
// stands where the script list stands, and every command that edits the
// script is off until "Neu" or a script brings the script back.
void TForm1::makeGcodeView()
{
    const GcodeViewMade made = setUpGcodeView({*area_, *menuBar(), parts_.actions, parts_.files, *job_,
                                               parts_.settings, *panel_, *ListBox1_, *statusBar(), parts_.prompter},
                                              this);
    gcodeList_ = made.list;
    gcode_ = made.view;
    connect(gcode_, &GcodeView::changed, this, [this] {
        showTitle();
        showHistory_();
    });
    connect(job_, &JobControls::holdMessage, this, [this](const QString& message) {
        if (message.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(message);
    });
    unreadable_ = std::make_unique<UnreadableLinesNote>(parts_.editor, *statusBar(), parts_.prompter, *gcode_, *job_);
    // After the G-code view, which has left the G-code file by then.
    parts_.files.addDocumentListener([this](FileCommands::DocumentChange change) {
        if (change == FileCommands::DocumentChange::ScriptShown)
            unreadable_->showOnOpen();
    });
}

void TForm1::warnUnreadableLines() { unreadable_->warn(); }

QToolButton* TForm1::commandButton(const QString& name) const
{
    return area_->findChild<QToolButton*>(name, Qt::FindDirectChildrenOnly);
}

QAction* TForm1::menuItem(const QString& name) const { return menuBar()->findChild<QAction*>(name); }

void TForm1::receiveHandOver(const QString& fileName) { handOvers_->receive(fileName); }

// ---- start -----------------------------------------------------------------

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    applyStartSettings(readSettingsAtStart(parts_.iniPath, parts_.settings, parts_.prompter));

    state_.keineAnpassung = false;
    state_.Abbruch = false;
    state_.FraesAbbruch = false;
    state_.Einfaerben = false;
    state_.FraesVorgang = false;
    state_.FindeElement = -1;
    state_.Fraeser = 0;
    panel_->setImageSize(panel_->Image1()->width(), panel_->Image1()->height()); // a new BildPuffer

    switchOutputsOff();

    if (parts_.editor.count() == 0)
        parts_.editor.replaceLines({std::string(kStartLine)});
    panel_->MachGitter();
    panel_->NeuZeichnen();
    // A G-code file named on the command line was converted before the
    // settings were read: again with the machine's travel per pulse.
    gcode_->refresh();
    gcode_->showNotesAgain();
    unreadable_->showAgain();
}

void TForm1::applyStartSettings(const StartSettings& start)
{
    applyStartZeroPoint(panel_->zeroPointAndWorkpiece(), start.zeroPoint);

    resize(startWindowSize(start.window, QSize(kDesignWidth, kDesignHeight), screen()));
    if (const QScreen* desktop = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(desktop->availableGeometry().center());
        move(frame.topLeft());
    }

    TrackBarZoom_->setValue(view::clampZoom(start.window.zoom));
    toolbar_->setZoom(TrackBarZoom_->value());

    Toolbar1_->setChecked(start.window.toolbar);
    if (Toolbar1_->isChecked()) {
        Toolbar1_->setChecked(false);
        Toolbar1_->trigger();
    }
}

void TForm1::switchOutputsOff()
{
    switchOutputsOffAtStart(parts_.port, parts_.settings, parts_.prompter);
    state_.SpindelEin = false;
    state_.KuehlungEin = false;
}

// ---- resizing ----------------------------------------------------------------

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (width() < kDesignWidth || height() < kDesignHeight)
        return;
    layoutControls();
    if (!state_.keineAnpassung)
        panel_->redrawAll();
}

// Explicit places rather than layouts, so that every control sits exactly where
// the window's resize rule puts it.
void TForm1::layoutControls()
{
    const int wider = width() - kDesignWidth;
    const int h = static_cast<int>(roundHalfEven((height() - kDesignHeight) / 2.0));

    panel_->move(kLeft, kImageTop);
    panel_->setImageSize(kImageWidth + wider, kImageHeight + h);

    const int listTop = kListTop + h;
    ListBox1_->setGeometry(kLeft, listTop, kListWidth + wider + listExtraWidth_, kListHeight + h);
    if (gcodeList_)
        gcodeList_->setGeometry(ListBox1_->geometry());
    placeCommandRows(area_, kButtonAreaLeft + wider, listTop);
    // While the floating toolbar stands in for the buttons, the widened list
    // takes their place; the buttons are hidden so that no strip of them peeks
    // out beside it.
    const bool buttonsShown = listExtraWidth_ == 0;
    for (const auto& info : kCommandButtons)
        commandButton(QString::fromUtf8(info.name))->setVisible(buttonsShown);
    TrackBarZoom_->setVisible(buttonsShown);
}

void TForm1::wheelEvent(QWheelEvent* event) { event->accept(); }

// ---- floating toolbar --------------------------------------------------------

void TForm1::ToolbarClick()
{
    // The action has already toggled its check mark.
    if (Toolbar1_->isChecked()) {
        toolbar_->show();
        listExtraWidth_ += kToolbarListWidening;
    } else {
        toolbar_->hide();
        listExtraWidth_ -= kToolbarListWidening;
    }
    layoutControls();
}

void TForm1::toolbarClosedByUser()
{
    Toolbar1_->setChecked(false);
    listExtraWidth_ -= kToolbarListWidening;
    layoutControls();
}

// ---- closing -------------------------------------------------------------------

void TForm1::closeEvent(QCloseEvent* event)
{
    // During a job: the job ends by the abort path, every output is switched
    // off, then the window closes as usual.
    if (job_->running()) {
        job_->stopForClose([this] { close(); });
        event->ignore();
        return;
    }
    // A save that did not happen (refused, or its file dialog cancelled) keeps
    // the window open instead of throwing the changes away.
    const bool closing = parts_.files.mayClose();
    writeWindowState();
    if (!closing) {
        event->ignore();
        return;
    }
    state_.keineAnpassung = true;
    panel_->Timer1().stop();
    if (toolbar_)
        toolbar_->hide();
    panel_->releaseBildPuffer();
    event->accept();
}

void TForm1::writeWindowState()
{
    WindowSettings window;
    window.zoom = TrackBarZoom_->value();
    window.height = height();
    window.width = width();
    window.toolbar = Toolbar1_->isChecked();
    try {
        saveWindowState(parts_.iniPath, window);
    } catch (const std::exception& error) {
        parts_.prompter.warn(kFileErrorCaption, error.what());
    }
}

} // namespace tarvelo
