#include <gtest/gtest.h>

#include "core/script_editor.h"
#include "core/script_line.h"
#include "scripted_prompter.h"

#include <string>
#include <vector>

namespace tarvelo {
namespace {

using Lines = std::vector<std::string>;

// An editor with a recording prompter and a listener that keeps every change.
struct EditorFixture : ::testing::Test {
    testing::ScriptedPrompter prompter;
    ScriptEditor editor{prompter};
    std::vector<ScriptChange> changes;

    void load(const Lines& lines, int selected = -1)
    {
        editor.replaceLines(lines);
        editor.select(selected);
        changes.clear();
        // The listener is registered after the lines and selection are set and after the list is
        // cleared, so the loading steps never appear in changes.
        editor.addListener([this](const ScriptChange& c) { changes.push_back(c); });
    }
    // Redraw::None here means that no change was recorded at all.
    Redraw lastRedraw() const { return changes.empty() ? Redraw::None : changes.back().redraw; }
};

const Lines kFive = {"N000 G91", "N001 G01  X10  Y0  Z0", "N002 G00  X5  Y5  Z2",
                     "N003 G04  P500", "N004 REM Ende"};

TEST_F(EditorFixture, NeueZeileAppendsAPlaceholderThatCancelRemoves)
{
    load({"N000 G91"});
    // NeueZeile on a script without a selected placeholder appends a line holding only the next
    // prefix and selects it. Neither the modified flag nor a redraw is set yet.
    ASSERT_TRUE(editor.NeueZeile());
    EXPECT_EQ(editor.lines(), (Lines{"N000 G91", "N001 "}));
    EXPECT_EQ(editor.selected(), 1);
    EXPECT_FALSE(editor.NeuHinzugefuegt());
    EXPECT_EQ(lastRedraw(), Redraw::None);

    // Cancelling removes the appended placeholder and clears the selection again.
    editor.cancelPrepared();
    EXPECT_EQ(editor.lines(), (Lines{"N000 G91"}));
    EXPECT_EQ(editor.selected(), -1);
    EXPECT_FALSE(editor.Geaendert());
}

TEST_F(EditorFixture, NeueZeileNumbersFromTheLastLineAndStartsAtZeroOnAnEmptyScript)
{
    load({});
    // On an empty script the first placeholder is numbered N000.
    ASSERT_TRUE(editor.NeueZeile());
    EXPECT_EQ(editor.lines(), (Lines{"N000 "}));

    // Appended lines keep their file numbers; the next one follows the last.
    load({"N000 G91", "N001 M03", "N007 M05"});
    // The next number is the last line's number plus one, so 7 gives 8, not the line count of 3.
    ASSERT_TRUE(editor.NeueZeile());
    EXPECT_EQ(editor.lines().back(), "N008 ");
}

TEST_F(EditorFixture, InsertedPlaceholderReceivesTheNextCommandAndTheOpenerRedraws)
{
    load(kFive, 2);
    // The placeholder goes in after the selected line, at index 3. Every later line is renumbered
    // by position, so N003 becomes N004.
    ASSERT_TRUE(editor.insertLine());
    EXPECT_EQ(editor.lines(), (Lines{"N000 G91", "N001 G01  X10  Y0  Z0", "N002 G00  X5  Y5  Z2", "N003 ",
                                     "N004 G04  P500", "N005 REM Ende"}));
    EXPECT_EQ(editor.selected(), 3);
    EXPECT_FALSE(editor.Geaendert());
    EXPECT_EQ(lastRedraw(), Redraw::None);

    // With a placeholder selected, NeueZeile reuses it instead of appending, and NeuHinzugefuegt
    // reports that reuse.
    ASSERT_TRUE(editor.NeueZeile());
    EXPECT_TRUE(editor.NeuHinzugefuegt());
    EXPECT_EQ(editor.count(), 6); // reused, nothing appended
    // appendCommand fills the placeholder behind its existing prefix and marks the script
    // modified.
    ASSERT_TRUE(editor.appendCommand("G01  X1  Y1  Z0"));
    EXPECT_EQ(editor.lines()[3], "N003 G01  X1  Y1  Z0");
    EXPECT_TRUE(editor.Geaendert());

    // Openers that do not redraw leave the flag for the next one that does.
    editor.finishNewCommand(false);
    EXPECT_TRUE(editor.NeuHinzugefuegt());
    editor.finishNewCommand(true);
    EXPECT_FALSE(editor.NeuHinzugefuegt());
    EXPECT_EQ(lastRedraw(), Redraw::Path);

    // Cancel on a reused placeholder in the middle keeps it for the next command.
    editor.select(1);
    ASSERT_TRUE(editor.insertLine());
    ASSERT_TRUE(editor.NeueZeile());
    editor.cancelPrepared();
    EXPECT_EQ(editor.lines()[2], "N002 ");
}

TEST_F(EditorFixture, InsertWithoutSelectionGoesAheadOfTheStartLine)
{
    load({"N000 G91"});
    // With no selection the placeholder goes in at index 0. The old start line moves to index 1
    // and is renumbered N001.
    ASSERT_TRUE(editor.insertLine());
    EXPECT_EQ(editor.lines(), (Lines{"N000 ", "N001 G91"}));
    EXPECT_EQ(editor.selected(), 0);
}

TEST_F(EditorFixture, NeuDurchzaehlenRewritesOnlyTheFirstFivePositions)
{
    load({"N000 G91", "N042 ", "N007 L00 A N001  B N005  W3", "X", "N001 REM Äpfel", "N1000 G01"});
    // Renumbering overwrites only the first five characters with the line's position. The short
    // line "X" becomes a bare "N003 ", and references inside a line, such as "A N001", are left as
    // they were.
    editor.NeuDurchzaehlen();
    EXPECT_EQ(editor.lines(), (Lines{"N000 G91", "N001 ", "N002 L00 A N001  B N005  W3", "N003 ",
                                     "N004 REM Äpfel", "N005  G01"})); // position 6 of "N1000" is its blank
}

TEST_F(EditorFixture, DeleteRefusesLineZeroAndSelectsTheLineBefore)
{
    load(kFive, 0);
    EXPECT_FALSE(editor.deleteLine());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "Tarvelo");
    EXPECT_EQ(prompter.messages[0].text, "Diese Zeile kann nicht gelöscht werden!");
    EXPECT_EQ(editor.count(), 5);

    // With no selection, deleteLine returns false and the count stays at 5.
    editor.select(-1);
    EXPECT_FALSE(editor.deleteLine());
    EXPECT_EQ(editor.count(), 5);

    editor.select(4);
    // Removing the last line moves the selection to the line before it, from 4 to 3, and requests
    // a path redraw.
    ASSERT_TRUE(editor.deleteLine());
    EXPECT_EQ(editor.count(), 4);
    EXPECT_EQ(editor.selected(), 3);
    EXPECT_TRUE(editor.Geaendert());
    EXPECT_EQ(lastRedraw(), Redraw::Path);

    editor.select(1);
    // Lines after a deleted one are renumbered by position, and the selection moves to the line
    // before, index 0.
    ASSERT_TRUE(editor.deleteLine());
    EXPECT_EQ(editor.lines(), (Lines{"N000 G91", "N001 G00  X5  Y5  Z2", "N002 G04  P500"}));
    EXPECT_EQ(editor.selected(), 0);
}

TEST(ScriptEditorMove, DropRule)
{
    const Lines four = {"N000 G91", "N001 A", "N002 B", "N003 C"};
    const struct {
        int from;
        int target;
        Lines expected;
        bool moved;
    } cases[] = {
        {1, 3, {"N000 G91", "N001 B", "N002 C", "N003 A"}, true},  // downwards: after the target
        {3, 1, {"N000 G91", "N001 C", "N002 A", "N003 B"}, true},  // upwards: before it
        {1, -1, {"N000 G91", "N001 B", "N002 C", "N003 A"}, true}, // below the last line
        {1, 0, four, false},                                       // onto line 0
        {0, 2, four, false},                                       // line 0 stays
    };
    for (const auto& c : cases) {
        testing::ScriptedPrompter prompter;
        ScriptEditor editor(prompter);
        editor.replaceLines(four);
        EXPECT_EQ(editor.moveLine(c.from, c.target), c.moved) << c.from << "->" << c.target;
        EXPECT_EQ(editor.lines(), c.expected) << c.from << "->" << c.target;
        EXPECT_EQ(editor.Geaendert(), c.moved);
    }
}

TEST(ScriptEditorEdit, DialogForEachCommand)
{
    const struct {
        const char* line;
        // G01 opens ZVorschub when X and Y are written literally as "0". The cases with Y2, or
        // with X written as "0,0", both open Line. Commands without a dialog, such as G91 and M
        // codes, give None.
        CommandDialog dialog;
    } cases[] = {
        {"N001 G00  X5  Y5  Z2", CommandDialog::Positionierung},
        {"N001 G01  X0  Y0  Z-1,5", CommandDialog::ZVorschub},
        {"N001 G01  X0  Y2  Z0", CommandDialog::Line},
        {"N001 G01  X0,0  Y0  Z0", CommandDialog::Line}, // texts, not values
        {"N001 G02  R5  AW0  EW180", CommandDialog::KreisRechts},
        {"N001 G03  R5  AW0  EW180", CommandDialog::KreisLinks},
        {"N001 G04  P500", CommandDialog::Pause},
        {"N001 REM zwei Worte", CommandDialog::REM},
        {"N001 GT0 \"ABC\"  H5  T1  A1", CommandDialog::Text},
        {"N001 L00 A N001  B N005  W3", CommandDialog::Wiederhol},
        {"N000 G91", CommandDialog::None},
        {"N001 M03", CommandDialog::None},
        {"N001 M09", CommandDialog::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dialogForLine(c.line), c.dialog) << c.line;
}

TEST_F(EditorFixture, EditingReplacesTheCommandAndKeepsTheNumber)
{
    load(kFive, 4);
    // beginEdit on a line with a command reports its dialog and full text and switches into edit
    // mode (Aendern).
    const EditRequest request = editor.beginEdit();
    ASSERT_TRUE(request.started);
    EXPECT_EQ(request.dialog, CommandDialog::REM);
    EXPECT_EQ(request.line, "N004 REM Ende");
    EXPECT_TRUE(editor.Aendern());

    // During an edit, cancelPrepared removes nothing, even though the edited line is the last one
    // and an appended placeholder would have been removed.
    editor.cancelPrepared(); // Cancel while editing changes nothing, even on the last line
    EXPECT_EQ(editor.count(), 5);
    // The command is replaced and the line keeps its number N004.
    ASSERT_TRUE(editor.appendCommand("REM Ende gut"));
    EXPECT_EQ(editor.lines()[4], "N004 REM Ende gut");

    // Ending the edit leaves edit mode and requests a path redraw.
    editor.endEdit();
    EXPECT_FALSE(editor.Aendern());
    EXPECT_EQ(lastRedraw(), Redraw::Path);
}

TEST_F(EditorFixture, DoubleClickOnAPlaceholderOrWithoutSelectionOpensNothing)
{
    load({"N000 G91", "N001 "}, 1);
    // A placeholder has no command to edit, so a warning asks the user to choose one first.
    EditRequest request = editor.beginEdit();
    EXPECT_FALSE(request.started);
    EXPECT_FALSE(editor.Aendern());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "Hinweis!");
    EXPECT_EQ(prompter.messages[0].icon, PromptIcon::Warning);
    EXPECT_EQ(prompter.messages[0].text, "Bitte zuerst Arbeitsschritt für diese Zeile wählen!");

    // Without a selection nothing opens and no further message appears: the count stays at 1.
    editor.select(-1);
    EXPECT_FALSE(editor.beginEdit().started);
    EXPECT_EQ(prompter.messages.size(), 1u);

    // "G91" opens no dialog but still goes through the edit (and its redraw).
    editor.select(0);
    // G91 has no dialog, yet the edit still starts, so the caller runs endEdit and its redraw as
    // usual.
    request = editor.beginEdit();
    EXPECT_TRUE(request.started);
    EXPECT_EQ(request.dialog, CommandDialog::None);
}

TEST_F(EditorFixture, SpindleAndCoolantStateFollowTheSelection)
{
    load({"N000 G91", "N001 G01  X1  Y0  Z0", "N002 M03", "N003 M07", "N004 G04  P1", "N005 M05",
          "N006 REM M09 nur ein Vermerk"});
    const struct {
        int selected;
        bool spindle;
        bool coolant;
    } cases[] = {{-1, false, false}, {1, false, false}, {2, true, false}, {3, true, true},
                 {5, false, true},   {6, false, true},  {0, false, false}};
    for (const auto& c : cases) {
        editor.select(c.selected);
        EXPECT_EQ(editor.SpindelEinCheck(), c.spindle) << c.selected;
        EXPECT_EQ(editor.KuehlungEinCheck(), c.coolant) << c.selected;
    }
}

TEST_F(EditorFixture, NothingChangesWhileAktiv)
{
    load(kFive, 2);
    // While a job is Aktiv, the editing commands are ignored silently: no change, no message, no
    // listener call.
    editor.setAktiv(true);
    EXPECT_FALSE(editor.NeueZeile());
    EXPECT_FALSE(editor.insertLine());
    EXPECT_FALSE(editor.deleteLine());
    editor.findElement();
    EXPECT_FALSE(editor.beginEdit().started);
    EXPECT_EQ(editor.lines(), kFive);
    EXPECT_FALSE(editor.Geaendert());
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(prompter.messages.empty());

    editor.setAktiv(false);
    // findElement emits one change with a path redraw and highlights the selected line, 2.
    editor.findElement();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].redraw, Redraw::Path);
    EXPECT_EQ(changes[0].highlight, 2);

    // Dragging a line is not held back by a running job.
    editor.setAktiv(true);
    // moveLine works even while Aktiv and marks the script modified.
    EXPECT_TRUE(editor.moveLine(2, 4));
    EXPECT_EQ(editor.lines()[4], "N004 G00  X5  Y5  Z2");
    EXPECT_TRUE(editor.Geaendert());
}

TEST_F(EditorFixture, TheScriptStopsAtTheLineLimit)
{
    Lines full;
    // linePrefix gives each line its positional prefix, filling the script to exactly
    // kMaxScriptLines.
    for (int i = 0; i < kMaxScriptLines; ++i)
        full.push_back(linePrefix(i) + "G04  P1");
    load(full, 10);

    // Each refused call adds one warning that names the 1000-line limit and leaves the lines,
    // selection and flag as they were.
    EXPECT_FALSE(editor.NeueZeile());
    EXPECT_FALSE(editor.insertLine());
    EXPECT_FALSE(editor.appendLines({"N000 G91", "N001 M03"}));
    EXPECT_EQ(editor.lines(), full);
    EXPECT_EQ(editor.selected(), 10);
    EXPECT_FALSE(editor.Geaendert());
    ASSERT_EQ(prompter.messages.size(), 3u);
    for (const auto& message : prompter.messages) {
        EXPECT_EQ(message.caption, "Hinweis!");
        EXPECT_NE(message.text.find("1000"), std::string::npos);
    }

    // A file of only its start line adds nothing, so it passes.
    EXPECT_TRUE(editor.appendLines({"N000 G91"}));
    // Filling a selected placeholder adds no line, so it is allowed at the limit.
    full.back() = linePrefix(kMaxScriptLines - 1);
    // The last line is now a selected placeholder, so NeueZeile reuses it without adding a line.
    load(full, kMaxScriptLines - 1);
    EXPECT_TRUE(editor.NeueZeile());
    EXPECT_TRUE(editor.NeuHinzugefuegt());
}

// A file numbered up to 999 with fewer lines than the limit: the next line is
// numbered by its place, never with a fourth digit.
TEST_F(EditorFixture, ANewLineNeverGetsAFourDigitNumber)
{
    const struct {
        const char* last;
        const char* expected;
    } cases[] = {{"N999 M03", "N003 "}, {"N-05 M03", "N003 "}, {"N998 M03", "N999 "}};
    // Each case has a line with a command selected, so the new line is appended rather than
    // reused. A next number of 1000, or one read from "N-05", gives way to the line's place, 3.
    // 998 plus one still fits as N999.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        load({"N000 G91", "N001 M05", c.last}, 0); // a line with a command is selected
        ASSERT_TRUE(editor.NeueZeile());
        EXPECT_EQ(editor.lines().back(), c.expected);
    }
}

TEST_F(EditorFixture, FileCommands)
{
    load(kFive, 2);
    // The incoming start line is skipped. The other two lines are appended with their own numbers,
    // so N001 and N002 sit at indices 5 and 6, and the last one is selected.
    ASSERT_TRUE(editor.appendLines({"N000 G91", "N001 M03", "N002 M05"}));
    EXPECT_EQ(editor.count(), 7);
    EXPECT_EQ(editor.lines()[5], "N001 M03");
    EXPECT_EQ(editor.lines()[6], "N002 M05");
    EXPECT_EQ(editor.selected(), 6);
    EXPECT_TRUE(editor.Geaendert());
    EXPECT_EQ(lastRedraw(), Redraw::Path);

    // newScript resets to the start line alone, with no selection, no modified flag and the
    // spindle off, and requests a background redraw.
    editor.newScript();
    EXPECT_EQ(editor.lines(), (Lines{"N000 G91"}));
    EXPECT_EQ(editor.selected(), -1);
    EXPECT_FALSE(editor.Geaendert());
    EXPECT_FALSE(editor.SpindelEinCheck());
    EXPECT_EQ(lastRedraw(), Redraw::Background);
}

} // namespace
} // namespace tarvelo
