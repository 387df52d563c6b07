// The job as the main window runs it: start, abort (also from the toolbar),
// pause and resume, the run from the selected line, what is locked and shown
// while it runs (progress and time left included), the spindle and coolant
// buttons, closing and a hand-over during a job. The simulated machine in
// virtual time.
#include "simulator_window_fixture.h"

#include "ui/machine_bridge/MachineWorker.h"
#include "machine/simulated_machine.h"
#include "ui/main_window/panels/GcodeList.h"
#include "ui/main_window/GcodeView.h"
#include "ui/main_window/JobControls.h"
#include "machine/job_progress_text.h"
#include "ui/main_window/panels/PreviewImage.h"
#include "ui/main_window/Toolbar.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace tarvelo::testing {
namespace {

using Lines = std::vector<std::string>;

TEST(JobProgressTextTest, TimeLeftIsRoundedUpToWholeSecondsAsHoursMinutesSeconds)
{
    // Negative times clamp to zero and partial seconds round up: 1001 ms gives 2 s and 3599999 ms
    // gives 3600 s, i.e. 1:00:00. Hours are not zero-padded (45296 s gives 12:34:56).
    const std::pair<long long, const char*> cases[] = {
        {-5, "Restzeit: 0:00:00"},      {0, "Restzeit: 0:00:00"},       {1, "Restzeit: 0:00:01"},
        {1000, "Restzeit: 0:00:01"},    {1001, "Restzeit: 0:00:02"},    {59000, "Restzeit: 0:00:59"},
        {59001, "Restzeit: 0:01:00"},   {205000, "Restzeit: 0:03:25"},  {3599999, "Restzeit: 1:00:00"},
        {3600000, "Restzeit: 1:00:00"}, {3600001, "Restzeit: 1:00:01"}, {45296000, "Restzeit: 12:34:56"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(remainingTimeText(ms), text) << ms;
}

TEST(JobProgressTextTest, LinesDoneOfAllWithThePercentageRoundedDown)
{
    EXPECT_EQ(progressText(12, 40), "12 von 40 Zeilen (30 %)");
    // 2 of 3 is 66.67 %, which is shown as 66; rounding down keeps 100 % for the last line alone.
    EXPECT_EQ(progressText(2, 3), "2 von 3 Zeilen (66 %)"); // 100 % only at the end
    EXPECT_EQ(progressText(3, 3), "3 von 3 Zeilen (100 %)");
    // Zero lines give 0 % rather than a division by zero.
    EXPECT_EQ(progressText(0, 0), "0 von 0 Zeilen (0 %)");
}

class JobWindowTest : public SimulatorWindowTest {
protected:
    // With the simulator's port writes traced.
    Window startOnSimulator()
    {
        Window window = SimulatorWindowTest::startOnSimulator();
        // Tracing is switched on once the window is up; the tests read trace().back() for the last
        // value written to the port.
        simulator.setTraceEnabled(true);
        return window;
    }
    // Runs during the job after each line has been drawn (Zeile counts from 1).
    void afterLine(Window& window, std::function<void(int zeile)> check)
    {
        // The lambda holds the window by reference, so the Window must outlive the job; each test
        // runs the job to its end inside the Window's scope. Only Path drawings made while
        // FraesVorgang is set and Einfaerben is not are passed on. In these tests that gives one
        // call per job line, for example three calls for a three-line script.
        QObject::connect(&window.panel(), &PreviewPanel::drawn, [&window, check](PreviewPanel::Step step) {
            const MainState& state = window->state();
            if (step == PreviewPanel::Step::Path && state.FraesVorgang && !state.Einfaerben)
                check(state.Zeile);
        });
    }
    // Checks the idle state after a job: menus, zoom and scrolling are enabled again; abort and
    // pause are off both in the command panel and in the toolbar copy; the caption is back to
    // "Pause"; the job displays and the status bar items are hidden; and the output byte is 0.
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
        EXPECT_FALSE(window->commandButton("ButtonPause")->isEnabled());
        EXPECT_FALSE(window->toolbarWindow()->button("ButtonPause")->isEnabled());
        EXPECT_EQ(window->commandButton("ButtonPause")->text(), "Pause");
        EXPECT_FALSE(window.panel().jobDisplay("XWertSoll")->isVisible());
        EXPECT_FALSE(progressBar(window)->isVisible());
        EXPECT_FALSE(timeLeft(window)->isVisible());
        EXPECT_EQ(simulator.outputByte(), 0);
    }
    static QProgressBar* progressBar(Window& window) { return window->findChild<QProgressBar*>("FortschrittBalken"); }
    static QLabel* timeLeft(Window& window) { return window->findChild<QLabel*>("Restzeit"); }
    QAction* runFromLineItem(Window& window) { return window->menuItem("MenuAbMarkierterZeile"); }
    // Only the RGB bits are compared, because the mask drops alpha. The scan stops at the first
    // matching pixel, so a missing colour costs a full pass over the picture.
    static bool showsColour(Window& window, QRgb colour)
    {
        const QImage& picture = window.panel().picture();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if ((picture.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                    return true;
        return false;
    }
};

TEST_F(JobWindowTest, StartButtonRunsTheJobWithTheWindowLockedAndShowsItsDisplays)
{
    auto window = startOnSimulator();
    window.editor().replaceLines({"N000 G91", "N001 G01  X1  Y0  Z0", "N002 G04 H4"});
    struct Seen {
        bool menus, zoom, toolbarZoom, scroll, abort, abortCopy, displays, editingLocked;
    };
    std::vector<Seen> seen;
    // Records what was locked and shown after each line, then clicks start again; the three
    // entries and the four pulses checked later prove that this second click started nothing.
    afterLine(window, [&](int) {
        seen.push_back({window->menuDatei()->menuAction()->isEnabled() || window->menuWerkzeug()->menuAction()->isEnabled() ||
                            window->menuExtras()->menuAction()->isEnabled() || window->menuHilfe()->menuAction()->isEnabled() ||
                            window->menuBearbeiten()->menuAction()->isEnabled(),
                        window->TrackBarZoom()->isEnabled(), window->toolbarWindow()->zoomBar()->isEnabled(),
                        window.panel().ScrollBarX()->isEnabled() || window.panel().ScrollBarY()->isEnabled(),
                        window->commandButton("ButtonAbbruch")->isEnabled(),
                        window->toolbarWindow()->button("ButtonAbbruch")->isEnabled(),
                        window.panel().jobDisplay("PauseSoll")->isVisible(), window.editor().Aktiv()});
        window->commandButton("FraesBtn")->click(); // a second start changes nothing
    });
    // Resets the counters so that neuZeichnen counts only the drawing done for this job.
    window.resetCounts();
    window->commandButton("FraesBtn")->click();
    runToEnd(window);

    // One entry per line, "N000 G91" included.
    ASSERT_EQ(seen.size(), 3u);
    for (const Seen& s : seen) {
        EXPECT_FALSE(s.menus || s.zoom || s.toolbarZoom || s.scroll);
        EXPECT_TRUE(s.abort && s.abortCopy && s.displays && s.editingLocked);
    }
    EXPECT_EQ(window.neuZeichnen(), 1 + 3); // the yellow path, then each line over it
    // The single X1 move gives 4 pulses: 1 mm at 0,25 mm a pulse.
    EXPECT_EQ(simulator.sensorPulses(Axis::X), 4);
    ASSERT_FALSE(simulator.trace().empty());
    // The last port write is 0, so the job left every output switched off.
    EXPECT_EQ(simulator.trace().back().value, 0);
    EXPECT_TRUE(prompter.messages.empty());
    expectIdle(window);
}

TEST_F(JobWindowTest, TheJobRunsToItsEndWhileTheWindowTakesNoEventAndIsDrawnFromItsReportsAfterwards)
{
    auto window = startOnSimulator();
    clock.setPace(nullptr); // the machine thread does not wait for the window's looks
    window.editor().replaceLines({"N000 G91", "N001 G01  X1  Y0  Z0", "N002 G01  X1  Y0  Z0"});
    window.resetCounts();
    window->commandButton("FraesBtn")->click();
    // This thread takes no event until the machine thread has finished the
    // job: nothing before its first move may wait on the window.
    window.windows().worker().thread().waitIdle();
    // Two X1 lines at 4 pulses each.
    EXPECT_EQ(simulator.sensorPulses(Axis::X), 8);
    // The window has not handled any of the job's reports yet, so nothing has been redrawn;
    // runToEnd then lets it catch up to the same 1 + 3 redraws as a live run.
    EXPECT_EQ(window.neuZeichnen(), 0);
    runToEnd(window);
    EXPECT_EQ(window.neuZeichnen(), 1 + 3); // the yellow path, then each line over it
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
    runToEnd(window);
    EXPECT_EQ(simulator.sensorPulses(Axis::X), 4); // line 3 did not run
    EXPECT_EQ(window.panel().jobDisplay("XWertSoll")->text(), "0");
    expectIdle(window);
}

TEST_F(JobWindowTest, SpindleAndCoolantButtonsWriteLinesAndShowTheState)
{
    auto window = startOnSimulator();
    auto face = [&](const char* name) { return window->commandButton(name)->palette().color(QPalette::Button); };
    const QColor normal = face("ColorButton16");

    // The first click switches the spindle on. It appends "N001 M03" to the one-line script, and
    // the face turns red both here and on the toolbar copy.
    window->commandButton("ColorButton16")->click();
    EXPECT_EQ(window.editor().lines(), (Lines{"N000 G91", "N001 M03"}));
    EXPECT_EQ(face("ColorButton16"), QColor(Qt::red));
    EXPECT_EQ(window->toolbarWindow()->button("ColorButton16")->palette().color(QPalette::Button), QColor(Qt::red));
    // A click on the toolbar copy toggles the same state, so the spindle goes off with M05.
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

    // With Aktiv set the click is ignored, so the line count stays at 4.
    window->state().Aktiv = true; // a job or a manual move runs
    window->commandButton("ColorButton16")->click();
    EXPECT_EQ(window.editor().count(), 4);

    // With "N001 M03" selected the click adds a line at the end: the button
    // acts on the state there (spindle off after "N002 M05"), not at line 1.
    window->state().Aktiv = false;
    window->commandButton("ColorButton16")->click();
    // At the end of the script the spindle is off after "N002 M05", so the click writes M03 as
    // line number 4.
    EXPECT_EQ(window.editor().lines().back(), "N004 M03");
    EXPECT_EQ(face("ColorButton16"), QColor(Qt::red));
}

TEST_F(JobWindowTest, ClosingDuringAJobAbortsItSwitchesOffAndCloses)
{
    auto window = startOnSimulator();
    window.editor().replaceLines({"N000 G91", "N001 M03", "N002 G04 H100", "N003 G01  X1  Y0  Z0"});
    // Marking the script unchanged keeps the close from asking to save.
    window.editor().setGeaendert(false);
    afterLine(window, [&](int zeile) {
        if (zeile == 2) {
            // The close is refused while the job runs; the window closes by itself once the job
            // has ended, as the checks after runToEnd show.
            EXPECT_FALSE(window->close()); // not yet: the job winds down first
            EXPECT_TRUE(window->isVisible());
        }
    });
    window->commandButton("FraesBtn")->click();
    runToEnd(window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(simulator.sensorPulses(Axis::X), 0);
    // The spindle switched on by M03 is off again at the end.
    EXPECT_EQ(simulator.trace().back().value, 0);
    EXPECT_FALSE(window->state().Aktiv);
}

TEST_F(JobWindowTest, AHandOverDuringAJobWaitsUntilItHasEnded)
{
    // The file uses CRLF line ends; the loaded lines come out without them.
    writeFile("zweite.cnc", "N000 G91\r\nN001 REM zweite\r\n");
    auto window = startOnSimulator();
    window.editor().replaceLines({"N000 G91", "N001 G04 H4", "N002 G04 H4"});
    // Unchanged, so the hand-over can replace the script without asking.
    window.editor().setGeaendert(false);
    Lines duringJob;
    afterLine(window, [&](int zeile) {
        if (zeile == 1)
            window->receiveHandOver(dir.filePath("zweite.cnc"));
        // Overwritten after every line, so it ends up holding the script as it was after the last
        // line of the job.
        duringJob = window.editor().lines();
    });
    window->commandButton("FraesBtn")->click();
    runToEnd(window);
    EXPECT_EQ(duringJob, (Lines{"N000 G91", "N001 G04 H4", "N002 G04 H4"}));
    // The handed-over file is loaded only after the job has ended.
    EXPECT_EQ(window.editor().lines(), (Lines{"N000 G91", "N001 REM zweite"}));
}

TEST_F(JobWindowTest, StatusBarShowsProgressAndTimeLeftOnlyWhileTheJobRuns)
{
    auto window = startOnSimulator();
    QProgressBar* bar = progressBar(window);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(timeLeft(window), nullptr);
    EXPECT_FALSE(bar->isVisible());
    // The status bar is high enough for the bar's text and the label.
    const int statusHeight = window->statusBar()->height();
    EXPECT_GE(statusHeight, bar->fontMetrics().height());
    EXPECT_LE(bar->height(), statusHeight);

    window.editor().replaceLines({"N000 G91", "N001 G01  X1  Y0  Z0", "N002 G04 H4", "N003 G01  X1  Y0  Z0"});
    struct Seen {
        bool shown;
        int value, maximum;
        QString text, timeLeft, accessibleName, accessibleValue;
    };
    std::vector<Seen> seen;
    afterLine(window, [&](int) {
        // What a screen reader reads: the bar's name and the progress text as its value.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(bar);
        ASSERT_NE(accessible, nullptr);
        seen.push_back({bar->isVisible() && timeLeft(window)->isVisible(), bar->value(), bar->maximum(), bar->text(),
                        timeLeft(window)->text(), accessible->text(QAccessible::Name),
                        accessible->text(QAccessible::Value)});
    });
    window->commandButton("FraesBtn")->click();
    runToEnd(window);

    ASSERT_EQ(seen.size(), 4u);
    int before = -1;
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.shown);
        // The maximum is the script's line count, 4.
        EXPECT_EQ(s.maximum, 4);
        EXPECT_GE(s.value, before); // never backwards
        before = s.value;
        // The bar's text is progressText for its own value, so number and text always agree.
        EXPECT_EQ(s.text.toStdString(), progressText(static_cast<std::size_t>(s.value), 4));
        EXPECT_TRUE(s.timeLeft.startsWith("Restzeit: ")) << s.timeLeft.toStdString();
        EXPECT_EQ(s.accessibleName, QString::fromUtf8("Fortschritt des Fräsvorgangs"));
        EXPECT_EQ(s.accessibleValue, s.text);
    }
    // By the time the last line is drawn, at least 3 of the 4 lines count as done.
    EXPECT_GE(seen.back().value, 3);
    expectIdle(window);
}

// With the zero point near the preview's lower left corner (the example
// settings: 5 and 40 mm at zoom 5), the job displays make room for its marker.
TEST_F(JobWindowTest, JobDisplaysLeaveTheZeroPointMarkerInSight)
{
    for (const int zeroY : {5, 40}) {
        SCOPED_TRACE(zeroY);
        auto window = startOnSimulator();
        // Moves the zero point before the job starts, so its marker lies where this case wants it.
        window.panel().zeroPointAndWorkpiece().nullPunktY = zeroY;
        window.editor().replaceLines({"N000 G91", "N001 G04 H4"});
        QRect marker;
        std::vector<QRect> displays;
        afterLine(window, [&](int) {
            // Records the marker area and all twelve display rectangles after each line; the
            // checks use the last set.
            marker = window.panel().markerArea();
            displays.clear();
            for (const char* name : {"StaticText3", "XWertIst", "XWertSoll", "StaticText4", "YWertIst", "YWertSoll",
                                     "StaticText8", "ZWertIst", "ZWertSoll", "StaticText7", "PauseIst", "PauseSoll"}) {
                QLabel* display = window.panel().jobDisplay(name);
                ASSERT_TRUE(display && display->isVisible()) << name;
                displays.push_back(display->geometry());
            }
        });
        window->commandButton("FraesBtn")->click();
        runToEnd(window);
        ASSERT_EQ(displays.size(), 12u);
        EXPECT_TRUE(window.panel().Image1()->rect().contains(marker));
        for (const QRect& display : displays) {
            EXPECT_FALSE(display.intersects(marker));
            EXPECT_TRUE(window.panel().Image1()->geometry().contains(display));
        }
        // Rows at the bottom as ever; at the left edge while the marker is elsewhere.
        EXPECT_EQ(displays[0].top(), window.panel().Image1()->height() - 39);
        // An equivalence: the displays start at x = 6 exactly when zeroY is 5, and elsewhere when
        // it is 40.
        EXPECT_EQ(displays[0].left() == 6, zeroY == 5);
    }
}

TEST_F(JobWindowTest, PauseHoldsTheJobForViewingAndFortsetzenGoesOn)
{
    auto window = startOnSimulator();
    window.editor().replaceLines({"N000 G91", "N001 G01  X1  Y0  Z0", "N002 G01  X1  Y0  Z0"});
    QToolButton* pause = window->commandButton("ButtonPause");
    QToolButton* pauseCopy = window->toolbarWindow()->button("ButtonPause");
    ASSERT_NE(pause, nullptr);
    EXPECT_FALSE(pause->isEnabled());
    // The pause button has its own icon, not the one of ColorButton9.
    EXPECT_NE(pause->icon().cacheKey(), window->commandButton("ColorButton9")->icon().cacheKey());

    std::vector<QString> captions;
    bool zoomLockedAfterResume = false;
    // While the job holds it keeps processing events: look then, and go on.
    struct Held {
        bool seen = false, zoom = false, toolbarZoom = false, scroll = false, menusLocked = false, editingLocked = false,
             yellowAfterZoom = false, dragLocked = false;
        QString caption, afterResume;
    } held;
    afterLine(window, [&](int zeile) {
        if (zeile == 1) {
            EXPECT_TRUE(pause->isEnabled() && pauseCopy->isEnabled());
            pause->click(); // the caption follows once the job has taken the click
        }
        if (zeile == 3) {
            zoomLockedAfterResume = !window->TrackBarZoom()->isEnabled() && !window.panel().ScrollBarX()->isEnabled();
            held.afterResume = pause->text();
        }
    });
    QTimer watch;
    // An interval of 0 makes the timer fire on each pass of the event loop, which keeps running
    // while the job is held.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Only the first hold is examined, and it is resumed from here.
        if (!window->state().Angehalten || held.seen)
            return;
        held.seen = true;
        held.zoom = window->TrackBarZoom()->isEnabled();
        held.toolbarZoom = window->toolbarWindow()->zoomBar()->isEnabled();
        held.scroll = window.panel().ScrollBarX()->isEnabled() && window.panel().ScrollBarY()->isEnabled();
        held.menusLocked = !window->menuDatei()->menuAction()->isEnabled() &&
                           !window->menuExtras()->menuAction()->isEnabled();
        held.editingLocked = window.editor().Aktiv();
        held.dragLocked = !window->ListBox1()->lineDraggingAllowed();
        held.caption = pause->text();
        captions = {pause->text(), pauseCopy->text()};
        // Zooming redraws the whole picture: the path still to come in yellow.
        window->TrackBarZoom()->setValue(20);
        held.yellowAfterZoom = showsColour(window, qRgb(255, 255, 0));
        // Resuming from the toolbar copy must work like the command button.
        pauseCopy->click(); // "Fortsetzen" on the toolbar
    });
    watch.start();
    window->commandButton("FraesBtn")->click();
    runToEnd(window);
    watch.stop();

    EXPECT_EQ(captions, (std::vector<QString>{"Fortsetzen", "Fortsetzen"}));
    ASSERT_TRUE(held.seen);
    EXPECT_TRUE(held.zoom && held.toolbarZoom && held.scroll);
    EXPECT_TRUE(held.menusLocked && held.editingLocked && held.dragLocked);
    EXPECT_TRUE(window->ListBox1()->lineDraggingAllowed()); // unlocked again
    EXPECT_EQ(held.caption, "Fortsetzen");
    EXPECT_EQ(held.afterResume, "Pause");
    EXPECT_TRUE(held.yellowAfterZoom);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(zoomLockedAfterResume);
    // Both X1 lines ran: 2 × 4 pulses.
    EXPECT_EQ(simulator.sensorPulses(Axis::X), 8); // both lines ran
    expectIdle(window);
}

TEST_F(JobWindowTest, RunFromTheSelectedLineNeedsASelectionAndNoJob)
{
    auto window = startOnSimulator();
    window.editor().replaceLines({"N000 G91", "N001 G01  X10  Y0  Z0", "N002 G01  X20  Y0  Z0"});
    QAction* item = runFromLineItem(window);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Ab markierter Zeile fräsen");
    EXPECT_TRUE(window->ListBox1()->contextMenu()->actions().contains(item));

    // With no selection the item is disabled, and triggering it anyway neither asks a question nor
    // runs anything.
    window.editor().select(-1);
    EXPECT_FALSE(item->isEnabled());
    item->trigger(); // nothing runs
    EXPECT_EQ(simulator.sensorPulses(Axis::X), 0);
    EXPECT_TRUE(prompter.messages.empty());

    window.editor().select(2);
    EXPECT_TRUE(item->isEnabled());
    bool enabledDuringJob = true;
    bool skippedShown = false; // the part left out is drawn grey
    afterLine(window, [&](int) {
        enabledDuringJob = enabledDuringJob && item->isEnabled();
        // The grey pixels show that the skipped lines are drawn in grey.
        skippedShown = skippedShown || showsColour(window, qRgb(128, 128, 128));
    });
    item->trigger(); // the question is answered OK
    runToEnd(window);
    EXPECT_FALSE(enabledDuringJob);
    EXPECT_TRUE(skippedShown);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, runFromLineQuestion(window.editor().lines()[2]));
    // Only "N002" ran: 20 mm at 0,25 mm a pulse is 80 pulses.
    EXPECT_EQ(simulator.sensorPulses(Axis::X), 80); // only "N002": 20 mm of 0,25 mm
    EXPECT_TRUE(item->isEnabled());
    expectIdle(window);

    // The next question is answered Cancel.
    prompter.queue(PromptAnswer::Cancel);
    window.editor().select(1);
    item->trigger();
    runToEnd(window);
    // The question is still asked when it is cancelled, which makes two in all.
    EXPECT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(simulator.sensorPulses(Axis::X), 80); // cancelled: nothing more ran
    expectIdle(window);
}

// ---- a G-code file as the job --------------------------------------------------

class GcodeWindowTest : public JobWindowTest {
protected:
    std::string gcodeFile(const QString& name, const QByteArray& text)
    {
        // Writes the file into the test folder and returns its full path for loading.
        writeFile(name, text);
        return dir.filePath(name).toStdString();
    }
    static bool enabled(Window& window, const char* button) { return window->commandButton(button)->isEnabled(); }
};

TEST_F(GcodeWindowTest, OpensReadOnlyRunsAndNeuReturnsToTheScript)
{
    auto window = startOnSimulator();
    window.editor().replaceLines({"N000 G91", "N001 G01  X5  Y0  Z0"});
    chooser.queueGcode(gcodeFile("teil.ngc", "(Teil)\nG21 G91\nG1 X1\nG1 Y1\nM2\n"));
    window->menuItem("MenuGcodeOeffnen")->trigger();

    GcodeList* list = window->gcodeList();
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(window->ListBox1()->isVisible());
    // One row per file line, the comment and M2 included.
    ASSERT_EQ(list->model()->rowCount(), 5);
    EXPECT_EQ(list->model()->index(2, 0).data().toString(), "G1 X1"); // as it stands in the file
    EXPECT_TRUE(window->windowTitle().endsWith("teil.ngc (G-Code, schreibgeschützt)")) << window->windowTitle().toStdString();
    EXPECT_TRUE(window->findChild<QLabel*>("GcodeHinweis")->text().contains("schreibgeschützt"));
    for (const char* button : {"ColorButton12", "ColorButton14", "ColorButton8", "ColorButton16", "SaveButton"})
        EXPECT_FALSE(enabled(window, button)) << button;
    window.editor().select(0); // a change of the script's selection leaves undo off
    for (const char* item : {"MenuSpeichern", "MenuSpeichernUnter", "MenuHinzuladen", "MenuRueckgaengig"})
        EXPECT_FALSE(window->menuItem(item)->isEnabled()) << item;
    EXPECT_TRUE(enabled(window, "FraesBtn"));
    // The preview buffer holds the expanded G-code program, not the script.
    EXPECT_EQ(window.panel().pufferBox(), window->gcode().job().program()->expanded);
    EXPECT_TRUE(prompter.messages.empty());

    window->commandButton("FraesBtn")->click();
    runToEnd(window);
    // Both axes move 1 mm: 4 pulses each at 0,25 mm a pulse.
    EXPECT_EQ(simulator.sensorPulses(Axis::X), 4); // 1 mm at 0,25 mm a pulse
    EXPECT_EQ(simulator.sensorPulses(Axis::Y), 4);
    EXPECT_TRUE(prompter.messages.empty());
    expectIdle(window);
    EXPECT_EQ(window.editor().lines(), (Lines{"N000 G91", "N001 G01  X5  Y0  Z0"})); // the script untouched

    // Leaving G-code mode restores the script view, the edit controls and the title; the preview
    // buffer holds just "N000 G91".
    window.files().neu();
    EXPECT_FALSE(window->gcode().active());
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(window->ListBox1()->isVisible());
    EXPECT_TRUE(enabled(window, "ColorButton12"));
    EXPECT_TRUE(window->menuItem("MenuSpeichern")->isEnabled());
    EXPECT_FALSE(window->windowTitle().contains("G-Code"));
    EXPECT_EQ(window.panel().pufferBox(), (Lines{"N000 G91"}));
}

TEST_F(GcodeWindowTest, ARefusedLineIsMarkedAndNothingRuns)
{
    auto window = startOnSimulator();
    // The second file line, "#1=5", is refused. The list reports 2 as the marked line and 1 as the
    // selected row.
    window.files().loadFile(gcodeFile("fehler.nc", "G1 X1\n#1=5\nG1 X1\n")); // the command line's way
    ASSERT_TRUE(window->gcode().active());
    EXPECT_EQ(window->gcodeList()->markedLine(), 2u);
    EXPECT_EQ(window->gcodeList()->selectedLine(), 1);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_NE(prompter.messages[0].text.find("#1"), std::string::npos) << prompter.messages[0].text;

    // Starting reports the same "#1" error again and runs nothing.
    window->commandButton("FraesBtn")->click();
    runToEnd(window);
    EXPECT_EQ(simulator.sensorPulses(Axis::X), 0);
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_NE(prompter.messages[1].text.find("#1"), std::string::npos);
    expectIdle(window);
}

TEST_F(GcodeWindowTest, AProgramStopHoldsWithItsMessageAndFortsetzenGoesOn)
{
    auto window = startOnSimulator();
    // M0 stops the program after the first X1, before the second one.
    window.files().loadFile(gcodeFile("halt.ngc", "G91\nG1 X1\nM0\nG1 X1\n"));
    ASSERT_TRUE(window->gcode().active());
    QString heldMessage;
    int pulsesWhileHeld = -1;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Reacts to the first hold only: it records the status message and the pulses, then
        // resumes.
        if (!window->state().Angehalten || pulsesWhileHeld >= 0)
            return;
        heldMessage = window->statusBar()->currentMessage();
        pulsesWhileHeld = static_cast<int>(simulator.sensorPulses(Axis::X));
        EXPECT_EQ(window->commandButton("ButtonPause")->text(), "Fortsetzen");
        window->commandButton("ButtonPause")->click();
    });
    // Once the job goes on after the hold, the button offers a pause again.
    QString captionAfterResume;
    afterLine(window, [&](int) {
        if (pulsesWhileHeld >= 0)
            captionAfterResume = window->commandButton("ButtonPause")->text();
    });
    watch.start();
    window->commandButton("FraesBtn")->click();
    runToEnd(window);
    watch.stop();
    // 4 pulses at the hold: the first X1 had run and the second had not.
    EXPECT_EQ(pulsesWhileHeld, 4);
    EXPECT_EQ(captionAfterResume, "Pause");
    EXPECT_FALSE(heldMessage.isEmpty());
    // The hold's message is cleared once the job has gone on.
    EXPECT_EQ(window->statusBar()->currentMessage(), "");
    EXPECT_EQ(simulator.sensorPulses(Axis::X), 8);
    expectIdle(window);
}

TEST_F(GcodeWindowTest, ChangedTravelIsConvertedAgainBeforeTheJobAndRunFromALineUsesTheFileLine)
{
    auto window = startOnSimulator();
    window.files().loadFile(gcodeFile("weg.tap", "G91\nG1 X2\nG1 X4\n"));
    // The travel per pulse is changed after the file was loaded, so the job must convert the file
    // again with 0,5 mm.
    settings.setText(Setting::XTakt, "0,5");
    // Row 2 is "G1 X4", the file line that the question must quote.
    window->gcodeList()->setCurrentIndex(window->gcodeList()->model()->index(2, 0));
    QAction* item = runFromLineItem(window);
    ASSERT_TRUE(item->isEnabled());
    item->trigger(); // the question answered OK
    runToEnd(window);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, runFromLineQuestion("G1 X4"));
    // 4 mm at 0,5 mm a pulse is 8 pulses; with the old 0,25 mm it would have been 16.
    EXPECT_EQ(simulator.sensorPulses(Axis::X), 8); // 4 mm at the new 0,5 mm a pulse
    expectIdle(window);
}

TEST_F(JobWindowTest, SeedsComeFromTheSettingsFileAndTheMeasuredTimesGoBack)
{
    // A seed of one second per pulse for every move: the 4 pulses of the line
    // make at least 4 s left.
    QByteArray ini = "[Fraesvorgang]\r\n";
    // One key per move kind, each with a seed of 1000 ms per pulse.
    for (std::size_t move = 0; move < kMoveCount; ++move)
        ini += QByteArray::fromStdString(pulseTimeKey(static_cast<AxisMove>(move))) + "=1000\r\n";
    writeFile("tarvelo.ini", ini);
    auto window = startOnSimulator();
    window.editor().replaceLines({"N000 G91", "N001 G01  X1  Y0  Z0"});
    QString firstTimeLeft;
    afterLine(window, [&](int) {
        if (firstTimeLeft.isEmpty())
            firstTimeLeft = timeLeft(window)->text();
    });
    window->commandButton("FraesBtn")->click();
    runToEnd(window);
    const QStringList hms = firstTimeLeft.mid(QStringLiteral("Restzeit: ").size()).split(':');
    ASSERT_EQ(hms.size(), 3) << firstTimeLeft.toStdString();
    // Turns h:mm:ss into seconds: the line's 4 pulses at 1 s each must give at least 4 s.
    EXPECT_GE(hms[0].toInt() * 3600 + hms[1].toInt() * 60 + hms[2].toInt(), 4) << firstTimeLeft.toStdString();

    // The simulator's pulses take far less than a second: the measured move's
    // value replaced its seed, the others keep theirs.
    const PulseTimes stored = readPulseTimes(iniPath());
    const auto fastest = std::min_element(stored.msPerPulse.begin(), stored.msPerPulse.end());
    EXPECT_GT(*fastest, 0.0);
    EXPECT_LT(*fastest, 1000.0);
    // Exactly five entries still hold the 1000 ms seed; the measured move's entry is the one below
    // 1000.
    EXPECT_EQ(std::count(stored.msPerPulse.begin(), stored.msPerPulse.end(), 1000.0), 5);
}

} // namespace
} // namespace tarvelo::testing
