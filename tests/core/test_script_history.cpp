#include <gtest/gtest.h>

#include "core/script_editor.h"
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

} // namespace
} // namespace tarvelo
