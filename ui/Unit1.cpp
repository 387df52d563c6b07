/*
 * Builds the main window and keeps its preview in step with the script list. Every draw takes a
 * fresh ViewState from the zoom bar, scroll bars, zero point and tool; zoom, tool choice and
 * resizing redraw grid, zero point and script in that order, while scrolling redraws only the
 * script. The floating toolbar mirrors the command buttons, zoom and abort state in both
 * directions. The first show loads the settings, resets state_, switches the outputs off and
 * draws; closing asks about unsaved changes and stores size, zoom and toolbar state for the next
 * start.
 */
#include "ui/Unit1.h"

#include "core/file_error.h"
#include "core/numbers.h"
#include "core/prompter.h"
#include "core/script_line.h"
#include "core/settings_file_check.h"
#include "preview/preview.h"
#include "machine/port.h"
#include "ui/CommandButtons.h"
#include "ui/Kurzanleitung.h"
#include "ui/MainInstance.h"
#include "ui/PreviewImage.h"
#include "ui/Toolbar.h"
#include "ui/Ueber.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

namespace tarvelo {
namespace {

// The design size is also the window's minimum size; resizeEvent lays nothing out below it.
constexpr int kDesignWidth = 640;
constexpr int kDesignHeight = 460;
// Width added to the script list while the floating toolbar is shown, so the list covers the
// button area the toolbar takes over.
constexpr int kToolbarListWidening = 312;

// Places at the design size of 640 by 460, in the coordinates of the area
// under the menu bar.
constexpr int kLeft = 4;
constexpr int kImageTop = 10;
constexpr int kImageWidth = 594;
constexpr int kImageHeight = 232;
constexpr int kScrollBarThickness = 17;
// Just below the image: 10 + 232 leaves a 2-pixel gap to 244.
constexpr int kScrollBarXTop = 244;
constexpr int kListTop = 272;
constexpr int kListWidth = 307;
constexpr int kListHeight = 128;
constexpr int kButtonAreaLeft = 318;

// Diameters in mm offered in the Werkzeug menu, after "Ohne" with 0.
constexpr int kToolDiameters[] = {1, 2, 4, 5, 6, 8, 10, 12, 16, 20};
// Entries of the zoom bar's context menu; a stored start zoom is clamped to 2..50 instead.
constexpr int kZoomFactors[] = {5, 10, 15, 20, 25, 30, 40, 50};

const char* const kFileErrorCaption = "Tarvelo!";
const char* const kCaption = "Tarvelo";

// A hand cursor from its SVG picture, hot spot in the middle; the system's hand
// where the picture is missing.
QCursor svgCursor(const QString& path, Qt::CursorShape fallback)
{
    // A missing file or a picture the renderer cannot read both give the system cursor.
    if (!QFile::exists(path))
        return QCursor(fallback);
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return QCursor(fallback);
    // Filled transparent first, so only what the picture draws shows in the cursor; the hot spot
    // 16, 16 is the middle of the 32 by 32 pixmap.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    return QCursor(pixmap, 16, 16);
}

QLabel* makeLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

// canvas_ starts at the design image size; FormShow and resizeEvent size it to the image widget
// later.
TForm1::TForm1(MainWindowSeams seams, QWidget* parent)
    : QMainWindow(parent), seams_(std::move(seams)), canvas_(kImageWidth, kImageHeight)
{
    ensureUiResources();
    setObjectName(QStringLiteral("Form1"));
    setFont(windowFont());
    setWindowIcon(QIcon(QStringLiteral(":/icons/programm.svg")));
    setMinimumSize(kDesignWidth, kDesignHeight);

    // Creation: version and caption, the program's folder, the script named
    // on the command line, the cursors.
    setWindowTitle(QStringLiteral("Tarvelo ") + QString::fromStdString(state_.Ver));
    // Trailing slashes are stripped but a lone "/" stays: "/opt/tarvelo//" becomes "/opt/tarvelo".
    state_.WorkDir = seams_.workDir;
    while (state_.WorkDir.size() > 1 && state_.WorkDir.back() == '/')
        state_.WorkDir.pop_back();

    // Controls come first: loadCursors needs Image1_ and connectToolbar needs TrackBarZoom_.
    makeControls();
    makeMenus();
    loadCursors();

    toolbar_ = new TFormToolbar(this);
    anleitung_ = new TFormAnleitung(this);
    ueber_ = new TFormUeber(this);
    // Runs only after toolbar_ exists, since it connects to it and copies the current zoom into
    // it.
    connectToolbar();

    // While the mouse is held on the preview, panStep reads the global cursor every 25 ms.
    Timer1_.setInterval(25);
    connect(&Timer1_, &QTimer::timeout, this, [this] { panStep(QCursor::pos()); });

    resize(kDesignWidth, kDesignHeight);
    // A script that cannot be read is reported and leaves the list empty, which FormShow then
    // fills with the start line.
    if (!seams_.scriptFile.empty())
        loadScriptFile(seams_.scriptFile);
}

TForm1::~TForm1() = default;

void TForm1::makeControls()
{
    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(area_);

    makePreview(area_);

    ListBox1_ = new QListWidget(area_);
    ListBox1_->setObjectName(QStringLiteral("ListBox1"));
    // Several families with a monospace hint, so a system without the first still gets a
    // fixed-width list.
    QFont listFont;
    listFont.setFamilies({QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono"),
                          QStringLiteral("Liberation Mono")});
    listFont.setStyleHint(QFont::Monospace);
    listFont.setPixelSize(13);
    listFont.setBold(true);
    ListBox1_->setFont(listFont);
    QPalette listColours = ListBox1_->palette();
    listColours.setColor(QPalette::Base, QColor(255, 251, 240)); // cream
    listColours.setColor(QPalette::Text, QColor(128, 0, 0));     // maroon
    ListBox1_->setPalette(listColours);

    // The buttons must be direct children of area_, because commandButton only searches there.
    for (const auto& info : kCommandButtons)
        makeCommandButton(info, area_);
    commandButton(QStringLiteral("ButtonAbbruch"))->setEnabled(false);
    // The filter passes each change of this button's enabled state on to the toolbar's copy.
    commandButton(QStringLiteral("ButtonAbbruch"))->installEventFilter(this);
    connect(commandButton(QStringLiteral("ColorButton1")), &QToolButton::clicked, this,
            &TForm1::ColorButton1Click);

    TrackBarZoom_ = makeZoomBar(area_);
    // The filter swallows wheel events on the zoom bar.
    TrackBarZoom_->installEventFilter(this);
    makeZoomMenu();
    connect(TrackBarZoom_, &QSlider::valueChanged, this, &TForm1::TrackBarZoomChange);

    makeJobDisplays(area_);

    machineLabel_ = makeLabel(QStringLiteral("Maschine: ") + QString::fromStdString(seams_.port.describe()),
                              QStringLiteral("MaschineLabel"), this);
    statusBar()->setSizeGripEnabled(false);
    // A fixed 16-pixel status bar without a size grip, carrying only the machine label.
    statusBar()->setFixedHeight(16);
    statusBar()->addWidget(machineLabel_);
}

void TForm1::makePreview(QWidget* area)
{
    Image1_ = new PreviewImage(area);
    Image1_->setObjectName(QStringLiteral("Image1"));
    // The widget shows canvas_'s image through this pointer; canvas_ is a member and lives as long
    // as the window.
    Image1_->setImage(&canvas_.image());
    connect(Image1_, &PreviewImage::pressed, this, &TForm1::Image1MouseDown);
    connect(Image1_, &PreviewImage::released, this, &TForm1::Image1MouseUp);

    ScrollBarX_ = new QScrollBar(Qt::Horizontal, area);
    ScrollBarX_->setObjectName(QStringLiteral("ScrollBarX"));
    // X runs from -200, Y from -150; TrackBarZoomChange later sets the maxima from the zoom.
    ScrollBarX_->setRange(-200, 400);
    ScrollBarX_->setPageStep(0);
    ScrollBarY_ = new QScrollBar(Qt::Vertical, area);
    ScrollBarY_->setObjectName(QStringLiteral("ScrollBarY"));
    ScrollBarY_->setRange(-150, 350);
    ScrollBarY_->setPageStep(0);
    for (QScrollBar* bar : {ScrollBarX_, ScrollBarY_}) {
        bar->installEventFilter(this);
        // Any change of either offset redraws the script; the grid is not redrawn here.
        connect(bar, &QScrollBar::valueChanged, this, [this] { NeuZeichnen(); });
    }

    // Pen position and summed infeed at the preview's top right.
    readOuts_ = new QWidget(area);
    readOuts_->setObjectName(QStringLiteral("Positionsanzeige"));
    // Moved to the image's top right by layoutControls on each layout.
    readOuts_->resize(96, 56);
    makeLabel(QStringLiteral("X"), QStringLiteral("StaticText1"), readOuts_)->setGeometry(2, 0, 12, 13);
    makeLabel(QStringLiteral("0"), QStringLiteral("XPos"), readOuts_)->setGeometry(16, 0, 78, 13);
    makeLabel(QStringLiteral("Y"), QStringLiteral("StaticText2"), readOuts_)->setGeometry(2, 14, 12, 13);
    makeLabel(QStringLiteral("0"), QStringLiteral("YPos"), readOuts_)->setGeometry(16, 14, 78, 13);
    makeLabel(QStringLiteral(" Z in mm"), QStringLiteral("StaticText5"), readOuts_)->setGeometry(2, 28, 92, 13);
    makeLabel(QStringLiteral("0"), QStringLiteral("ZPosmm"), readOuts_)->setGeometry(16, 42, 78, 13);
}

void TForm1::makeJobDisplays(QWidget* area)
{
    // fromBottom is the distance of a row above the image's bottom edge, so the rows follow the
    // image as it grows.
    struct Row {
        const char* label;
        const char* labelName;
        const char* ist;
        const char* soll;
        int fromBottom;
    };
    const Row rows[] = {
        {" X", "StaticText3", "XWertIst", "XWertSoll", 39},
        {"Y", "StaticText4", "YWertIst", "YWertSoll", 27},
        {"Z", "StaticText8", "ZWertIst", "ZWertSoll", 15},
    };
    // Every display is 12 pixels high, starts hidden and is recorded with its x and fromBottom for
    // layoutControls.
    auto add = [&](QWidget* w, int x, int width, int fromBottom) {
        w->resize(width, 12);
        w->hide();
        jobDisplays_.push_back({w, x, fromBottom});
    };
    for (const Row& row : rows) {
        add(makeLabel(QString::fromUtf8(row.label), QString::fromUtf8(row.labelName), area), 6, 14, row.fromBottom);
        add(makeLabel(QStringLiteral("0"), QString::fromUtf8(row.ist), area), 22, 56, row.fromBottom);
        add(makeLabel(QStringLiteral("0"), QString::fromUtf8(row.soll), area), 80, 56, row.fromBottom);
    }
    // The P row shares the Z row's height of 15, further right from x 140.
    add(makeLabel(QStringLiteral("P"), QStringLiteral("StaticText7"), area), 140, 12, 15);
    add(makeLabel(QStringLiteral("0"), QStringLiteral("PauseIst"), area), 154, 56, 15);
    add(makeLabel(QStringLiteral("0"), QStringLiteral("PauseSoll"), area), 212, 56, 15);
}

void TForm1::makeZoomMenu()
{
    // A right click on the bar shows its actions: a disabled title as heading, then one item per
    // factor.
    TrackBarZoom_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* title = new QAction(QStringLiteral("Zoomfaktor"), TrackBarZoom_);
    title->setObjectName(QStringLiteral("Zoomfaktor"));
    title->setEnabled(false);
    TrackBarZoom_->addAction(title);
    for (int factor : kZoomFactors) {
        auto* item = new QAction(QStringLiteral("%1x").arg(factor), TrackBarZoom_);
        item->setObjectName(QStringLiteral("Zoom%1").arg(factor));
        // Setting the value runs TrackBarZoomChange as a move of the bar would; choosing the
        // current factor changes nothing.
        connect(item, &QAction::triggered, this, [this, factor] { TrackBarZoom_->setValue(factor); });
        TrackBarZoom_->addAction(item);
    }
}

void TForm1::makeMenus()
{
    // With no shortcut given, the action gets an empty key sequence.
    auto addItem = [](QMenu* menu, const QString& text, const QString& name,
                          QKeySequence shortcut = {}) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        action->setShortcut(shortcut);
        return action;
    };
    // Items without an action here belong to the file, settings and motor-test
    // windows; they exist and do nothing yet.
    Datei_ = menuBar()->addMenu(QStringLiteral("Datei"));
    Datei_->setObjectName(QStringLiteral("MenuDatei"));
    addItem(Datei_, QStringLiteral("Neu"), QStringLiteral("MenuNeu"), QKeySequence(Qt::CTRL | Qt::Key_N));
    addItem(Datei_, QStringLiteral("Öffnen..."), QStringLiteral("MenuOeffnen"));
    addItem(Datei_, QStringLiteral("Hinzuladen..."), QStringLiteral("MenuHinzuladen"),
            QKeySequence(Qt::CTRL | Qt::Key_H));
    Datei_->addSeparator();
    addItem(Datei_, QStringLiteral("Speichern"), QStringLiteral("MenuSpeichern"), QKeySequence(Qt::CTRL | Qt::Key_S));
    addItem(Datei_, QStringLiteral("Speichern unter..."), QStringLiteral("MenuSpeichernUnter"));
    // Beenden goes through close(), and so through closeEvent's question about unsaved changes.
    connect(addItem(Datei_, QStringLiteral("Beenden"), QStringLiteral("MenuBeenden")), &QAction::triggered,
            this, &QWidget::close);

    Ansicht_ = menuBar()->addMenu(QStringLiteral("Ansicht"));
    Ansicht_->setObjectName(QStringLiteral("MenuAnsicht"));
    Toolbar1_ = addItem(Ansicht_, QStringLiteral("Toolbar"), QStringLiteral("MenuToolbar"),
                        QKeySequence(Qt::CTRL | Qt::Key_T));
    // Being checkable, the action toggles its own check before ToolbarClick runs.
    Toolbar1_->setCheckable(true);
    connect(Toolbar1_, &QAction::triggered, this, &TForm1::ToolbarClick);

    Werkzeug_ = menuBar()->addMenu(QStringLiteral("Werkzeug"));
    Werkzeug_->setObjectName(QStringLiteral("MenuWerkzeug"));
    makeToolMenu(Werkzeug_);

    Extras_ = menuBar()->addMenu(QStringLiteral("Extras"));
    Extras_->setObjectName(QStringLiteral("MenuExtras"));
    addItem(Extras_, QStringLiteral("Einstellungen..."), QStringLiteral("MenuEinstellungen"));
    addItem(Extras_, QStringLiteral("Motor-Test"), QStringLiteral("MenuMotorTest"));

    Hilfe_ = menuBar()->addMenu(QStringLiteral("Hilfe"));
    Hilfe_->setObjectName(QStringLiteral("MenuHilfe"));
    connect(addItem(Hilfe_, QStringLiteral("Über..."), QStringLiteral("MenuUeber")), &QAction::triggered,
            this, &TForm1::showAbout);
    connect(addItem(Hilfe_, QStringLiteral("Hilfe"), QStringLiteral("MenuHilfeAnzeigen")), &QAction::triggered,
            this, &TForm1::showHelp);
}

void TForm1::makeToolMenu(QMenu* menu)
{
    // Exclusive, so choosing one tool unchecks the one before.
    tools_ = new QActionGroup(this);
    tools_->setExclusive(true);
    auto addTool = [this, menu](const QString& text, int diameter) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QStringLiteral("MenuFraeser%1").arg(diameter));
        action->setCheckable(true);
        action->setData(diameter);
        tools_->addAction(action);
        // The diameter goes into state_, then grid, zero point and script are redrawn with it.
        connect(action, &QAction::triggered, this, [this, diameter] {
            state_.Fraeser = diameter;
            MachGitter();
            MachNullPunkt();
            NeuZeichnen();
        });
        return action;
    };
    // Checked at start to match FormShow setting Fraeser to 0.
    addTool(QStringLiteral("Ohne"), 0)->setChecked(true);
    for (int diameter : kToolDiameters)
        addTool(QStringLiteral("Fräser D=%1mm").arg(diameter), diameter);
}

void TForm1::connectToolbar()
{
    connect(toolbar_, &TFormToolbar::buttonClicked, this, [this](const QString& name) {
        // The main window's button of the same name is clicked, so its own handlers run; a name
        // without such a button does nothing.
        if (QToolButton* own = commandButton(name))
            own->click();
    });
    // The main bar's TrackBarZoomChange calls toolbar_->setZoom, whose signal blocker ends the
    // round trip there.
    connect(toolbar_, &TFormToolbar::zoomMoved, TrackBarZoom_, &QSlider::setValue);
    connect(toolbar_, &TFormToolbar::closedByUser, this, &TForm1::toolbarClosedByUser);
    // Without this the toolbar's bar would start at its own default until the first zoom change.
    toolbar_->setZoom(TrackBarZoom_->value());
}

void TForm1::loadCursors()
{
    // HandA is shown over the preview, HandB replaces it while panning.
    handA_ = svgCursor(QStringLiteral(":/cursors/HandA.svg"), Qt::OpenHandCursor);
    handB_ = svgCursor(QStringLiteral(":/cursors/HandB.svg"), Qt::ClosedHandCursor);
    Image1_->setCursor(handA_);
}

QToolButton* TForm1::commandButton(const QString& name) const
{
    return area_->findChild<QToolButton*>(name, Qt::FindDirectChildrenOnly);
}

// ---- the preview ---------------------------------------------------------------

ViewState TForm1::viewState() const
{
    // Built afresh for each draw, so every pass sees the current zoom, offsets, zero point,
    // workpiece and tool.
    ViewState view;
    view.zoom = TrackBarZoom_->value();
    view.scrollX = ScrollBarX_->value();
    view.scrollY = ScrollBarY_->value();
    view.zeroX = zeroPoint_.nullPunktX;
    view.zeroY = zeroPoint_.nullPunktY;
    view.markerVisible = zeroPoint_.nullPunktAnzeigen;
    view.workpieceLength = zeroPoint_.werkstueckLaenge;
    view.workpieceWidth = zeroPoint_.werkstueckBreite;
    view.outlineHidden = zeroPoint_.werkstueckNichtAnzeigen;
    view.fraeser = state_.Fraeser;
    return view;
}

void TForm1::MachGitter()
{
    machGitter(canvas_, viewState());
    showPicture();
}

void TForm1::MachNullPunkt()
{
    // A ConversionError is reported, yet the readouts and the picture are still shown.
    try {
        machNullPunkt(canvas_, viewState(), readouts_);
    } catch (const ConversionError& error) {
        reportPreviewError(error.what());
    }
    showReadouts();
    showPicture();
}

void TForm1::NeuZeichnen()
{
    PassFlags flags;
    flags.fraesVorgang = state_.FraesVorgang;
    flags.zeile = state_.Zeile;
    flags.einfaerben = state_.Einfaerben;
    flags.findeElement = state_.FindeElement;
    // An error comes back as a value; a pass without one clears lastPreviewError_, so the same
    // error is reported again if it returns later.
    const std::optional<PassError> error = pass_.neuZeichnen(canvas_, viewState(), scriptLines(), flags, readouts_);
    showReadouts();
    showPicture();
    if (error)
        reportPreviewError(error->message);
    else
        lastPreviewError_.clear();
}

void TForm1::showReadouts()
{
    // The labels are looked up by the names makePreview gave them; each must exist.
    findChild<QLabel*>(QStringLiteral("XPos"))->setText(QString::number(readouts_.xPos));
    findChild<QLabel*>(QStringLiteral("YPos"))->setText(QString::number(readouts_.yPos));
    findChild<QLabel*>(QStringLiteral("ZPosmm"))->setText(QString::fromStdString(readouts_.zPosmm));
}

// A line that cannot be drawn is reported once: a resize or scroll that draws
// the same script again does not raise the same box again and again.
void TForm1::reportPreviewError(const std::string& message)
{
    // Equal to the last reported message: no new box.
    if (message == lastPreviewError_)
        return;
    lastPreviewError_ = message;
    seams_.prompter.ask(kCaption, message, PromptIcon::Error, PromptButtons::Ok);
}

void TForm1::showPicture()
{
    canvas_.image(); // ends the painting, so the widget shows every pixel drawn
    Image1_->update();
}

std::vector<std::string> TForm1::scriptLines() const
{
    std::vector<std::string> lines;
    // Reserves the list's size up front, one string per list row.
    lines.reserve(static_cast<std::size_t>(ListBox1_->count()));
    for (int i = 0; i < ListBox1_->count(); ++i)
        lines.push_back(ListBox1_->item(i)->text().toStdString());
    return lines;
}

bool TForm1::loadScriptFile(const std::string& path)
{
    ScriptText script;
    try {
        // On failure the list, encoding and file name stay as they were and the caller gets false.
        script = readScriptFile(path);
    } catch (const std::exception& error) { // FileError, or a code page the system lacks
        seams_.prompter.warn(kFileErrorCaption, error.what());
        return false;
    }
    // The list is replaced only after a successful read; the file's encoding is kept with it.
    ListBox1_->clear();
    for (const std::string& line : script.lines)
        ListBox1_->addItem(QString::fromStdString(line));
    scriptEncoding_ = script.encoding;
    state_.DateiName = path;
    return true;
}

void TForm1::receiveHandOver(const QString& fileName)
{
    const QString name = fileName.trimmed();
    // A blank name loads nothing but still brings the window forward; the redraw follows only a
    // successful load.
    if (!name.isEmpty() && loadScriptFile(fileNameBytes(name).toStdString()))
        NeuZeichnen();
    // A minimised window is restored first, since raising alone would leave it minimised.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

// ---- start -----------------------------------------------------------------

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // shown_ makes FormShow run on the first show only, so restoring or reshowing the window does
    // not reload settings.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    StartSettings start;
    // A folder or a device in the settings file's place reads as empty; say so.
    if (const auto problem = settingsFileProblem(seams_.iniPath))
        seams_.prompter.warn(kFileErrorCaption, *problem + "\nTarvelo startet mit den Standardeinstellungen.");
    // On failure start keeps the values it was constructed with and the user is told so.
    try {
        start = loadAllSettings(seams_.iniPath, seams_.settings);
    } catch (const std::exception& error) {
        seams_.prompter.warn(kFileErrorCaption,
                             std::string(error.what()) +
                                 "\nTarvelo startet mit den Standardeinstellungen.");
    }
    // Runs on success and on failure alike.
    applyStartSettings(start);

    state_.keineAnpassung = false;
    state_.Aendern = false;
    state_.Aktiv = false;
    state_.NeuHinzugefuegt = false;
    state_.Abbruch = false;
    state_.FraesAbbruch = false;
    state_.Einfaerben = false;
    state_.FraesVorgang = false;
    state_.FindeElement = -1;
    // 0 matches the "Ohne" entry checked in the tool menu.
    state_.Fraeser = 0;
    // The canvas takes the image widget's current size before anything is drawn.
    canvas_.resize(Image1_->width(), Image1_->height()); // a new BildPuffer

    // Outputs are switched off before the first draw.
    switchOutputsOff();

    // An empty list gets the start line, so there is always a line to draw and select.
    if (ListBox1_->count() == 0)
        ListBox1_->addItem(QString::fromUtf8(kStartLine.data(), static_cast<int>(kStartLine.size())));
    MachGitter();
    NeuZeichnen();
}

void TForm1::applyStartSettings(const StartSettings& start)
{
    long long value = 0;
    // An unparsable value falls back to 5: "12" gives 12, "abc" gives 5.
    zeroPoint_.nullPunktX = tryParseInteger(start.zeroPoint.x, value) ? static_cast<int>(value) : 5;
    zeroPoint_.nullPunktY = tryParseInteger(start.zeroPoint.y, value) ? static_cast<int>(value) : 5;
    zeroPoint_.nullPunktAnzeigen = start.zeroPoint.visible;
    // The workpiece is not read from the settings: always 25 by 50, outline hidden.
    zeroPoint_.werkstueckLaenge = "25";
    zeroPoint_.werkstueckBreite = "50";
    zeroPoint_.werkstueckNichtAnzeigen = true;

    // A stored size larger than the desktop (a hand-edited or damaged file)
    // would only give a window and preview image nobody can see.
    QSize limit(kDesignWidth, kDesignHeight);
    if (const QScreen* desktop = screen())
        limit = limit.expandedTo(desktop->availableVirtualSize());
    // Each stored size is clamped between the design size and the desktop: on a 1920 by 1040
    // desktop a stored width of 5000 gives 1920 and 300 gives 640.
    const int width = static_cast<int>(std::clamp<long long>(start.window.width, kDesignWidth, limit.width()));
    const int height = static_cast<int>(std::clamp<long long>(start.window.height, kDesignHeight, limit.height()));
    resize(width, height);
    if (const QScreen* desktop = screen()) {
        QRect frame = frameGeometry();
        // The frame, not the client area, is centred on the screen's available area.
        frame.moveCenter(desktop->availableGeometry().center());
        move(frame.topLeft());
    }

    // A stored zoom of 0 becomes 2 and 80 becomes 50.
    TrackBarZoom_->setValue(static_cast<int>(std::clamp<long long>(start.window.zoom, 2, 50)));
    // Set here because an unchanged value emits no valueChanged and so would not reach the
    // toolbar.
    toolbar_->setZoom(TrackBarZoom_->value());

    // setChecked emits no triggered, so the check is cleared and trigger() used to set it again:
    // ToolbarClick then runs exactly once, showing the toolbar and widening the list.
    Toolbar1_->setChecked(start.window.toolbar);
    if (Toolbar1_->isChecked()) {
        Toolbar1_->setChecked(false);
        Toolbar1_->trigger();
    }
}

void TForm1::switchOutputsOff()
{
    try {
        // Writes 0 to the port address from the settings; a bad setting or a failed write is only
        // warned about.
        const long long address = seams_.settings.integer(Setting::PortAdresse);
        seams_.port.write(static_cast<int>(address), 0);
    } catch (const std::exception& error) {
        seams_.prompter.warn(kCaption, std::string("Die Ausgänge der Maschine konnten nicht "
                                                   "abgeschaltet werden:\n") +
                                           error.what() +
                                           "\nBitte prüfen Sie die Portadresse in den Einstellungen.");
    }
    // The output flags are cleared whether or not the write succeeded.
    state_.SpindelEin = false;
    state_.KuehlungEin = false;
    state_.SpindelEinCheck = false;
    state_.KuehlungEinCheck = false;
}

// ---- resizing ----------------------------------------------------------------

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Below the design size nothing is laid out or redrawn.
    if (width() < kDesignWidth || height() < kDesignHeight)
        return;
    layoutControls();
    // The canvas follows the image widget's new size before any redraw.
    canvas_.resize(Image1_->width(), Image1_->height());
    Image1_->update();
    // keineAnpassung is set while closing and cleared in FormShow; while set, a resize only lays
    // out.
    if (!state_.keineAnpassung) {
        MachGitter();
        MachNullPunkt();
        NeuZeichnen();
    }
}

// Explicit places rather than layouts, so that every control sits exactly where
// the window's resize rule puts it.
void TForm1::layoutControls()
{
    // All extra width goes to the image and the list; half the extra height, rounded half to even,
    // goes to each. Width 800 gives an image 754 wide; height 463 gives h = round(1.5) = 2, height
    // 461 gives round(0.5) = 0.
    const int wider = width() - kDesignWidth;
    const int h = static_cast<int>(roundHalfEven((height() - kDesignHeight) / 2.0));

    const int imageWidth = kImageWidth + wider;
    const int imageHeight = kImageHeight + h;
    Image1_->setGeometry(kLeft, kImageTop, imageWidth, imageHeight);
    ScrollBarY_->setGeometry(kLeft + imageWidth + 2, kImageTop, kScrollBarThickness, imageHeight);
    ScrollBarX_->setGeometry(kLeft, kScrollBarXTop + h, imageWidth, kScrollBarThickness);
    // The readouts sit inside the image's top right corner, raised so the image does not cover
    // them.
    readOuts_->move(kLeft + imageWidth - readOuts_->width() - 2, kImageTop + 2);
    readOuts_->raise();

    const int imageBottom = kImageTop + imageHeight;
    for (const JobDisplay& display : jobDisplays_) {
        // With the design image height, the bottom is 242 and the X row sits at 242 - 39 = 203.
        display.widget->move(kLeft + display.x, imageBottom - display.fromBottom);
        display.widget->raise();
    }

    const int listTop = kListTop + h;
    // With the toolbar shown at the design width the list is 307 + 312 = 619 wide and covers the
    // buttons.
    ListBox1_->setGeometry(kLeft, listTop, kListWidth + wider + listExtraWidth_, kListHeight + h);
    // The buttons keep their distance from the right edge as the window widens.
    placeCommandRows(area_, kButtonAreaLeft + wider, listTop);
    if (listExtraWidth_ > 0)
        ListBox1_->raise(); // the list covers the buttons while the floating toolbar replaces them
    else
        ListBox1_->lower();
}

// ---- view control ----------------------------------------------------------

void TForm1::TrackBarZoomChange(int zoom)
{
    // The picture is drawn before the maxima change; a clamped offset then draws the script a
    // second time.
    MachGitter();
    MachNullPunkt();
    NeuZeichnen();
    // Lowering a maximum below the position moves the position, which redraws.
    ScrollBarX_->setMaximum(6 * zoom + 120);
    // Zoom 10 gives X up to 180 and Y up to 190.
    ScrollBarY_->setMaximum(zoom + 180);
    toolbar_->setZoom(zoom);
}

void TForm1::ColorButton1Click()
{
    // Ignored while the machine is active.
    if (state_.Aktiv)
        return;
    // Each setValue redraws only if the offset changed; the last call draws even when both were
    // already 0.
    ScrollBarX_->setValue(0);
    ScrollBarY_->setValue(0);
    NeuZeichnen();
}

void TForm1::Image1MouseDown()
{
    // panning_ keeps the override cursor from being pushed twice, so one restore in Image1MouseUp
    // undoes it.
    if (!panning_) {
        panning_ = true;
        QGuiApplication::setOverrideCursor(handB_);
    }
    const QPoint mouse = QCursor::pos();
    // The anchor is in global screen coordinates, like the positions panStep reads.
    state_.MausX = mouse.x();
    state_.MausY = mouse.y();
    Timer1_.start();
}

void TForm1::Image1MouseUp()
{
    if (panning_) {
        panning_ = false;
        QGuiApplication::restoreOverrideCursor();
    }
    Timer1_.stop();
}

void TForm1::panStep(const QPoint& mouse)
{
    // Pixels are divided by the zoom to get scroll units: at zoom 5 a drag 12 pixels left of the
    // anchor gives round(2.4) = 2, so the X offset grows by 2; 2.5 rounds to 2.
    const double zoom = TrackBarZoom_->value();
    const int oldX = ScrollBarX_->value();
    const int oldY = ScrollBarY_->value();
    const auto dx = roundHalfEven((state_.MausX - mouse.x()) / zoom);
    const auto dy = roundHalfEven((state_.MausY - mouse.y()) / zoom);
    // setValue keeps the value within the bar's range and redraws when it changes.
    ScrollBarX_->setValue(static_cast<int>(oldX + dx));
    ScrollBarY_->setValue(static_cast<int>(oldY + dy));
    // An axis that did not move keeps its anchor, so slow drags add up.
    if (ScrollBarX_->value() != oldX)
        state_.MausX = mouse.x();
    if (ScrollBarY_->value() != oldY)
        state_.MausY = mouse.y();
}

void TForm1::wheelEvent(QWheelEvent* event)
{
    // A wheel over the window is accepted and does nothing.
    event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel changes neither the zoom nor the scroll offsets.
    if (event->type() == QEvent::Wheel &&
        (watched == TrackBarZoom_ || watched == ScrollBarX_ || watched == ScrollBarY_))
        return true;
    // Any enabled change of the abort button is copied to the toolbar's abort button.
    if (event->type() == QEvent::EnabledChange && watched == commandButton(QStringLiteral("ButtonAbbruch")))
        toolbar_->setAbortEnabled(static_cast<QWidget*>(watched)->isEnabled());
    return QMainWindow::eventFilter(watched, event);
}

// ---- floating toolbar --------------------------------------------------------

void TForm1::ToolbarClick()
{
    // The action has already toggled its check mark.
    if (Toolbar1_->isChecked()) {
        // Showing adds the widening and hiding takes it off, so the two always balance.
        toolbar_->show();
        listExtraWidth_ += kToolbarListWidening;
    } else {
        toolbar_->hide();
        listExtraWidth_ -= kToolbarListWidening;
    }
    layoutControls();
}

// The close box hides the toolbar without triggering the action, so the check and the widening are
// undone here instead of in ToolbarClick.
void TForm1::toolbarClosedByUser()
{
    Toolbar1_->setChecked(false);
    listExtraWidth_ -= kToolbarListWidening;
    layoutControls();
}

// ---- help and About ------------------------------------------------------------

void TForm1::showHelp()
{
    // The help page is looked up under the program's folder and shown modally.
    anleitung_->openHelp(QString::fromStdString(state_.WorkDir));
    anleitung_->exec();
}

void TForm1::showAbout()
{
    // Prepared on each opening with the version and the settings file path.
    ueber_->prepare(QString::fromStdString(state_.Ver), seams_.iniPath);
    ueber_->exec();
}

// ---- closing -------------------------------------------------------------------

void TForm1::closeEvent(QCloseEvent* event)
{
    bool closing = true;
    // With unsaved changes: Yes closes only if a save handler exists and reports success, Cancel
    // keeps the window open, and No closes without saving.
    if (state_.Geaendert) {
        switch (seams_.prompter.ask(kCaption, "Änderungen am Programm übernehmen?", PromptIcon::Warning,
                                    PromptButtons::YesNoCancel)) {
        case PromptAnswer::Yes:
            // A save that did not happen (refused, or its file dialog cancelled)
            // keeps the window open instead of throwing the changes away.
            closing = save_ && save_();
            break;
        case PromptAnswer::Cancel:
            closing = false;
            break;
        default:
            break;
        }
    }
    // The window state is written even when the close is refused.
    writeWindowState();
    if (!closing) {
        event->ignore();
        return;
    }
    // From here a resize during teardown no longer redraws.
    state_.keineAnpassung = true;
    Timer1_.stop();
    toolbar_->hide();
    canvas_.dropCopy(); // BildPuffer released
    event->accept();
}

void TForm1::writeWindowState()
{
    // Zoom, size and toolbar state are what applyStartSettings reads back at the next start.
    WindowSettings window;
    window.zoom = TrackBarZoom_->value();
    window.height = height();
    window.width = width();
    window.toolbar = Toolbar1_->isChecked();
    try {
        saveWindowState(seams_.iniPath, window);
    } catch (const std::exception& error) {
        // A failed write only warns; it never stops the close.
        seams_.prompter.warn(kFileErrorCaption, error.what());
    }
}

} // namespace tarvelo
