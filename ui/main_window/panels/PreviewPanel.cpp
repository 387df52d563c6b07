/*
 * The preview's widget: a PreviewImage over a canvas the panel owns, two scroll bars, position
 * readouts and job displays that start hidden. Every drawing first takes viewState, one snapshot
 * of zoom, scroll positions, zero point, workpiece and cutter, and ends in showPicture. redrawAll
 * draws the grid, the zero point and the path in that order. Script changes, zoom, cutter,
 * scrolling and a shown G-code list each lead into some part of it. Panning runs on Timer1_: a
 * press stores a mouse anchor in state_, and each tick moves the scroll bars by view::panDelta.
 */
#include "ui/main_window/panels/PreviewPanel.h"

#include "core/numbers.h"
#include "core/prompter.h"
#include "preview/view_rules.h"
#include "ui/main_window/panels/PreviewImage.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSvgRenderer>

#include <algorithm>
#include <climits>

namespace tarvelo {
namespace {

// The picture's design size; the panel starts at it, and setImageSize can change it later.
constexpr int kDesignImageWidth = 594;
constexpr int kDesignImageHeight = 232;
// Thickness of a scroll bar and the gap before it; on each axis the panel is the picture plus the
// gap plus the bar.
constexpr int kScrollBarThickness = 17;
constexpr int kGap = 2;

// A hand cursor from its SVG picture, hot spot in the middle; the system's hand
// where the picture is missing.
QCursor svgCursor(const QString& path, Qt::CursorShape fallback)
{
    if (!QFile::exists(path))
        return QCursor(fallback);
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return QCursor(fallback);
    // Rendered into 32x32 over transparency, so the hot spot 16,16 is the picture's middle.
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

PreviewPanel::PreviewPanel(ScriptEditor& editor, MainState& state, Prompter& prompter, QWidget* parent)
    : QWidget(parent),
      editor_(editor),
      state_(state),
      prompter_(prompter),
      zoom_(view::kZoomStart),
      canvas_(kDesignImageWidth, kDesignImageHeight)
{
    setObjectName(QStringLiteral("Vorschau"));
    Image1_ = new PreviewImage(this);
    Image1_->setObjectName(QStringLiteral("Image1"));
    // The picture shows the canvas's image by pointer; drawing goes into canvas_, and showPicture
    // asks for a repaint.
    Image1_->setImage(&canvas_.image());
    connect(Image1_, &PreviewImage::pressed, this, &PreviewPanel::mouseDown);
    connect(Image1_, &PreviewImage::released, this, &PreviewPanel::mouseUp);

    ScrollBarX_ = new QScrollBar(Qt::Horizontal, this);
    ScrollBarX_->setObjectName(QStringLiteral("ScrollBarX"));
    // Ranges start at the design maxima; setZoom sets the maxima for each zoom.
    ScrollBarX_->setRange(view::kScrollXMin, view::kScrollXDesignMax);
    ScrollBarY_ = new QScrollBar(Qt::Vertical, this);
    ScrollBarY_->setObjectName(QStringLiteral("ScrollBarY"));
    ScrollBarY_->setRange(view::kScrollYMin, view::kScrollYDesignMax);
    // Each bar gets a page step of 0 and the wheel filter below, and each value change redraws
    // only the path through NeuZeichnen, not the grid or the zero point.
    for (QScrollBar* bar : {ScrollBarX_, ScrollBarY_}) {
        bar->setPageStep(0);
        bar->installEventFilter(this);
        connect(bar, &QScrollBar::valueChanged, this, [this] { NeuZeichnen(); });
    }

    makeReadouts();
    makeJobDisplays();

    handA_ = svgCursor(QStringLiteral(":/cursors/HandA.svg"), Qt::OpenHandCursor);
    handB_ = svgCursor(QStringLiteral(":/cursors/HandB.svg"), Qt::ClosedHandCursor);
    Image1_->setCursor(handA_);

    // While a button is held, each interval pans by the mouse's way from the anchor.
    Timer1_.setInterval(view::kPanIntervalMs);
    connect(&Timer1_, &QTimer::timeout, this, [this] { panStep(QCursor::pos()); });

    // Each editor change redraws as much as change.redraw asks; see scriptChanged.
    editor_.addListener([this](const ScriptChange& change) { scriptChanged(change); });
    // Lays out picture, bars and readouts at the design size and sizes the canvas to match.
    setImageSize(kDesignImageWidth, kDesignImageHeight);
}

PreviewPanel::~PreviewPanel()
{
    // A panel destroyed in the middle of a drag would otherwise leave the closed hand as the
    // application's cursor.
    if (panning_)
        QGuiApplication::restoreOverrideCursor();
}

void PreviewPanel::makeReadouts()
{
    // Pen position and summed infeed at the picture's top right.
    readOuts_ = new QWidget(this);
    readOuts_->setObjectName(QStringLiteral("Positionsanzeige"));
    readOuts_->resize(96, 56);
    makeLabel(QStringLiteral("X"), QStringLiteral("StaticText1"), readOuts_)->setGeometry(2, 0, 12, 13);
    XPos_ = makeLabel(QStringLiteral("0"), QStringLiteral("XPos"), readOuts_);
    XPos_->setGeometry(16, 0, 78, 13);
    makeLabel(QStringLiteral("Y"), QStringLiteral("StaticText2"), readOuts_)->setGeometry(2, 14, 12, 13);
    YPos_ = makeLabel(QStringLiteral("0"), QStringLiteral("YPos"), readOuts_);
    YPos_->setGeometry(16, 14, 78, 13);
    makeLabel(QStringLiteral(" Z in mm"), QStringLiteral("StaticText5"), readOuts_)->setGeometry(2, 28, 92, 13);
    ZPosmm_ = makeLabel(QStringLiteral("0"), QStringLiteral("ZPosmm"), readOuts_);
    ZPosmm_->setGeometry(16, 42, 78, 13);
}

void PreviewPanel::makeJobDisplays()
{
    // Each row is a caption and two value labels, named by ist and soll, held at a fixed distance
    // from the picture's bottom.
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
    // Every display starts hidden and is recorded with its x and its distance from the bottom, so
    // placeJobDisplays can place it again for any picture height.
    auto add = [&](QWidget* w, int x, int width, int fromBottom) {
        w->resize(width, 12);
        w->hide();
        jobDisplays_.push_back({w, x, fromBottom});
    };
    for (const Row& row : rows) {
        add(makeLabel(QString::fromUtf8(row.label), QString::fromUtf8(row.labelName), this), 6, 14, row.fromBottom);
        add(makeLabel(QStringLiteral("0"), QString::fromUtf8(row.ist), this), 22, 56, row.fromBottom);
        add(makeLabel(QStringLiteral("0"), QString::fromUtf8(row.soll), this), 80, 56, row.fromBottom);
    }
    // The P group shares the Z row's height, to the right of the three rows.
    add(makeLabel(QStringLiteral("P"), QStringLiteral("StaticText7"), this), 140, 12, 15);
    add(makeLabel(QStringLiteral("0"), QStringLiteral("PauseIst"), this), 154, 56, 15);
    add(makeLabel(QStringLiteral("0"), QStringLiteral("PauseSoll"), this), 212, 56, 15);
}

QLabel* PreviewPanel::jobDisplay(const QString& name) const
{
    // Looks up by object name among the panel's direct children, e.g. "XWertIst"; labels that sit
    // inside readOuts_ are not found.
    return findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
}

void PreviewPanel::showJobDisplays(bool shown)
{
    // Placed again before showing, since the zero point or the size may have changed since the
    // last placing.
    if (shown)
        placeJobDisplays();
    for (const JobDisplay& display : jobDisplays_)
        display.widget->setVisible(shown);
}

QRect PreviewPanel::markerArea() const
{
    const ViewState view = viewState();
    // Marker centre in picture pixels: zoom times the zero point's distance from the scroll
    // position. E.g. zoom 2, zeroX 50 and scrollX 20 give x 60.
    const QPoint centre(view.zoom * (view.zeroX - view.scrollX), view.zoom * (view.zeroY - view.scrollY));
    // A 22x22 box: 10 pixels left of and above the centre, 11 right of and below it, since QRect's
    // corner points are inclusive.
    return QRect(centre - QPoint(10, 10), centre + QPoint(11, 11));
}

// The job displays keep their rows at the picture's bottom left; where the
// zero-point marker lies under them (a zero point near the lower left corner)
// they move to the marker's right, so the marker stays in sight during a job.
void PreviewPanel::placeJobDisplays()
{
    const int height = Image1_->height();
    QRect block;
    // Union of every display's rectangle; the default QRect is null and adds nothing to the first.
    for (const JobDisplay& display : jobDisplays_)
        block |= QRect(QPoint(display.x, height - display.fromBottom), display.widget->size());
    const QRect marker = markerArea();
    // E.g. a marker whose right edge is at 30 and a block starting at 6 give a shift of 28, so the
    // block starts 4 pixels right of the marker. A hidden marker never shifts the block.
    const int shift = zeroPoint_.nullPunktAnzeigen && block.intersects(marker)
                          ? marker.right() + 4 - block.left()
                          : 0;
    for (const JobDisplay& display : jobDisplays_) {
        display.widget->move(display.x + shift, height - display.fromBottom);
        display.widget->raise();
    }
}

void PreviewPanel::setImageSize(int width, int height)
{
    // Picture plus gap plus bar on each axis: the design 594x232 gives a panel of 613x251.
    resize(width + kGap + kScrollBarThickness, height + kGap + kScrollBarThickness);
    Image1_->setGeometry(0, 0, width, height);
    ScrollBarY_->setGeometry(width + kGap, 0, kScrollBarThickness, height);
    ScrollBarX_->setGeometry(0, height + kGap, width, kScrollBarThickness);
    // Readouts keep 2 pixels from the top right for any width, and raise keeps them above the
    // picture.
    readOuts_->move(width - readOuts_->width() - 2, 2);
    readOuts_->raise();
    // The canvas follows the new size, and the job displays are placed again against the new
    // bottom.
    canvas_.resize(width, height);
    placeJobDisplays();
    Image1_->update();
}

// ---- drawing -------------------------------------------------------------------

ViewState PreviewPanel::viewState() const
{
    ViewState shown;
    shown.zoom = zoom_;
    shown.scrollX = ScrollBarX_->value();
    shown.scrollY = ScrollBarY_->value();
    // Clamped only for drawing; zeroPoint_ keeps the values as given.
    shown.zeroX = view::clampZeroX(zeroPoint_.nullPunktX);
    shown.zeroY = view::clampZeroY(zeroPoint_.nullPunktY);
    shown.markerVisible = zeroPoint_.nullPunktAnzeigen;
    shown.workpieceLength = zeroPoint_.werkstueckLaenge;
    shown.workpieceWidth = zeroPoint_.werkstueckBreite;
    shown.outlineHidden = zeroPoint_.werkstueckNichtAnzeigen;
    shown.fraeser = state_.Fraeser;
    return shown;
}

void PreviewPanel::MachGitter()
{
    machGitter(canvas_, viewState());
    showPicture();
    emit drawn(Step::Gitter);
}

void PreviewPanel::MachNullPunkt()
{
    try {
        // A ConversionError is reported, and the readouts and the picture still update with
        // whatever was drawn.
        machNullPunkt(canvas_, viewState(), readouts_);
    } catch (const ConversionError& error) {
        reportPreviewError(error.what());
    }
    showReadouts();
    showPicture();
    emit drawn(Step::NullPunkt);
}

void PreviewPanel::NeuZeichnen()
{
    PassFlags flags;
    flags.fraesVorgang = state_.FraesVorgang;
    flags.zeile = state_.Zeile;
    flags.einfaerben = state_.Einfaerben;
    flags.findeElement = state_.FindeElement;
    flags.startZeile = state_.StartZeile;
    flags.angehalten = state_.Angehalten;
    // With a list shown (a G-code file), the pass draws it and not the script.
    if (!state_.FraesVorgang) {
        linesDrawn_ = 0;
    } else if (!jobLine_) {
        flags.angehalten = true;
        flags.zeile = std::max(linesDrawn_, state_.StartZeile - 1) + 1;
    }
    const std::optional<PassError> error =
        pass_.neuZeichnen(canvas_, viewState(), editor_.lines(), flags, readouts_);
    showReadouts();
    showPicture();
    // An error is reported once per message. A pass without error forgets the message, so the same
    // error later shows again.
    if (error)
        reportPreviewError(error->message);
    else
        lastPreviewError_.clear();
    emit drawn(Step::Path);
}

void PreviewPanel::drawJobLine()
{
    // jobLine_ marks this pass as the job's own, so NeuZeichnen keeps state_.Zeile as it is;
    // afterwards linesDrawn_ records how far the job has drawn.
    jobLine_ = true;
    NeuZeichnen();
    jobLine_ = false;
    linesDrawn_ = state_.Zeile;
}

void PreviewPanel::redrawAll()
{
    // Grid, then zero point over it, then path; each step emits drawn with its own Step.
    MachGitter();
    MachNullPunkt();
    NeuZeichnen();
}

void PreviewPanel::showExpandedList(std::shared_ptr<const LineTable> list)
{
    listShown_ = true;
    // The list takes the script's place in the path pass until showScript. The old error is
    // forgotten, so the list's first error is shown.
    pass_.setPreparedList(std::move(list), PreviewPass::Rounding::FollowPath);
    lastPreviewError_.clear();
    redrawAll();
}

void PreviewPanel::showScript()
{
    // Already showing the script: nothing to undo and no redraw.
    if (!listShown_)
        return;
    listShown_ = false;
    pass_.clearPreparedList();
    lastPreviewError_.clear();
    redrawAll();
}

// A caller draws on the canvas with the current snapshot; readouts and picture update, but no
// drawn signal is sent.
void PreviewPanel::drawElement(const std::function<void(Canvas&, Readouts&, const ViewState&)>& draw)
{
    draw(canvas_, readouts_, viewState());
    showReadouts();
    showPicture();
}

void PreviewPanel::scriptChanged(const ScriptChange& change)
{
    switch (change.redraw) {
    case Redraw::None:
        break;
    case Redraw::Background:
        MachGitter();
        MachNullPunkt();
        break;
    case Redraw::Path:
        // The highlight holds for this one pass only and is reset to -1 after it.
        state_.FindeElement = change.highlight;
        NeuZeichnen();
        state_.FindeElement = -1;
        break;
    }
}

void PreviewPanel::showReadouts()
{
    XPos_->setText(QString::number(readouts_.xPos));
    YPos_->setText(QString::number(readouts_.yPos));
    ZPosmm_->setText(QString::fromStdString(readouts_.zPosmm));
}

// A line that cannot be drawn is reported once: a resize or scroll that draws
// the same script again does not raise the same box again and again.
void PreviewPanel::reportPreviewError(const std::string& message)
{
    if (message == lastPreviewError_)
        return;
    lastPreviewError_ = message;
    prompter_.ask("Tarvelo", message, PromptIcon::Error, PromptButtons::Ok);
}

void PreviewPanel::showPicture()
{
    canvas_.image(); // ends the painting, so the widget shows every pixel drawn
    Image1_->update();
}

// ---- view control --------------------------------------------------------------

void PreviewPanel::setZoom(int zoom)
{
    // Clamped first; all three layers are drawn at the new zoom before the scroll maxima change.
    zoom_ = view::clampZoom(zoom);
    redrawAll();
    // Lowering a maximum below the position moves the position, which redraws.
    ScrollBarX_->setMaximum(view::scrollXMaximum(zoom_));
    ScrollBarY_->setMaximum(view::scrollYMaximum(zoom_));
}

void PreviewPanel::setFraeser(int diameter)
{
    state_.Fraeser = diameter;
    redrawAll();
}

void PreviewPanel::reframe()
{
    // While the editor is active the view stays as it is. Otherwise each bar that moves to 0
    // already redraws through valueChanged, and the last call draws once more even when neither
    // bar moved.
    if (editor_.Aktiv())
        return;
    ScrollBarX_->setValue(0);
    ScrollBarY_->setValue(0);
    NeuZeichnen();
}

void PreviewPanel::mouseDown()
{
    if (!panning_) {
        // The override cursor is set once per drag; Qt stacks override cursors, and mouseUp
        // restores exactly one.
        panning_ = true;
        QGuiApplication::setOverrideCursor(handB_);
    }
    const QPoint mouse = QCursor::pos();
    // The anchor is in global screen coordinates, the same frame panStep reads from QCursor::pos.
    state_.MausX = mouse.x();
    state_.MausY = mouse.y();
    // start() on a running timer restarts its interval.
    Timer1_.start();
}

void PreviewPanel::mouseUp()
{
    if (panning_) {
        panning_ = false;
        QGuiApplication::restoreOverrideCursor();
    }
    Timer1_.stop();
}

void PreviewPanel::panStep(const QPoint& mouse)
{
    const int oldX = ScrollBarX_->value();
    const int oldY = ScrollBarY_->value();
    const view::PanDelta delta = view::panDelta(state_.MausX, state_.MausY, mouse.x(), mouse.y(), zoom_);
    // Summed as long long and clamped to int, so a large delta cannot overflow; setValue then
    // keeps the value within the bar's range.
    ScrollBarX_->setValue(static_cast<int>(std::clamp<long long>(oldX + delta.dx, INT_MIN, INT_MAX)));
    ScrollBarY_->setValue(static_cast<int>(std::clamp<long long>(oldY + delta.dy, INT_MIN, INT_MAX)));
    // An axis that did not move keeps its anchor, so slow drags add up.
    if (ScrollBarX_->value() != oldX)
        state_.MausX = mouse.x();
    if (ScrollBarY_->value() != oldY)
        state_.MausY = mouse.y();
}

bool PreviewPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel does not move the view.
    if (event->type() == QEvent::Wheel && (watched == ScrollBarX_ || watched == ScrollBarY_))
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace tarvelo
