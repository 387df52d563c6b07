/*
 * Runs the manual jog window. Cursor keys, Page Up/Down, Space and F2 become ManualKey values for
 * ManualControl, which moves the axes through the loop context that MachineLoops builds. After
 * each key, click or loop event, render copies the control's per-axis travel texts and latch state
 * into the labels. A 25 ms timer reads the live status into SensWert, and that label's text goes
 * back into every key press. Outputs are switched off when the window shows and by the close
 * button; closing always stops a running move, and losing activation stops it while busy.
 */
#include "ui/Manuell.h"

#include "core/numbers.h"
#include "machine/live_status.h"
#include "machine/outputs.h"
#include "ui/FixedWindow.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace tarvelo {
namespace {

// Turns Qt key codes into the keys ManualControl knows. Any other key becomes ManualKey::Other,
// which keyPressEvent passes on to QDialog unless the control consumed it.
ManualKey manualKey(int key)
{
    switch (key) {
    case Qt::Key_Right: return ManualKey::Right;
    case Qt::Key_Left: return ManualKey::Left;
    case Qt::Key_Up: return ManualKey::Up;
    case Qt::Key_Down: return ManualKey::Down;
    case Qt::Key_PageUp: return ManualKey::PageUp;
    case Qt::Key_PageDown: return ManualKey::PageDown;
    case Qt::Key_Space: return ManualKey::Space;
    case Qt::Key_F2: return ManualKey::F2;
    default: break;
    }
    return ManualKey::Other;
}

} // namespace

// The header declares seams_, loops_ and control_ in that order, so loops_ exists before control_
// takes its context. The loops' show callback is render, so the displays also update while a move
// loop runs.
TFormManuell::TFormManuell(const SetupSeams& seams, QWidget* parent)
    : QDialog(parent), seams_(seams), loops_(seams, [this] { render(); }),
      control_(loops_.context(), seams.state)
{
    setObjectName(QStringLiteral("FormManuell"));
    setWindowTitle(QStringLiteral(" Manuell"));
    setWindowFlags(Qt::Tool | kFixedWindowFlags);
    // The function runs on every timer tick, so a changed settings field takes effect at the next
    // tick.
    statusRegisterText = [this] { return seams_.settings.statusRegisterText(); };
    makeControls();
    setFixedSize(359, 360);
    // showEvent starts the timer with 25 ms, which replaces this interval.
    Timer1_.setInterval(0);
    connect(&Timer1_, &QTimer::timeout, this, &TFormManuell::Timer1Timer);
    // render needs the labels that makeControls has just created.
    render();
}

void TFormManuell::makeControls()
{
    auto* grid = new QGridLayout(this);
    QFont big(QStringLiteral("Tahoma"));
    big.setBold(true);
    big.setPixelSize(51);
    const char* captions[3] = {"X-Weg in mm", "Y-Weg in mm", "Z-Weg in mm"};
    const char* names[3] = {"StaticTextX", "StaticTextY", "StaticTextZ"};
    // Even grid rows hold the captions and odd rows the display with its zero button; for example,
    // the Z axis (i = 2) gets caption row 4 and display row 5.
    for (int i = 0; i < 3; ++i) {
        auto* caption = new QLabel(QString::fromUtf8(captions[i]), this);
        caption->setObjectName(QStringLiteral("StaticText%1").arg(4 + i));
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        grid->addWidget(caption, i * 2, 0, 1, 2);
        displays_[i] = new QLabel(QStringLiteral("0"), this);
        displays_[i]->setObjectName(QString::fromLatin1(names[i]));
        displays_[i]->setFont(big);
        displays_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        displays_[i]->setStyleSheet(QStringLiteral("background-color: #FFFBF0;"));
        grid->addWidget(displays_[i], i * 2 + 1, 0);
        auto* zero = new QToolButton(this);
        zero->setText(QStringLiteral("Nullen"));
        zero->setObjectName(QStringLiteral("SpeedButton%1").arg(i + 1));
        // Without focus, a button cannot take Space or the cursor keys, so they keep reaching the
        // dialog's keyPressEvent.
        zero->setFocusPolicy(Qt::NoFocus);
        // The button at index i zeroes kAllAxes[i], while render places each axis with axisIndex,
        // so both orders must agree for a button to sit beside its own display.
        const Axis axis = kAllAxes[static_cast<std::size_t>(i)];
        connect(zero, &QToolButton::clicked, this, [this, axis] {
            control_.zero(axis);
            render();
        });
        grid->addWidget(zero, i * 2 + 1, 1);
    }

    auto* latch = new QHBoxLayout;
    shape1_ = new QLabel(this);
    shape1_->setObjectName(QStringLiteral("Shape1"));
    shape1_->setFixedSize(12, 12);
    shape1_->setStyleSheet(QStringLiteral("border: 1px solid black; background: white;"));
    // shape2_ is a 6 px black square centred inside the 12 px box shape1_; render shows it while
    // the control is latched.
    shape2_ = new QLabel(shape1_);
    shape2_->setObjectName(QStringLiteral("Shape2"));
    shape2_->setGeometry(3, 3, 6, 6);
    shape2_->setStyleSheet(QStringLiteral("background: black;"));
    shape2_->hide();
    switchLabel_ = new QLabel(QStringLiteral("Motor an lassen bis  Leertaste gedrückt wird  [F2]"), this);
    switchLabel_->setObjectName(QStringLiteral("StaticText1"));
    // The box, its dot and the caption all toggle the latch on mouse press through eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(shape1_), static_cast<QWidget*>(shape2_),
                       static_cast<QWidget*>(switchLabel_)})
        w->installEventFilter(this);
    latch->addWidget(shape1_);
    latch->addWidget(switchLabel_);
    latch->addStretch();
    // Rows 6 to 8 follow the three caption and display row pairs.
    grid->addLayout(latch, 6, 0, 1, 2);

    auto* help = new QLabel(QStringLiteral("Manuelle Steuerung über Cursor-Tasten für X- und Y-Achse. "
                                           "Z-Achse über Bild-Auf- und Bild-Ab-Taste.  "),
                            this);
    help->setObjectName(QStringLiteral("Label1"));
    help->setWordWrap(true);
    help->setStyleSheet(QStringLiteral("color: grey;"));
    grid->addWidget(help, 7, 0, 1, 2);

    auto* bottom = new QHBoxLayout;
    auto* akt = new QLabel(QStringLiteral("Akt. Wert"), this);
    akt->setObjectName(QStringLiteral("Label3"));
    akt->setStyleSheet(QStringLiteral("color: grey;"));
    SensWert_ = new QLabel(QStringLiteral("0"), this);
    SensWert_->setObjectName(QStringLiteral("SensWert"));
    SensWert_->setAlignment(Qt::AlignCenter);
    SensWert_->setStyleSheet(QStringLiteral("color: green;"));
    auto* close = new QPushButton(QStringLiteral(" Schließen"), this);
    close->setObjectName(QStringLiteral("CloseBtn"));
    close->setFocusPolicy(Qt::NoFocus);
    close->setAutoDefault(false);
    // Outputs go off before the window closes; closeEvent then also stops any running move.
    connect(close, &QPushButton::clicked, this, [this] {
        switchOutputsOff();
        this->close();
    });
    bottom->addWidget(akt);
    bottom->addWidget(SensWert_);
    bottom->addStretch();
    bottom->addWidget(close);
    grid->addLayout(bottom, 8, 0, 1, 2);
    // StrongFocus lets the dialog itself receive the keys that keyPressEvent reads.
    setFocusPolicy(Qt::StrongFocus);
}

void TFormManuell::render()
{
    // All shown state is pulled from control_ and nothing is kept in the widgets, so render is
    // safe to call after any change.
    for (Axis axis : kAllAxes)
        displays_[axisIndex(axis)]->setText(QString::fromStdString(control_.display(axis)));
    shape2_->setVisible(control_.latched());
}

void TFormManuell::Timer1Timer()
{
    // The port is read through the status register text and the sensor-null setting; neutral
    // colours the caption green, anything else maroon.
    const LiveStatus live = readLiveStatus(seams_.port, statusRegisterText(),
                                           seams_.settings.text(Setting::SensorNull));
    SensWert_->setText(QString::fromStdString(live.caption));
    SensWert_->setStyleSheet(live.neutral ? QStringLiteral("color: green;")
                                          : QStringLiteral("color: maroon;"));
}

void TFormManuell::report(const std::string& text)
{
    seams_.prompter.ask("Tarvelo", text, PromptIcon::Error, PromptButtons::Ok);
}

void TFormManuell::switchOutputsOff()
{
    // Any std::exception becomes an error box, so a failure to switch off does not stop showing or
    // closing.
    try {
        tarvelo::switchOutputsOff(seams_.port, seams_.settings);
    } catch (const std::exception& e) {
        report(e.what());
    }
}

void TFormManuell::keyPressEvent(QKeyEvent* event)
{
    const ManualKey key = manualKey(event->key());
    bool consumed = false;
    try {
        // The control gets the live label's caption as the current sensor value, so that value is
        // as recent as the last timer tick.
        consumed = control_.keyDown(key, SensWert_->text().toStdString());
    } catch (const ConversionError& e) {
        report(e.what());
    } catch (const PortError& e) {
        report(e.what());
    }
    render();
    // The known jog keys are accepted even when not consumed, so Space or an arrow never reaches
    // QDialog's default handling. Other unconsumed keys, Escape included, go on to QDialog.
    if (consumed || key != ManualKey::Other)
        event->accept();
    else
        QDialog::keyPressEvent(event);
}

void TFormManuell::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat sends releases between the repeated presses: the key is still held.
    if (!event->isAutoRepeat())
        control_.keyUp();
    QDialog::keyReleaseEvent(event);
}

bool TFormManuell::eventFilter(QObject* watched, QEvent* event)
{
    // A press on any of the latch widgets toggles the latch and is swallowed; other events and
    // widgets go to QDialog.
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == shape1_ || watched == shape2_ || watched == switchLabel_)) {
        control_.toggleLatched();
        render();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormManuell::showEvent(QShowEvent* event)
{
    // Polling runs only while the window is shown; closeEvent stops it.
    Timer1_.start(25);
    // Outputs start off each time the window appears.
    switchOutputsOff();
    render();
    QDialog::showEvent(event);
}

void TFormManuell::closeEvent(QCloseEvent* event)
{
    // A move still running ends with the window, its motor off.
    control_.stopNow();
    Timer1_.stop();
    QDialog::closeEvent(event);
}

void TFormManuell::changeEvent(QEvent* event)
{
    // A jog lasts while a key is held, and an inactive window no longer receives that key's
    // release, so a busy control is stopped here.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && control_.busy())
        control_.stopNow(); // the window lost focus: the jog ends
    QDialog::changeEvent(event);
}

} // namespace tarvelo
