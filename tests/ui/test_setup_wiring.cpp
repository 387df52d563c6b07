// The setup windows open from the main window's menu and buttons.
#include "main_window_fixture.h"
#include "ui/setup_windows/SettingsWindow.h"
#include "ui/setup_windows/ManualControlWindow.h"
#include "ui/setup_windows/MotorTestWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace tarvelo::testing {
namespace {

using SetupWiringTest = MainWindowTest;

// Triggers the action and reports whether dialog was shown (it is closed again at once).
bool opens(QAction* action, QDialog& dialog)
{
    bool shown = false;
    QTimer::singleShot(0, &dialog, [&] {
        shown = dialog.isVisible();
        dialog.close();
    });
    action->trigger();
    QCoreApplication::processEvents(); // the single shot, when nothing was shown
    return shown;
}

// A closed setup window gives the port back once the machine thread has made
// its stop write: moments later, before a user could click again.
void waitForFreePort(ProgramWindows& w)
{
    for (int i = 0; i < 5'000 && w.lease().busy(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::msleep(1);
    }
}

TEST_F(SetupWiringTest, MenuAndButtonsOpenTheSetupWindowsWhileTheMachineIsIdle)
{
    Window window = start();
    ProgramWindows& w = window.windows();
    CommandActions& actions = w.actions();
    EXPECT_TRUE(opens(window->menuItem("MenuEinstellungen"), w.settingsWindow()));
    EXPECT_TRUE(opens(actions.action("ColorButton6"), w.settingsWindow()));
    EXPECT_TRUE(opens(window->menuItem("MenuMotorTest"), w.motorWindow()));
    waitForFreePort(w);
    EXPECT_TRUE(opens(actions.action("ColorButton10"), w.manualWindow()));
    waitForFreePort(w);

    window->state().Aktiv = true;
    EXPECT_FALSE(opens(actions.action("ColorButton6"), w.settingsWindow()));
    EXPECT_FALSE(opens(actions.action("ColorButton10"), w.manualWindow()));
    EXPECT_TRUE(opens(window->menuItem("MenuMotorTest"), w.motorWindow())); // no condition
}

// The manual window reads the status register the settings name, also when
// the settings window has never been shown since the address changed.
TEST_F(SetupWiringTest, ManualWindowReadsTheStatusRegisterOfTheSettings)
{
    Window window = start();
    TFormManuell& manual = window.windows().manualWindow();
    EXPECT_EQ(manual.statusRegisterText(), "889");
    settings.setText(Setting::PortAdresse, "632");
    EXPECT_EQ(manual.statusRegisterText(), "633");
}

} // namespace
} // namespace tarvelo::testing
