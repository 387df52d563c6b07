// The script list, the command buttons and the file buttons: wiring only; the
// rules themselves are tested on the script editor and the file commands.
#include "main_window_fixture.h"

#include "core/command_openers.h"
#include "ui/main_window/Toolbar.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace tarvelo::testing {
namespace {

using Lines = std::vector<std::string>;
using ScriptListTest = MainWindowTest;

const QByteArray kFour = "N000 G91\r\nN001 G01  X0  Y0  Z-1,5\r\nN002 M03\r\nN003 REM zwei Worte\r\n";

// Reads the texts the list widget shows, row by row, so tests compare what is on screen and not
// the editor's lines.
QStringList shownLines(ScriptList& list)
{
    QStringList lines;
    for (int i = 0; i < list.count(); ++i)
        lines << list.item(i)->text();
    return lines;
}

TEST_F(ScriptListTest, ListFollowsTheEditorAndReportsTheSelection)
{
    writeFile("vier.cnc", kFour);
    auto window = start(dir.filePath("vier.cnc").toStdString());
    ScriptList& list = *window->ListBox1();
    EXPECT_EQ(shownLines(list).size(), 4);

    // Selecting a row in the widget pushes the selection into the editor; row 2 is the M03 line,
    // and SpindelEinCheck is expected true for it.
    list.setCurrentRow(2);
    EXPECT_EQ(window.editor().selected(), 2);
    EXPECT_TRUE(window.editor().SpindelEinCheck());

    // The other direction: selecting in the editor moves the list's current row.
    window.editor().select(1);
    EXPECT_EQ(list.currentRow(), 1);
    // insertLine adds an empty numbered line after the selected one and renumbers the rest, so M03
    // goes from N002 to N003 and the new row 2 becomes current.
    window.editor().insertLine();
    EXPECT_EQ(shownLines(list),
              (QStringList{"N000 G91", "N001 G01  X0  Y0  Z-1,5", "N002 ", "N003 M03", "N004 REM zwei Worte"}));
    EXPECT_EQ(list.currentRow(), 2);
}

TEST_F(ScriptListTest, ShortcutsAndContextMenuActOnTheSelectedLine)
{
    writeFile("vier.cnc", kFour);
    auto window = start(dir.filePath("vier.cnc").toStdString());
    ScriptList& list = *window->ListBox1();
    list.setFocus();
    // Six entries: insert, delete, a separator, find, a separator, and the Extras menu's own
    // action object, compared by pointer.
    const auto items = list.contextMenu()->actions();
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0]->text(), "Zeile einfügen     ");
    EXPECT_EQ(items[1]->text(), "Zeile löschen");
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text(), "Finde Element");
    EXPECT_TRUE(items[4]->isSeparator());
    EXPECT_EQ(items[5], window->menuItem("MenuAbMarkierterZeile")); // the one of "Extras"

    list.setCurrentRow(0);
    // Row 0 cannot be deleted; the refusal arrives as exactly one message through the scripted
    // prompter.
    QTest::keyClick(&list, Qt::Key_Delete);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "Diese Zeile kann nicht gelöscht werden!");

    list.setCurrentRow(3);
    window.resetCounts();
    // Deleting row 3 drops the count from 4 to 3 and triggers exactly one redraw pass.
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(window.editor().count(), 3);
    EXPECT_EQ(window.neuZeichnen(), 1);
    // Ctrl+E inserts an empty line after the selection, here the new last line "N003 ".
    QTest::keyClick(&list, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(window.editor().count(), 4);
    EXPECT_EQ(window.editor().lines()[3], "N003 ");
    window.resetCounts();
    QTest::keyClick(&list, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(window.neuZeichnen(), 1);
    EXPECT_EQ(window->state().FindeElement, -1) << "set back after the highlighted pass";

    // While a job runs the three commands do nothing.
    window.editor().setAktiv(true);
    window.resetCounts();
    // With setAktiv(true), each of the three keys leaves the count at 4 and starts no pass.
    for (QKeyCombination key : {QKeyCombination(Qt::Key_Delete), Qt::ControlModifier | Qt::Key_E,
                                Qt::ControlModifier | Qt::Key_F})
        QTest::keyClick(&list, key.key(), key.keyboardModifiers());
    EXPECT_EQ(window.editor().count(), 4);
    EXPECT_EQ(window.neuZeichnen(), 0);

    // A right click on a line selects it; below the last line it does nothing.
    window.editor().setAktiv(false);
    // rightClickAt returns whether a line was hit; the menu is hidden again so it cannot stay open
    // over the next step.
    EXPECT_TRUE(list.rightClickAt(list.visualItemRect(list.item(1)).center()));
    EXPECT_EQ(window.editor().selected(), 1);
    list.contextMenu()->hide();
    EXPECT_FALSE(list.rightClickAt(QPoint(5, list.viewport()->height() - 2)));
    EXPECT_EQ(window.editor().selected(), 1);
}

TEST_F(ScriptListTest, DroppingMovesTheDraggedLine)
{
    writeFile("vier.cnc", kFour);
    auto window = start(dir.filePath("vier.cnc").toStdString());
    ScriptList& list = *window->ListBox1();
    window.editor().select(1);
    window.resetCounts();
    list.dropSelectedAt(list.visualItemRect(list.item(3)).center());
    EXPECT_EQ(window.editor().lines(),
              (Lines{"N000 G91", "N001 M03", "N002 REM zwei Worte", "N003 G01  X0  Y0  Z-1,5"}));
    EXPECT_TRUE(window.editor().Geaendert());
    EXPECT_EQ(window.neuZeichnen(), 1);

    window.editor().select(1);
    // Below the last line the selected line goes to the end: after the first move, M03 at row 1
    // ends as "N003 M03".
    list.dropSelectedAt(QPoint(5, list.viewport()->height() - 2)); // below the last line
    EXPECT_EQ(window.editor().lines()[3], "N003 M03");
}

// Mouse events as the window system delivers them, one at a time: the drag
// must finish without an event loop of its own.
void mouse(ScriptList& list, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    // Local and global positions both come from the viewport, and sendEvent delivers
    // synchronously, so each event is handled before the next is built.
    QMouseEvent event(type, QPointF(pos), QPointF(list.viewport()->mapToGlobal(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &event);
}

TEST_F(ScriptListTest, ALineIsDraggedWithPlainMouseEvents)
{
    writeFile("vier.cnc", kFour);
    auto window = start(dir.filePath("vier.cnc").toStdString());
    ScriptList& list = *window->ListBox1();
    const QPoint from = list.visualItemRect(list.item(1)).center();
    const QPoint to = list.visualItemRect(list.item(3)).center();
    // Reports whether a drag was under way after the second move, read before the release ends it.
    const auto drag = [&] {
        mouse(list, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(list, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        mouse(list, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        const bool underWay = list.draggingLine();
        mouse(list, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        return underWay;
    };

    list.setLineDraggingAllowed(false); // a held job
    EXPECT_FALSE(drag());
    EXPECT_EQ(window.editor().lines()[1], "N001 G01  X0  Y0  Z-1,5");
    EXPECT_EQ(window.editor().selected(), 1); // pressing and moving did not select another line

    list.setLineDraggingAllowed(true);
    // Allowed, the drag is under way before the release and has ended after it, with the same
    // result as dropSelectedAt.
    EXPECT_TRUE(drag());
    EXPECT_FALSE(list.draggingLine());
    EXPECT_EQ(window.editor().lines(),
              (Lines{"N000 G91", "N001 M03", "N002 REM zwei Worte", "N003 G01  X0  Y0  Z-1,5"}));
}

TEST_F(ScriptListTest, ButtonsAndDoubleClickGoThroughTheOpeners)
{
    writeFile("vier.cnc", kFour);
    auto window = start(dir.filePath("vier.cnc").toStdString());
    QToolButton* zButton = window->commandButton("ColorButton3");
    // The program's Z infeed window is plugged in; a test opener takes its place.
    std::vector<OpenRequest> requests;
    // The opener stands in for the dialog: it records each request and appends a fixed Z line, so
    // the test sees what the button and the double click pass in.
    window.windows().setOpener(CommandDialog::ZVorschub, [&](const OpenRequest& request) {
        requests.push_back(request);
        window.editor().appendCommand("G01  X0  Y0  Z1");
    });
    EXPECT_TRUE(zButton->isEnabled());
    EXPECT_TRUE(window->toolbarWindow()->button("ColorButton3")->isEnabled());

    zButton->click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].editing);
    // A button press asks for a new line: editing is false and the request carries the next empty
    // numbered line, which appendCommand then fills.
    EXPECT_EQ(requests[0].line, "N004 ");
    EXPECT_EQ(window.editor().lines().back(), "N004 G01  X0  Y0  Z1");

    // A double click on the Z infeed line opens the same dialog with the line.
    ScriptList& list = *window->ListBox1();
    const QPoint onLine1 = list.visualItemRect(list.item(1)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, onLine1);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, onLine1);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[1].editing);
    EXPECT_EQ(requests[1].line, "N001 G01  X0  Y0  Z-1,5");
    EXPECT_EQ(window.editor().lines()[1], "N001 G01  X0  Y0  Z1");
    EXPECT_FALSE(window.editor().Aendern());

    // While a job runs the button does nothing.
    window.editor().setAktiv(true);
    // With a job active the click reaches no opener, so the request count stays at two.
    zButton->click();
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(ScriptListTest, FileButtonsAndTitle)
{
    writeFile("vier.cnc", kFour);
    auto window = start();
    EXPECT_EQ(window->windowTitle(), "Tarvelo 2.4b");

    chooser.queueOpen(dir.filePath("vier.cnc").toStdString());
    window->commandButton("ButtonOeffnen")->click();
    EXPECT_EQ(window->windowTitle(), "Tarvelo 2.4b - vier.cnc");
    EXPECT_EQ(window.editor().count(), 4);

    window.editor().setGeaendert(true);
    // The changed script makes "new" ask first; the queued Yes saves to vier.cnc before the script
    // falls back to its single G91 line.
    prompter.queue(PromptAnswer::Yes);
    window->commandButton("ButtonNeu")->click(); // saves to vier.cnc, then the new script
    EXPECT_EQ(window.editor().lines(), Lines{"N000 G91"});
    EXPECT_EQ(window->windowTitle(), "Tarvelo 2.4b");

    // The chooser returns neu.txt, yet the file on disk and the title both carry neu.cnc.
    chooser.queueSave(dir.filePath("neu.txt").toStdString());
    window->commandButton("SaveButton")->click();
    EXPECT_TRUE(QFile::exists(dir.filePath("neu.cnc")));
    EXPECT_EQ(window->windowTitle(), "Tarvelo 2.4b - neu.cnc");
}

} // namespace
} // namespace tarvelo::testing
