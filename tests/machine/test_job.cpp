#include <gtest/gtest.h>

#include <algorithm>

#include "core/expansion.h"
#include "machine/job.h"
#include "machine/outputs.h"
#include "job_fixture.h"

namespace tarvelo {
namespace {

using testing::FakeJobView;
using testing::JobTest;

TEST_F(JobTest, StartRunsTheStepsInOrderAndEndsIdle)
{
    view.script = {"N000 G91", "N001 REM Ecke", "N002 G04 H4"};
    std::vector<std::string> seenWhileRunning;
    events.set([&] {
        if (state.Aktiv && state.FraesVorgang && view.abortEnabled && !view.controlsEnabled && view.displaysVisible)
            seenWhileRunning.push_back("running");
    });
    EXPECT_EQ(run(), JobEnd::Completed);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"controls off", "abort on", "yellow", "displays shown",
                                                    "zero point", "controls on", "abort off", "displays hidden"}));
    EXPECT_EQ(view.drawnLines, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(seenWhileRunning.size(), 3u + 2u); // after each line and each pause repetition
    // Empty buffers write 0 once per line; the pause line writes its special value first.
    EXPECT_EQ(port->values(), (std::vector<int>{0, 0, 0, 0}));
    expectIdle();
}

TEST_F(JobTest, SpindleLineAndMoveWriteTheSpecialValueAroundTheMotor)
{
    settings.setText(Setting::Sonder1, "8");
    view.script = {"N000 G91", "N001 M03", "N002 G01 X1 Y0 Z0"};
    EXPECT_EQ(run(), JobEnd::Completed);
    // N000: 0. M03: 8 then 0. The move: 8, the motor with 12, stop with 8, then 0.
    EXPECT_EQ(port->values(), (std::vector<int>{0, 8, 0, 8, 12, 8, 0}));
    EXPECT_EQ(simulator->sensorPulses(Axis::X), 4);
    EXPECT_TRUE(state.SpindelEin); // as the job left it; the next start clears it
    EXPECT_EQ(bufferText(buffer), std::vector<std::string>{"X4"});
}

TEST_F(JobTest, APauseLastsTheMillisecondsWrittenAndCountsUp)
{
    view.script = {"N000 G91", "N001 G04 H500"};
    EXPECT_EQ(run(), JobEnd::Completed);
    ASSERT_EQ(port->writes.size(), 3u);
    EXPECT_EQ(port->writes[2].timeUs - port->writes[1].timeUs, 500'000);
    std::vector<std::string> counted;
    for (const auto& [which, text] : display.shown)
        if (which == Display::PauseIst)
            counted.push_back(text);
    ASSERT_EQ(counted.size(), 251u); // 2, 4, ... 500, then the reset to "0"
    EXPECT_EQ(counted[0], "2");
    EXPECT_EQ(counted[249], "500");
    EXPECT_EQ(counted[250], "0");
    EXPECT_EQ(display.last.text(Display::PauseSoll), "0");
}

TEST_F(JobTest, TimeSpentOnEventsDuringAPauseCountsTowardsIt)
{
    view.script = {"N000 G91", "N001 G04 H500"};
    bool stalled = false;
    events.set([&] {
        if (state.FraesVorgang && !stalled && display.last.text(Display::PauseIst) == "2") {
            stalled = true;
            clock.advanceUs(100'000); // the window is busy for 100 ms
        }
    });
    EXPECT_EQ(run(), JobEnd::Completed);
    ASSERT_TRUE(stalled);
    ASSERT_EQ(port->writes.size(), 3u);
    EXPECT_EQ(port->writes[2].timeUs - port->writes[1].timeUs, 500'000);
}

TEST_F(JobTest, AbortDuringAPauseWritesZeroAtOnceWithoutAMessage)
{
    view.script = {"N000 G91", "N001 G04 H100", "N002 G01 X1 Y0 Z0"};
    events.set([&] {
        if (display.last.text(Display::PauseIst) == "20" && !state.FraesAbbruch)
            ButtonAbbruchClick(*machine, state); // processes events once more itself
    });
    EXPECT_EQ(run(), JobEnd::Aborted);
    ASSERT_EQ(port->writes.size(), 3u); // N000: 0; the pause: 0 (special), 0 at the abort
    EXPECT_EQ(port->writes[2].timeUs - port->writes[1].timeUs, 20'000);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(simulator->sensorPulses(Axis::X), 0);
    for (Display d : kAllDisplays)
        EXPECT_EQ(display.last.text(d), "0") << displayName(d);
    EXPECT_EQ(state.Zeile, 2);
    expectIdle();
}

TEST_F(JobTest, AbortDuringAMoveShowsTheMessageOnceAndEndsTheJob)
{
    view.script = {"N000 G91", "N001 G01 X5 Y0 Z0", "N002 G01 X5 Y0 Z0"};
    int pulses = 0;
    events.set([&] {
        if (state.Zeile == 2 && ++pulses == 3)
            ButtonAbbruchClick(*machine, state);
    });
    EXPECT_EQ(run(), JobEnd::Aborted);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Benutzerabbruch!"});
    EXPECT_EQ(port->values(), (std::vector<int>{0, 0, 4, 0, 0}));
    EXPECT_EQ(state.XWar, "");
    expectIdle();
}

TEST_F(JobTest, ASecondStartDuringAJobChangesNothing)
{
    view.script = {"N000 G91", "N001 G01 X1 Y0 Z0", "N002 G04 H10"};
    JobTest::run();
    const auto alone = port->values();
    use(SimulatorParameters{});
    state = JobState{};
    view.calls.clear();
    int nested = 0;
    events.set([&] {
        if (startJob(*machine, state, view, buffer, view.jobList()) == JobEnd::NotStarted)
            ++nested;
    });
    EXPECT_EQ(run(), JobEnd::Completed);
    EXPECT_GT(nested, 0);
    EXPECT_EQ(port->values(), alone);
}

TEST_F(JobTest, AStaleAbbruchFromATimeOutDoesNotSkipTheFirstMove)
{
    state.Abbruch = true;
    view.script = {"N000 G91", "N001 G01 X1 Y0 Z0"};
    EXPECT_EQ(run(), JobEnd::Completed);
    EXPECT_EQ(simulator->sensorPulses(Axis::X), 4);
}

TEST_F(JobTest, ASettingThatIsNoWholeNumberIsReportedBeforeAnythingStarts)
{
    settings.setText(Setting::ZSens, "248 ");
    view.script = {"N000 G91", "N001 G01 X1 Y0 Z0"};
    EXPECT_EQ(run(), JobEnd::Refused);
    EXPECT_TRUE(port->attempts.empty());
    EXPECT_TRUE(view.calls.empty());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "Hinweis!");
    EXPECT_EQ(prompter.messages[0].icon, PromptIcon::Warning);
    EXPECT_NE(prompter.messages[0].text.find("\"Z-Achse Sensor\""), std::string::npos);
}

TEST_F(JobTest, ANegativeBacklashIsReportedBeforeAnythingStarts)
{
    // It would shorten a move's count below the pulses already given and the
    // motor would run on.
    settings.setText(Setting::YSpiel, "-5");
    view.script = {"N000 G91", "N001 G01 X0 Y1 Z0", "N002 G01 X0 Y-1 Z0"};
    EXPECT_EQ(run(), JobEnd::Refused);
    EXPECT_TRUE(port->attempts.empty());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_NE(prompter.messages[0].text.find("\"Y-Achse Spindelspiel\" enthält \"-5\""), std::string::npos);
    // A move run on its own refuses it the same way, before its motor starts.
    state.YWar = "zurueck";
    state.SollWert = 4;
    EXPECT_THROW(runAxisMove(*machine, state, AxisMove::YVor), SettingError);
    EXPECT_TRUE(port->attempts.empty());
}

TEST_F(JobTest, AListShortenedDuringTheJobEndsItNormally)
{
    view.script = {"N000 G91", "N001 G04 H2", "N002 G04 H2", "N003 G04 H2"};
    events.set([&] {
        if (state.Zeile == 2)
            view.script.resize(2);
    });
    EXPECT_EQ(run(), JobEnd::Completed);
    EXPECT_EQ(view.drawnLines, (std::vector<int>{1, 2}));
    expectIdle();
}

TEST_F(JobTest, AnEndlessPauseInADryRunPassesInOneStepAndAnAbortIsStillSeen)
{
    // The dry run's pump only passes on what comes from outside (a signal):
    // nothing in between depends on the virtual time.
    events.setActsInVirtualTime(false);
    view.script = {"N000 G91", "N001 G04 H9223372036854775807", "N002 G01 X1 Y0 Z0"};
    std::string pauseSeen;
    events.set([&] {
        if (pauseSeen.empty() && display.last.text(Display::PauseIst) != "0") {
            pauseSeen = display.last.text(Display::PauseIst);
            state.FraesAbbruch = true; // as the signal would
        }
    });
    EXPECT_EQ(run(), JobEnd::Aborted);
    // The first look at the events comes after the whole pause, as far as
    // the virtual clock reaches.
    EXPECT_EQ(pauseSeen, std::to_string(VirtualClock::kEndUs / 1000));
    EXPECT_EQ(clock.nowUs(), VirtualClock::kEndUs);
    EXPECT_EQ(port->attempts.back(), 0);
    EXPECT_EQ(simulator->sensorPulses(Axis::X), 0);
}

// Every way a job can fail ends with 0 as the last write and the window idle.
TEST_F(JobTest, FaultMatrixEndsWithOutputsOffAndTheWindowIdle)
{
    struct Case {
        const char* name;
        SensorFault fault; // on X
        long long portFailsAfter; // -1: never
        const char* pauseText;
        JobEnd end;
        const char* messageStart;
        int skipped;  // moves the job says it skipped
        int timedOut; // and stopped on a time-out
    };
    const Case cases[] = {
        {"dead sensor", SensorFault::Dead, -1, "4", JobEnd::Aborted, "Pause zwischen Sensorsignal", 0, 1},
        {"stuck sensor", SensorFault::Stuck, -1, "4", JobEnd::Completed, "Mindestens ein Sensor", 2, 0},
        {"flickering sensor", SensorFault::Flicker, -1, "4", JobEnd::Completed, "", 0, 0},
        {"failing port", SensorFault::None, 30, "4", JobEnd::Failed, "Der Fräsvorgang wurde in der Zeile \"N002", 0, 0},
        {"port failing while re-centring", SensorFault::Stuck, 8, "4", JobEnd::Failed,
         "Der Fräsvorgang wurde in der Zeile \"N002", 0, 0},
        {"conversion error", SensorFault::None, -1, "2,5", JobEnd::Failed,
         "Der Fräsvorgang wurde in der Zeile \"N003 G04 H2,5\"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorParameters parameters;
        parameters.axis(Axis::X).fault = c.fault;
        use(parameters);
        state = JobState{};
        prompter.messages.clear();
        view.script = {"N000 G91", "N001 M03", "N002 G01 X5 Y0 Z0", std::string("N003 G04 H") + c.pauseText,
                       "N004 G01 X-5 Y0 Z0"};
        if (c.portFailsAfter >= 0)
            port->failAfter(c.portFailsAfter);
        EXPECT_EQ(runWithOptions(), c.end);
        EXPECT_EQ(options.moves.skipped, c.skipped);
        EXPECT_EQ(options.moves.timedOut, c.timedOut);
        ASSERT_FALSE(port->attempts.empty());
        EXPECT_EQ(port->attempts.back(), 0);
        if (c.portFailsAfter < 0) {
            EXPECT_EQ(simulator->outputByte(), 0);
        }
        expectIdle();
        if (*c.messageStart) {
            ASSERT_FALSE(prompter.messages.empty());
            const auto& text = c.fault == SensorFault::Stuck && c.portFailsAfter >= 0 ? prompter.messages.back().text
                                                                                      : prompter.messages[0].text;
            EXPECT_EQ(text.rfind(c.messageStart, 0), 0u) << text;
            if (c.portFailsAfter >= 0) { // the port is gone for good: the user must switch off
                EXPECT_NE(text.find("von Hand ausschalten"), std::string::npos) << text;
            }
        }
    }
}

// What the list brings with it fails the job where it always did: a loop that
// does not expand before anything is marked, a travel per pulse that does not
// convert only at the first line that moves that axis (the lines before it
// have run), a count too large for a move when its step comes.
TEST_F(JobTest, TheListsRefusalsFailTheJobWhereTheScriptMeetsThem)
{
    struct Case {
        const char* name;
        std::vector<std::string> script;
        const char* zTravel;
        bool marked;          // the yellow pass was drawn
        long long xPulses;    // before the failure
        const char* message;  // the start of the message
    };
    const Case cases[] = {
        {"loop", {"N000 G91", "N001 G01 X1 Y0 Z0", "N002 L00 A N007  B N008  W2"}, "0,25", false, 0,
         "Der Fräsvorgang wurde abgebrochen:\n"},
        {"travel", {"N000 G91", "N001 G01 X1 Y0 Z0", "N002 G01 X0 Y0 Z1"}, "abc", true, 4,
         "Der Fräsvorgang wurde in der Zeile \"N002 G01 X0 Y0 Z1\" abgebrochen:\n"},
        {"count", {"N000 G91", "N001 M03", "N002 G01 X1 Y0 Z0", "N003 G01 X0 Y0 Z-600000000"}, "0,25", true, 4,
         "Der Fräsvorgang wurde in der Zeile \"N003 G01 X0 Y0 Z-600000000\" abgebrochen:\nDie Impulszahl "
         "\"2400000000\" ist zu groß."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use(SimulatorParameters{});
        state = JobState{};
        prompter.messages.clear();
        view.calls.clear();
        settings.setText(Setting::ZTakt, c.zTravel);
        view.script = c.script;
        EXPECT_EQ(run(), JobEnd::Failed);
        EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "yellow"), c.marked ? 1 : 0);
        EXPECT_EQ(simulator->sensorPulses(Axis::X), c.xPulses);
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text.rfind(c.message, 0), 0u) << prompter.messages[0].text;
        EXPECT_EQ(port->attempts.back(), 0);
        expectIdle();
    }
}

} // namespace
} // namespace tarvelo
