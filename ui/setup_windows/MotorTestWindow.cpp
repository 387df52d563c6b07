/*
 * Builds the motor test window, sends every edit and click to a MotorTest bench that lives on the
 * machine thread, and paints copies of that bench. Shared owns the bench together with its context
 * and a pump that wraps the machine thread's event pump, so each pass of a running test publishes
 * a copy under a mutex. The window's render takes the newest copy into shown_ and paints the
 * controls. handle posts a command and then a task that applies it, publishes and asks for a
 * render; handleDriving runs one looping test as a task and clears loopRunning_ through loopEnded.
 * showEvent takes the port lease and sends FormShow; hideEvent sends FormClose and gives the lease
 * back after that.
 */
#include "ui/setup_windows/MotorTestWindow.h"

#include "machine/port_lease.h"

#include "core/atomic_file.h"
#include "core/file_error.h"
#include "ui/widgets/FixedWindow.h"
#include "ui/widgets/HoldButton.h"
#include "ui/widgets/KeyFilter.h"
#include "ui/machine_bridge/MachineWorker.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QShowEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <atomic>
#include <mutex>

namespace tarvelo {
namespace {

// Silver, and any value not listed in the switch, falls through to "silver".
QString colourName(BenchColour c)
{
    switch (c) {
    case BenchColour::Lime: return QStringLiteral("lime");
    case BenchColour::Red: return QStringLiteral("red");
    case BenchColour::Grey: return QStringLiteral("grey");
    case BenchColour::Black: return QStringLiteral("black");
    case BenchColour::Silver: break;
    }
    return QStringLiteral("silver");
}

// Only Red and Yellow have their own names; every other lamp state is drawn silver.
QString lampName(Lamp l)
{
    return l == Lamp::Red ? QStringLiteral("red") : l == Lamp::Yellow ? QStringLiteral("yellow")
                                                                       : QStringLiteral("silver");
}

// A display: its colour is the background; the text is white on lime or red
// where the cycle test says so, black elsewhere.
void showDisplay(QLabel* label, const BenchDisplay& d, bool whiteWhenLit = false)
{
    label->setText(QString::fromStdString(d.text));
    // With whiteWhenLit, lime or red backgrounds get white text and all others grey text; without
    // it, the text is always black.
    const bool lit = d.colour == BenchColour::Lime || d.colour == BenchColour::Red;
    label->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                             .arg(colourName(d.colour),
                                  whiteWhenLit ? (lit ? QStringLiteral("white") : QStringLiteral("grey"))
                                               : QStringLiteral("black")));
}

} // namespace

// The bench and what goes between the machine thread and the window. The
// tasks and commands on the machine thread hold it too, so a window destroyed
// while one is queued leaves them a bench to finish on.
struct TFormMotor::Shared {
    // Passes on to the machine thread's pump, then publishes the bench.
    class Pump final : public EventPump {
    public:
        // Holds references only; the pump lives inside the Shared it refers to, so shared_ stays
        // valid for the pump's whole life.
        Pump(EventPump& inner, Shared& shared) : inner_(inner), shared_(shared) {}
        void processEvents() override
        {
            // Publishes without waiting, so a running loop skips this copy rather than block while
            // the window is copying.
            inner_.processEvents();
            shared_.publish(false);
        }
        // The remaining calls go straight to the inner pump unchanged.
        bool actsInVirtualTime() const override { return inner_.actsInVirtualTime(); }
        bool stopRequested() const noexcept override { return inner_.stopRequested(); }
        void idle() override { inner_.idle(); }

    private:
        EventPump& inner_;
        Shared& shared_;
    };

    // Members are built in declaration order, and that order is needed here: the pump first, then
    // the context that takes the pump, then the bench that takes the context.
    Shared(MachineWorker& worker, Port& port, MachineSettings& settings)
        : pump(std::in_place, worker.thread().events(), *this),
          context(worker.context(port, settings, *pump)),
          bench(*context)
    {
    }

    // Machine thread: copies the bench for the window. Inside a loop a copy
    // is skipped while the window takes the last one (the loop never waits
    // for the window); at the end of a task it waits.
    void publish(bool wait)
    {
        // The lock is deferred so that one function can either wait for the mutex or only try it.
        std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
        // With wait the copy always happens. Without wait, a mutex held by take makes this pass
        // drop its copy, and a later pass publishes again.
        if (wait)
            lock.lock();
        else if (!lock.try_lock())
            return;
        // Runs under the mutex, so take never reads a copy that is only half written.
        copyForDisplay(bench, bench.ListBox1, published);
        // Set only after the copy is complete, and while the lock is still held.
        fresh.store(true, std::memory_order_release);
    }
    // Window thread: the latest copy into view, if there is a new one.
    void take(MotorTestView& view)
    {
        // exchange clears the flag and reads it in one step. A tick with nothing new returns
        // without locking. A publish that lands between this line and the lock is copied now and
        // copied again on the next tick, which does no harm.
        if (!fresh.exchange(false, std::memory_order_acquire))
            return;
        std::lock_guard<std::mutex> lock(mutex);
        copyForDisplay(published, published.ListBox1, view);
    }

    // Emplaced so the pump can be built with a reference to this Shared. The context keeps the
    // pump's address, so Shared must stay where it is; make_shared puts it on the heap, and it is
    // only ever held by pointer.
    std::optional<Pump> pump; // made in place: the context keeps its address
    std::optional<MachineContext> context;
    MotorTest bench;
    // mutex guards published. fresh marks a copy that the window has not taken yet.
    std::mutex mutex;
    MotorTestView published;
    std::atomic<bool> fresh{false};
};

// ownWorker_ is declared before worker_, so it exists by the time worker_ may bind to it when
// seams.worker is null.
TFormMotor::TFormMotor(const SetupSeams& seams, QWidget* parent)
    : QDialog(parent), seams_(seams), ownWorker_(ownWorkerUnlessGiven(seams)),
      worker_(seams.worker ? *seams.worker : *ownWorker_),
      shared_(std::make_shared<Shared>(worker_, seams.port, seams.settings))
{
    setObjectName(QStringLiteral("FormMotor"));
    setWindowTitle(QStringLiteral(" Tarvelo  Motor-Test"));
    setWindowFlags(Qt::Tool | kFixedWindowFlags);
    // The default picks a file with a .txt dialog. A cancelled dialog gives an empty name, which
    // becomes nullopt, and Save then does nothing.
    chooseSaveFile = [this]() -> std::optional<std::string> {
        const QString name = QFileDialog::getSaveFileName(this, QString(), QString(),
                                                          QStringLiteral("TEXT (*.txt)"));
        if (name.isEmpty())
            return std::nullopt;
        return name.toStdString();
    };
    // The window's fixed client area of 409 by 253 pixels holds all its groups
    // with a small font and tight layouts.
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(10);
    setFont(font);
    makeControls();
    // Style-sheeted displays do not take the window's font from it.
    for (QWidget* w : findChildren<QWidget*>())
        w->setFont(font);
    // The tight margins, tight spacing and capped edit and spin box sizes are what let the three
    // columns fit into the fixed 409 by 253 size set below.
    for (QLayout* layout : findChildren<QLayout*>()) {
        layout->setContentsMargins(2, 0, 2, 1);
        layout->setSpacing(1);
    }
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setMaximumSize(46, 18);
    for (QSpinBox* box : findChildren<QSpinBox*>())
        box->setMaximumSize(56, 18);
    setFixedSize(409, 253);
    // What a test on the machine thread shows while it runs.
    connect(&showTimer_, &QTimer::timeout, this, [this] { render(); });
    // No task has run yet, so this paints the default-constructed view.
    render();
}

// A bench still busy on the machine thread ends as a closed window ends it.
TFormMotor::~TFormMotor()
{
    // Bound to a local so the lambdas capture the worker and not this window.
    MachineWorker& worker = worker_;
    // The lambda holds its own copy of shared_, so the bench outlives the window until FormClose
    // has run. It is posted as urgent so a running test sees it at its next poll.
    worker.commands().post([shared = shared_] { shared->bench.FormClose(); }, true);
    // Processing events on the machine thread is what applies the command posted just above.
    worker.thread().run([&worker] { worker.thread().events().processEvents(); });
}

MotorTest& TFormMotor::bench() { return shared_->bench; }

// Two steps in order. First the command is queued, which a running loop applies at its next pass.
// Then a task processes events, which applies the command when no loop runs, and publishes with
// wait so the copy holds the result. Finally render is sent back to the window, and the QPointer
// skips it if the window is already gone.
void TFormMotor::handle(std::function<void(MotorTest&)> handler, bool urgent)
{
    MachineWorker& worker = worker_;
    worker.commands().post([shared = shared_, handler = std::move(handler)] { handler(shared->bench); }, urgent);
    // A running test applies the command at its next pass; otherwise this
    // task does. Then the window shows the result.
    worker.thread().run([shared = shared_, &worker, window = QPointer<TFormMotor>(this)] {
        worker.thread().events().processEvents();
        shared->publish(true);
        worker.toWindow([window] {
            if (window)
                window->render();
        });
    });
}

// The input test, the cycle test and the measurement drive the port in a
// loop; one started while another runs is ignored (the measurement can no
// longer start inside a cycle test).
void TFormMotor::handleDriving(std::function<void(MotorTest&)> handler)
{
    // loopRunning_ is only touched on the window thread. It is set before the task and cleared by
    // loopEnded, so clicking Start twice while the first run is busy sends only one task.
    if (loopRunning_)
        return;
    loopRunning_ = true;
    MachineWorker& worker = worker_;
    worker.thread().run([shared = shared_, &worker, handler = std::move(handler), window = QPointer<TFormMotor>(this)] {
        // The whole loop runs inside this call. Meanwhile the Pump publishes at every pass and the
        // timer shows the progress.
        handler(shared->bench);
        shared->publish(true);
        worker.toWindow([window] {
            if (window)
                window->loopEnded();
        });
    });
}

// Renders at once, so the final copy published with wait appears without waiting for the next
// timer tick.
void TFormMotor::loopEnded()
{
    loopRunning_ = false;
    render();
}

void TFormMotor::makeControls()
{
    // Three columns over the cycle test: the port and its values; the motor
    // test over the recorded list; the sensor measurement over the input test.
    auto* grid = new QGridLayout(this);
    // Row 0 of the grid holds the three columns. Row 1 holds the cycle test across columns 0 and 1
    // and the file buttons in column 2.
    const std::array<QVBoxLayout*, 3> columns{new QVBoxLayout, new QVBoxLayout, new QVBoxLayout};
    for (int i = 0; i < 3; ++i)
        grid->addLayout(columns[static_cast<std::size_t>(i)], 0, i);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    const auto group = [this](const QString& caption) { return new QGroupBox(caption, this); };
    // Controls get object names because button, text and edit find them by name later.
    const auto label = [](const QString& text, QWidget* parent, const QString& name = {}) {
        auto* l = new QLabel(text, parent);
        if (!name.isEmpty())
            l->setObjectName(name);
        return l;
    };
    const auto flat = [](const QString& caption, QWidget* parent, const QString& name) {
        auto* b = new QToolButton(parent);
        b->setText(caption);
        b->setObjectName(name);
        return b;
    };
    // Ties an edit to a string member of MotorTest through a pointer to member. Each user edit
    // sends the whole new text to that member.
    const auto field = [this](const QString& text, QWidget* parent, const QString& name,
                              std::string MotorTest::*member) {
        auto* e = new QLineEdit(text, parent);
        e->setObjectName(name);
        // textEdited fires only on user edits and not on setText, so paint's setText is not echoed
        // back to the bench.
        connect(e, &QLineEdit::textEdited, this, [this, member](const QString& t) {
            handle([member, text = t.toStdString()](MotorTest& bench) { bench.*member = text; });
        });
        return e;
    };
    const auto lamp = [](QWidget* parent) {
        auto* l = new QLabel(parent);
        l->setFixedSize(12, 12);
        return l;
    };

    auto* port = group(QStringLiteral(" Porteinstellung "));
    auto* portRow = new QHBoxLayout(port);
    portRow->addWidget(label(QStringLiteral("Adresse:"), port));
    auto* editPort = new QLineEdit(QStringLiteral("53248"), port);
    editPort->setObjectName(QStringLiteral("EditPort"));
    KeyFilter::install(editPort, nullptr, keys::digits);
    // The port field goes through EditPortChange instead of a plain member assignment.
    connect(editPort, &QLineEdit::textEdited, this,
            [this](const QString& t) {
                handle([text = t.toStdString()](MotorTest& bench) { bench.EditPortChange(text); });
            });
    portRow->addWidget(editPort);
    columns[0]->addWidget(port);

    auto* out = group(QStringLiteral(" Ausgang "));
    auto* outGrid = new QGridLayout(out);
    outGrid->addWidget(label(QStringLiteral("Rechts+"), out), 0, 0);
    outGrid->addWidget(field(QStringLiteral("16"), out, QStringLiteral("Edit3"), &MotorTest::Edit3), 0, 1);
    outGrid->addWidget(label(QStringLiteral("Links -"), out), 1, 0);
    outGrid->addWidget(field(QStringLiteral("2"), out, QStringLiteral("Edit4"), &MotorTest::Edit4), 1, 1);
    columns[0]->addWidget(out);

    auto* in = group(QStringLiteral(" Eingang "));
    auto* inGrid = new QGridLayout(in);
    inGrid->addWidget(label(QStringLiteral(" Reed/Hallgeber-Signal"), in), 0, 0, 1, 2);
    inGrid->addWidget(label(QStringLiteral("1"), in), 1, 0);
    inGrid->addWidget(field(QStringLiteral("248"), in, QStringLiteral("Edit5"), &MotorTest::Edit5), 1, 1);
    inGrid->addWidget(label(QStringLiteral("0"), in), 1, 2);
    inGrid->addWidget(field(QStringLiteral("120"), in, QStringLiteral("Edit6"), &MotorTest::Edit6), 1, 3);
    columns[0]->addWidget(in);
    columns[0]->addStretch(1);

    auto* motor = group(QStringLiteral("      Motor-Test "));
    auto* motorGrid = new QGridLayout(motor);
    // lamps_ index 0 is Shape1 for the motor, 1 is Shape3 for the cycle test and 2 is Shape4 for
    // the input test. This matches the order paint reads them in.
    lamps_[0] = lamp(motor);
    lamps_[0]->setObjectName(QStringLiteral("Shape1"));
    motorGrid->addWidget(lamps_[0], 0, 0);
    auto* onOff = flat(QStringLiteral("ON"), motor, QStringLiteral("SpeedButton1"));
    auto* reverse = flat(QStringLiteral("+"), motor, QStringLiteral("SpeedButton2"));
    motorGrid->addWidget(onOff, 0, 1);
    motorGrid->addWidget(reverse, 0, 2);
    adjustL_ = new HoldButton(QStringLiteral("Adj. L"), motor);
    adjustL_->setObjectName(QStringLiteral("SpeedButton6"));
    adjustR_ = new HoldButton(QStringLiteral("Adj. R"), motor);
    adjustR_->setObjectName(QStringLiteral("SpeedButton7"));
    motorGrid->addWidget(adjustL_, 1, 1);
    motorGrid->addWidget(adjustR_, 1, 2);
    motorGrid->addWidget(label(QStringLiteral("Actual sens value"), motor, QStringLiteral("StaticText22")), 2, 0, 1, 3);
    motorGrid->addWidget(label(QStringLiteral("0"), motor, QStringLiteral("StaticText15")), 3, 1);
    auto* get = flat(QStringLiteral("Get"), motor, QStringLiteral("SpeedButton11"));
    motorGrid->addWidget(get, 3, 2);
    columns[1]->addWidget(motor);
    connect(onOff, &QToolButton::clicked, this, [this] { handle([](MotorTest& bench) { bench.SpeedButton1Click(); }); });
    connect(reverse, &QToolButton::clicked, this, [this] { handle([](MotorTest& bench) { bench.SpeedButton2Click(); }); });
    // Holding Adj. L sends adjustDown(true) and holding Adj. R sends adjustDown(false). Letting go
    // of either sends adjustUp as urgent, so a running motor sees it at its next poll.
    connect(adjustL_, &HoldButton::held, this, [this] { handle([](MotorTest& bench) { bench.adjustDown(true); }); });
    connect(adjustR_, &HoldButton::held, this, [this] { handle([](MotorTest& bench) { bench.adjustDown(false); }); });
    for (HoldButton* b : {adjustL_, adjustR_})
        connect(b, &HoldButton::letGo, this, [this] { handle([](MotorTest& bench) { bench.adjustUp(); }, true); });
    // Reacts on pressed, not clicked, to match the MouseDown handler.
    connect(get, &QToolButton::pressed, this, [this] { handle([](MotorTest& bench) { bench.SpeedButton11MouseDown(); }); });

    auto* input = group(QStringLiteral("      Input-Test "));
    auto* inputGrid = new QGridLayout(input);
    lamps_[2] = lamp(input);
    lamps_[2]->setObjectName(QStringLiteral("Shape4"));
    inputGrid->addWidget(lamps_[2], 0, 0);
    auto* start = flat(QStringLiteral("Start"), input, QStringLiteral("SpeedButton3"));
    auto* stop = flat(QStringLiteral("Stop"), input, QStringLiteral("SpeedButton4"));
    inputGrid->addWidget(start, 0, 1);
    inputGrid->addWidget(stop, 0, 2);
    inputGrid->addWidget(label(QString(), input, QStringLiteral("StaticText1")), 1, 1);
    inputGrid->addWidget(label(QStringLiteral("0"), input, QStringLiteral("StaticText8")), 1, 2);
    createList_ = new QCheckBox(QStringLiteral("Create list"), input);
    createList_->setObjectName(QStringLiteral("CheckBox1"));
    motorSync_ = new QCheckBox(QStringLiteral("Motor sync."), input);
    motorSync_->setObjectName(QStringLiteral("CheckBox2"));
    inputGrid->addWidget(createList_, 2, 0, 1, 3);
    inputGrid->addWidget(motorSync_, 3, 0, 1, 3);

    // Start goes through handleDriving. The stop buttons go through handle as urgent instead,
    // because handleDriving would ignore them while their loop is running.
    connect(start, &QToolButton::clicked, this, [this] { handleDriving([](MotorTest& bench) { bench.SpeedButton3Click(); }); });
    connect(stop, &QToolButton::clicked, this,
            [this] { handle([](MotorTest& bench) { bench.SpeedButton4Click(); }, true); });
    // paint calls setChecked on motorSync_, and that emits toggled. The rendering_ guard keeps
    // painted values from going back to the bench as commands.
    connect(createList_, &QCheckBox::toggled, this, [this](bool on) {
        if (!rendering_)
            handle([on](MotorTest& bench) { bench.createList = on; });
    });
    connect(motorSync_, &QCheckBox::toggled, this, [this](bool on) {
        if (!rendering_)
            handle([on](MotorTest& bench) { bench.setMotorSync(on); });
    });

    auto* cycle = group(QStringLiteral("      Cycle-Test "));
    auto* cycleGrid = new QGridLayout(cycle);
    lamps_[1] = lamp(cycle);
    lamps_[1]->setObjectName(QStringLiteral("Shape3"));
    cycleGrid->addWidget(lamps_[1], 0, 0);
    cycleGrid->addWidget(label(QStringLiteral("Clocks"), cycle), 0, 1);
    // The defaults are set before valueChanged is connected, so they are not sent to the bench.
    // Later values are sent as decimal text, for example 46 becomes "46".
    clocks_ = new QSpinBox(cycle);
    clocks_->setObjectName(QStringLiteral("Edit1"));
    clocks_->setRange(0, 99999);
    clocks_->setValue(46);
    cycleGrid->addWidget(clocks_, 0, 2);
    cycleGrid->addWidget(label(QStringLiteral("Cycles "), cycle), 1, 1);
    cycles_ = new QSpinBox(cycle);
    cycles_->setObjectName(QStringLiteral("Edit2"));
    cycles_->setRange(0, 99999);
    cycles_->setValue(1);
    cycleGrid->addWidget(cycles_, 1, 2);
    onlyOneWay_ = new QCheckBox(QStringLiteral("only one way"), cycle);
    onlyOneWay_->setObjectName(QStringLiteral("CheckBox3"));
    onlyOneWay_->setChecked(true);
    cycleGrid->addWidget(onlyOneWay_, 2, 1, 1, 3);
    auto* run = flat(QStringLiteral("RUN"), cycle, QStringLiteral("SpeedButton5"));
    auto* cycleStop = flat(QStringLiteral("Stop"), cycle, QStringLiteral("SpeedButton8"));
    cycleGrid->addWidget(run, 0, 3);
    cycleGrid->addWidget(cycleStop, 1, 3);
    cycleGrid->addWidget(label(QStringLiteral("passed"), cycle, QStringLiteral("StaticText6")), 0, 4);
    cycleGrid->addWidget(label(QStringLiteral("0"), cycle, QStringLiteral("StaticText5")), 0, 5);
    cycleGrid->addWidget(label(QStringLiteral("clocks"), cycle, QStringLiteral("StaticText7")), 1, 4);
    cycleGrid->addWidget(label(QString(), cycle, QStringLiteral("StaticText2")), 1, 5);
    grid->addWidget(cycle, 1, 0, 1, 2);
    connect(clocks_, &QSpinBox::valueChanged, this,
            [this](int v) { handle([text = std::to_string(v)](MotorTest& bench) { bench.Edit1 = text; }); });
    connect(cycles_, &QSpinBox::valueChanged, this,
            [this](int v) { handle([text = std::to_string(v)](MotorTest& bench) { bench.Edit2 = text; }); });
    // Has no rendering_ guard; paint never sets onlyOneWay_.
    connect(onlyOneWay_, &QCheckBox::toggled, this,
            [this](bool on) { handle([on](MotorTest& bench) { bench.onlyOneWay = on; }); });
    connect(run, &QToolButton::clicked, this, [this] { handleDriving([](MotorTest& bench) { bench.SpeedButton5Click(); }); });
    connect(cycleStop, &QToolButton::clicked, this,
            [this] { handle([](MotorTest& bench) { bench.SpeedButton8Click(); }, true); });

    auto* sens = group(QStringLiteral(" Sens Autodetect "));
    auto* sensGrid = new QGridLayout(sens);
    sensGrid->addWidget(label(QStringLiteral("Sens (1)"), sens, QStringLiteral("StaticText20")), 0, 0);
    sensGrid->addWidget(label(QStringLiteral("0"), sens, QStringLiteral("StaticText18")), 0, 1);
    sensGrid->addWidget(label(QStringLiteral("Neutral (0)"), sens, QStringLiteral("StaticText21")), 1, 0);
    sensGrid->addWidget(label(QStringLiteral("0"), sens, QStringLiteral("StaticText19")), 1, 1);
    auto* measure = new QPushButton(QStringLiteral("Start"), sens);
    measure->setObjectName(QStringLiteral("Button1"));
    auto* apply = new QPushButton(QStringLiteral("Apply"), sens);
    apply->setObjectName(QStringLiteral("Button2"));
    for (QPushButton* b : {measure, apply})
        b->setMinimumWidth(40); // the style's 75 pixels do not fit the column
    sensGrid->addWidget(measure, 2, 0);
    sensGrid->addWidget(apply, 2, 1);
    columns[2]->addWidget(sens);
    columns[2]->addWidget(input);
    columns[2]->addStretch(1);
    connect(measure, &QPushButton::clicked, this, [this] { handleDriving([](MotorTest& bench) { bench.Button1Click(); }); });
    connect(apply, &QPushButton::clicked, this, [this] { handle([](MotorTest& bench) { bench.Button2Click(); }); });

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ListBox1"));
    // Stretch factor 1, so the list takes the middle column's remaining height.
    columns[1]->addWidget(list_, 1);
    auto* save = flat(QStringLiteral("Save"), this, QStringLiteral("SpeedButton10"));
    auto* clear = flat(QStringLiteral("Clear"), this, QStringLiteral("SpeedButton9"));
    auto* close = flat(QStringLiteral("Schließen"), this, QStringLiteral("SpeedButton12"));
    auto* buttons = new QGridLayout;
    buttons->addWidget(save, 0, 0);
    buttons->addWidget(clear, 0, 1);
    buttons->addWidget(close, 1, 0, 1, 2);
    grid->addLayout(buttons, 1, 2, Qt::AlignBottom);
    connect(save, &QToolButton::clicked, this, &TFormMotor::SpeedButton10Click);
    connect(clear, &QToolButton::clicked, this, [this] { handle([](MotorTest& bench) { bench.SpeedButton9Click(); }); });
    // Stops the input test as urgent and then closes. The hideEvent that follows sends FormClose.
    connect(close, &QToolButton::clicked, this, [this] {
        handle([](MotorTest& bench) { bench.SpeedButton4Click(); }, true);
        this->close();
    });
}

// The path is chosen before anything is written, and a cancel returns without writing. Only a
// FileError is caught and shown as a prompt; any other exception passes on.
void TFormMotor::SpeedButton10Click()
{
    const std::optional<std::string> path = chooseSaveFile();
    if (!path)
        return;
    try {
        // Takes the newest published copy first, so the file holds every reading published so far.
        render(); // the readings up to now
        writeFileAtomically(*path, readingsText(shown_.ListBox1));
    } catch (const FileError& e) {
        seams_.prompter.ask("Tarvelo", e.what(), PromptIcon::Error, PromptButtons::Ok);
    }
}

// Each lookup returns null when no child has that name. paint uses the names set in makeControls.
QToolButton* TFormMotor::button(const QString& objectName) const { return findChild<QToolButton*>(objectName); }
QLabel* TFormMotor::text(const QString& objectName) const { return findChild<QLabel*>(objectName); }
QLineEdit* TFormMotor::edit(const QString& objectName) const { return findChild<QLineEdit*>(objectName); }

void TFormMotor::render()
{
    // paint runs even when take found nothing new.
    shared_->take(shown_);
    paint();
}

void TFormMotor::paint()
{
    // Stays true for the whole paint, so signals from the setChecked calls below are not sent back
    // to the bench.
    rendering_ = true;
    button(QStringLiteral("SpeedButton1"))->setText(QString::fromStdString(shown_.SpeedButton1));
    button(QStringLiteral("SpeedButton2"))->setText(QString::fromStdString(shown_.SpeedButton2));
    button(QStringLiteral("SpeedButton5"))->setText(QString::fromStdString(shown_.SpeedButton5));
    const auto textColour = [this](const char* name, BenchColour c) {
        button(QString::fromLatin1(name))->setStyleSheet(QStringLiteral("color: %1;").arg(colourName(c)));
    };
    textColour("SpeedButton3", shown_.SpeedButton3);
    textColour("SpeedButton4", shown_.SpeedButton4);
    textColour("SpeedButton8", shown_.SpeedButton8);
    const Lamp lamps[3] = {shown_.Shape1, shown_.Shape3, shown_.Shape4};
    for (int i = 0; i < 3; ++i)
        lamps_[i]->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 6px; border: 1px solid grey;")
                                     .arg(lampName(lamps[i])));
    showDisplay(text(QStringLiteral("StaticText1")), shown_.StaticText1);
    showDisplay(text(QStringLiteral("StaticText8")), shown_.StaticText8);
    showDisplay(text(QStringLiteral("StaticText15")), shown_.StaticText15);
    // Only the two cycle-test displays use white text when lit.
    showDisplay(text(QStringLiteral("StaticText2")), shown_.StaticText2, true);
    showDisplay(text(QStringLiteral("StaticText5")), shown_.StaticText5, true);
    showDisplay(text(QStringLiteral("StaticText18")), shown_.StaticText18);
    showDisplay(text(QStringLiteral("StaticText19")), shown_.StaticText19);
    const auto setText = [this](const char* name, const std::string& value) {
        QLineEdit* e = edit(QString::fromLatin1(name));
        // Writes only a changed value, so a text that already matches is left untouched.
        if (e->text().toStdString() != value)
            e->setText(QString::fromStdString(value));
    };
    // EditPort, Edit5 and Edit6 are rewritten only when the view's textsSet counter differs from
    // the one last painted. Edit3 and Edit4 are never rewritten.
    if (paintedTextsSet_ != shown_.textsSet) {
        setText("EditPort", shown_.EditPort);
        setText("Edit5", shown_.Edit5);
        setText("Edit6", shown_.Edit6);
        paintedTextsSet_ = shown_.textsSet;
    }
    motorSync_->setChecked(shown_.motorSync);
    motorSync_->setEnabled(shown_.motorSyncEnabled);
    // The list grows by appending; "Clear" rebuilds it.
    if (paintedListClears_ != shown_.listClears || list_->count() > static_cast<int>(shown_.ListBox1.size()))
        list_->clear();
    paintedListClears_ = shown_.listClears;
    for (int i = list_->count(); i < static_cast<int>(shown_.ListBox1.size()); ++i)
        list_->addItem(QString::fromStdString(shown_.ListBox1[static_cast<std::size_t>(i)]));
    rendering_ = false;
}

// Opening takes the port for the window; a window refused closes again.
void TFormMotor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events from the window system take no lease and send no FormShow.
    if (event->spontaneous())
        return;
    // The lease is taken only when none is held yet. On refusal the reject is queued, so it runs
    // after this show event has finished.
    if (!lease_ && !takeLease(seams_.lease, kLeaseMotorTest, seams_.prompter, lease_)) {
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    // The port address and sensor null value are read from the settings at the moment the window
    // is shown.
    handle([port = seams_.settings.text(Setting::PortAdresse), null = seams_.settings.text(Setting::SensorNull)](
               MotorTest& bench) { bench.FormShow(port, null); });
    showTimer_.start(40);
}

// Hidden by any means (closed, Esc, the close button): the tests end and a
// motor left on stops; the port goes back once that is written.
void TFormMotor::hideEvent(QHideEvent* event)
{
    // Any held adjust button is released before the tests are closed.
    adjustL_->letGoNow();
    adjustR_->letGoNow();
    QDialog::hideEvent(event);
    // A spontaneous hide ends nothing. Neither does a hide when a lease is in use but none is
    // held, as after a refused open.
    if (event->spontaneous() || (seams_.lease && !lease_))
        return;
    showTimer_.stop();
    handle([](MotorTest& bench) { bench.FormClose(); }, true);
    MachineWorker& worker = worker_;
    // Queued after the task that handle started, so the lease is released only after FormClose has
    // run. It is skipped if the window has been destroyed or shown again in the meantime.
    worker.thread().run([&worker, window = QPointer<TFormMotor>(this)] {
        worker.toWindow([window] {
            if (window && !window->isVisible())
                window->lease_.release();
        });
    });
}

void TFormMotor::changeEvent(QEvent* event)
{
    // When the window loses activation both adjust buttons are released, so none stays held while
    // the window is inactive.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        adjustL_->letGoNow();
        adjustR_->letGoNow();
    }
    QDialog::changeEvent(event);
}

} // namespace tarvelo
