#include "ui/main_window/MainWindow.h"

#include "core/command_openers.h"
#include "core/file_commands.h"
#include "core/machine_settings.h"
#include "core/prompter.h"
#include "core/script_editor.h"
#include "core/script_line.h"
#include "core/numbers.h"
#include "machine/outputs.h"
#include "preview/preview.h"
#include "machine/port.h"
#include "preview/view_rules.h"
#include "ui/main_window/CommandButtons.h"
#include "ui/main_window/panels/GcodeList.h"
#include "ui/main_window/GcodeView.h"
#include "ui/main_window/JobControls.h"
#include "ui/info_windows/HelpWindow.h"
#include "ui/machine_bridge/MachineWorker.h"
#include "ui/platform/SingleInstance.h"
#include "ui/main_window/panels/PreviewImage.h"
#include "ui/main_window/panels/PreviewPanel.h"
#include "ui/main_window/panels/ScriptList.h"
#include "ui/main_window/StartUp.h"
#include "ui/main_window/Toolbar.h"
#include "ui/info_windows/AboutWindow.h"
#include "ui/widgets/StatusBar.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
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
    connect(toolbar_, &TFormToolbar::zoomMoved, TrackBarZoom_, &QSlider::setValue);
    connect(toolbar_, &TFormToolbar::closedByUser, this, &TForm1::toolbarClosedByUser);
    toolbar_->setZoom(TrackBarZoom_->value());
    // "Bearbeiten" with them: undo and redo change nothing while a job runs.
    job_->setLockedControls({Datei_, Bearbeiten_, Werkzeug_, Extras_, Hilfe_}, {TrackBarZoom_, toolbar_->zoomBar()});
}

// "Tarvelo 2.4b", and the current file's name after it when there is one; an
// open G-code file is named as read-only.
void TForm1::showTitle()
{
    QString title = QStringLiteral("Tarvelo ") + QString::fromStdString(state_.Ver);
    const std::string& file = parts_.files.DateiName();
    if (gcode_ && gcode_->active())
        title += QStringLiteral(" - ") + QFileInfo(QString::fromStdString(gcode_->job().path())).fileName() +
                 QStringLiteral(" (G-Code, schreibgeschützt)");
    else if (!file.empty())
        title += QStringLiteral(" - ") + QFileInfo(QString::fromStdString(file)).fileName();
    setWindowTitle(title);
}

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
    connect(job_, &JobControls::jobEnded, this, [this] {
        const QStringList waiting = std::exchange(waitingHandOvers_, {});
        for (const QString& fileName : waiting)
            receiveHandOver(fileName);
    });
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
    TrackBarZoom_->installEventFilter(this);
    makeZoomMenu();
    connect(TrackBarZoom_, &QSlider::valueChanged, this, &TForm1::TrackBarZoomChange);

    auto* status = new StatusBar(this);
    setStatusBar(status);
    machineLabel_ = new QLabel(QStringLiteral("Maschine: ") + QString::fromStdString(parts_.port.describe()), this);
    machineLabel_->setObjectName(QStringLiteral("MaschineLabel"));
    statusBar()->setSizeGripEnabled(false);
    status->addWhole(machineLabel_);
    if (parts_.worker) {
        auto* realtime = new QLabel(QString::fromStdString(parts_.worker->realtime().text()), this);
        realtime->setObjectName(QStringLiteral("EchtzeitLabel"));
        realtime->setToolTip(QStringLiteral("Ob die Maschinensteuerung mit Echtzeit-Priorität läuft "
                                            "(siehe README: rtkit oder Limits für die Gruppe lp)."));
        statusBar()->addWidget(realtime);
    }
    makeProgressDisplays();
}

// A slim progress bar and the time left at the status bar's right end, while a
// job runs. The bar is as high as a line of the window's font, and the status
// bar as high as the bar and its margins, so no text is cut.
void TForm1::makeProgressDisplays()
{
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("FortschrittBalken"));
    bar->setTextVisible(true);
    bar->setAlignment(Qt::AlignCenter);
    const int lineHeight = bar->fontMetrics().height();
    bar->setFixedSize(bar->fontMetrics().horizontalAdvance(QStringLiteral("00000 von 00000 Zeilen (100 %)")) + 12,
                      lineHeight + 2);
    auto* remaining = new QLabel(this);
    remaining->setObjectName(QStringLiteral("Restzeit"));
    remaining->setMinimumWidth(remaining->fontMetrics().horizontalAdvance(QStringLiteral("Restzeit: 00:00:00")) + 4);
    statusBar()->addPermanentWidget(remaining);
    statusBar()->addPermanentWidget(bar);
    statusBar()->setFixedHeight(std::max(16, lineHeight + 6));
    job_->setProgressDisplays(bar, remaining);
}

void TForm1::makeZoomMenu()
{
    TrackBarZoom_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* title = new QAction(QStringLiteral("Zoomfaktor"), TrackBarZoom_);
    title->setObjectName(QStringLiteral("Zoomfaktor"));
    title->setEnabled(false);
    TrackBarZoom_->addAction(title);
    for (int factor : view::kZoomFactors) {
        auto* item = new QAction(QStringLiteral("%1x").arg(factor), TrackBarZoom_);
        item->setObjectName(QStringLiteral("Zoom%1").arg(factor));
        connect(item, &QAction::triggered, this, [this, factor] { TrackBarZoom_->setValue(factor); });
        TrackBarZoom_->addAction(item);
    }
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
    gcodeList_ = new GcodeList(area_);
    gcodeList_->contextMenu()->addAction(menuItem(QStringLiteral("MenuAbMarkierterZeile")));
    std::vector<QAction*> editing;
    for (const char* name : {"ColorButton2", "ColorButton3", "ColorButton12", "ColorButton15", "ColorButton5",
                             "ColorButton14", "ColorButton11", "ColorButton8", "ColorButton9", "ColorButton16",
                             "ColorButton17", "SaveButton"})
        editing.push_back(parts_.actions.action(QString::fromUtf8(name)));
    for (const char* name : {"MenuHinzuladen", "MenuSpeichern", "MenuSpeichernUnter"})
        editing.push_back(menuItem(QString::fromUtf8(name)));
    gcode_ = new GcodeView(GcodeViewParts{parts_.settings, *panel_, *ListBox1_, *gcodeList_, *statusBar(),
                                          parts_.prompter, std::move(editing)},
                           this);
    job_->setGcodeView(gcode_);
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
    parts_.files.setGcodeOpener(
        [this](const std::string& path, std::string* failure) { return gcode_->open(path, failure); });
    parts_.files.setScriptListener([this] {
        gcode_->close();
        showUnreadableLines();
    });
    // The note goes once the lines it names are mended or deleted.
    parts_.editor.addListener([this](const ScriptChange& change) {
        if (change.lines && !unreadableNote_.isEmpty() && statusBar()->currentMessage() == unreadableNote_ &&
            unreadableLines(parts_.editor.lines()).empty())
            statusBar()->clearMessage();
    });
}

// A script line that the machine cannot read is passed over by the preview,
// the job and the export: named in the status bar when the script is opened,
// until it is mended...
void TForm1::showUnreadableLines()
{
    unreadableNote_ = QString::fromStdString(unreadableLinesNote(unreadableLines(parts_.editor.lines())));
    if (!unreadableNote_.isEmpty())
        statusBar()->showMessage(unreadableNote_);
}

// ...and in a message before a job or an export of the script.
void TForm1::warnUnreadableLines()
{
    if (gcode_->active() || job_->running())
        return;
    const std::vector<UnreadableLine> lines = unreadableLines(parts_.editor.lines());
    if (!lines.empty())
        parts_.prompter.warn(kFileErrorCaption, unreadableLinesMessage(lines));
}

QToolButton* TForm1::commandButton(const QString& name) const
{
    return area_->findChild<QToolButton*>(name, Qt::FindDirectChildrenOnly);
}

QAction* TForm1::menuItem(const QString& name) const { return menuBar()->findChild<QAction*>(name); }

void TForm1::receiveHandOver(const QString& fileName)
{
    if (job_->running()) {
        waitingHandOvers_ << fileName;
        return;
    }
    const QString name = fileName.trimmed();
    std::string failure;
    if (!name.isEmpty() && !parts_.files.loadFile(fileNameBytes(name).toStdString(), &failure)) {
        // The second start waits for this handler to return: tell it at once,
        // and show the message afterwards.
        QTimer::singleShot(0, this, [this, failure] { parts_.prompter.warn(kFileErrorCaption, failure); });
    }
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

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
    // A note put up before the window showed did not hide the texts under it
    // (they were not shown yet): once more now.
    if (!unreadableNote_.isEmpty() && statusBar()->currentMessage() == unreadableNote_) {
        statusBar()->clearMessage();
        statusBar()->showMessage(unreadableNote_);
    }
}

void TForm1::applyStartSettings(const StartSettings& start)
{
    ZeroPointAndWorkpiece& zeroPoint = panel_->zeroPointAndWorkpiece();
    zeroPoint.nullPunktX = view::zeroXFromText(start.zeroPoint.x).value_or(view::kZeroDefault);
    zeroPoint.nullPunktY = view::zeroYFromText(start.zeroPoint.y).value_or(view::kZeroDefault);
    zeroPoint.nullPunktAnzeigen = start.zeroPoint.visible;
    zeroPoint.werkstueckLaenge = "25";
    zeroPoint.werkstueckBreite = "50";
    zeroPoint.werkstueckNichtAnzeigen = true;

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

// ---- view control ----------------------------------------------------------

void TForm1::TrackBarZoomChange(int zoom)
{
    panel_->setZoom(zoom);
    if (toolbar_)
        toolbar_->setZoom(zoom);
}

void TForm1::wheelEvent(QWheelEvent* event) { event->accept(); }

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel does not change the zoom.
    if (event->type() == QEvent::Wheel && watched == TrackBarZoom_)
        return true;
    return QMainWindow::eventFilter(watched, event);
}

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
