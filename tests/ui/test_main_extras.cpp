// The main window's additions: undo and redo, the recent scripts, the export,
// the status bar, the lines the machine cannot read.
#include "main_window_fixture.h"
#include "ui/main_window/JobControls.h"
#include <QThread>

#include "core/recent_files.h"
#include "core/script_line.h"
#include "ui/info_windows/HelpWindow.h"
#include "ui/main_window/GcodeView.h"
#include "ui/main_window/panels/GcodeList.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <QDir>
#include <QTextBrowser>
#include <QFile>
#include <QListWidget>
#include <QMenu>

namespace tarvelo::testing {
namespace {

QAction* item(const TForm1& window, const char* name)
{
    QAction* found = window.findChild<QAction*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST_F(MainWindowTest, UndoAndRedoShortcutsTakeBackAListChange)
{
    auto window = start();
    QAction* undo = item(*window, "MenuRueckgaengig");
    QAction* redo = item(*window, "MenuWiederherstellen");
    EXPECT_EQ(undo->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_EQ(redo->shortcut(), QKeySequence("Ctrl+Y"));
    EXPECT_FALSE(undo->isEnabled());

    window.editor().replaceLines({"N000 G91", "N001 M03", "N002 M05"});
    window.editor().select(2);
    ASSERT_TRUE(window.editor().deleteLine());
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(window->ListBox1()->count(), 2);

    undo->trigger();
    EXPECT_EQ(window->ListBox1()->count(), 3);
    EXPECT_EQ(window->ListBox1()->item(2)->text(), "N002 M05");
    EXPECT_FALSE(window.editor().Geaendert());
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());

    redo->trigger();
    EXPECT_EQ(window->ListBox1()->count(), 2);
    EXPECT_TRUE(window.editor().Geaendert());
}

TEST_F(MainWindowTest, RecentScriptsInTheFileMenu)
{
    writeFile("a.cnc", "N000 G91\r\nN001 M03\r\n");
    writeFile("b.cnc", "N000 G91\r\nN001 M05\r\n");
    const std::string a = dir.filePath("a.cnc").toStdString();
    const std::string b = dir.filePath("b.cnc").toStdString();
    {
        auto first = start(a);
        chooser.queueOpen(b);
        first.files().oeffnen();
    }
    auto window = start(); // the list comes from the settings file
    QAction* recent = item(*window, "MenuZuletztVerwendet");
    ASSERT_TRUE(recent->isEnabled());
    QMenu* menu = recent->menu();
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text().toStdString(), "&1 " + b);

    menu->actions()[1]->trigger();
    EXPECT_EQ(window.files().DateiName(), a);
    EXPECT_EQ(window.editor().lines()[1], "N001 M03");

    ASSERT_TRUE(QFile::remove(QString::fromStdString(b)));
    emit menu->aboutToShow();
    prompter.messages.clear();
    menu->actions()[1]->trigger(); // b is gone
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, recentFileMissingMessage(b));
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(window.files().DateiName(), a);
}

// In the very first run the list starts empty, and the item must follow it as
// files are opened and saved: a disabled submenu never opens to rebuild itself.
TEST_F(MainWindowTest, RecentScriptsAreOfferedAsSoonAsTheListHoldsAFile)
{
    writeFile("a.cnc", "N000 G91\r\nN001 M03\r\n");
    const struct {
        const char* how;
        std::function<void(Window&)> use;
    } cases[] = {
        {"opened", [this](Window& w) {
             chooser.queueOpen(dir.filePath("a.cnc").toStdString());
             w.files().oeffnen();
         }},
        {"saved", [this](Window& w) {
             chooser.queueSave(dir.filePath("neu.cnc").toStdString());
             w.files().speichernUnter();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        auto window = start({}, dir.filePath(QStringLiteral("erster-lauf-%1.ini").arg(c.how)).toStdString());
        QAction* recent = item(*window, "MenuZuletztVerwendet");
        EXPECT_FALSE(recent->isEnabled());
        c.use(window);
        EXPECT_TRUE(recent->isEnabled());
        emit recent->menu()->aboutToShow();
        EXPECT_EQ(recent->menu()->actions().size(), 1);
    }
}

// A click on a line of a G-code file selects it for "Ab markierter Zeile
// fräsen" at once, as the arrow keys do.
TEST_F(MainWindowTest, ClickOnAGcodeLineEnablesRunFromThatLine)
{
    writeFile("tarvelo.ini", "[X-Achse]\r\nxTakt-Weg=0,25\r\n[Y-Achse]\r\nyTakt-Weg=0,25\r\n"
                             "[Z-Achse]\r\nzTakt-Weg=0,25\r\n");
    writeFile("teil.ngc", "G21 G91\nG1 X1\nG1 Y1\nM2\n");
    auto window = start(dir.filePath("teil.ngc").toStdString());
    ASSERT_TRUE(window->gcode().active());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window));
    QAction* fromLine = item(*window, "MenuAbMarkierterZeile");
    EXPECT_FALSE(fromLine->isEnabled());

    GcodeList* list = window->gcodeList();
    const QModelIndex row = list->model()->index(2, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    EXPECT_EQ(list->selectedLine(), 2);
    EXPECT_TRUE(fromLine->isEnabled());
}

// The machine's name is read whole at all times: at the smallest window,
// during a job (progress bar and time left shown), beside the notes at the
// left and while a temporary message shows.
TEST_F(MainWindowTest, StatusBarShowsTheMachineWholeBesideEveryOtherText)
{
    auto window = start();
    ASSERT_EQ(window->size(), QSize(640, 460));
    QStatusBar* bar = window->statusBar();
    auto* machine = window->findChild<QLabel*>("MaschineLabel");
    ASSERT_NE(machine, nullptr);
    window->findChild<QProgressBar*>("FortschrittBalken")->show(); // as during a job
    window->findChild<QLabel*>("Restzeit")->show();
    auto* note = new QLabel(QStringLiteral("G-Code-Datei ein-recht-langer-dateiname-fuer-ein-teil.ngc geöffnet "
                                           "(schreibgeschützt)"));
    bar->addWidget(note);
    const QString message = QStringLiteral("Programmhalt (M0, Zeile 12): Werkzeug wechseln und mit "
                                           "„Fortsetzen“ weiterfräsen, die Spindel läuft dann wieder an");
    for (const bool withMessage : {false, true}) {
        SCOPED_TRACE(withMessage ? "with a message" : "beside a note");
        if (withMessage)
            bar->showMessage(message, 20000);
        QApplication::sendPostedEvents();
        bar->layout()->activate();
        EXPECT_TRUE(machine->isVisible());
        EXPECT_EQ(machine->text(), "Maschine: Testanschluss");
        EXPECT_GE(machine->width(), machine->fontMetrics().horizontalAdvance(machine->text()));
        EXPECT_GE(machine->x(), 0);
        EXPECT_LE(machine->geometry().right(), window->findChild<QLabel*>("Restzeit")->x());
        EXPECT_LE(machine->geometry().right(), bar->width());
    }
    EXPECT_EQ(bar->currentMessage(), message); // shortened on the screen only
}

// A hand-edited line the reading rule cannot take is named when the script
// opens, and in a message before a job or an export, which leave it out.
TEST_F(MainWindowTest, UnreadableLinesAreNamedOnOpeningAndBeforeAJobOrAnExport)
{
    writeFile("tarvelo.ini", "[X-Achse]\r\nxTakt-Weg=0,01\r\n[Y-Achse]\r\nyTakt-Weg=0,01\r\n"
                             "[Z-Achse]\r\nzTakt-Weg=0,01\r\n");
    writeFile("hand.cnc", "N000 G91\r\nN001 G01  X5  Y0  Z0\r\nN1000 G01  X10  Y0  Z0\r\n");
    auto window = start(dir.filePath("hand.cnc").toStdString());
    const std::vector<UnreadableLine> unreadable = unreadableLines(window.editor().lines());
    ASSERT_EQ(unreadable.size(), 1u);
    const QString note = window->statusBar()->currentMessage();
    EXPECT_TRUE(note.contains("Zeile 3")) << note.toStdString();
    EXPECT_TRUE(note.contains("N1000 G01  X10  Y0  Z0")) << note.toStdString();
    EXPECT_TRUE(prompter.messages.empty()); // opening itself asks nothing

    chooser.queueExport(dir.filePath("hand.ngc").toStdString());
    item(*window, "MenuExportieren")->trigger();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, unreadableLinesMessage(unreadable));
    QFile written(dir.filePath("hand.ngc"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_FALSE(written.readAll().contains("X10"));

    // Before the job: the message first, then the question of the run from a line.
    prompter.messages.clear();
    prompter.queue(PromptAnswer::Ok);
    prompter.queue(PromptAnswer::Cancel);
    window.editor().select(1);
    item(*window, "MenuAbMarkierterZeile")->trigger();
    // The question comes from the job on the machine thread: until it has ended.
    for (int i = 0; i < 10'000 && window->job().running(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::msleep(1);
    }
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].text, unreadableLinesMessage(unreadable));

    // Mended: the note goes, and nothing more is said.
    window.editor().replaceLines({"N000 G91", "N001 G01  X5  Y0  Z0"});
    EXPECT_EQ(window->statusBar()->currentMessage(), "");
    prompter.messages.clear();
    chooser.queueExport(dir.filePath("heil.ngc").toStdString());
    item(*window, "MenuExportieren")->trigger();
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(MainWindowTest, ExportWritesTheScriptAsGcodeAndReportsAFailure)
{
    writeFile("tarvelo.ini", "[Export]\r\nVorschub=500\r\n[X-Achse]\r\nxTakt-Weg=0,01\r\n[Y-Achse]\r\n"
                             "yTakt-Weg=0,01\r\n[Z-Achse]\r\nzTakt-Weg=0,01\r\n");
    writeFile("Platte.cnc", "N000 G91\r\nN001 G01  X3  Y4  Z0\r\n");
    auto window = start(dir.filePath("Platte.cnc").toStdString());
    QAction* exportItem = item(*window, "MenuExportieren");
    ASSERT_EQ(exportItem->text(), "Exportieren...");

    chooser.queueExport(dir.filePath("platte").toStdString()); // no extension: ".ngc" added
    exportItem->trigger();
    QFile written(dir.filePath("platte.ngc"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.startsWith("(Tarvelo G-Code-Export von Platte.cnc)\n")) << text.constData();
    EXPECT_TRUE(text.contains("\nG1 X3 Y4 F500\n")) << text.constData();

    chooser.queueExport(dir.filePath("kein/Ordner/x.ngc").toStdString());
    prompter.messages.clear();
    exportItem->trigger();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "Tarvelo!");
    EXPECT_EQ(prompter.messages[0].text.rfind("Fehler beim Exportieren des Programms.\n", 0), 0u);

    // The window's settings in force: without a travel per pulse nothing is
    // known of what the machine runs, and nothing is written.
    settings.setText(Setting::XTakt, "0");
    chooser.queueExport(dir.filePath("ohne.ngc").toStdString());
    prompter.messages.clear();
    exportItem->trigger();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_NE(prompter.messages[0].text.find("nicht eingerichtet"), std::string::npos) << prompter.messages[0].text;
    EXPECT_FALSE(QFile::exists(dir.filePath("ohne.ngc")));
}

TEST(HelpWindow, InstalledUnderAPrefixFindsThePagesInShare)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(QDir(prefix.path()).mkpath("bin"));
    ASSERT_TRUE(QDir(prefix.path()).mkpath("share/tarvelo/Doc"));
    QFile page(prefix.filePath("share/tarvelo/Doc/Index.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body><h1>Installiert</h1></body></html>");
    page.close();
    TFormAnleitung help;
    help.openHelp(prefix.filePath("bin"));
    EXPECT_EQ(help.browser()->source(), QUrl::fromLocalFile(prefix.filePath("share/tarvelo/Doc/Index.htm")));
}

} // namespace
} // namespace tarvelo::testing
