// The manual window's keys reach the jog on the machine thread in the order
// they came, even while an earlier task still holds the thread: a quick tap
// never leaves a motor running with no key held. The machine thread runs on
// the virtual clock; a task that waits for the test holds it busy.
#include "core/machine_settings.h"
#include "machine/clock.h"
#include "machine/port_lease.h"
#include "machine/simulated_machine.h"
#include "scripted_prompter.h"
#include "ui/machine_bridge/MachineWorker.h"
#include "ui/setup_windows/ManualControlWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <future>

namespace tarvelo::testing {
namespace {

class ManualWindowThreadTest : public ::testing::Test {
protected:
    ManualWindowThreadTest()
    {
        manual.show();
        manual.activateWindow();
        for (int i = 0; i < 1000 && QGuiApplication::focusWindow() != manual.windowHandle(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        manual.Timer1().stop();
        manual.SensWert()->setText(QString::fromStdString(settings.text(Setting::SensorNull)));
        worker.thread().waitIdle(); // the outputs-off of the opening
        simulator.setTraceEnabled(true);
    }
    ~ManualWindowThreadTest() override
    {
        manual.close();
        waitWhile([&] { return manual.jogging(); });
    }

    void key(QEvent::Type type, int code)
    {
        QKeyEvent event(type, code, Qt::NoModifier);
        QCoreApplication::sendEvent(&manual, &event);
    }
    // Runs the window's events while busy() holds, for at most about five seconds.
    static bool waitWhile(const std::function<bool()>& busy)
    {
        for (int i = 0; i < 5000 && busy(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QThread::msleep(1);
        }
        return !busy();
    }
    // Holds the machine thread with one task until the returned promise is kept.
    std::promise<void> blockThread()
    {
        std::promise<void> unblock;
        worker.thread().run([gate = unblock.get_future().share()] { gate.wait(); });
        return unblock;
    }

    MachineSettings settings;
    VirtualClock clock;
    JobState state;
    ScriptedPrompter prompter;
    PortLease lease;
    SimulatedMachine simulator{settings, clock};
    MachineWorker worker{clock, prompter, RealtimeCalls{}};
    TFormManuell manual{SetupSeams{settings, simulator, clock, prompter, state, &lease, &worker}};
};

// Press and release (or focus lost) both wait behind a busy task: the jog
// that then starts sees them. A tap moves to the next pulse and stops, as a
// tap on an idle thread does; a window that lost the focus stops it at once.
// With the latched mode switched on in between, the release does not end it;
// the space bar does.
TEST_F(ManualWindowThreadTest, KeysSentWhileTheThreadIsBusyActOnTheJogThatThenStarts)
{
    ASSERT_EQ(QGuiApplication::focusWindow(), manual.windowHandle());
    struct Case {
        const char* name;
        std::function<void()> keys;
        bool latched;
    };
    const Case cases[] = {
        {"tap", [&] { key(QEvent::KeyRelease, Qt::Key_Left); }, false},
        {"focus lost",
         [&] {
             QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QCoreApplication::sendEvent(&manual, &out);
         },
         false},
        {"latched",
         [&] {
             key(QEvent::KeyPress, Qt::Key_F2);
             key(QEvent::KeyRelease, Qt::Key_F2);
             key(QEvent::KeyRelease, Qt::Key_Left);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = simulator.trace().size();
        std::promise<void> unblock = blockThread();
        key(QEvent::KeyPress, Qt::Key_Left);
        ASSERT_TRUE(manual.jogging());
        c.keys();
        unblock.set_value();
        if (c.latched) {
            // The jog runs on with no key held until the space bar.
            QThread::msleep(50);
            QCoreApplication::processEvents();
            EXPECT_TRUE(manual.jogging());
            EXPECT_TRUE(manual.snapshot().busy);
            key(QEvent::KeyPress, Qt::Key_Space);
        }
        EXPECT_TRUE(waitWhile([&] { return manual.jogging(); })) << "the jog runs with no key held";
        if (manual.jogging()) {
            // Let the stuck jog go, so the next case starts clean.
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(&manual, &out);
            waitWhile([&] { return manual.jogging(); });
        }
        worker.thread().waitIdle();
        // One virtual second later the motor is still off and the table where it stopped.
        simulator.update();
        const double stoppedAt = simulator.motorPosition(Axis::X);
        clock.advanceUs(1'000'000);
        simulator.update();
        EXPECT_EQ(simulator.outputByte(), 0);
        EXPECT_EQ(simulator.motorPosition(Axis::X), stoppedAt);
        ASSERT_EQ(simulator.trace().size() - before, 2u); // on, then off
        EXPECT_NE(simulator.trace()[before].value, 0);
        EXPECT_EQ(simulator.trace().back().value, 0);
        if (std::string(c.name) == "focus lost") {
            EXPECT_EQ(simulator.trace().back().timeUs, simulator.trace()[before].timeUs);
        }
        EXPECT_FALSE(lease.busy());
        // The window draws what the machine side published.
        QCoreApplication::processEvents();
        const ManualSnapshot shown = manual.snapshot();
        EXPECT_FALSE(shown.busy);
        EXPECT_EQ(shown.latched, c.latched);
        EXPECT_EQ(manual.Shape2()->isVisibleTo(&manual), c.latched);
        EXPECT_EQ(manual.display(Axis::X)->text().toStdString(), shown.display(Axis::X));
        if (c.latched) {
            key(QEvent::KeyPress, Qt::Key_F2); // back to the plain jog for the next case
            key(QEvent::KeyRelease, Qt::Key_F2);
            worker.thread().waitIdle();
        }
    }
    EXPECT_TRUE(prompter.messages.empty());
}

} // namespace
} // namespace tarvelo::testing
