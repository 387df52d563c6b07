/*
 * Builds the motor test bench window and binds it to the MotorTest model bench_. Each widget
 * signal calls one model method through handle, which then calls render; render copies the model's
 * captions, colours, lamps, edit texts and list back into the widgets, looked up by object name.
 * Handlers that start a port-driving loop go through handleDriving, which first takes the port
 * lease and drops the click if the lease is held elsewhere. The model's loop context comes from
 * MachineLoops, whose callback also calls render, so the displays update while a loop runs.
 * Showing loads the port and sensor-null settings into the model; closing, hiding or losing
 * activation lets go of both adjust buttons.
 */
#include "ui/Motor.h"

#include "machine/port_lease.h"

#include "core/atomic_file.h"
#include "core/file_error.h"
#include "ui/FixedWindow.h"
#include "ui/HoldButton.h"
#include "ui/KeyFilter.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace tarvelo {
namespace {

// Any value not listed, Silver included, is drawn silver.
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

// Any lamp other than Red or Yellow is drawn silver.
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
    // For example, a red passed counter with whiteWhenLit gets white text and a silver one grey
    // text; without whiteWhenLit the text is always black.
    const bool lit = d.colour == BenchColour::Lime || d.colour == BenchColour::Red;
    label->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                             .arg(colourName(d.colour),
                                  whiteWhenLit ? (lit ? QStringLiteral("white") : QStringLiteral("grey"))
                                               : QStringLiteral("black")));
}

} // namespace

// The loops' show callback is render, so each event pass of a running bench loop redraws the
// window.
TFormMotor::TFormMotor(const SetupSeams& seams, QWidget* parent)
    : QDialog(parent), seams_(seams), loops_(seams, [this] { render(); }), bench_(loops_.context())
{
    setObjectName(QStringLiteral("FormMotor"));
    setWindowTitle(QStringLiteral(" Tarvelo  Motor-Test"));
    setWindowFlags(Qt::Tool | kFixedWindowFlags);
    // Cancelling the dialog gives an empty name, which is reported as nullopt so that
    // SpeedButton10Click writes nothing.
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
    // This runs after makeControls, so every layout, those inside the group boxes included, gets
    // the same tight margins and spacing.
    for (QLayout* layout : findChildren<QLayout*>()) {
        layout->setContentsMargins(2, 0, 2, 1);
        layout->setSpacing(1);
    }
    // Edits and spin boxes are capped so that the three columns fit the fixed 409 px width.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setMaximumSize(46, 18);
    for (QSpinBox* box : findChildren<QSpinBox*>())
        box->setMaximumSize(56, 18);
    setFixedSize(409, 253);
    // The first render puts the model's start state over the widgets' initial texts, lamps and
    // button captions.
    render();
}

template <typename F> void TFormMotor::handle(F&& handler)
{
    // The handler runs first so that render shows its effect; an exception from the handler skips
    // the render.
    handler();
    render();
}

// A handler whose loop drives the port (input test, cycle test, measurement)
// holds the lease while it runs; one clicked while another such loop runs is
// ignored, so the measurement can no longer start inside a cycle test.
template <typename F> void TFormMotor::handleDriving(F&& handler)
{
    // The hold lives until handleDriving returns, so the lease covers the handler, the loop it
    // runs and the render after it. Without a lease object the handler runs unguarded.
    PortLease::Hold hold;
    if (seams_.lease) {
        hold = seams_.lease->take(kLeaseMotorTest);
        // A failed take means another holder has the lease, and the click is dropped without any
        // message.
        if (!hold)
            return;
    }
    handle(std::forward<F>(handler));
}

void TFormMotor::makeControls()
{
    // Three columns over the cycle test: the port and its values; the motor
    // test over the recorded list; the sensor measurement over the input test.
    auto* grid = new QGridLayout(this);
    // The three columns fill row 0; the cycle test spans columns 0 and 1 of row 1, and the Save,
    // Clear and Close buttons sit in column 2 of row 1.
    const std::array<QVBoxLayout*, 3> columns{new QVBoxLayout, new QVBoxLayout, new QVBoxLayout};
    for (int i = 0; i < 3; ++i)
        grid->addLayout(columns[static_cast<std::size_t>(i)], 0, i);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    const auto group = [this](const QString& caption) { return new QGroupBox(caption, this); };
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
    // The field binds an edit to a std::string member of MotorTest through a member pointer. Each
    // user edit writes the whole text into bench_ without a render; for example, typing 17 in
    // Edit3 sets bench_.Edit3 to "17".
    const auto field = [this](const QString& text, QWidget* parent, const QString& name,
                              std::string MotorTest::*member) {
        auto* e = new QLineEdit(text, parent);
        e->setObjectName(name);
        // textEdited fires only for user typing, not for setText, so the text that render writes
        // is never sent back to the model.
        connect(e, &QLineEdit::textEdited, this, [this, member](const QString& t) {
            bench_.*member = t.toStdString();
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
    // Each keystroke in the port address runs EditPortChange and then render; render's own setText
    // on EditPort does not fire textEdited again.
    connect(editPort, &QLineEdit::textEdited, this,
            [this](const QString& t) { handle([&] { bench_.EditPortChange(t.toStdString()); }); });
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
    // lamps_ holds motor, cycle and input at indices 0, 1 and 2, matching the Shape1, Shape3,
    // Shape4 order in which render reads them from the model.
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
    connect(onOff, &QToolButton::clicked, this, [this] { handle([&] { bench_.SpeedButton1Click(); }); });
    connect(reverse, &QToolButton::clicked, this, [this] { handle([&] { bench_.SpeedButton2Click(); }); });
    // Adj. L calls adjustDown(true) and Adj. R adjustDown(false); letGo from either button runs
    // the shared adjustUp.
    connect(adjustL_, &HoldButton::held, this, [this] { handle([&] { bench_.adjustDown(true); }); });
    connect(adjustR_, &HoldButton::held, this, [this] { handle([&] { bench_.adjustDown(false); }); });
    for (HoldButton* b : {adjustL_, adjustR_})
        connect(b, &HoldButton::letGo, this, [this] { handle([&] { bench_.adjustUp(); }); });
    // Get acts on pressed, that is at mouse-down, while the other buttons act on clicked, after
    // release.
    connect(get, &QToolButton::pressed, this, [this] { handle([&] { bench_.SpeedButton11MouseDown(); }); });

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

    // Start, RUN and the sensor measurement go through handleDriving. The Stop buttons use plain
    // handle, so a stop clicked while a driving loop processes events is not turned away by the
    // lease that loop holds.
    connect(start, &QToolButton::clicked, this, [this] { handleDriving([&] { bench_.SpeedButton3Click(); }); });
    connect(stop, &QToolButton::clicked, this, [this] { handle([&] { bench_.SpeedButton4Click(); }); });
    // render never sets this box, but the guard keeps any toggle that arrives during a render from
    // writing into the model.
    connect(createList_, &QCheckBox::toggled, this, [this](bool on) {
        if (!rendering_)
            bench_.createList = on;
    });
    // render's setChecked emits toggled when the state differs; rendering_ keeps that signal from
    // calling setMotorSync and starting a nested render.
    connect(motorSync_, &QCheckBox::toggled, this, [this](bool on) {
        if (!rendering_)
            handle([&] { bench_.setMotorSync(on); });
    });

    auto* cycle = group(QStringLiteral("      Cycle-Test "));
    auto* cycleGrid = new QGridLayout(cycle);
    lamps_[1] = lamp(cycle);
    lamps_[1]->setObjectName(QStringLiteral("Shape3"));
    cycleGrid->addWidget(lamps_[1], 0, 0);
    cycleGrid->addWidget(label(QStringLiteral("Clocks"), cycle), 0, 1);
    clocks_ = new QSpinBox(cycle);
    clocks_->setObjectName(QStringLiteral("Edit1"));
    // Values run from 0 to 99999 and reach bench_ as decimal text; for example, 46 becomes "46".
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
    // The spin boxes and the one-way box write straight into bench_ without a render.
    connect(clocks_, &QSpinBox::valueChanged, this, [this](int v) { bench_.Edit1 = std::to_string(v); });
    connect(cycles_, &QSpinBox::valueChanged, this, [this](int v) { bench_.Edit2 = std::to_string(v); });
    connect(onlyOneWay_, &QCheckBox::toggled, this, [this](bool on) { bench_.onlyOneWay = on; });
    connect(run, &QToolButton::clicked, this, [this] { handleDriving([&] { bench_.SpeedButton5Click(); }); });
    connect(cycleStop, &QToolButton::clicked, this, [this] { handle([&] { bench_.SpeedButton8Click(); }); });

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
    connect(measure, &QPushButton::clicked, this, [this] { handleDriving([&] { bench_.Button1Click(); }); });
    connect(apply, &QPushButton::clicked, this, [this] { handle([&] { bench_.Button2Click(); }); });

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ListBox1"));
    // With stretch 1, the recorded list fills the rest of the middle column under the motor group.
    columns[1]->addWidget(list_, 1);
    auto* save = flat(QStringLiteral("Save"), this, QStringLiteral("SpeedButton10"));
    auto* clear = flat(QStringLiteral("Clear"), this, QStringLiteral("SpeedButton9"));
    auto* close = flat(QStringLiteral("Schließen"), this, QStringLiteral("SpeedButton12"));
    auto* buttons = new QGridLayout;
    buttons->addWidget(save, 0, 0);
    buttons->addWidget(clear, 0, 1);
    buttons->addWidget(close, 1, 0, 1, 2);
    // The save, clear and close buttons sit at the bottom of the right column's cell, under the
    // input test.
    grid->addLayout(buttons, 1, 2, Qt::AlignBottom);
    connect(save, &QToolButton::clicked, this, &TFormMotor::SpeedButton10Click);
    connect(clear, &QToolButton::clicked, this, [this] { handle([&] { bench_.SpeedButton9Click(); }); });
    // Close first runs the input test's Stop handler and renders, then closes the window;
    // closeEvent follows with FormClose.
    connect(close, &QToolButton::clicked, this, [this] {
        handle([&] { bench_.SpeedButton4Click(); });
        this->close();
    });
}

void TFormMotor::SpeedButton10Click()
{
    const std::optional<std::string> path = chooseSaveFile();
    // Cancelling the dialog ends here and leaves any existing file untouched.
    if (!path)
        return;
    try {
        // The whole list text goes out in one atomic write. A FileError is shown as an error box;
        // other exceptions are not caught here.
        writeFileAtomically(*path, bench_.listText());
    } catch (const FileError& e) {
        seams_.prompter.ask("Tarvelo", e.what(), PromptIcon::Error, PromptButtons::Ok);
    }
}

// These lookups return nullptr for an unknown name, and render uses the result without a check, so
// every name render passes must be one that makeControls set.
QToolButton* TFormMotor::button(const QString& objectName) const { return findChild<QToolButton*>(objectName); }
QLabel* TFormMotor::text(const QString& objectName) const { return findChild<QLabel*>(objectName); }
QLineEdit* TFormMotor::edit(const QString& objectName) const { return findChild<QLineEdit*>(objectName); }

void TFormMotor::render()
{
    // rendering_ marks the widget updates below as coming from the model, so the handlers that
    // check it do not write them back.
    rendering_ = true;
    // The ON, + and RUN captions change with the model's state.
    button(QStringLiteral("SpeedButton1"))->setText(QString::fromStdString(bench_.SpeedButton1));
    button(QStringLiteral("SpeedButton2"))->setText(QString::fromStdString(bench_.SpeedButton2));
    button(QStringLiteral("SpeedButton5"))->setText(QString::fromStdString(bench_.SpeedButton5));
    const auto textColour = [this](const char* name, BenchColour c) {
        button(QString::fromLatin1(name))->setStyleSheet(QStringLiteral("color: %1;").arg(colourName(c)));
    };
    textColour("SpeedButton3", bench_.SpeedButton3);
    textColour("SpeedButton4", bench_.SpeedButton4);
    textColour("SpeedButton8", bench_.SpeedButton8);
    // This order (Shape1, Shape3, Shape4) must match the motor, cycle and input layout of lamps_.
    const Lamp lamps[3] = {bench_.Shape1, bench_.Shape3, bench_.Shape4};
    for (int i = 0; i < 3; ++i)
        lamps_[i]->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 6px; border: 1px solid grey;")
                                     .arg(lampName(lamps[i])));
    showDisplay(text(QStringLiteral("StaticText1")), bench_.StaticText1);
    showDisplay(text(QStringLiteral("StaticText8")), bench_.StaticText8);
    showDisplay(text(QStringLiteral("StaticText15")), bench_.StaticText15);
    showDisplay(text(QStringLiteral("StaticText2")), bench_.StaticText2, true);
    showDisplay(text(QStringLiteral("StaticText5")), bench_.StaticText5, true);
    showDisplay(text(QStringLiteral("StaticText18")), bench_.StaticText18);
    showDisplay(text(QStringLiteral("StaticText19")), bench_.StaticText19);
    const auto setText = [this](const char* name, const std::string& value) {
        // Only a differing text is set, so the cursor of an edit the user is typing in stays put
        // when render runs after each keystroke.
        QLineEdit* e = edit(QString::fromLatin1(name));
        if (e->text().toStdString() != value)
            e->setText(QString::fromStdString(value));
    };
    setText("EditPort", bench_.EditPort);
    setText("Edit5", bench_.Edit5);
    setText("Edit6", bench_.Edit6);
    // setChecked emits toggled only on a real change, and the handler ignores it while rendering_
    // is set.
    motorSync_->setChecked(bench_.motorSync);
    motorSync_->setEnabled(bench_.motorSyncEnabled);
    // The list grows by appending; anything else (Clear) rebuilds it.
    if (list_->count() > static_cast<int>(bench_.ListBox1.size()))
        list_->clear();
    // For example, with 5 model entries and 3 items, entries 3 and 4 are appended; with 0 entries
    // and 5 items, the widget is cleared and nothing is added.
    for (int i = list_->count(); i < static_cast<int>(bench_.ListBox1.size()); ++i)
        list_->addItem(QString::fromStdString(bench_.ListBox1[static_cast<std::size_t>(i)]));
    rendering_ = false;
}

void TFormMotor::showEvent(QShowEvent* event)
{
    // Each show reloads the port address and the sensor-null text from the settings into the
    // model.
    bench_.FormShow(seams_.settings.text(Setting::PortAdresse), seams_.settings.text(Setting::SensorNull));
    render();
    QDialog::showEvent(event);
}

void TFormMotor::closeEvent(QCloseEvent* event)
{
    // Both adjust buttons are let go before FormClose, and the model's state after closing is then
    // rendered.
    adjustL_->letGoNow();
    adjustR_->letGoNow();
    bench_.FormClose();
    render();
    QDialog::closeEvent(event);
}

void TFormMotor::hideEvent(QHideEvent* event)
{
    // Hiding lets go of both adjust buttons, as closing does, but leaves the other tests running.
    adjustL_->letGoNow();
    adjustR_->letGoNow();
    QDialog::hideEvent(event);
}

void TFormMotor::changeEvent(QEvent* event)
{
    // Only the adjust buttons are let go on losing activation; a running input or cycle test keeps
    // going.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        adjustL_->letGoNow();
        adjustR_->letGoNow();
    }
    QDialog::changeEvent(event);
}

} // namespace tarvelo
