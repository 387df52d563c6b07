#include "ui/setup_windows/ManualControlWindow.h"

#include "core/numbers.h"
#include "machine/live_status.h"
#include "machine/outputs.h"
#include "ui/widgets/FixedWindow.h"
#include "ui/machine_bridge/MachineWorker.h"

#include <QEvent>
#include <QGuiApplication>
#include <QGridLayout>
#include <QPointer>
#include <QWindow>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace tarvelo {
namespace {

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

// The jog on the machine thread works on the machine's own flags: the last
// directions it leaves are the ones the next job or jog takes up its
// backlash from.
std::shared_ptr<ManualJog> makeJog(const SetupSeams& seams, MachineWorker& worker)
{
    return std::make_shared<ManualJog>(worker.context(seams.port, seams.settings), &worker.machineState());
}

} // namespace

TFormManuell::TFormManuell(const SetupSeams& seams, QWidget* parent)
    : QDialog(parent), seams_(seams), ownWorker_(ownWorkerUnlessGiven(seams)),
      worker_(seams.worker ? *seams.worker : *ownWorker_), jog_(makeJog(seams, worker_))
{
    setObjectName(QStringLiteral("FormManuell"));
    setWindowTitle(QStringLiteral(" Manuell"));
    setWindowFlags(Qt::Tool | kFixedWindowFlags);
    statusRegisterText = [this] { return seams_.settings.statusRegisterText(); };
    makeControls();
    setFixedSize(359, 360);
    Timer1_.setInterval(0);
    connect(&Timer1_, &QTimer::timeout, this, &TFormManuell::Timer1Timer);
    // Focus is watched where it changes, not by Qt's delayed deactivation:
    // another window taking the focus or the program losing it stops the jog.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        if (jogging_ && focused != windowHandle()) {
            stopJog();
        }
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (jogging_ && state != Qt::ApplicationActive) {
            stopJog();
        }
    });
    render();
}

TFormManuell::~TFormManuell()
{
    stopJog();
}

void TFormManuell::makeControls()
{
    auto* grid = new QGridLayout(this);
    QFont big(QStringLiteral("Tahoma"));
    big.setBold(true);
    big.setPixelSize(51);
    const char* captions[3] = {"X-Weg in mm", "Y-Weg in mm", "Z-Weg in mm"};
    const char* names[3] = {"StaticTextX", "StaticTextY", "StaticTextZ"};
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
        zero->setFocusPolicy(Qt::NoFocus);
        const Axis axis = kAllAxes[static_cast<std::size_t>(i)];
        connect(zero, &QToolButton::clicked, this,
                [this, axis] { toJog([axis](ManualJog& jog) { jog.control().zero(axis); }); });
        grid->addWidget(zero, i * 2 + 1, 1);
    }

    auto* latch = new QHBoxLayout;
    shape1_ = new QLabel(this);
    shape1_->setObjectName(QStringLiteral("Shape1"));
    shape1_->setFixedSize(12, 12);
    shape1_->setStyleSheet(QStringLiteral("border: 1px solid black; background: white;"));
    shape2_ = new QLabel(shape1_);
    shape2_->setObjectName(QStringLiteral("Shape2"));
    shape2_->setGeometry(3, 3, 6, 6);
    shape2_->setStyleSheet(QStringLiteral("background: black;"));
    shape2_->hide();
    switchLabel_ = new QLabel(QStringLiteral("Motor an lassen bis  Leertaste gedrückt wird  [F2]"), this);
    switchLabel_->setObjectName(QStringLiteral("StaticText1"));
    for (QWidget* w : {static_cast<QWidget*>(shape1_), static_cast<QWidget*>(shape2_),
                       static_cast<QWidget*>(switchLabel_)})
        w->installEventFilter(this);
    latch->addWidget(shape1_);
    latch->addWidget(switchLabel_);
    latch->addStretch();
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
    connect(close, &QPushButton::clicked, this, [this] {
        switchOutputsOff();
        this->close();
    });
    bottom->addWidget(akt);
    bottom->addWidget(SensWert_);
    bottom->addStretch();
    bottom->addWidget(close);
    grid->addLayout(bottom, 8, 0, 1, 2);
    setFocusPolicy(Qt::StrongFocus);
}

void TFormManuell::render()
{
    const ManualSnapshot shown = jog_->snapshot();
    for (Axis axis : kAllAxes) {
        const QString text = QString::fromStdString(shown.display(axis));
        if (displays_[axisIndex(axis)]->text() != text)
            displays_[axisIndex(axis)]->setText(text);
    }
    shape2_->setVisible(shown.latched);
}

void TFormManuell::toJog(std::function<void(ManualJog&)> command, bool urgent)
{
    MachineWorker& worker = worker_;
    worker.commands().post(
        [jog = jog_, command = std::move(command)] {
            command(*jog);
            jog->publish();
        },
        urgent);
    if (jogging_)
        return; // the jog applies it and publishes; the timer draws it
    // Nothing of ours runs there: a task applies it now and has it drawn.
    worker.thread().run([&worker, window = QPointer<TFormManuell>(this)] {
        worker.commands().apply();
        worker.toWindow([window] {
            if (window)
                window->render();
        });
    });
}

void TFormManuell::Timer1Timer()
{
    if (jogging_) {
        render(); // the port is the jog's: show its travel instead
        return;
    }
    // The machine thread reads, while nobody else drives the port; a reading
    // still on its way is not asked for twice.
    if (liveReading_ || (seams_.lease && seams_.lease->busy()))
        return;
    liveReading_ = true;
    worker_.readLiveStatus(seams_.port, statusRegisterText(), seams_.settings.text(Setting::SensorNull), this,
                           [this](const LiveStatus& live) {
                               liveReading_ = false;
                               showLiveStatus(live);
                           });
}

void TFormManuell::showLiveStatus(const LiveStatus& live)
{
    SensWert_->setText(QString::fromStdString(live.caption));
    SensWert_->setStyleSheet(live.neutral ? QStringLiteral("color: green;") : QStringLiteral("color: maroon;"));
}

void TFormManuell::report(const std::string& text)
{
    seams_.prompter.ask("Tarvelo", text, PromptIcon::Error, PromptButtons::Ok);
}

// Everything off, on opening and on "Schließen": under the lease like every
// write, so a port that someone else drives is left alone. The write comes
// after what runs on the machine thread (a jog ending with the window); the
// settings go with it as they are now.
void TFormManuell::switchOutputsOff()
{
    // The error text, empty when the write went through or was not ours to make.
    auto write = [&port = seams_.port, settings = seams_.settings, lease = seams_.lease]() -> std::string {
        PortLease::Hold hold;
        if (lease && !(hold = lease->take(kLeaseManual)))
            return {};
        try {
            tarvelo::switchOutputsOff(port, settings);
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    };
    MachineWorker& worker = worker_;
    worker.thread().run([&worker, write = std::move(write), window = QPointer<TFormManuell>(this)] {
        const std::string error = write();
        if (!error.empty())
            worker.toWindow([window, error] {
                if (window)
                    window->report(error);
            });
    });
}

void TFormManuell::keyPressEvent(QKeyEvent* event)
{
    const ManualKey key = manualKey(event->key());
    if (key == ManualKey::Other) {
        QDialog::keyPressEvent(event); // not the jog's: Esc and the rest as in any dialog
        return;
    }
    keyOnMachineThread(key, event);
}

void TFormManuell::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat sends releases between the repeated presses: the key is still held.
    if (!event->isAutoRepeat() && jogging_)
        toJog([](ManualJog& jog) { jog.control().keyUp(); }, true);
    QDialog::keyReleaseEvent(event);
}

// A key of the jog: a press starts the jog there (the lease first),
// the repeated presses of a held key change nothing, and while a jog runs the
// space bar and F2 go to it. The press goes in two halves: the key as a
// command, in order with the release and every other command that follows
// it, and the move as a task. A release that reaches the machine thread
// before the task has started therefore still ends that jog.
void TFormManuell::keyOnMachineThread(ManualKey key, QKeyEvent* event)
{
    event->accept();
    if (event->isAutoRepeat())
        return;
    if (jogging_) {
        toJog([key](ManualJog& jog) { jog.control().keyDuringJog(key); }, key == ManualKey::Space);
        return;
    }
    PortLease::Hold hold;
    if (!takeLease(seams_.lease, kLeaseManual, seams_.prompter, hold))
        return;
    jogging_ = true;
    toJog([key, caption = SensWert_->text().toStdString()](ManualJog& jog) { jog.control().press(key, caption); });
    MachineWorker& worker = worker_;
    worker.thread().run([&worker, jog = jog_,
                         lease = std::make_shared<PortLease::Hold>(std::move(hold)),
                         window = QPointer<TFormManuell>(this)] {
        worker.startMeasuring();
        std::string error;
        try {
            worker.commands().apply(); // the press, if nothing took it yet
            jog->control().runPressed();
        } catch (const ConversionError& e) {
            error = e.what();
        } catch (const PortError& e) {
            error = e.what();
        } catch (const std::exception& e) {
            error = e.what();
        }
        jog->publish();
        const std::string gaps = worker.gaps().report();
        lease->release();
        worker.toWindow([window, error, gaps] {
            if (window)
                window->jogEnded(error, gaps);
        });
    });
}

void TFormManuell::jogEnded(const std::string& error, const std::string& gaps)
{
    jogging_ = false;
    render();
    if (!error.empty())
        report(error);
    if (!gaps.empty())
        seams_.prompter.warn("Hinweis!", "Die Fahrt ist beendet. " + gaps);
}

void TFormManuell::stopJog()
{
    // Nothing runs on the machine thread for us unless a press was sent.
    if (jogging_)
        toJog([](ManualJog& jog) { jog.control().stopNow(); }, true);
}

bool TFormManuell::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == shape1_ || watched == shape2_ || watched == switchLabel_)) {
        toJog([](ManualJog& jog) { jog.control().toggleLatched(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormManuell::showEvent(QShowEvent* event)
{
    Timer1_.start(25);
    switchOutputsOff();
    render();
    QDialog::showEvent(event);
}

void TFormManuell::closeEvent(QCloseEvent* event)
{
    // A move still running ends with the window, its motor off.
    stopJog();
    Timer1_.stop();
    QDialog::closeEvent(event);
}

void TFormManuell::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && (jogging_ || jog_->snapshot().busy))
        stopJog(); // the window lost focus: the jog ends
    QDialog::changeEvent(event);
}

void TFormManuell::focusOutEvent(QFocusEvent* event)
{
    // The window itself loses the keyboard (not a child of it taking it).
    if (jogging_ && (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason))
        stopJog();
    QDialog::focusOutEvent(event);
}

} // namespace tarvelo
