// The job as the main window runs it: start, abort (also from the toolbar),
// what is locked and shown while it runs, the spindle and coolant buttons,
// closing and a hand-over during a job. The simulated machine in virtual time.
#include "main_window_fixture.h"

#include "machine/simulated_machine.h"
#include "ui/JobControls.h"
#include "ui/Toolbar.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>

#include <functional>

namespace tarvelo::testing {
namespace {

using Lines = std::vector<std::string>;

class JobWindowTest : public MainWindowTest {
protected:
    // The window texts for the machine, with the X motor's right direction
    // on a line of its own (the spindle value is 8) and 0,25 mm per pulse.
    Window startOnSimulator()
    {
        Window window(ProgramSeams{settings, simulator, clock, prompter, chooser, iniPath(),
                                   dir.path().toStdString(), {}});
        window->show();
        settings = MachineSettings{};
        settings.setText(Setting::XRe, "128");
        for (Setting travel : {Setting::XTakt, Setting::YTakt, Setting::ZTakt})
            settings.setText(travel, "0,25");
        simulator.setTraceEnabled(true);
        return window;
    }
    // Runs during the job after each line has been drawn (Zeile counts from 1).
    void afterLine(Window& window, std::function<void(int zeile)> check)
    {
        QObject::connect(&window.panel(), &PreviewPanel::drawn, [&window, check](PreviewPanel::Step step) {
            const MainState& state = window->state();
            if (step == PreviewPanel::Step::Path && state.FraesVorgang && !state.Einfaerben)
                check(state.Zeile);
        });
    }
    void expectIdle(Window& window)
    {
        EXPECT_FALSE(window->state().Aktiv);
        EXPECT_FALSE(window->state().FraesVorgang);
        EXPECT_FALSE(window.editor().Aktiv());
        EXPECT_TRUE(window->menuDatei()->menuAction()->isEnabled());
        EXPECT_TRUE(window->TrackBarZoom()->isEnabled());
        EXPECT_TRUE(window.panel().ScrollBarX()->isEnabled());
        EXPECT_FALSE(window->commandButton("ButtonAbbruch")->isEnabled());
        EXPECT_FALSE(window->toolbarWindow()->button("ButtonAbbruch")->isEnabled());
        EXPECT_FALSE(window.panel().jobDisplay("XWertSoll")->isVisible());
        EXPECT_EQ(simulator.outputByte(), 0);
    }

    SimulatedMachine simulator{settings, clock};
};

TEST_F(JobWindowTest, StartButtonRunsTheJobWithTheWindowLockedAndShowsItsDisplays)
{
    auto window = startOnSimulator();
    window.editor().replaceLines({"N000 G91", "N001 G01  X1  Y0  Z0", "N002 G04 H4"});
    struct Seen {
        bool menus, zoom, toolbarZoom, scroll, abort, abortCopy, displays, editingLocked;
    };
    std::vector<Seen> seen;
    afterLine(window, [&](int) {
        seen.push_back({window->menuDatei()->menuAction()->isEnabled() || window->menuWerkzeug()->menuAction()->isEnabled() ||
                            window->menuExtras()->menuAction()->isEnabled() || window->menuHilfe()->menuAction()->isEnabled(),
                        window->TrackBarZoom()->isEnabled(), window->toolbarWindow()->zoomBar()->isEnabled(),
                        window.panel().ScrollBarX()->isEnabled() || window.panel().ScrollBarY()->isEnabled(),
                        window->commandButton("ButtonAbbruch")->isEnabled(),
                        window->toolbarWindow()->button("ButtonAbbruch")->isEnabled(),
                        window.panel().jobDisplay("PauseSoll")->isVisible(), window.editor().Aktiv()});
        window->commandButton("FraesBtn")->click(); // a second start changes nothing
    });
    window.resetCounts();
    window->commandButton("FraesBtn")->click();

    ASSERT_EQ(seen.size(), 3u);
    for (const Seen& s : seen) {
        EXPECT_FALSE(s.menus || s.zoom || s.toolbarZoom || s.scroll);
        EXPECT_TRUE(s.abort && s.abortCopy && s.displays && s.editingLocked);
    }
    EXPECT_EQ(window.neuZeichnen(), 1 + 3); // the yellow path, then each line over it
    EXPECT_EQ(simulator.sensorPulses(Axis::X), 4);
    ASSERT_FALSE(simulator.trace().empty());
    EXPECT_EQ(simulator.trace().back().value, 0);
    EXPECT_TRUE(prompter.messages.empty());
    expectIdle(window);
}

TEST_F(JobWindowTest, AbortFromTheToolbarCopyEndsTheJobAfterTheLine)
{
    auto window = startOnSimulator();
    window.editor().replaceLines({"N000 G91", "N001 G01  X1  Y0  Z0", "N002 G01  X1  Y0  Z0"});
    afterLine(window, [&](int zeile) {
        if (zeile == 2)
            window->toolbarWindow()->button("ButtonAbbruch")->click();
    });
    window->commandButton("FraesBtn")->click();
    EXPECT_EQ(simulator.sensorPulses(Axis::X), 4); // line 3 did not run
    EXPECT_EQ(window.panel().jobDisplay("XWertSoll")->text(), "0");
    expectIdle(window);
}

TEST_F(JobWindowTest, SpindleAndCoolantButtonsWriteLinesAndShowTheState)
{
    auto window = startOnSimulator();
    auto face = [&](const char* name) { return window->commandButton(name)->palette().color(QPalette::Button); };
    const QColor normal = face("ColorButton16");

    window->commandButton("ColorButton16")->click();
    EXPECT_EQ(window.editor().lines(), (Lines{"N000 G91", "N001 M03"}));
    EXPECT_EQ(face("ColorButton16"), QColor(Qt::red));
    EXPECT_EQ(window->toolbarWindow()->button("ColorButton16")->palette().color(QPalette::Button), QColor(Qt::red));
    window->toolbarWindow()->button("ColorButton16")->click();
    EXPECT_EQ(window.editor().lines(), (Lines{"N000 G91", "N001 M03", "N002 M05"}));
    EXPECT_EQ(face("ColorButton16"), normal);
    EXPECT_TRUE(window.editor().Geaendert());

    window->commandButton("ColorButton17")->click();
    EXPECT_EQ(window.editor().lines().back(), "N003 M07");
    EXPECT_EQ(face("ColorButton17"), QColor(Qt::green));

    // Selecting a line shows the state at that line.
    window.editor().select(1);
    EXPECT_EQ(face("ColorButton16"), QColor(Qt::red));
    EXPECT_EQ(face("ColorButton17"), normal);

    window->state().Aktiv = true; // a job or a manual move runs
    window->commandButton("ColorButton16")->click();
    EXPECT_EQ(window.editor().count(), 4);

    // With "N001 M03" selected the click adds a line at the end: the button
    // acts on the state there (spindle off after "N002 M05"), not at line 1.
    window->state().Aktiv = false;
    window->commandButton("ColorButton16")->click();
    EXPECT_EQ(window.editor().lines().back(), "N004 M03");
    EXPECT_EQ(face("ColorButton16"), QColor(Qt::red));
}

TEST_F(JobWindowTest, ClosingDuringAJobAbortsItSwitchesOffAndCloses)
{
    auto window = startOnSimulator();
    window.editor().replaceLines({"N000 G91", "N001 M03", "N002 G04 H100", "N003 G01  X1  Y0  Z0"});
    window.editor().setGeaendert(false);
    afterLine(window, [&](int zeile) {
        if (zeile == 2) {
            EXPECT_FALSE(window->close()); // not yet: the job winds down first
            EXPECT_TRUE(window->isVisible());
        }
    });
    window->commandButton("FraesBtn")->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(simulator.sensorPulses(Axis::X), 0);
    EXPECT_EQ(simulator.trace().back().value, 0);
    EXPECT_FALSE(window->state().Aktiv);
}

TEST_F(JobWindowTest, AHandOverDuringAJobWaitsUntilItHasEnded)
{
    writeFile("zweite.cnc", "N000 G91\r\nN001 REM zweite\r\n");
    auto window = startOnSimulator();
    window.editor().replaceLines({"N000 G91", "N001 G04 H4", "N002 G04 H4"});
    window.editor().setGeaendert(false);
    Lines duringJob;
    afterLine(window, [&](int zeile) {
        if (zeile == 1)
            window->receiveHandOver(dir.filePath("zweite.cnc"));
        duringJob = window.editor().lines();
    });
    window->commandButton("FraesBtn")->click();
    EXPECT_EQ(duringJob, (Lines{"N000 G91", "N001 G04 H4", "N002 G04 H4"}));
    EXPECT_EQ(window.editor().lines(), (Lines{"N000 G91", "N001 REM zweite"}));
}

} // namespace
} // namespace tarvelo::testing
