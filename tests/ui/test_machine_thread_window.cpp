// The job on the machine thread as the program runs it: the window sends the
// start, abort and its own questions go through the window's thread; the
// lease keeps a second taker off the port; a resize during the job redraws
// the whole picture. The machine thread runs on the virtual clock, and a gate
// in that clock holds it at a chosen moment of the job, so the test acts
// while a motor runs without racing the wall clock.
#include "gate_clock.h"
#include "main_window_fixture.h"

#include "machine/port_lease.h"
#include "machine/simulated_machine.h"
#include "ui/setup_windows/SettingsWindow.h"
#include "ui/widgets/HoldButton.h"
#include "ui/main_window/JobControls.h"
#include "ui/machine_bridge/MachineWorker.h"
#include "ui/setup_windows/ManualControlWindow.h"
#include "ui/setup_windows/MotorTestWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace tarvelo::testing {
namespace {

// Records on which thread each question came.
class ThreadNotingPrompter final : public Prompter {
public:
    explicit ThreadNotingPrompter(ScriptedPrompter& inner) : inner_(inner) {}
    PromptAnswer ask(const std::string& caption, const std::string& text, PromptIcon icon,
                     PromptButtons buttons) override
    {
        threads.push_back(QThread::currentThread());
        return inner_.ask(caption, text, icon, buttons);
    }
    std::vector<QThread*> threads;

private:
    ScriptedPrompter& inner_;
};

class MachineThreadWindowTest : public MainWindowTest {
protected:
    // The window texts for the machine (the start loads them), with the X
    // motor's right direction on a line of its own and 0,25 mm per pulse.
    Window startThreaded(const SimulatorParameters& parameters = {}, const char* signalPause = nullptr)
    {
        simulator = std::make_unique<SimulatedMachine>(settings, gate, parameters);
        simulator->setTraceEnabled(true);
        worker.setReportIntervalMs(0); // the window takes the job's reports whenever it is idle
        Window window(ProgramSeams{settings, *simulator, gate, noting, chooser, iniPath(), dir.path().toStdString(),
                                   {}, &worker});
        window->show();
        settings = MachineSettings{};
        settings.setText(Setting::XRe, "128");
        for (Setting travel : {Setting::XTakt, Setting::YTakt, Setting::ZTakt})
            settings.setText(travel, "0,25");
        if (signalPause)
            settings.setText(Setting::SignalPause, signalPause);
        return window;
    }
    bool waitForEnd(Window& window)
    {
        QSignalSpy ended(&window->job(), &JobControls::jobEnded);
        return window->job().running() ? ended.wait(10'000) : true;
    }

    GateClock gate;
    ThreadNotingPrompter noting{prompter};
    std::unique_ptr<SimulatedMachine> simulator;
    MachineWorker worker{gate, noting, RealtimeCalls{}};
};

TEST_F(MachineThreadWindowTest, AbortReachesAMotorWhoseSensorGivesNoPulseAtTheNextPoll)
{
    SimulatorParameters dead;
    dead.axis(Axis::X).fault = SensorFault::Dead;
    auto window = startThreaded(dead, "10000");
    window.editor().replaceLines({"N000 G91", "N001 G01  X10  Y0  Z0"});
    gate.closeAt(3'200'000);
    window->commandButton("FraesBtn")->click();
    ASSERT_TRUE(gate.waitReached());
    // The job did not wait for the window: the window takes its reports now
    // and enables the abort button.
    for (int i = 0; i < 10'000 && !worker.reportsShown(); ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(window->commandButton("ButtonAbbruch")->isEnabled());

    // The motor runs; the port is the job's.
    EXPECT_NE(simulator->outputByte(), 0);
    EXPECT_TRUE(window.windows().lease().busy());
    EXPECT_FALSE(window.windows().lease().take(kLeaseManual));
    EXPECT_TRUE(window->job().running());

    const std::size_t writesBefore = simulator->trace().size();
    window->commandButton("ButtonAbbruch")->click();
    gate.open();
    ASSERT_TRUE(waitForEnd(window));

    ASSERT_GT(simulator->trace().size(), writesBefore);
    const PortWrite& stop = simulator->trace()[writesBefore];
    EXPECT_EQ(stop.value, 0);
    EXPECT_LE(stop.timeUs - gate.gateUs(), 1000); // the next poll, not the time-out at 10 s
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, kUserAbortMessage);
    // The question came on the window's thread while the machine thread waited.
    ASSERT_EQ(noting.threads.size(), 1u);
    EXPECT_EQ(noting.threads[0], window->thread());
    EXPECT_FALSE(window.windows().lease().busy());
    EXPECT_FALSE(window->state().Aktiv);
    EXPECT_FALSE(window->state().FraesVorgang);
    EXPECT_EQ(simulator->outputByte(), 0);
}

TEST_F(MachineThreadWindowTest, ResizeDuringTheJobRedrawsThePathAndTheLinesRunAndGoesOnFromTheirEnd)
{
    auto window = startThreaded();
    window.editor().replaceLines({"N000 G91", "N001 G01  X4  Y0  Z0", "N002 G01  X0  Y4  Z0", "N003 G01  X4  Y0  Z0"});
    // Stop in the third line's move (16 pulses a line at about 200 per second).
    gate.closeAt(170'000);
    window->commandButton("FraesBtn")->click();
    ASSERT_TRUE(gate.waitReached());
    QCoreApplication::processEvents(); // the reports of the lines run so far
    ASSERT_TRUE(window->state().FraesVorgang);
    const int zeile = window->state().Zeile;
    ASSERT_GE(zeile, 2);
    const Readouts pen = window.panel().readouts();

    window->resize(window->width() + 40, window->height() + 20);
    QCoreApplication::processEvents();

    // The whole picture again: the path in yellow, the lines run in black, and
    // the pen where the last line run ended (not at the zero point).
    const QImage& picture = window.panel().picture();
    bool yellow = false, black = false;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y) & 0xFFFFFF;
            yellow = yellow || p == 0xFFFF00;
            black = black || p == 0x000000;
        }
    EXPECT_TRUE(yellow);
    EXPECT_TRUE(black);
    EXPECT_EQ(window.panel().readouts().xPos, pen.xPos);
    EXPECT_EQ(window.panel().readouts().yPos, pen.yPos);

    gate.open();
    ASSERT_TRUE(waitForEnd(window));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(simulator->sensorPulses(Axis::X), 32);
    EXPECT_EQ(simulator->sensorPulses(Axis::Y), 16);
    EXPECT_FALSE(window.windows().lease().busy());
}

// Sends a key event to the manual window as the X server's keyboard would.
void key(TFormManuell& manual, QEvent::Type type, int code, bool autoRepeat)
{
    QKeyEvent event(type, code, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(&manual, &event);
    QCoreApplication::processEvents();
}

// Runs the window's events until the machine thread's end of a loop has come
// back (busy turns false), for at most about ten seconds.
bool waitWhile(const std::function<bool()>& busy)
{
    for (int i = 0; i < 10'000 && busy(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::msleep(1);
    }
    return !busy();
}

bool waitForJogEnd(TFormManuell& manual)
{
    return waitWhile([&] { return manual.jogging(); });
}

TEST_F(MachineThreadWindowTest, HeldKeyKeepsTheMotorOnThroughAutoRepeatAndReleaseOrFocusLossStopsIt)
{
    auto window = startThreaded();
    TFormManuell& manual = window.windows().manualWindow();
    manual.show();
    manual.activateWindow();
    for (int i = 0; i < 1000 && QGuiApplication::focusWindow() != manual.windowHandle(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(QGuiApplication::focusWindow(), manual.windowHandle());
    manual.Timer1().stop();
    manual.SensWert()->setText(QString::fromStdString(settings.text(Setting::SensorNull)));

    struct Case {
        const char* name;
        std::function<void()> stop;
    };
    const Case cases[] = {
        {"release", [&] { key(manual, QEvent::KeyRelease, Qt::Key_Left, false); }},
        {"focus lost",
         [&] {
             QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QCoreApplication::sendEvent(&manual, &out);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = simulator->trace().size();
        key(manual, QEvent::KeyPress, Qt::Key_Left, false);
        ASSERT_TRUE(manual.jogging());
        EXPECT_TRUE(window.windows().lease().busy());
        // Auto-repeat: release/press pairs while the key stays down.
        for (int i = 0; i < 5; ++i) {
            key(manual, QEvent::KeyRelease, Qt::Key_Left, true);
            key(manual, QEvent::KeyPress, Qt::Key_Left, true);
        }
        EXPECT_TRUE(manual.jogging());
        c.stop();
        ASSERT_TRUE(waitForJogEnd(manual));
        // One start and one stop: the pairs never stopped and restarted the motor.
        const std::vector<PortWrite>& trace = simulator->trace();
        ASSERT_EQ(trace.size() - before, 2u);
        EXPECT_NE(trace[before].value, 0);
        EXPECT_EQ(trace[before + 1].value, 0);
        EXPECT_LE(trace[before + 1].timeUs - trace[before].timeUs, 100'000);
        EXPECT_FALSE(window.windows().lease().busy());
    }
    EXPECT_EQ(worker.machineState().XWar, "links");
    EXPECT_TRUE(prompter.messages.empty());
    manual.close();
}

bool waitForCalibrationEnd(TFormEinstellungen& form)
{
    return waitWhile([&] { return form.calibrating(); });
}

TEST_F(MachineThreadWindowTest, SensorMeasurementRunsOnTheMachineThreadAndPutsItsPollGapsInTheStatusBar)
{
    SimulatorParameters wired; // the sensor's wire keeps its value while the field reads "0"
    wired.setWire(Setting::XSens, "44");
    wired.axis(Axis::X).pulsesPerSecond = 130; // readings 5 ms apart see every phase of a pulse
    auto window = startThreaded(wired);
    TFormEinstellungen& form = window.windows().settingsWindow();
    form.show();
    form.Timer1().stop();
    const std::size_t before = simulator->trace().size();
    // Halfway through the 500 readings, 5 ms apart.
    gate.closeAt(1'250'000);
    QSignalSpy reported(&form, &TFormEinstellungen::statusReported);
    form.button("XSensAutoBtn")->click();
    ASSERT_TRUE(gate.waitReached());

    // The window goes on while the motor runs: the field shows "0", the port
    // is the measurement's, nothing else in the window can drive it.
    EXPECT_NE(simulator->outputByte(), 0);
    EXPECT_TRUE(form.calibrating());
    EXPECT_EQ(form.fieldText(Setting::XSens), "0");
    EXPECT_FALSE(form.field(Setting::XSens)->isEnabled());
    EXPECT_FALSE(form.button("YSensAutoBtn")->isEnabled());
    EXPECT_FALSE(form.motorButton(Setting::XLi)->isEnabled());
    EXPECT_EQ(window.windows().lease().holder(), std::string(kLeaseCalibration));
    form.Timer1Timer(); // the live display leaves the port alone: it shows what the measurement read
    EXPECT_TRUE(form.SensWert()->text() == "44" || form.SensWert()->text() == "120") << form.SensWert()->text().toStdString();
    const std::size_t whileMeasuring = simulator->trace().size();

    gate.skipUs(6'000);
    gate.open();
    ASSERT_TRUE(waitForCalibrationEnd(form));

    EXPECT_EQ(simulator->trace().size(), whileMeasuring + 1);
    ASSERT_EQ(simulator->trace().size() - before, 2u);
    EXPECT_EQ(simulator->trace()[before].value, 128);
    EXPECT_EQ(simulator->trace()[before + 1].value, 0);
    EXPECT_EQ(form.fieldText(Setting::XSens), "44");
    EXPECT_EQ(settings.text(Setting::XSens), "44");
    EXPECT_TRUE(form.field(Setting::XSens)->isEnabled());
    EXPECT_TRUE(form.button("YSensAutoBtn")->isEnabled());
    EXPECT_FALSE(window.windows().lease().busy());
    // One late poll of 6 ms: a measurement counts no path, so no box; the
    // figures go to the status bar.
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(form.statusReport(), "Die Messung ist beendet. Längste Lücke zwischen zwei Abfragen der Sensoren: 7 ms.");
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0][0].toString().toStdString(), form.statusReport());
    form.close();
}

// What the machine thread has queued for the window so far, shown.
void settle(MachineWorker& worker)
{
    worker.thread().waitIdle();
    QCoreApplication::processEvents();
}

TEST_F(MachineThreadWindowTest, HoldButtonsAndLiveStatusDriveThePortFromTheMachineThreadOnlyUnderTheirLease)
{
    auto window = startThreaded();
    TFormEinstellungen& form = window.windows().settingsWindow();
    form.show();
    form.Timer1().stop();
    TFormManuell& manual = window.windows().manualWindow();
    manual.Timer1().stop();
    PortLease& lease = window.windows().lease();
    const int left = std::stoi(settings.text(Setting::XLi));

    // Held: the direction alone, the port the button's until the stop is written.
    std::size_t before = simulator->trace().size();
    QTest::mousePress(form.motorButton(Setting::XLi), Qt::LeftButton);
    settle(worker);
    EXPECT_EQ(lease.holder(), std::string(kLeaseHoldButton));
    QTest::mouseRelease(form.motorButton(Setting::XLi), Qt::LeftButton);
    settle(worker);
    ASSERT_EQ(simulator->trace().size() - before, 2u);
    EXPECT_EQ(simulator->trace()[before].value, left);
    EXPECT_EQ(simulator->trace()[before + 1].value, 0);
    EXPECT_FALSE(lease.busy());

    // Someone else drives the port: pressing and letting go write nothing,
    // and the live display does not read.
    {
        PortLease::Hold job = lease.take(kLeaseJob);
        ASSERT_TRUE(job);
        before = simulator->trace().size();
        QTest::mousePress(form.motorButton(Setting::XLi), Qt::LeftButton);
        QTest::mouseRelease(form.motorButton(Setting::XLi), Qt::LeftButton);
        for (QLabel* live : {form.SensWert(), manual.SensWert()})
            live->setText(QStringLiteral("x"));
        form.Timer1Timer();
        manual.Timer1Timer();
        settle(worker);
        EXPECT_EQ(simulator->trace().size(), before);
        EXPECT_EQ(form.SensWert()->text(), "x");
        EXPECT_EQ(manual.SensWert()->text(), "x");
    }

    // The live readings of both windows come back from the machine thread.
    form.Timer1Timer();
    manual.Timer1Timer();
    settle(worker);
    for (QLabel* live : {form.SensWert(), manual.SensWert()}) {
        EXPECT_NE(live->text(), "x");
        EXPECT_NE(live->text(), "-");
    }

    // A direction that is no number: the message comes to the window, the
    // let-go still stops everything and frees the port.
    settings.setText(Setting::YVor, "");
    before = simulator->trace().size();
    QTest::mousePress(form.motorButton(Setting::YVor), Qt::LeftButton);
    settle(worker);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "Tarvelo");
    QTest::mouseRelease(form.motorButton(Setting::YVor), Qt::LeftButton);
    settle(worker);
    ASSERT_EQ(simulator->trace().size() - before, 1u);
    EXPECT_EQ(simulator->trace()[before].value, 0);
    EXPECT_FALSE(lease.busy());
    form.close();
}

TEST_F(MachineThreadWindowTest, MotorTestRunsOnTheMachineThreadUnderTheWindowsLeaseAndStopsAtTheNextPass)
{
    auto window = startThreaded();
    PortLease& lease = window.windows().lease();
    TFormMotor& form = window.windows().motorWindow();
    form.show();
    settle(worker);
    form.render();
    // Open, the window holds the port; its fields show the machine's port.
    EXPECT_EQ(lease.holder(), std::string(kLeaseMotorTest));
    EXPECT_FALSE(lease.take(kLeaseJob));
    EXPECT_EQ(form.edit("EditPort")->text(), QString::fromStdString(settings.text(Setting::PortAdresse)));

    // The cycle test with the X motor's direction and a sensor value never
    // read: it polls every millisecond until stopped.
    form.edit("Edit3")->clear();
    QTest::keyClicks(form.edit("Edit3"), QStringLiteral("128"));
    form.edit("Edit5")->clear();
    QTest::keyClicks(form.edit("Edit5"), QStringLiteral("999"));
    settle(worker);
    const std::size_t before = simulator->trace().size();
    gate.closeAt(gate.nowUs() + 50'000);
    form.button("SpeedButton5")->click();
    ASSERT_TRUE(gate.waitReached());

    // Running there, shown here; the measurement cannot start meanwhile.
    form.render();
    EXPECT_EQ(form.button("SpeedButton5")->text(), "BUSY");
    EXPECT_EQ(simulator->outputByte(), 128);
    form.findChild<QPushButton*>("Button1")->click();
    form.button("SpeedButton8")->click();
    gate.open();
    settle(worker);
    form.render();

    // The stop's write and the motor guard's, nothing of a measurement.
    ASSERT_EQ(simulator->trace().size() - before, 3u);
    EXPECT_EQ(simulator->trace()[before].value, 128);
    for (std::size_t i = before + 1; i < simulator->trace().size(); ++i) {
        EXPECT_EQ(simulator->trace()[i].value, 0);
        EXPECT_LE(simulator->trace()[i].timeUs - gate.gateUs(), 1000); // the next pass
    }
    EXPECT_EQ(form.button("SpeedButton5")->text(), "RUN");
    EXPECT_TRUE(prompter.messages.empty());

    // "ON" leaves the motor running until the window closes; then the port is free.
    form.button("SpeedButton1")->click();
    settle(worker);
    EXPECT_EQ(simulator->outputByte(), 128);
    form.close();
    settle(worker);
    EXPECT_EQ(simulator->outputByte(), 0);
    EXPECT_FALSE(lease.busy());
    form.render();
    EXPECT_EQ(form.button("SpeedButton1")->text(), "ON");

    // Something else drives the port: the window says who and does not open.
    {
        PortLease::Hold job = lease.take(kLeaseJob);
        ASSERT_TRUE(job);
        form.show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(form.isVisible());
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, lease.refusal());
    }
}

} // namespace
} // namespace tarvelo::testing
