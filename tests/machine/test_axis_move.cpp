#include <gtest/gtest.h>

#include "machine/axis_move.h"
#include "machine/outputs.h"
#include "machine/poll_gaps.h"
#include "machine_fixture.h"

namespace tarvelo {
namespace {

using testing::MachineFixture;
using testing::ScriptedPort;

constexpr int kNull = 120, kXSens = 60;

class AxisMoveTest : public MachineFixture {
protected:
    MoveEnd move(AxisMove which, int pulses)
    {
        state.SollWert = pulses;
        return runAxisMove(*machine, state, which);
    }
    long long pulsesOf(Axis axis) const { return simulator->sensorPulses(axis); }
};

TEST_F(AxisMoveTest, ZeroPulsesDoNothing)
{
    state.XWar = "links";
    EXPECT_EQ(move(AxisMove::XRe, 0), MoveEnd::NothingToDo);
    EXPECT_TRUE(port->writes.empty());
    EXPECT_EQ(state.XWar, "links");
    EXPECT_EQ(state.SollWert, 0);
    EXPECT_TRUE(display.shown.empty());
}

// Every row of the move table: the first move runs without backlash, the same
// direction again adds nothing, the other direction waits 100 ms and adds the
// axis's backlash, and the displays carry the row's prefix.
TEST_F(AxisMoveTest, EveryMoveFollowsItsRowWithBacklashOnReversalOnly)
{
    struct Row {
        AxisMove move, opposite;
        Axis axis;
        int direction;
        int backlash;
        const char* word;
        const char* prefix;
        Display target;
    };
    const Row rows[] = {
        {AxisMove::XRe, AxisMove::XLi, Axis::X, 128, 1, "rechts", "-", Display::XWertSoll},
        {AxisMove::XLi, AxisMove::XRe, Axis::X, 4, 1, "links", "", Display::XWertSoll},
        {AxisMove::YVor, AxisMove::YZurueck, Axis::Y, 1, 2, "vor", "-", Display::YWertSoll},
        {AxisMove::YZurueck, AxisMove::YVor, Axis::Y, 32, 2, "zurueck", "", Display::YWertSoll},
        {AxisMove::ZAuf, AxisMove::ZAb, Axis::Z, 16, 3, "auf", "", Display::ZWertSoll},
        {AxisMove::ZAb, AxisMove::ZAuf, Axis::Z, 2, 3, "ab", "-", Display::ZWertSoll},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(axisMoveRow(row.move).name);
        use(SimulatorParameters{});
        state = JobState{};
        display.shown.clear();

        ASSERT_EQ(move(row.move, 10), MoveEnd::Completed);
        EXPECT_EQ(state.SollWert, 10);
        ASSERT_EQ(move(row.move, 10), MoveEnd::Completed); // same direction: no backlash
        EXPECT_EQ(state.SollWert, 10);
        EXPECT_EQ(pulsesOf(row.axis), 20);
        EXPECT_EQ(port->values(), (std::vector<int>{row.direction, 0, row.direction, 0}));
        EXPECT_EQ(state.*axisMoveRow(row.move).lastDirection, row.word);

        const auto endOfSecond = port->writes.back().timeUs;
        ASSERT_EQ(move(row.opposite, 10), MoveEnd::Completed);
        EXPECT_EQ(state.SollWert, 10 + row.backlash);
        EXPECT_EQ(pulsesOf(row.axis), 30 + row.backlash);
        EXPECT_GE(port->writes[4].timeUs - endOfSecond, 100'000);

        ASSERT_EQ(move(row.move, 10), MoveEnd::Completed);
        const std::string expectedTarget = row.prefix + std::to_string(10 + row.backlash);
        const auto shownTarget = std::find(display.shown.rbegin(), display.shown.rend(),
                                           std::pair<Display, std::string>{row.target, expectedTarget});
        EXPECT_NE(shownTarget, display.shown.rend()) << expectedTarget;
        EXPECT_EQ(display.last.text(row.target), "0");
    }
}

TEST_F(AxisMoveTest, ReversalShowsMinusElevenAndCountsElevenPulses)
{
    ASSERT_EQ(move(AxisMove::XLi, 10), MoveEnd::Completed);
    ASSERT_EQ(move(AxisMove::XRe, 10), MoveEnd::Completed);
    std::vector<std::string> counts, targets;
    for (const auto& [which, text] : display.shown) {
        if (which == Display::XWertSoll)
            targets.push_back(text);
        if (which == Display::XWertIst)
            counts.push_back(text);
    }
    EXPECT_EQ(targets, (std::vector<std::string>{"10", "0", "-11", "0"}));
    ASSERT_GE(counts.size(), 12u);
    EXPECT_EQ(counts[counts.size() - 2], "-11");
    EXPECT_EQ(simulator->tablePosition(Axis::X), 0.0); // the slack is taken up exactly
}

TEST_F(AxisMoveTest, SpindleBitsStayOnWhileAndAfterTheMotorRuns)
{
    settings.setText(Setting::Sonder1, "8");
    state.SpindelEin = true;
    ASSERT_EQ(move(AxisMove::XLi, 3), MoveEnd::Completed);
    EXPECT_EQ(port->values(), (std::vector<int>{12, 8}));
    EXPECT_TRUE(simulator->spindleOn());
}

TEST_F(AxisMoveTest, PauseTimeOutAfterSignalPausePlusOneCycles)
{
    // 256 adds nothing to the low eight bits: only the spindle reaches the port.
    settings.setText(Setting::XLi, "256");
    settings.setText(Setting::Sonder1, "8");
    state.SpindelEin = true;
    state.Aktiv = true;
    state.XWar = "links";
    EXPECT_EQ(move(AxisMove::XLi, 5), MoveEnd::PauseTimeout);
    ASSERT_EQ(port->values(), (std::vector<int>{8, 8}));
    EXPECT_EQ(port->writes[1].timeUs - port->writes[0].timeUs, 201'000);
    EXPECT_TRUE(state.Abbruch);
    EXPECT_TRUE(state.FraesAbbruch);
    EXPECT_FALSE(state.Aktiv);
    EXPECT_EQ(state.XWar, "links");
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "Hinweis!");
    EXPECT_EQ(prompter.messages[0].icon, PromptIcon::Warning);
    EXPECT_EQ(prompter.messages[0].text, kPauseTimeoutMessage);
    EXPECT_EQ(display.last.text(Display::XWertSoll), "5");

    // A set Abbruch skips the next move once and is cleared.
    settings.setText(Setting::XLi, "4");
    EXPECT_EQ(move(AxisMove::XLi, 5), MoveEnd::Skipped);
    EXPECT_FALSE(state.Abbruch);
    EXPECT_EQ(port->writes.size(), 2u);
}

TEST_F(AxisMoveTest, SignalTimeOutWhenThePulseStaysAfterSignalPausePlusOneCycles)
{
    // The sensor is neutral until the motor runs, then stays on its mark.
    ScriptedPort stuck(clock, [](std::int64_t, int output) { return output ? kXSens : kNull; });
    usePort(stuck);
    settings.setText(Setting::SignalPause, "50");
    state.Aktiv = true;
    EXPECT_EQ(move(AxisMove::XLi, 5), MoveEnd::SignalTimeout);
    ASSERT_EQ(port->values(), (std::vector<int>{4, 0}));
    EXPECT_EQ(port->writes[1].timeUs - port->writes[0].timeUs, 51'000);
    EXPECT_TRUE(state.Abbruch && state.FraesAbbruch && !state.Aktiv);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kSignalTimeoutMessage});
    EXPECT_EQ(display.last.text(Display::XWertIst), "1");
    EXPECT_EQ(state.XWar, "");
}

TEST_F(AxisMoveTest, AStrayStatusIsNoPulseAndDoesNotEndTheRelease)
{
    // Pulse 1 at 0..3 ms, then the Y sensor's value 3..6 ms, then neutral
    // until a second X mark at 10..12 ms.
    ScriptedPort port2(clock, [](std::int64_t us, int output) {
        if (!output)
            return kNull;
        const auto ms = us / 1000;
        if (ms < 3 || (ms >= 10 && ms < 12))
            return kXSens;
        if (ms < 6)
            return 88;
        return kNull;
    });
    usePort(port2);
    EXPECT_EQ(move(AxisMove::XLi, 2), MoveEnd::Completed);
    // Released at 6 ms, second pulse seen at 10 ms and released at 12 ms; the
    // cycle after the release ends the move.
    EXPECT_EQ(port->writes[1].timeUs, 13'000);
}

TEST_F(AxisMoveTest, UserAbortStopsAtTheNextCycle)
{
    settings.setText(Setting::Sonder2, "64");
    state.KuehlungEin = true;
    state.Aktiv = true;
    int pulses = 0;
    events.set([&] {
        if (++pulses == 3)
            state.FraesAbbruch = true;
    });
    EXPECT_EQ(move(AxisMove::XLi, 10), MoveEnd::UserAbort);
    EXPECT_EQ(port->values(), (std::vector<int>{68, 64}));
    EXPECT_EQ(simulator->sensorPulses(Axis::X), 3);
    EXPECT_TRUE(state.FraesAbbruch);
    EXPECT_FALSE(state.Abbruch);
    EXPECT_FALSE(state.Aktiv);
    EXPECT_EQ(state.XWar, "");
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Benutzerabbruch!"});
}

TEST_F(AxisMoveTest, AStallWhileEventsAreHandledIsNoTimeOut)
{
    // The window takes 300 ms for its events after the first pulse; the
    // polling goes on from there instead of counting the missed cycles at once.
    bool stalled = false;
    events.set([&] {
        if (!stalled)
            clock.advanceUs(300'000);
        stalled = true;
    });
    EXPECT_EQ(move(AxisMove::XLi, 5), MoveEnd::Completed);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(AxisMoveTest, BadSettingStopsBeforeTheMotorStarts)
{
    settings.setText(Setting::SignalPause, "2 00");
    EXPECT_THROW(move(AxisMove::YVor, 3), SettingError);
    EXPECT_TRUE(port->attempts.empty());
    settings.setText(Setting::SignalPause, "200");
    settings.setText(Setting::Sonder2, "x"); // read only while the coolant is on
    EXPECT_EQ(move(AxisMove::YVor, 3), MoveEnd::Completed);
}

TEST_F(AxisMoveTest, PortFailureLeavesTheMoveWithAStopAttempt)
{
    port->failAfter(20);
    EXPECT_THROW(move(AxisMove::ZAuf, 50), PortError);
    ASSERT_GE(port->attempts.size(), 2u);
    EXPECT_EQ(port->attempts.front(), 16);
    EXPECT_EQ(port->attempts.back(), 0);
}

// ---- re-centring -------------------------------------------------------------

class RecentringTest : public AxisMoveTest {};

TEST_F(RecentringTest, DeclinedSkipsTheMoveAndClearsAbbruch)
{
    ScriptedPort onMark(clock, [](std::int64_t, int) { return kXSens; });
    usePort(onMark);
    prompter.queue(PromptAnswer::No);
    EXPECT_EQ(move(AxisMove::YZurueck, 4), MoveEnd::Skipped);
    EXPECT_FALSE(state.Abbruch);
    EXPECT_TRUE(port->writes.empty());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, kRecentringQuestion);
    EXPECT_EQ(prompter.messages[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(display.last.text(Display::YWertSoll), "4");
}

TEST_F(RecentringTest, FailsAfterExactlyTenPasses)
{
    // X on its mark for good: one X nudge per pass.
    ScriptedPort onMark(clock, [](std::int64_t, int) { return kXSens; });
    usePort(onMark);
    EXPECT_EQ(SensorAutoJustierungClick(*machine, state, RecentringSender::ManualWindow),
              RecentringEnd::Failed);
    std::vector<int> tenNudges;
    for (int pass = 0; pass < 10; ++pass)
        tenNudges.insert(tenNudges.end(), {128, 0});
    EXPECT_EQ(port->values(), tenNudges);
    EXPECT_TRUE(state.Abbruch);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{kRecentringQuestion, kRecentringFailedMessage}));

    // A status that is no sensor value at all: all three axes per pass, 250 ms after each.
    ScriptedPort stray(clock, [](std::int64_t, int) { return 7; });
    usePort(stray);
    const auto start = clock.nowUs();
    EXPECT_EQ(SensorAutoJustierungClick(*machine, state, RecentringSender::SettingsWindow),
              RecentringEnd::Failed);
    EXPECT_EQ(port->writes.size(), 60u);
    EXPECT_EQ(port->values()[0], 128);
    EXPECT_EQ(port->values()[2], 1);
    EXPECT_EQ(port->values()[4], 16);
    EXPECT_EQ(clock.nowUs() - start, 30 * (20'000 + 250'000));
}

TEST_F(RecentringTest, SuccessAsksWhetherTheJobGoesOnOrConfirms)
{
    // Neutral again once anything has been written.
    bool nudged = false;
    ScriptedPort settles(clock, [&](std::int64_t, int) {
        nudged = nudged || !port->writes.empty();
        return nudged ? kNull : kXSens;
    });
    usePort(settles);
    EXPECT_EQ(SensorAutoJustierungClick(*machine, state, RecentringSender::SettingsWindow),
              RecentringEnd::Succeeded);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kRecentringFoundMessage});

    nudged = false;
    port->writes.clear();
    prompter.messages.clear();
    prompter.queue(PromptAnswer::Yes);
    prompter.queue(PromptAnswer::No);
    EXPECT_EQ(SensorAutoJustierungClick(*machine, state, RecentringSender::Other), RecentringEnd::Stopped);
    EXPECT_TRUE(state.Abbruch);
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[1].text, kRecentringGoOnQuestion);
    EXPECT_EQ(prompter.messages[1].icon, PromptIcon::Question);
}

// The job's abort while a move re-centres: the re-centring ends at its next
// poll with every motor off and the move ends as a user abort, without
// starting its motor.
TEST_F(RecentringTest, AnAbortDuringTheRecentringEndsTheMoveAtTheNextPoll)
{
    ScriptedPort onMark(clock, [](std::int64_t, int) { return kXSens; });
    usePort(onMark);
    struct AbortAt final : EventPump {
        AbortAt(const Clock& c, JobState& s) : clock(c), state(s) {}
        bool stopRequested() const noexcept override { return !state.FraesAbbruch && clock.nowUs() >= 30'500; }
        void processEvents() override { state.FraesAbbruch = state.FraesAbbruch || clock.nowUs() >= 30'500; }
        const Clock& clock;
        JobState& state;
    } abort(clock, state);
    MachineContext context{*port, clock, abort, settings, prompter, display};
    prompter.queue(PromptAnswer::Yes);
    state.SollWert = 4;
    EXPECT_EQ(runAxisMove(context, state, AxisMove::YZurueck), MoveEnd::UserAbort);
    EXPECT_EQ(port->values(), (std::vector<int>{128, 0, 128, 0})); // the second nudge cut short
    EXPECT_LE(port->writes.back().timeUs, 31'000); // the first poll after the request
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{kRecentringQuestion, kUserAbortMessage}));
    EXPECT_FALSE(state.Abbruch);
    EXPECT_FALSE(state.Aktiv);
}

// A late poll is reported only when a pulse of the move could have fitted
// into it: at 200 pulses a second the sensor is actuated for 1,5 ms, so a
// 3 ms stall may hide a pulse; at 40 pulses a second (7,5 ms actuated,
// 17,5 ms at rest) it cannot, and the figures go to the status bar only.
TEST_F(AxisMoveTest, ALatePollIsReportedOnlyWhenAPulseOfTheMoveFitsIntoIt)
{
    struct Case {
        const char* name;
        long long pulsesPerSecond;
        std::int64_t stallUs;
        bool atRisk;
    };
    const Case cases[] = {
        {"fast pulses, on time", 200, 0, false},
        {"fast pulses, 3 ms stall", 200, 3'000, true},
        {"slow pulses, 3 ms stall", 40, 3'000, false},
        {"slow pulses, 9 ms stall", 40, 9'000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorParameters p;
        p.axis(Axis::X).pulsesPerSecond = c.pulsesPerSecond;
        use(p);
        PollGapMeter meter;
        GapMeasuringClock measured(clock, meter);
        int pulses = 0;
        events.set([&] {
            if (++pulses == 10)
                clock.advanceUs(c.stallUs); // the thread held up after the tenth pulse
        });
        MachineContext context{*port, measured, events, settings, prompter, display, &meter};
        state = JobState{};
        state.SollWert = 20;
        EXPECT_EQ(runAxisMove(context, state, AxisMove::XRe), MoveEnd::Completed);
        EXPECT_EQ(meter.movesAtRisk(), c.atRisk ? 1 : 0);
        const std::string report = meter.report();
        const std::string status = meter.statusText();
        EXPECT_NE(status.find("Längste Lücke zwischen zwei Abfragen der Sensoren: "), std::string::npos) << status;
        EXPECT_NE(status.find(", kürzester Impuls "), std::string::npos) << status;
        if (!c.atRisk) {
            EXPECT_EQ(report, "");
            continue;
        }
        EXPECT_EQ(report.rfind("Impulse können verpasst worden sein: in der Bewegung „X rechts“ lagen bis zu ", 0), 0u)
            << report;
        EXPECT_NE(report.find(" ms zwischen zwei Abfragen der Sensoren, ihr kürzester Impuls dauerte "),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find("Die gezählten Wege sind nicht sicher. Bitte die Lage der Maschine prüfen."),
                  std::string::npos);
    }
}

} // namespace
} // namespace tarvelo
