// The main window's additions: undo and redo, the recent scripts, the export.
#include "main_window_fixture.h"

#include "core/recent_files.h"
#include "ui/info_windows/HelpWindow.h"

#include <QAction>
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
