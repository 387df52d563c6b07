// Pause and resume, and a job run from a selected script line.
#include <gtest/gtest.h>

#include <algorithm>

#include "job_fixture.h"

namespace tarvelo {
namespace {

using testing::JobTest;

class HoldTest : public JobTest {
protected:
    HoldTest()
    {
        settings.setText(Setting::Sonder1, "8");
        settings.setText(Setting::Sonder2, "64");
        options.spinUpMs = 2000;
    }

    struct Table {
        double x, y, z;
        bool operator==(const Table&) const = default;
    };
    Table table() const
    {
        return {simulator->tablePosition(Axis::X), simulator->tablePosition(Axis::Y),
                simulator->tablePosition(Axis::Z)};
    }
    void fresh()
    {
        use(SimulatorParameters{});
        state = JobState{};
        view.calls.clear();
        view.drawnLines.clear();
        view.progress.clear();
    }
    std::size_t firstWriteAtOrAfter(std::int64_t us) const
    {
        const auto& w = port->writes;
        return static_cast<std::size_t>(
            std::find_if(w.begin(), w.end(), [&](const auto& x) { return x.timeUs >= us; }) - w.begin());
    }

    const std::vector<std::string> script{
        "N000 G91",          "N001 M03",          "N002 M07",          "N003 G01 X3 Y-2 Z0",
        "N004 G01 X0 Y0 Z-1", "N005 G01 X-2 Y1 Z0", "N006 G01 X0 Y0 Z1", "N007 M09",
        "N008 G01 X1 Y1 Z0"};
};

TEST_F(HoldTest, APausedJobEndsWhereAnUnpausedOneDoesAndHoldsWithEveryOutputOff)
{
    view.script = script;
    ASSERT_EQ(runWithOptions(), JobEnd::Completed);
    const Table unpaused = table();
    const auto pulses = simulator->sensorPulses(Axis::X);

    fresh();
    // Pause in the middle of the staircase of N003, resume after a while.
    int polls = 0, heldPolls = 0;
    std::vector<int> outputsWhileHeld;
    std::int64_t resumedAtUs = -1;
    events.set([&] {
        if (state.Zeile == 4 && ++polls == 5)
            ButtonPauseClick(state);
        if (state.Angehalten) {
            outputsWhileHeld.push_back(port->values().back());
            if (++heldPolls == 300) { // three seconds held
                ButtonPauseClick(state);
                resumedAtUs = clock.nowUs();
            }
        }
    });
    ASSERT_EQ(runWithOptions(), JobEnd::Completed);
    EXPECT_EQ(table(), unpaused);
    EXPECT_EQ(simulator->sensorPulses(Axis::X), pulses);
    ASSERT_EQ(heldPolls, 300);
    EXPECT_TRUE(std::all_of(outputsWhileHeld.begin(), outputsWhileHeld.end(), [](int v) { return v == 0; }));
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "held"), 1);
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "goes on"), 1);

    // Resume: spindle and coolant back at once (8 + 64), then the spin-up
    // before the next motor starts.
    const std::size_t resume = firstWriteAtOrAfter(resumedAtUs);
    ASSERT_LT(resume + 1, port->writes.size());
    EXPECT_EQ(port->writes[resume].value, 72);
    EXPECT_GE(port->writes[resume + 1].timeUs - port->writes[resume].timeUs, 2'000'000);
    EXPECT_FALSE(state.PauseAngefordert);
    EXPECT_FALSE(state.Angehalten);
    expectIdle();
}

TEST_F(HoldTest, AbortWhileHeldEndsTheJobByTheAbortPath)
{
    // Asked after line 3 (M07), the hold comes before anything of line 4 ran,
    // which is then not drawn as done; asked during line 4's staircase, the
    // line is drawn as after an abort during a move.
    const struct {
        int askAtLine;
        std::vector<int> drawn;
    } cases[] = {{3, {1, 2, 3}}, {4, {1, 2, 3, 4}}};
    for (const auto& c : cases) {
        fresh();
        view.script = script;
        events.set([&] {
            if (state.Zeile == c.askAtLine && !state.PauseAngefordert && !state.Angehalten && !state.FraesAbbruch)
                ButtonPauseClick(state);
            if (state.Angehalten && !state.FraesAbbruch)
                ButtonAbbruchClick(*machine, state); // processes events once more itself
        });
        EXPECT_EQ(runWithOptions(), JobEnd::Aborted);
        EXPECT_EQ(port->values().back(), 0);
        EXPECT_TRUE(prompter.messages.empty());
        EXPECT_EQ(state.Zeile, 4);
        EXPECT_EQ(view.drawnLines, c.drawn) << c.askAtLine;
        EXPECT_FALSE(state.PauseAngefordert);
        EXPECT_FALSE(state.Angehalten);
        expectIdle();
    }
}

TEST_F(HoldTest, AProgramStopHoldsBeforeItsLineWithItsMessageUntilResumedOrAborted)
{
    view.script = script;
    ASSERT_EQ(runWithOptions(), JobEnd::Completed);
    const Table unheld = table();

    // A tool change before N004 (expanded line 5): held with every output off
    // until "Fortsetzen", then spindle and coolant back with the spin-up.
    fresh();
    view.script = script;
    view.holds = {{4, "Werkzeug T2 einsetzen"}};
    int heldPolls = 0;
    std::vector<int> outputsWhileHeld;
    events.set([&] {
        if (state.Angehalten) {
            outputsWhileHeld.push_back(port->values().back());
            if (++heldPolls == 100)
                ButtonPauseClick(state);
        }
    });
    ASSERT_EQ(runWithOptions(), JobEnd::Completed);
    EXPECT_EQ(table(), unheld);
    ASSERT_EQ(heldPolls, 100);
    EXPECT_TRUE(std::all_of(outputsWhileHeld.begin(), outputsWhileHeld.end(), [](int v) { return v == 0; }));
    const auto at = [&](const char* call) {
        return std::find(view.calls.begin(), view.calls.end(), call) - view.calls.begin();
    };
    EXPECT_LT(at("message Werkzeug T2 einsetzen"), at("held"));
    EXPECT_LT(at("goes on"), at("message "));
    EXPECT_EQ(view.drawnLines.size(), 9u);

    // Aborted while held there: N004 never runs.
    fresh();
    view.script = script;
    view.holds = {{4, "Programmhalt"}};
    events.set([&] {
        if (state.Angehalten && !state.FraesAbbruch)
            ButtonAbbruchClick(*machine, state);
    });
    EXPECT_EQ(runWithOptions(), JobEnd::Aborted);
    EXPECT_EQ(view.drawnLines, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(port->values().back(), 0);
    expectIdle();

    // A run from a line after the stop does not hold at it.
    fresh();
    view.script = script;
    view.holds = {{4, "Programmhalt"}};
    options.fromScriptLine = 5;
    options.fromScriptLineText = script[5];
    events.set([] {});
    EXPECT_EQ(runWithOptions(), JobEnd::Completed);
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "held"), 0);
}

TEST_F(HoldTest, ThePauseButtonDoesNothingWithoutAJobAndWithdrawsItsOwnRequest)
{
    ButtonPauseClick(state);
    EXPECT_FALSE(state.PauseAngefordert);
    state.FraesVorgang = true;
    ButtonPauseClick(state);
    EXPECT_TRUE(state.PauseAngefordert);
    ButtonPauseClick(state);
    EXPECT_FALSE(state.PauseAngefordert);
}

TEST_F(HoldTest, ARunFromALineSkipsTheLinesAboveAndRebuildsSpindleAndCoolant)
{
    // What the lines from N005 on do alone, from a fresh machine.
    view.script = {"N000 G91", "N001 G01 X-2 Y1 Z0", "N002 G01 X0 Y0 Z1", "N003 M09", "N004 G01 X1 Y1 Z0"};
    ASSERT_EQ(runWithOptions(), JobEnd::Completed);
    const Table alone = table();

    fresh();
    view.script = script;
    options.fromScriptLine = 5;
    options.fromScriptLineText = script[5];
    ASSERT_EQ(runWithOptions(), JobEnd::Completed);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, runFromLineQuestion("N005 G01 X-2 Y1 Z0"));
    EXPECT_EQ(prompter.messages[0].buttons, PromptButtons::OkCancel);
    EXPECT_EQ(state.StartZeile, 6);
    EXPECT_EQ(view.drawnLines, (std::vector<int>{6, 7, 8, 9}));
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "yellow"), 2); // again with the skipped part

    // Spindle and coolant on as N001 and N002 leave them, then the spin-up
    // before the first motor.
    ASSERT_GE(port->writes.size(), 2u);
    EXPECT_EQ(port->writes[0].value, 72);
    EXPECT_GE(port->writes[1].timeUs - port->writes[0].timeUs, 2'000'000);
    EXPECT_EQ(table(), alone); // the skipped lines moved nothing
    ASSERT_FALSE(view.progress.empty());
    EXPECT_EQ(view.progress.front().linesTotal, 4u);
    EXPECT_EQ(view.progress.back().linesDone, 4u);
    expectIdle();
}

TEST_F(HoldTest, CancellingTheQuestionRunsNothing)
{
    view.script = script;
    options.fromScriptLine = 3;
    prompter.queue(PromptAnswer::Cancel);
    EXPECT_EQ(runWithOptions(), JobEnd::Cancelled);
    EXPECT_TRUE(port->writes.empty());
    EXPECT_TRUE(view.calls.empty());
    EXPECT_FALSE(state.Aktiv);
}

TEST_F(HoldTest, ALineInsideALoopStartsAtItsFirstCopyAndCountsAsOneLine)
{
    // N002 runs once itself and twice more from the loop; starting from the
    // loop line runs only the copies.
    view.script = {"N000 G91", "N001 M03", "N002 G01 X1 Y0 Z0", "N003 L00 A N002  B N002  W2", "N004 G01 X0 Y1 Z0"};
    options.fromScriptLine = 3;
    ASSERT_EQ(runWithOptions(), JobEnd::Completed);
    EXPECT_EQ(simulator->sensorPulses(Axis::X), 8);
    EXPECT_EQ(simulator->sensorPulses(Axis::Y), 4);
    EXPECT_EQ(port->writes.front().value, 8);

    // Progress in script lines: the loop line is one, done with its last copy.
    const auto done = [&] {
        std::vector<std::size_t> out;
        for (const JobProgress& p : view.progress) {
            EXPECT_EQ(p.linesTotal, view.progress.front().linesTotal);
            out.push_back(p.linesDone);
        }
        return out;
    };
    EXPECT_EQ(view.progress.front().linesTotal, 2u);
    EXPECT_EQ(done(), (std::vector<std::size_t>{0, 0, 0, 0, 1, 2})); // marker, 2 copies, end marker, N004
    fresh();
    options.fromScriptLine = -1;
    ASSERT_EQ(runWithOptions(), JobEnd::Completed);
    EXPECT_EQ(view.progress.front().linesTotal, 5u);
    EXPECT_EQ(done(), (std::vector<std::size_t>{0, 1, 2, 3, 3, 3, 3, 4, 5}));

    // A text line is one line too, however many strokes it letters.
    fresh();
    view.script = {"N000 G91", "N001 GT0 H8 Z1 A1 \"T\"", "N002 G01 X1 Y0 Z0"};
    ASSERT_EQ(runWithOptions(), JobEnd::Completed);
    const std::vector<std::size_t> text = done();
    ASSERT_GT(text.size(), 5u);
    EXPECT_EQ(view.progress.front().linesTotal, 3u);
    EXPECT_EQ(std::count(text.begin(), text.end(), 1u), static_cast<long>(text.size()) - 3); // N000, then all strokes but the last
    EXPECT_EQ(text[text.size() - 2], 2u);
    EXPECT_EQ(text.back(), 3u);
}

TEST_F(HoldTest, ARunFromALineAfterTextsStartsAtThatLine)
{
    // A loop over a text letters every copy with a start marker of its own, and
    // a text without letters leaves no line at all: neither shifts the start.
    const struct {
        std::vector<std::string> script;
        int from;
        long long x, y, z; // sensor pulses of what runs
    } cases[] = {
        {{"N000 G91", "N001 GT0 H10 Z1 A2 \"I\"", "N002 L00 A N001  B N001  W2", "N003 G01 X1 Y0 Z0"}, 3, 4, 0, 0},
        {{"N000 G91", "N001 GT0 H10 Z1 A2 \"\"", "N002 G01 X1 Y0 Z0", "N003 G01 X2 Y0 Z0"}, 2, 12, 0, 0},
        {{"N000 G91", "N001 GT0 H10 Z1 A2 \"\"", "N002 G01 X1 Y0 Z0"}, 1, 4, 0, 0},
    };
    for (const auto& c : cases) {
        fresh();
        view.script = c.script;
        options.fromScriptLine = c.from;
        EXPECT_EQ(runWithOptions(), JobEnd::Completed) << c.from;
        EXPECT_EQ(simulator->sensorPulses(Axis::X), c.x) << c.script[1];
        EXPECT_EQ(simulator->sensorPulses(Axis::Y), c.y) << c.script[1];
        EXPECT_EQ(simulator->sensorPulses(Axis::Z), c.z) << c.script[1];
    }
}

TEST_F(HoldTest, ALineThatNoLongerExistsIsReported)
{
    view.script = script;
    options.fromScriptLine = 40;
    EXPECT_EQ(runWithOptions(), JobEnd::MarkedLineGone);
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[1].text, kRunFromLineMissing);
    EXPECT_TRUE(port->writes.empty());
    expectIdle();
}

} // namespace
} // namespace tarvelo
