// The settings window's calibrations on the machine thread, stopped from
// outside: closing the window by any means and the end of the program stop a
// measurement's motor at the next poll, and the end of the program answers
// a waiting question itself, so the machine thread never waits for a window
// that will not answer. The thread runs on the gate clock's virtual time.
#include "gate_clock.h"
#include "scripted_prompter.h"

#include "core/machine_settings.h"
#include "machine/port_lease.h"
#include "machine/simulated_machine.h"
#include "ui/machine_bridge/MachineWorker.h"
#include "ui/setup_windows/SettingsWindow.h"

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

namespace tarvelo::testing {
namespace {

// Counts the reads, so a test knows the machine thread has begun.
class CountingPort final : public Port {
public:
    explicit CountingPort(Port& inner) : inner_(inner) {}
    void write(int address, int value) override { inner_.write(address, value); }
    int read(int address) override
    {
        reads.fetch_add(1);
        return inner_.read(address);
    }
    std::string describe() const override { return inner_.describe(); }
    std::atomic<int> reads{0};

private:
    Port& inner_;
};

bool waitWhile(const std::function<bool()>& busy)
{
    for (int i = 0; i < 10'000 && busy(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::msleep(1);
    }
    return !busy();
}

class SettingsWindowThreadTest : public ::testing::Test {
protected:
    SettingsWindowThreadTest()
    {
        SimulatorParameters wired; // the sensor's wire keeps its value while the field reads "0"
        wired.setWire(Setting::XSens, "44");
        wired.setWire(Setting::SensorNull, "120");
        wired.axis(Axis::X).pulsesPerSecond = 130;
        simulator = std::make_unique<SimulatedMachine>(settings, gate, wired);
        simulator->setTraceEnabled(true);
        port = std::make_unique<CountingPort>(*simulator);
        worker = std::make_unique<MachineWorker>(gate, prompter, RealtimeCalls{});
        form = std::make_unique<TFormEinstellungen>(
            SetupSeams{settings, *port, gate, worker->prompter(), state, &lease, worker.get()},
            dir.filePath("tarvelo.ini").toStdString(), &mainWindow);
    }
    ~SettingsWindowThreadTest() override
    {
        form.reset();
        worker.reset();
    }

    // "Auto" of X, held by the gate halfway through its readings.
    void startMeasurement()
    {
        form->show();
        form->Timer1().stop();
        before = simulator->trace().size();
        gate.closeAt(gate.nowUs() + 1'250'000);
        form->button("XSensAutoBtn")->click();
        ASSERT_TRUE(gate.waitReached());
        ASSERT_NE(simulator->outputByte(), 0);
        ASSERT_TRUE(form->calibrating());
    }
    bool waitForEnd() { return waitWhile([&] { return form->calibrating(); }); }
    // A stopped measurement may leave the X sensor on its mark: "Fahre Neutral".
    void offTheMark()
    {
        form->show();
        form->button("FahreNeutralBtn")->click();
        ASSERT_TRUE(waitForEnd());
        ASSERT_EQ(simulator->read(889), 120);
        prompter.messages.clear();
    }

    QTemporaryDir dir;
    QWidget mainWindow;
    MachineSettings settings;
    GateClock gate;
    JobState state;
    PortLease lease;
    ScriptedPrompter prompter;
    std::unique_ptr<SimulatedMachine> simulator;
    std::unique_ptr<CountingPort> port;
    std::unique_ptr<MachineWorker> worker;
    std::unique_ptr<TFormEinstellungen> form;
    std::size_t before = 0;
};

TEST_F(SettingsWindowThreadTest, ClosingTheWindowOrEndingTheProgramStopsTheMeasurementAtTheNextPoll)
{
    bool quit = false;
    struct Case {
        const char* name;
        std::function<void()> stop;
    };
    const Case cases[] = {
        {"Alt+F4", [&] { form->close(); }},
        {"Escape", [&] { QTest::keyClick(form.get(), Qt::Key_Escape); }},
        {"hidden", [&] { form->hide(); }},
        // Last: the program's end leaves the worker answering nothing.
        {"termination request", [&] {
             endProgramOnRequest(*worker, mainWindow, [](std::function<void()> done) { done(); },
                                 [&] { quit = true; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        offTheMark();
        settings.setText(Setting::XSens, "60");
        startMeasurement();
        c.stop();
        EXPECT_FALSE(form->isVisible());
        gate.open();
        ASSERT_TRUE(waitForEnd());

        const std::vector<PortWrite>& trace = simulator->trace();
        ASSERT_EQ(trace.size() - before, 2u);
        EXPECT_EQ(trace[before].value, std::stoi(settings.text(Setting::XRe)));
        EXPECT_EQ(trace[before + 1].value, 0);
        EXPECT_LE(trace[before + 1].timeUs - gate.gateUs(), 1000); // the next poll, not the end of 500 readings
        EXPECT_EQ(simulator->outputByte(), 0);
        EXPECT_EQ(settings.text(Setting::XSens), "0");
        EXPECT_FALSE(lease.busy());
        EXPECT_TRUE(prompter.messages.empty());
    }
    EXPECT_TRUE(quit);
    EXPECT_TRUE(worker->shuttingDown());

    // Stopped runs leave nothing behind: the next measurement runs to its end.
    offTheMark();
    settings.setText(Setting::XSens, "60");
    form->button("XSensAutoBtn")->click();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(settings.text(Setting::XSens), "44");
}

// The re-centring asks its question, the window answers nothing (its events
// are not run), and the program ends: the question is answered No at once,
// the measurement ends without running its motor, and the thread can be
// joined. The window's part of the question, run later, shows no box.
TEST_F(SettingsWindowThreadTest, TheEndOfTheProgramAnswersAWaitingQuestionSoTheThreadIsNeverWaitedFor)
{
    settings.setText(Setting::SensorNull, "121"); // the simulator reads 120: a sensor seems actuated
    form->show();
    form->Timer1().stop();
    form->button("XSensAutoBtn")->click();
    for (int i = 0; i < 5000 && port->reads.load() == 0; ++i)
        QThread::msleep(1);
    QThread::msleep(50); // the thread now waits in the question

    worker->shutdown();
    std::future<void> idle = std::async(std::launch::async, [&] { worker->thread().waitIdle(); });
    ASSERT_EQ(idle.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(settings.text(Setting::XSens), "0");
    EXPECT_EQ(simulator->outputByte(), 0);

    // After the end every question is answered at once, on either thread.
    EXPECT_EQ(worker->prompter().ask("Hinweis!", "Frage", PromptIcon::Question, PromptButtons::YesNo),
              PromptAnswer::No);
    EXPECT_EQ(worker->prompter().ask("Tarvelo", "Frage", PromptIcon::Warning, PromptButtons::OkCancel),
              PromptAnswer::Cancel);
    EXPECT_TRUE(prompter.messages.empty());
}

} // namespace
} // namespace tarvelo::testing
