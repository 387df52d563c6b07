/*
 * Tests CommandOpeners, which hands a button press or a double click to the opener registered for
 * a command dialog. The fixture wires a ScriptedPrompter into a ScriptEditor and that editor into
 * CommandOpeners, so each test can read the editor's lines and flags after an opener has run. An
 * opener built by dialog() stands in for the real dialog: it records the OpenRequest and then
 * either fills the prepared line or cancels it. A listener counts the editor's path redraws.
 */
#include <gtest/gtest.h>

#include "core/command_openers.h"
#include "scripted_prompter.h"

#include <string>
#include <vector>

namespace tarvelo {
namespace {

using Lines = std::vector<std::string>;

// The members are built in declaration order, so the editor exists before it gets the prompter and
// openers exists before it gets the editor; reordering them would hand over unbuilt objects.
struct OpenersTest : ::testing::Test {
    testing::ScriptedPrompter prompter;
    ScriptEditor editor{prompter};
    CommandOpeners openers{editor};
    std::vector<OpenRequest> requests;
    int redraws = 0;

    void SetUp() override
    {
        // The bool adds 1 for each change that asks for a path redraw and 0 for any other change.
        editor.addListener([this](const ScriptChange& c) { redraws += c.redraw == Redraw::Path; });
    }
    // An opener that records its request and answers like the dialog's OK
    // (text) or Cancel (empty text).
    Opener dialog(std::string text)
    {
        return [this, text](const OpenRequest& request) {
            requests.push_back(request);
            // The request's editing flag must agree with the editor's Aendern state at the moment
            // the opener runs, both for a new line and for a double click.
            EXPECT_EQ(editor.Aendern(), request.editing);
            if (text.empty())
                editor.cancelPrepared();
            else
                editor.appendCommand(text);
        };
    }
};

TEST_F(OpenersTest, NewCommandGoesIntoThePreparedLine)
{
    editor.replaceLines({"N000 G91"});
    openers.setOpener(CommandDialog::Line, dialog("G01  X10  Y0  Z0"));
    openers.openNew(CommandDialog::Line);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].editing);
    // The prepared line holds only the next line number and a space, so N001 follows N000.
    EXPECT_EQ(requests[0].line, "N001 ");
    EXPECT_EQ(editor.lines(), (Lines{"N000 G91", "N001 G01  X10  Y0  Z0"}));
    EXPECT_TRUE(editor.Geaendert());

    // Cancel takes the placeholder away again.
    openers.setOpener(CommandDialog::Line, dialog(""));
    openers.openNew(CommandDialog::Line);
    // The count is still 2 because a cancelled new line leaves no empty placeholder behind.
    EXPECT_EQ(editor.count(), 2);

    // Without an opener, or while a job runs, a button prepares no line.
    openers.openNew(CommandDialog::Pause);
    // setAktiv(true) marks a running job, and while it is set no button prepares a line.
    editor.setAktiv(true);
    openers.openNew(CommandDialog::Line);
    EXPECT_EQ(editor.count(), 2);
    // Only the two Line openings before the job started reached an opener: Pause has none
    // registered, and the running job blocked the last Line.
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(OpenersTest, OnlyPathDialogsRedrawAfterFillingAnInsertedLine)
{
    const struct {
        CommandDialog dialog;
        bool redraws;
    } cases[] = {{CommandDialog::Line, true},        {CommandDialog::Positionierung, true},
                 {CommandDialog::ZVorschub, true},   {CommandDialog::KreisRechts, true},
                 {CommandDialog::KreisLinks, true},  {CommandDialog::Pause, false},
                 {CommandDialog::REM, false},        {CommandDialog::Text, false},
                 {CommandDialog::Wiederhol, false}};
    for (const auto& c : cases) {
        editor.replaceLines({"N000 G91", "N001 G04  P1"});
        editor.select(0);
        ASSERT_TRUE(editor.insertLine());
        openers.setOpener(c.dialog, dialog("REM x"));
        redraws = 0;
        openers.openNew(c.dialog);
        EXPECT_EQ(editor.lines()[1], "N001 REM x");
        EXPECT_EQ(redraws, c.redraws ? 1 : 0) << static_cast<int>(c.dialog);
        // NeuHinzugefuegt stays set for exactly the dialogs that do not redraw the path, so it is
        // the opposite of each case's redraws flag.
        EXPECT_EQ(editor.NeuHinzugefuegt(), !c.redraws);
    }
}

TEST_F(OpenersTest, DoubleClickOpensTheLinesDialogInEditMode)
{
    editor.replaceLines({"N000 G91", "N001 G01  X0  Y0  Z-1,5", "N002 G01  X0  Y2  Z0", "N003 M03"});
    openers.setOpener(CommandDialog::ZVorschub, dialog("G01  X0  Y0  Z-2"));
    openers.setOpener(CommandDialog::Line, dialog(""));
    redraws = 0;

    editor.select(1);
    openers.openForEdit();
    editor.select(2);
    openers.openForEdit(); // Cancel while editing keeps the line
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].editing);
    EXPECT_EQ(requests[0].line, "N001 G01  X0  Y0  Z-1,5");
    EXPECT_EQ(requests[1].line, "N002 G01  X0  Y2  Z0");
    EXPECT_EQ(editor.lines(), (Lines{"N000 G91", "N001 G01  X0  Y0  Z-2", "N002 G01  X0  Y2  Z0", "N003 M03"}));
    EXPECT_FALSE(editor.Aendern());
    // Each of the two edits causes one path redraw, the confirmed ZVorschub edit and the cancelled
    // Line edit alike.
    EXPECT_EQ(redraws, 2);

    // A line without a dialog opens nothing and only redraws.
    editor.select(3);
    openers.openForEdit();
    EXPECT_EQ(requests.size(), 2u);
    // M03 has no dialog, so the redraw count still rises by one while the request count stays at
    // 2.
    EXPECT_EQ(redraws, 3);
    EXPECT_FALSE(editor.Aendern());
}

} // namespace
} // namespace tarvelo
