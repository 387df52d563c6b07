#include <gtest/gtest.h>

#include "core/script_editor.h"
#include "core/script_line.h"
#include "scripted_prompter.h"

#include <functional>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

using Lines = std::vector<std::string>;

const Lines kSaved = {"N000 G91", "N001 G01  X10  Y0  Z0", "N002 M03", "N003 G04  P500", "N004 REM Ende"};

struct Operation {
    const char* name;
    int selected; // the line selected when the user acts
    std::function<void(ScriptEditor&)> apply;
    bool counts;  // sets Geaendert
};

// One gesture of the user each, as the window drives the editor.
const std::vector<Operation> kOperations = {
    {"dialog OK adding", -1, [](ScriptEditor& e) { e.NeueZeile(); e.appendCommand("G00  X5  Y5  Z0"); }, true},
    {"dialog OK editing", 1, [](ScriptEditor& e) { e.beginEdit(); e.appendCommand("G01  X7  Y3  Z0"); e.endEdit(); },
     true},
    {"spindle button", 4,
     [](ScriptEditor& e) { e.NeueZeile(); e.appendCommand(e.SpindelEinCheck() ? "M05" : "M03"); }, true},
    {"insert", 2, [](ScriptEditor& e) { e.insertLine(); }, false},
    {"delete", 3, [](ScriptEditor& e) { e.deleteLine(); }, true},
    {"drag", 4, [](ScriptEditor& e) { e.moveLine(1, 3); }, true},
    {"append", 4, [](ScriptEditor& e) { e.appendLines({"N000 G91", "N001 M07", "N002 M09"}); }, true},
};

TEST(ScriptHistory, EveryOperationUndoesAndRedoesExactlyWithTheChangeFlag)
{
    for (const Operation& op : kOperations) {
        SCOPED_TRACE(op.name);
        testing::ScriptedPrompter prompter;
        ScriptEditor editor(prompter);
        editor.replaceLines(kSaved);
        editor.setGeaendert(false);
        editor.select(op.selected);
        ASSERT_EQ(editor.undoCount(), 0u);

        op.apply(editor);
        const Lines after = editor.lines();
        ASSERT_NE(after, kSaved);
        EXPECT_EQ(editor.Geaendert(), op.counts);

        ASSERT_TRUE(editor.undo());
        EXPECT_EQ(editor.lines(), kSaved);
        EXPECT_EQ(editor.selected(), op.selected);
        EXPECT_EQ(editor.SpindelEinCheck(), op.selected >= 2); // the state at the selected line is rebuilt
        EXPECT_FALSE(editor.Geaendert());
        EXPECT_FALSE(editor.undo()); // one gesture, one step

        ASSERT_TRUE(editor.redo());
        EXPECT_EQ(editor.lines(), after);
        EXPECT_EQ(editor.Geaendert(), op.counts);
        EXPECT_FALSE(editor.redo());
    }
}

struct HistoryFixture : ::testing::Test {
    testing::ScriptedPrompter prompter;
    ScriptEditor editor{prompter};
    void SetUp() override
    {
        editor.replaceLines(kSaved);
        editor.setGeaendert(false);
    }
};

TEST_F(HistoryFixture, ChangeFlagFollowsTheSavedStateThroughTheHistory)
{
    editor.select(4);
    editor.deleteLine();          // A
    editor.NeueZeile();           // B
    editor.appendCommand("M05");
    const Lines b = editor.lines();
    editor.setGeaendert(false);   // saved at B

    ASSERT_TRUE(editor.undo());   // back at A: differs from the file
    EXPECT_TRUE(editor.Geaendert());
    ASSERT_TRUE(editor.redo());   // back at the saved state
    EXPECT_EQ(editor.lines(), b);
    EXPECT_FALSE(editor.Geaendert());

    // A new change after an undo drops the redo steps.
    ASSERT_TRUE(editor.undo());
    editor.select(1);
    editor.deleteLine();
    EXPECT_EQ(editor.redoCount(), 0u);
    EXPECT_FALSE(editor.redo());
    EXPECT_TRUE(editor.Geaendert());
}

TEST_F(HistoryFixture, CancelledAndClosedDialogsLeaveNoStep)
{
    editor.NeueZeile();
    editor.cancelPrepared();
    EXPECT_EQ(editor.undoCount(), 0u);

    editor.select(1);
    editor.beginEdit();
    editor.cancelPrepared();
    editor.endEdit();
    EXPECT_EQ(editor.undoCount(), 0u);
    EXPECT_EQ(editor.lines(), kSaved);
}

TEST_F(HistoryFixture, RefusedWhileAJobRunsOrADialogEditsAndClearedByNewAndOpen)
{
    editor.select(2);
    editor.deleteLine();
    editor.setAktiv(true);
    EXPECT_FALSE(editor.undo());
    editor.setAktiv(false);
    editor.select(1);
    editor.beginEdit();
    EXPECT_FALSE(editor.undo());
    editor.endEdit();
    EXPECT_EQ(editor.undoCount(), 1u);

    editor.newScript();
    EXPECT_FALSE(editor.undo());
    editor.select(0);
    editor.insertLine();
    editor.replaceLines(kSaved);
    EXPECT_EQ(editor.undoCount(), 0u);
    EXPECT_EQ(editor.redoCount(), 0u);
}

TEST_F(HistoryFixture, KeepsOnlyTheLatestSteps)
{
    for (std::size_t i = 0; i < ScriptEditor::kHistoryDepth + 5; ++i) {
        editor.NeueZeile();
        editor.appendCommand("M03");
    }
    EXPECT_EQ(editor.undoCount(), ScriptEditor::kHistoryDepth);
    while (editor.undo()) {
    }
    EXPECT_EQ(editor.count(), static_cast<int>(kSaved.size()) + 5);
    EXPECT_TRUE(editor.Geaendert()); // the saved state itself was dropped
}

// The steps keep what changed, not copies: the older state comes back exactly
// from the newer one, also where lines repeat, lost their number or carry none.
TEST(ScriptHistory, AStepRebuildsTheOlderLinesExactly)
{
    const struct {
        const char* name;
        Lines older, newer;
    } cases[] = {
        {"insert renumbers", {"N000 G91", "N001 M03", "N002 M05"}, {"N000 G91", "N001 ", "N002 M03", "N003 M05"}},
        {"delete renumbers", {"N000 G91", "N001 M03", "N002 M05"}, {"N000 G91", "N001 M05"}},
        {"move", {"N000 G91", "N001 A", "N002 B", "N003 C"}, {"N000 G91", "N001 B", "N002 C", "N003 A"}},
        {"repeated lines", {"N000 G91", "N001 M03", "N001 M03", "N001 M03"}, {"N000 G91", "N001 M03"}},
        {"short and odd lines", {"N0", "", "X", "N001 REM Äpfel"}, {"N0", "N1", "", "N002 REM Äpfel"}},
        {"from nothing", {}, {"N000 G91", "N001 M03"}},
        {"to nothing", {"N000 G91", "N001 M03"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScriptEditor::rebuild(ScriptEditor::difference(c.older, c.newer), c.newer), c.older);
        EXPECT_EQ(ScriptEditor::rebuild(ScriptEditor::difference(c.newer, c.older), c.older), c.newer);
    }
    // A renumbering keeps the old numbers only, not the lines.
    const ScriptEditor::LinesDelta insert = ScriptEditor::difference(cases[0].older, cases[0].newer);
    EXPECT_TRUE(insert.older.empty());
    EXPECT_EQ(insert.newerCount, 1u);
    EXPECT_TRUE(insert.numbers.empty());
    ASSERT_EQ(insert.byPlace.size(), 1u);
    EXPECT_EQ(insert.byPlace[0].first, 1u);
    EXPECT_EQ(insert.byPlace[0].count, 2u);
}

// A script of long lines: a hundred inserts at the top, each of which
// renumbers every line, keep far less than one copy of the script (not a
// hundred), and undoing them all gives the script back exactly.
TEST(ScriptHistory, InsertsIntoALargeScriptKeepOnlyWhatChanged)
{
    testing::ScriptedPrompter prompter;
    ScriptEditor editor(prompter);
    Lines script{"N000 G91"};
    for (int i = 1; i < 900; ++i)
        script.push_back(linePrefix(i) + "REM " + std::string(1024, static_cast<char>('a' + i % 26)));
    editor.replaceLines(script);
    editor.setGeaendert(false);
    for (int i = 0; i < 100; ++i) {
        editor.select(0);
        ASSERT_TRUE(editor.insertLine());
    }
    EXPECT_EQ(editor.undoCount(), 100u);
    EXPECT_LT(editor.undoBytes(), 64u * 1024u); // the script itself is 900 KiB
    while (editor.undo()) {
    }
    EXPECT_EQ(editor.lines(), script);
    EXPECT_FALSE(editor.Geaendert());
}

// Steps that must keep whole lines (a long line dragged from the top to the
// end shifts every line in between) are bounded by bytes; the newest survive.
TEST(ScriptHistory, LargeStepsAreBoundedByBytes)
{
    testing::ScriptedPrompter prompter;
    ScriptEditor editor(prompter);
    Lines script{"N000 G91"};
    for (int i = 1; i < 1000; ++i)
        script.push_back(linePrefix(i) + "REM " + std::string(15 * 1024, static_cast<char>('a' + i % 26)));
    editor.replaceLines(script);
    std::vector<Lines> states{script};
    for (int i = 0; i < 6; ++i) { // 15 MiB each: more than the bound holds
        ASSERT_TRUE(editor.moveLine(1, -1));
        states.push_back(editor.lines());
    }
    EXPECT_LE(editor.undoBytes(), ScriptEditor::kHistoryBytes);
    const std::size_t kept = editor.undoCount();
    EXPECT_GE(kept, 1u);
    EXPECT_LT(kept, 6u);
    for (std::size_t i = 1; i <= kept; ++i) {
        ASSERT_TRUE(editor.undo());
        EXPECT_EQ(editor.lines(), states[states.size() - 1 - i]);
    }
    EXPECT_FALSE(editor.undo());
}

} // namespace
} // namespace tarvelo
