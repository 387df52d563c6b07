#include "ui/setup_windows/SettingsWindow.h"

#include "core/file_error.h"
#include "core/numbers.h"
#include "core/prompter.h"
#include "machine/calibration.h"
#include "machine/live_status.h"
#include "machine/outputs.h"
#include "machine/port.h"
#include "ui/widgets/FixedWindow.h"
#include "machine/port_lease.h"
#include "ui/widgets/HoldButton.h"
#include "ui/widgets/KeyFilter.h"
#include "ui/machine_bridge/MachineWorker.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvelo {
namespace {

constexpr const char* kTarvelo = "Tarvelo";
constexpr const char* kHint = "Hinweis!";
constexpr const char* kAutoHint = "Wert automatisch ermitteln";
constexpr const char* kMotorHint = "Hier drücken um zu testen";
constexpr std::array<Setting, 6> kDirections = {Setting::XRe,  Setting::XLi, Setting::YVor,
                                                Setting::YZurueck, Setting::ZAuf, Setting::ZAb};

const QColor kGreen(0, 128, 0);
const QColor kMaroon(128, 0, 0);

std::size_t index(Setting s) { return static_cast<std::size_t>(s); }

QGroupBox* group(const QString& caption, QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    box->setStyleSheet(QStringLiteral("QGroupBox { color: blue; }"));
    return box;
}

// Tahoma 8 pt was what the window's fixed client area was laid out for; the
// fonts that stand in for it (DejaVu Sans) are wider, so the window uses 10
// pixels high letters, which keep every label whole in 551 by 382 pixels.
QFont settingsFont(bool bold = false)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(10);
    font.setBold(bold);
    return font;
}

QFont fieldFont() { return settingsFont(true); }

QToolButton* flatButton(const QString& name, const QString& caption, const QString& hint,
                        QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

QLabel* label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: black;"));
    return l;
}

} // namespace

TFormEinstellungen::TFormEinstellungen(const SetupSeams& seams, std::string iniPath, QWidget* parent)
    : QDialog(parent), seams_(seams), iniPath_(std::move(iniPath)), machine_(std::make_shared<MachineSide>())
{
    setObjectName(QStringLiteral("FormEinstellungen"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    setWindowFlags(Qt::Dialog | kFixedWindowFlags);
    setFont(settingsFont());
    makeControls();
    // The groups' style sheets stop the window's font from reaching what they
    // hold, so every control gets it here, bold where it was made bold.
    for (QWidget* w : findChildren<QWidget*>())
        w->setFont(settingsFont(w->font().bold()));
    // The window keeps its fixed size; Qt's default margins and spacings would
    // leave the nested groups no room for their rows, so the layouts are tight.
    for (QLayout* layout : findChildren<QLayout*>()) {
        layout->setContentsMargins(3, 1, 3, 1);
        layout->setSpacing(2);
    }
    setFixedSize(551, 382);
    Timer1_.setInterval(25);
    connect(&Timer1_, &QTimer::timeout, this, &TFormEinstellungen::Timer1Timer);
    showSettings();
}

TFormEinstellungen::~TFormEinstellungen()
{
    stopCalibration();
}

void TFormEinstellungen::makeControls()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 4, 6, 4);
    root->setSpacing(3);

    // " LPT-Port-Adresse"
    auto* lpt = group(QStringLiteral(" LPT-Port-Adresse"), this);
    // Two rows: the output address over the status address, the live value beside them.
    auto* lptGrid = new QGridLayout(lpt);
    lptGrid->addWidget(label(QStringLiteral("PortAdresse (Ausgang/Datenregister) :"), lpt), 0, 0);
    auto* port = new QComboBox(lpt);
    port->setEditable(true);
    port->addItems({QStringLiteral("888"), QStringLiteral("632")});
    bindField(Setting::PortAdresse, port);
    port->setMaximumWidth(70);
    lptGrid->addWidget(port, 0, 1);
    lptGrid->addWidget(label(QStringLiteral("Eingang/Statusregister :"), lpt), 1, 0);
    Statusregister_ = new QLineEdit(QStringLiteral("889"), lpt);
    Statusregister_->setObjectName(QStringLiteral("Statusregister"));
    Statusregister_->setReadOnly(true);
    Statusregister_->setStyleSheet(QStringLiteral("color: grey;"));
    Statusregister_->setFont(fieldFont());
    Statusregister_->setMaximumWidth(70);
    lptGrid->addWidget(Statusregister_, 1, 1);
    auto* akt = new QLabel(QStringLiteral("Akt. Wert"), lpt);
    akt->setObjectName(QStringLiteral("Label1"));
    akt->setStyleSheet(QStringLiteral("color: grey;"));
    lptGrid->addWidget(akt, 0, 2, Qt::AlignCenter);
    SensWert_ = new QLabel(QStringLiteral("0"), lpt);
    SensWert_->setObjectName(QStringLiteral("SensWert"));
    SensWert_->setAlignment(Qt::AlignCenter);
    QFont bold = SensWert_->font();
    bold.setBold(true);
    SensWert_->setFont(bold);
    SensWert_->setMinimumWidth(30);
    SensWert_->setToolTip(QStringLiteral(
        "Rot = aktueller Sensorwert entspricht nicht dem unter \"Sensor Neutral\" angegebenen "
        "Wert. Drücke [Fahre Neutral] oder passe \"Sensor Neutral\" Wert an."));
    QPalette palette = SensWert_->palette();
    palette.setColor(QPalette::WindowText, kGreen);
    SensWert_->setPalette(palette);
    lptGrid->addWidget(SensWert_, 1, 2);
    lptGrid->setColumnStretch(3, 1);
    connect(port, &QComboBox::currentTextChanged, this, &TFormEinstellungen::PortAdresseChange);
    root->addWidget(lpt);

    // The three axes.
    auto* axes = new QHBoxLayout;
    axes->addWidget(makeAxisGroup(QStringLiteral(" X-Achse "), QStringLiteral(" Motor (Tisch) "),
                                  Setting::XRe, QStringLiteral("Rechts"), Setting::XLi,
                                  QStringLiteral("Links"), Setting::XSens, Setting::XSpiel,
                                  Setting::XTakt, QStringLiteral("X Weg zwischen zwei Signalen :"),
                                  QStringLiteral("X")));
    axes->addWidget(makeAxisGroup(QStringLiteral("Y-Achse "), QStringLiteral(" Motor (Tisch) "),
                                  Setting::YVor, QStringLiteral("Vor"), Setting::YZurueck,
                                  QStringLiteral("Zurück"), Setting::YSens, Setting::YSpiel,
                                  Setting::YTakt, QStringLiteral("Y Weg zwischen zwei Signalen :"),
                                  QStringLiteral("Y")));
    axes->addWidget(makeAxisGroup(QStringLiteral("Z-Achse "), QStringLiteral(" Motor (Fräser) "),
                                  Setting::ZAuf, QStringLiteral("Auf"), Setting::ZAb,
                                  QStringLiteral("Ab"), Setting::ZSens, Setting::ZSpiel,
                                  Setting::ZTakt, QStringLiteral("Z Weg zwischen zwei Signalen :"),
                                  QStringLiteral("Z")));
    root->addLayout(axes);

    // Neutral value, signal pause, special functions.
    auto* lower = new QHBoxLayout;
    auto* neutral = group(QStringLiteral(" Sensor Neutral "), this);
    auto* neutralGrid = new QGridLayout(neutral);
    neutralGrid->addWidget(label(QStringLiteral("Kein Sensor beanschlagt :"), neutral), 0, 0);
    neutralGrid->addWidget(makeEdit(Setting::SensorNull, neutral), 0, 1);
    neutralGrid->addWidget(flatButton(QStringLiteral("AutoSensorNullBtn"), QStringLiteral("Auto"),
                                      kAutoHint, neutral), 1, 1);
    neutralGrid->addWidget(flatButton(QStringLiteral("FahreNeutralBtn"),
                                      QStringLiteral("Fahre Neutral"),
                                      QStringLiteral("Fahre alle Motoren bis Sensor Neutral Wert "
                                                     "gelesen wird"),
                                      neutral), 1, 0);
    lower->addWidget(neutral);

    auto* pause = group(QStringLiteral(" Maximale Sensorpause "), this);
    auto* pauseGrid = new QGridLayout(pause);
    pauseGrid->addWidget(label(QStringLiteral("Maximale Zeit von Signal zu Signal :"), pause), 0, 0, 1, 2);
    pauseGrid->addWidget(makeEdit(Setting::SignalPause, pause), 1, 0);
    pauseGrid->addWidget(label(QStringLiteral("ms"), pause), 1, 1);
    lower->addWidget(pause);

    auto* special = group(QStringLiteral(" Sonderfunktionen "), this);
    auto* specialGrid = new QGridLayout(special);
    specialGrid->addWidget(makeEdit(Setting::Sonder1, special), 0, 0);
    specialGrid->addWidget(label(QStringLiteral("Spindel Ein"), special), 0, 1);
    specialGrid->addWidget(makeEdit(Setting::Sonder2, special), 1, 0);
    specialGrid->addWidget(label(QStringLiteral("Kühlung Ein"), special), 1, 1);
    lower->addWidget(special);
    root->addLayout(lower);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("ColorButton2"));
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral(" OK"), this);
    ok->setObjectName(QStringLiteral("ColorButton1"));
    ok->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    root->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TFormEinstellungen::ColorButton1Click);
    connect(cancel, &QPushButton::clicked, this, &TFormEinstellungen::ColorButton2Click);

    for (const char* name : {"SpindelspielXBtn", "SpindelspielYBtn", "SpindelspielZBtn"})
        connect(button(QString::fromLatin1(name)), &QToolButton::clicked, this,
                &TFormEinstellungen::SpindelspielXBtnClick);
    connect(button(QStringLiteral("AutoSensorNullBtn")), &QToolButton::clicked, this,
            &TFormEinstellungen::AutoSensorNullBtnClick);
    connect(button(QStringLiteral("FahreNeutralBtn")), &QToolButton::clicked, this,
            &TFormEinstellungen::FahreNeutralBtnClick);
    for (Axis axis : kAllAxes)
        connect(button(QString::fromLatin1(axisLetter(axis)) + QStringLiteral("SensAutoBtn")),
                &QToolButton::clicked, this, [this, axis] { SensAutoBtnClick(axis); });
    for (std::size_t i = 0; i < kDirections.size(); ++i) {
        const Setting direction = kDirections[i];
        connect(motorButtons_[i], &HoldButton::held, this, [this, direction] { motorDown(direction); });
        connect(motorButtons_[i], &HoldButton::letGo, this, &TFormEinstellungen::motorUp);
    }
}

QWidget* TFormEinstellungen::makeAxisGroup(const QString& caption, const QString& motorCaption,
                                           Setting first, const QString& firstCaption,
                                           Setting second, const QString& secondCaption,
                                           Setting sensor, Setting backlash, Setting travel,
                                           const QString& travelLabel, const QString& axisLetter)
{
    static const std::array<const char*, 6> kButtonNames = {
        "MotorRechtsBtn", "MotorLinksBtn", "MotorVorBtn", "MotorYZurueckBtn", "MotorZAufBtn",
        "MotorZAbBtn"};
    auto* axis = group(caption, this);
    auto* column = new QVBoxLayout(axis);
    column->setSpacing(2);

    auto* motor = group(motorCaption, axis);
    auto* motorGrid = new QGridLayout(motor);
    int row = 0;
    for (const auto& [direction, text] : {std::pair{first, firstCaption}, std::pair{second, secondCaption}}) {
        const std::size_t i = static_cast<std::size_t>(
            std::find(kDirections.begin(), kDirections.end(), direction) - kDirections.begin());
        motorGrid->addWidget(makeDirectionBox(direction, motor), row, 0);
        auto* b = new HoldButton(text, motor);
        b->setObjectName(QString::fromLatin1(kButtonNames[i]));
        b->setToolTip(QString::fromUtf8(kMotorHint));
        motorButtons_[i] = b;
        motorGrid->addWidget(b, row, 1);
        ++row;
    }
    column->addWidget(motor);

    auto* sens = group(QStringLiteral(" Sensor "), axis);
    auto* sensGrid = new QGridLayout(sens);
    sensGrid->addWidget(makeEdit(sensor, sens), 0, 0);
    sensGrid->addWidget(label(QStringLiteral("Sensor"), sens), 0, 1);
    sensGrid->addWidget(flatButton(axisLetter + QStringLiteral("SensAutoBtn"), QStringLiteral("Auto"),
                                   kAutoHint, sens), 0, 2);
    sensGrid->addWidget(makeEdit(backlash, sens), 1, 0);
    sensGrid->addWidget(label(QStringLiteral("Spindelspiel"), sens), 1, 1);
    sensGrid->addWidget(flatButton(QStringLiteral("Spindelspiel") + axisLetter + QStringLiteral("Btn"),
                                   QStringLiteral("?"), kAutoHint, sens), 1, 2);
    column->addWidget(sens);

    // A column is narrower than the label's one line: it breaks after "zwei".
    QLabel* travelText = label(travelLabel, axis);
    travelText->setWordWrap(true);
    column->addWidget(travelText);
    auto* travelRow = new QHBoxLayout;
    travelRow->addWidget(makeEdit(travel, axis, true));
    travelRow->addWidget(label(QStringLiteral("mm"), axis));
    column->addLayout(travelRow);
    return axis;
}

QLineEdit* TFormEinstellungen::makeEdit(Setting s, QWidget* parent, bool travel)
{
    auto* edit = new QLineEdit(parent);
    if (travel) // the travel fields keep the standard edit menu; the comma gets through
        KeyFilter::install(edit, nullptr, keys::digitsComma);
    bindField(s, edit);
    return edit;
}

QComboBox* TFormEinstellungen::makeDirectionBox(Setting s, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    for (const char* item : {"1", "2", "4", "8", "16", "32", "64", "128", "256"})
        box->addItem(QString::fromLatin1(item));
    bindField(s, box);
    return box;
}

void TFormEinstellungen::bindField(Setting s, QWidget* field)
{
    field->setObjectName(QString::fromLatin1(settingInfo(s).name));
    field->setFont(fieldFont());
    field->setStyleSheet(QStringLiteral("color: black;"));
    fields_[index(s)] = field;
    const bool travel = s == Setting::XTakt || s == Setting::YTakt || s == Setting::ZTakt;
    if (!travel) {
        // Digits only, and no edit menu. A combo box takes the keys itself and
        // hands them to its line edit directly, past any filter on the edit; the
        // validator also holds for what is pasted (Shift+Insert, middle button).
        auto* combo = qobject_cast<QComboBox*>(field);
        auto* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(field);
        KeyFilter::install(edit, nullptr, keys::digits);
        if (combo)
            combo->installEventFilter(new KeyFilter(nullptr, keys::digits, combo));
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        field->setContextMenuPolicy(Qt::PreventContextMenu);
        edit->setContextMenuPolicy(Qt::PreventContextMenu);
    }
    const auto store = [this, s](const QString& text) {
        if (!showing_)
            seams_.settings.setText(s, text.toStdString());
    };
    if (auto* combo = qobject_cast<QComboBox*>(field))
        connect(combo, &QComboBox::currentTextChanged, this, store);
    else if (auto* edit = qobject_cast<QLineEdit*>(field))
        connect(edit, &QLineEdit::textChanged, this, store);
}

QString TFormEinstellungen::fieldText(Setting s) const
{
    if (auto* combo = qobject_cast<QComboBox*>(field(s)))
        return combo->currentText();
    return static_cast<QLineEdit*>(field(s))->text();
}

void TFormEinstellungen::setFieldText(Setting s, const QString& text)
{
    if (auto* combo = qobject_cast<QComboBox*>(field(s)))
        combo->setEditText(text);
    else
        static_cast<QLineEdit*>(field(s))->setText(text);
}

void TFormEinstellungen::showSettings()
{
    if (calibrating_)
        return; // the machine thread has the settings; they are shown at the calibration's end
    showing_ = true;
    // Only what differs, so a field being typed in keeps its caret.
    for (const SettingInfo& info : settingTable()) {
        const QString text = QString::fromStdString(seams_.settings.text(info.field));
        if (fieldText(info.field) != text)
            setFieldText(info.field, text);
    }
    showing_ = false;
}

HoldButton* TFormEinstellungen::motorButton(Setting direction) const
{
    const auto it = std::find(kDirections.begin(), kDirections.end(), direction);
    return it == kDirections.end() ? nullptr : motorButtons_[std::size_t(it - kDirections.begin())];
}

QToolButton* TFormEinstellungen::button(const QString& objectName) const
{
    return findChild<QToolButton*>(objectName);
}

void TFormEinstellungen::PortAdresseChange(const QString& text)
{
    long long address = 0;
    if (!tryParseInteger(text.toStdString(), address))
        return; // the conversion fails: the status address stays as it was
    Statusregister_->setText(QString::number(address + 1));
}

MachineWorker& TFormEinstellungen::worker()
{
    if (seams_.worker)
        return *seams_.worker;
    // A window made without the program's machine thread (a window test)
    // gets one of its own: its loops run on a machine thread all the same.
    if (!ownWorker_)
        ownWorker_ = std::make_unique<MachineWorker>(seams_.clock, seams_.prompter, RealtimeCalls{});
    return *ownWorker_;
}

void TFormEinstellungen::Timer1Timer()
{
    // A measurement owns the port: its loop publishes what it reads.
    if (calibrating_) {
        if (const std::optional<LiveStatus> live = machine_->live.latest())
            showLiveStatus(*live);
        return;
    }
    // The port belongs to whoever holds the lease; our own holds run here.
    if (seams_.lease && seams_.lease->busy() && !held_)
        return;
    // The machine thread reads; a reading still on its way is not asked for twice.
    if (liveReading_)
        return;
    liveReading_ = true;
    worker().readLiveStatus(seams_.port, Statusregister_->text().toStdString(),
                            seams_.settings.text(Setting::SensorNull), this, [this](const LiveStatus& live) {
                                liveReading_ = false;
                                showLiveStatus(live);
                            });
}

void TFormEinstellungen::showLiveStatus(const LiveStatus& live)
{
    SensWert_->setText(QString::fromStdString(live.caption));
    QPalette palette = SensWert_->palette();
    palette.setColor(QPalette::WindowText, live.neutral ? kGreen : kMaroon);
    SensWert_->setPalette(palette);
}

// Exactly the direction value: no spindle or coolant bits, no sensor check.
void TFormEinstellungen::motorDown(Setting direction)
{
    if (seams_.lease && !held_) {
        held_ = seams_.lease->take(kLeaseHoldButton);
        if (!held_)
            return; // a calibration drives the port; its buttons are disabled meanwhile
    }
    holdOnMachineThread([direction](Port& port, const MachineSettings& settings) {
        runMotorAlone(port, settings, direction);
    }, false);
}

// One release for all six: 0 stops every motor, spindle and coolant too.
void TFormEinstellungen::motorUp()
{
    // Only our own hold is ours to stop: a refused press left the port to
    // whoever holds it.
    if (!seams_.lease || held_)
        holdOnMachineThread([](Port& port, const MachineSettings& settings) { switchOutputsOff(port, settings); },
                            true);
}

// The write runs on the machine thread with the settings as they are now (a
// copy: the fields stay the window's); a failure comes back as a message.
// The lease of a let-go goes back only once its stop has been written.
void TFormEinstellungen::holdOnMachineThread(std::function<void(Port&, const MachineSettings&)> write, bool release)
{
    MachineWorker& thread = worker();
    auto lease = std::make_shared<PortLease::Hold>();
    if (release)
        *lease = std::move(held_);
    thread.thread().run([&thread, &port = seams_.port, settings = seams_.settings, write = std::move(write), lease,
                         window = QPointer<TFormEinstellungen>(this)] {
        std::string error;
        try {
            write(port, settings);
        } catch (const std::exception& e) {
            error = e.what();
        }
        thread.toWindow([window, error, lease] {
            lease->release();
            if (window && !error.empty())
                window->reportError(error);
        });
    });
}

void TFormEinstellungen::stopHeldMotors()
{
    for (HoldButton* b : motorButtons_)
        b->letGoNow();
}

void TFormEinstellungen::reportError(const std::string& text)
{
    seams_.prompter.ask(kTarvelo, text, PromptIcon::Error, PromptButtons::Ok);
}

// The fields, OK and Abbrechen: off while the machine thread has the settings.
void TFormEinstellungen::enableFields(bool enabled)
{
    for (QWidget* field : fields_)
        if (field)
            field->setEnabled(enabled);
    for (const char* name : {"ColorButton1", "ColorButton2"})
        if (auto* b = findChild<QPushButton*>(QString::fromLatin1(name)))
            b->setEnabled(enabled);
}

// The hold buttons and the calibration buttons: off while a calibration drives the port.
void TFormEinstellungen::enableDrivers(bool enabled)
{
    for (HoldButton* b : motorButtons_)
        b->setEnabled(enabled);
    for (const char* name : {"AutoSensorNullBtn", "FahreNeutralBtn", "XSensAutoBtn", "YSensAutoBtn", "ZSensAutoBtn"})
        if (QToolButton* b = button(QString::fromLatin1(name)))
            b->setEnabled(enabled);
}

// Runs a calibration procedure on the machine thread. While it runs it holds
// the port lease, and the port, the live settings and the calibration's flags
// are the machine thread's: the fields, OK/Abbrechen, the hold buttons and the
// other calibration buttons wait (the window keeps painting and moving, and
// its live display shows what the measurement reads). At its end the fields
// show what it wrote; a field that holds no number or a port failure ends it
// (its motor already off) with the message. The lease goes back once the end
// has come back to the window.
void TFormEinstellungen::calibrate(Procedure procedure, const Setting* measured)
{
    PortLease::Hold hold;
    if (seams_.lease) {
        hold = seams_.lease->take(kLeaseCalibration);
        if (!hold) {
            reportError(seams_.lease->refusal());
            return;
        }
    }
    calibrating_ = true;
    enableDrivers(false);
    enableFields(false);
    // The measurement writes "0" first (unless SensorNull is missing, which
    // it only reports).
    if (measured && seams_.settings.text(Setting::SensorNull) != "0") {
        showing_ = true;
        setFieldText(*measured, QStringLiteral("0"));
        showing_ = false;
    }
    statusReport_.clear();
    machine_->live.clear();
    MachineWorker& thread = worker();
    auto lease = std::make_shared<PortLease::Hold>(std::move(hold));
    thread.thread().run([&thread, procedure = std::move(procedure), context = thread.context(seams_.port, seams_.settings),
                         machine = machine_, lease, window = QPointer<TFormEinstellungen>(this)]() mutable {
        thread.startMeasuring();
        machine->running = true;
        // The machine's own flags: the last directions the calibration's
        // moves leave are the ones the next job or jog takes its backlash from.
        JobState& state = thread.machineState();
        state.FraesAbbruch = false;
        std::string error;
        try {
            procedure(context, state, &machine->live);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // A stop's request ends here with the run: it reaches no later one.
        machine->running = false;
        state.FraesAbbruch = false;
        std::string status = thread.gaps().statusText();
        thread.toWindow([window, error, status, lease] {
            if (window)
                window->calibrationEnded(error, status);
            lease->release();
        });
    });
}

// The running calibration ends at its next poll with its motor off.
void TFormEinstellungen::stopCalibration()
{
    if (!calibrating_)
        return;
    MachineWorker& thread = worker();
    thread.commands().post(
        [machine = machine_, &thread] {
            if (machine->running)
                thread.machineState().FraesAbbruch = true;
        },
        true);
}

void TFormEinstellungen::calibrationEnded(const std::string& error, const std::string& status)
{
    calibrating_ = false;
    enableFields(true);
    enableDrivers(true);
    showSettings();
    if (!error.empty())
        reportError(error);
    // The figures of the poll gaps go to the status bar: a measurement counts
    // no path, so no late poll can make its result wrong enough for a box.
    if (!status.empty()) {
        statusReport_ = "Die Messung ist beendet. " + status;
        emit statusReported(QString::fromStdString(statusReport_));
    }
}

void TFormEinstellungen::AutoSensorNullBtnClick()
{
    calibrate([](MachineContext& machine, JobState&, LiveStatusBoard* live) {
        tarvelo::AutoSensorNullBtnClick(machine, live);
    });
}

void TFormEinstellungen::SensAutoBtnClick(Axis axis)
{
    static constexpr Setting kSensors[3] = {Setting::XSens, Setting::YSens, Setting::ZSens};
    calibrate([axis](MachineContext& machine, JobState& state,
                     LiveStatusBoard* live) { measureSensorValue(machine, state, axis, live); },
              &kSensors[axisIndex(axis)]);
}

void TFormEinstellungen::FahreNeutralBtnClick()
{
    const std::string caption = SensWert_->text().toStdString();
    calibrate([caption](MachineContext& machine, JobState& state, LiveStatusBoard*) {
        tarvelo::FahreNeutralBtnClick(machine, state, caption);
    });
}

void TFormEinstellungen::SpindelspielXBtnClick()
{
    seams_.prompter.inform(kTarvelo,
                           "Der hier anzugebende Wert entspricht der  Anzahl der Sensorimpulse\n\r"
                           "welche bei einer Drehrichtungsänderung hinzugegeben werden sollen\n\r"
                           "um das Spindelspiel zu kompensieren.");
}

void TFormEinstellungen::ColorButton1Click()
{
    try {
        if (saveMachineSettings(iniPath_, seams_.settings) == SaveResult::RefusedSignalPause) {
            seams_.prompter.warn(kHint, kSignalPauseRefusal);
            return;
        }
    } catch (const FileError& e) {
        reportError(e.what());
        return; // the window stays open with the typed values
    }
    done(QDialog::Accepted);
}

void TFormEinstellungen::ColorButton2Click()
{
    rereadMachineSettings(iniPath_, seams_.settings);
    showSettings();
    done(QDialog::Rejected);
}

void TFormEinstellungen::reject()
{
    // Escape and the title-bar button close the window without OK or Cancel.
    done(QDialog::Rejected);
}

void TFormEinstellungen::showEvent(QShowEvent* event)
{
    showSettings();
    Statusregister_->setReadOnly(true);
    Timer1_.start(25);
    QDialog::showEvent(event);
}

void TFormEinstellungen::stopLiveDisplay()
{
    Timer1_.stop();
}

// Closed or hidden by any means (Alt+F4, Escape, OK, Abbrechen, the end of
// the program): a held motor and a running calibration stop at the next poll.
void TFormEinstellungen::closeEvent(QCloseEvent* event)
{
    stopHeldMotors();
    stopCalibration();
    stopLiveDisplay();
    QDialog::closeEvent(event);
}

void TFormEinstellungen::hideEvent(QHideEvent* event)
{
    stopHeldMotors();
    stopCalibration();
    stopLiveDisplay();
    QDialog::hideEvent(event);
}

void TFormEinstellungen::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        stopHeldMotors();
    QDialog::changeEvent(event);
}

} // namespace tarvelo
