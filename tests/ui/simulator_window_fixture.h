#pragma once
// The main window on the simulated machine, for tests that run jobs.
#include "main_window_fixture.h"

#include "machine/simulated_machine.h"
#include "ui/machine_bridge/MachineWorker.h"
#include "ui/main_window/JobControls.h"

#include <QCoreApplication>
#include <QThread>

namespace tarvelo::testing {

// The window on the simulated machine, with the X motor's right direction on
// a line of its own (the spindle value is 8) and 0,25 mm per pulse; the
// machine thread in step with the window: each report is shown before the
// job's virtual time goes on.
class SimulatorWindowTest : public MainWindowTest {
protected:
    Window startOnSimulator()
    {
        Window window(ProgramSeams{settings, simulator, clock, prompter, chooser, iniPath(),
                                   dir.path().toStdString(), {}});
        window->show();
        settings = MachineSettings{};
        settings.setText(Setting::XRe, "128");
        for (Setting travel : {Setting::XTakt, Setting::YTakt, Setting::ZTakt})
            settings.setText(travel, "0,25");
        clock.setPace([&worker = window.windows().worker()] { return worker.reportsShown(); });
        return window;
    }
    // Lets the window take the job's reports, answer its questions and
    // finish it, as the program's event loop would.
    static void runToEnd(Window& window)
    {
        for (int i = 0; i < 100'000 && window->job().running(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QThread::usleep(100);
        }
        ASSERT_FALSE(window->job().running()) << "the job did not end";
    }

    SimulatedMachine simulator{settings, clock};
};

} // namespace tarvelo::testing
