// The wiring of the setup windows to their machine procedures, on the
// simulated machine in virtual time. Made without the program's machine
// thread, each window runs its loops on one of its own.
#include "core/machine_settings.h"
#include "machine/clock.h"
#include "machine/simulated_machine.h"
#include "scripted_prompter.h"
#include "ui/setup_windows/SettingsWindow.h"
#include "ui/setup_windows/ManualControlWindow.h"
#include "ui/setup_windows/MotorTestWindow.h"
#include "ui/machine_bridge/MachineWorker.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <QCheckBox>

#include <fstream>
#include <future>
#include <sstream>

namespace tarvelo::testing {
namespace {

// Passes everything to the simulator and keeps the values written.
class TracePort final : public Port {
public:
    explicit TracePort(Port& inner) : inner_(inner) {}
    void write(int address, int value) override
    {
        inner_.write(address, value);
        written.push_back(value & 0xFF);
    }
    int read(int address) override { return inner_.read(address); }
    std::string describe() const override { return inner_.describe(); }
    std::vector<int> values() const { return written; }
    std::vector<int> written;

private:
    Port& inner_;
};

struct SetupWindowsTest : ::testing::Test {
    SetupWindowsTest()
    {
        SimulatorParameters p;
        p.setWire(Setting::XSens, "44");
        p.axis(Axis::X).pulsesPerSecond = 130; // readings 5 ms apart see every phase of a pulse
        simulator = std::make_unique<SimulatedMachine>(settings, clock, p);
        port = std::make_unique<TracePort>(*simulator);
    }
    SetupSeams seams() { return {settings, *port, clock, prompter, state}; }

    QTemporaryDir dir;
    MachineSettings settings;
    VirtualClock clock;
    JobState state;
    ScriptedPrompter prompter;
    std::unique_ptr<SimulatedMachine> simulator;
    std::unique_ptr<TracePort> port;
};

// Runs the window's events until the calibration's end has come back from
// the machine thread.
bool waitForCalibrationEnd(TFormEinstellungen& form)
{
    for (int i = 0; i < 10'000 && form.calibrating(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::msleep(1);
    }
    return !form.calibrating();
}

// What the machine thread has queued for the window so far, shown.
void settle(MachineWorker& worker)
{
    worker.thread().waitIdle();
    QCoreApplication::processEvents();
}

TEST_F(SetupWindowsTest, SettingsWindowCalibrationButtonsFillTheirFields)
{
    TFormEinstellungen form(seams(), dir.filePath("tarvelo.ini").toStdString());
    form.show();
    form.Timer1().stop();
    // The field shows "0" while the measurement runs, not the old value.
    settings.setText(Setting::XSens, "99");
    form.showSettings();
    form.button("XSensAutoBtn")->click();
    EXPECT_EQ(form.fieldText(Setting::XSens), "0");
    ASSERT_TRUE(waitForCalibrationEnd(form));
    EXPECT_EQ(form.fieldText(Setting::XSens), "44");
    EXPECT_EQ(settings.text(Setting::XSens), "44");
    EXPECT_EQ(port->values(), (std::vector<int>{8, 0}));
    EXPECT_TRUE(prompter.messages.empty()); // no box about poll gaps after a measurement

    form.Timer1Timer();
    form.worker().thread().waitIdle();
    QCoreApplication::processEvents();
    ASSERT_EQ(form.SensWert()->text(), form.fieldText(Setting::SensorNull));
    form.button("FahreNeutralBtn")->click();
    ASSERT_TRUE(waitForCalibrationEnd(form));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_NE(prompter.messages[0].text.find("Keine Korrektur nötig."), std::string::npos);

    // A port address that is no number: the error, nothing written.
    port->written.clear();
    settings.setText(Setting::PortAdresse, "x");
    form.showSettings();
    form.button("YSensAutoBtn")->click();
    ASSERT_TRUE(waitForCalibrationEnd(form));
    EXPECT_TRUE(port->written.empty());
    EXPECT_EQ(prompter.messages.back().caption, "Tarvelo");
    form.close();
}

// Every label of a setup window is shown whole inside the window's fixed client
// area, whose title bar has the close button only.
TEST_F(SetupWindowsTest, SetupWindowsKeepTheirSizeAndShowEveryLabelWhole)
{
    TFormEinstellungen settingsWindow(seams(), dir.filePath("tarvelo.ini").toStdString());
    TFormMotor motor(seams());
    TFormManuell manual(seams());
    const std::pair<QDialog*, QSize> windows[] = {
        {&settingsWindow, {551, 382}}, {&motor, {409, 253}}, {&manual, {359, 360}}};
    for (const auto& [window, size] : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->show();
        EXPECT_EQ(window->size(), size);
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
        EXPECT_LE(window->layout()->minimumSize().width(), size.width());
        EXPECT_LE(window->layout()->minimumSize().height(), size.height());
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            SCOPED_TRACE(label->text().toStdString());
            if (label->wordWrap())
                EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            else
                EXPECT_GE(label->width(), label->sizeHint().width());
            EXPECT_TRUE(window->rect().contains(QRect(label->mapTo(window, QPoint(0, 0)), label->size())));
        }
        const Qt::WindowFlags flags = window->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint) && flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        window->close();
    }
}

TEST_F(SetupWindowsTest, MotorWindowShowsTheBenchAndStopsItsMotorWhenClosed)
{
    settings.setText(Setting::SensorNull, "119");
    TFormMotor form(seams());
    form.show();
    settle(form.worker());
    EXPECT_EQ(form.edit("EditPort")->text(), "888");
    EXPECT_EQ(form.edit("Edit6")->text(), "119");
    form.button("SpeedButton1")->click();
    settle(form.worker());
    EXPECT_EQ(form.button("SpeedButton1")->text(), "OFF");
    EXPECT_EQ(port->values(), (std::vector<int>{16}));
    form.close();
    settle(form.worker());
    EXPECT_EQ(port->values(), (std::vector<int>{16, 0}));
    EXPECT_EQ(form.button("SpeedButton1")->text(), "ON");
    // Esc hides the window without a close event: the motor stops all the same.
    form.show();
    form.button("SpeedButton1")->click();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    settle(form.worker());
    EXPECT_EQ(port->values(), (std::vector<int>{16, 0, 16, 0}));

    // Readings recorded on the idle machine thread; any command after them
    // has the bench published and drawn.
    form.bench().ListBox1 = {"120", "248"};
    form.findChild<QCheckBox*>("CheckBox3")->click();
    settle(form.worker());
    ASSERT_EQ(form.shown().ListBox1, (std::vector<std::string>{"120", "248"}));
    const std::string path = dir.filePath("lesungen.txt").toStdString();
    form.chooseSaveFile = [&] { return std::optional<std::string>(path); };
    form.button("SpeedButton10")->click();
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "120\r\n248\r\n");
}

TEST_F(SetupWindowsTest, ManualWindowJogsWhileTheKeyIsHeld)
{
    settings.setText(Setting::SensorNull, "120");
    settings.setText(Setting::XSens, "44"); // the pulse at which the move stops is seen
    TFormManuell form(seams());
    form.show();
    form.Timer1().stop();
    settle(form.worker());
    EXPECT_EQ(port->values(), (std::vector<int>{0}));
    form.Timer1Timer();
    settle(form.worker());
    EXPECT_EQ(form.SensWert()->text(), "120");
    // The release comes while the machine thread is still busy and reaches
    // the move at its first pass.
    std::promise<void> unblock;
    form.worker().thread().run([gate = unblock.get_future().share()] { gate.wait(); });
    QTest::keyPress(&form, Qt::Key_Right);
    ASSERT_TRUE(form.jogging());
    QTest::keyRelease(&form, Qt::Key_Right);
    unblock.set_value();
    for (int i = 0; i < 5000 && form.jogging(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::msleep(1);
    }
    ASSERT_FALSE(form.jogging());
    EXPECT_EQ(port->values(), (std::vector<int>{0, 8, 0}));
    EXPECT_EQ(form.display(Axis::X)->text(), "0,043");
    // The jog works on the machine's flags, not the main window's.
    EXPECT_EQ(form.worker().machineState().XWar, "rechts");
    EXPECT_FALSE(form.worker().machineState().Aktiv);
    EXPECT_EQ(state.XWar, JobState{}.XWar);

    QTest::keyClick(&form, Qt::Key_F2);
    settle(form.worker());
    EXPECT_TRUE(form.Shape2()->isVisibleTo(&form));
    form.findChild<QToolButton*>("SpeedButton1")->click();
    settle(form.worker());
    EXPECT_EQ(form.display(Axis::X)->text(), "0");
    form.close();
    EXPECT_FALSE(form.Timer1().isActive());
}

} // namespace
} // namespace tarvelo::testing
