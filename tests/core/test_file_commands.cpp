/*
 * Tests drive FileCommands (new, open, append, save, save as, export and G-code opening) against a
 * real ScriptEditor, with a scripted prompter and file chooser standing in for the user. Before
 * each command a test queues the answers its question or dialog will get, then checks the editor's
 * lines, its change flag, the current file name and the messages the prompter recorded. The
 * fixture gives each test a fresh temporary folder, so files written by one test never meet
 * another's. The save-name rule is checked on its own, without the fixture.
 */
#include <gtest/gtest.h>

#include "core/file_commands.h"
#include "core/machine_settings.h"
#include "core/script_editor.h"
#include "scripted_file_chooser.h"
#include "scripted_prompter.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The default unsaved change: comparing editor.lines() against it shows whether a command kept the
// script or dropped it.
const Lines kChanged = {"N000 G91", "N001 G01  X10  Y0  Z0"};

class FileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tarvelo-files-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer in place, so pattern then holds the created
        // folder's name; a failed ASSERT in SetUp ends the test before any file is touched.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (fs::path(dir_) / name).string(); }
    // Binary mode writes the bytes unchanged, so CR LF and encoding bytes reach the file exactly
    // as given.
    void put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    // Reads the whole file in binary, so comparisons see the exact line endings and leading bytes.
    std::string get(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // A changed script that has not been saved yet.
    void change(const Lines& lines = kChanged)
    {
        editor.replaceLines(lines);
        // The flag is set by hand because replaceLines alone is not relied on to mark the script
        // changed, and the commands ask their save question only when it is set.
        editor.setGeaendert(true);
    }

    std::string dir_;
    testing::ScriptedPrompter prompter;
    testing::ScriptedFileChooser chooser;
    // Members are built in declaration order, so prompter and chooser exist before editor and
    // files take references to them.
    ScriptEditor editor{prompter};
    FileCommands files{editor, prompter, chooser};
};

// Only the text after the last dot of the file name counts as an extension; "job.v2.txt" becomes
// "job.v2.cnc".
TEST(SaveAsName, ExtensionBecomesCnc)
{
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"/tmp/job", "/tmp/job.cnc"},
        {"/tmp/job.txt", "/tmp/job.cnc"},
        {"/tmp/job.cnc", "/tmp/job.cnc"},
        {"/tmp/job.v2.cnc", "/tmp/job.v2.cnc"},
        {"/tmp/job.v2.txt", "/tmp/job.v2.cnc"},
        {"/tmp/ordner.neu/job", "/tmp/ordner.neu/job.cnc"}, // a dot in the folder is no extension
    };
    for (const auto& c : cases)
        EXPECT_EQ(withCncExtension(c.chosen), c.written) << c.chosen;
}

TEST_F(FileCommandsTest, NewAsksAboutChangesAndYesReallySaves)
{
    const struct {
        PromptAnswer answer;
        std::optional<std::string> saveAs; // the save dialog's answer (nullopt: cancelled)
        bool madeNew;
    } cases[] = {
        {PromptAnswer::Yes, "neu1", true},
        {PromptAnswer::Yes, std::nullopt, false}, // the save did not happen: keep the script
        {PromptAnswer::No, std::nullopt, true},
        {PromptAnswer::Cancel, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        change();
        prompter.messages.clear();
        prompter.queue(c.answer);
        // No file is loaded yet, so Yes can only save through the save dialog, and only then is a
        // dialog answer queued.
        if (c.answer == PromptAnswer::Yes)
            chooser.queueSave(c.saveAs ? std::optional(path(*c.saveAs)) : std::nullopt);
        files.neu();
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, "Änderungen am Programm übernehmen?");
        // A new script is the single line "N000 G91"; a kept one is still kChanged and still
        // marked changed.
        EXPECT_EQ(editor.lines(), c.madeNew ? Lines{"N000 G91"} : kChanged);
        EXPECT_EQ(editor.Geaendert(), !c.madeNew);
        if (c.saveAs) {
            // The dialog answer "neu1" gets ".cnc" appended, and every line is written with CR LF,
            // the last one included.
            EXPECT_EQ(get(*c.saveAs + ".cnc"), "N000 G91\r\nN001 G01  X10  Y0  Z0\r\n");
        }
        if (c.madeNew) {
            EXPECT_EQ(files.DateiName(), "");
        }
    }

    // An unchanged script is made new without a question; the next save asks for a name.
    editor.setGeaendert(false);
    prompter.messages.clear();
    files.neu();
    EXPECT_TRUE(prompter.messages.empty());
    // Counting from the current value shows that exactly one save dialog follows, because new left
    // no file name.
    const int shown = chooser.saveShown;
    files.speichern();
    EXPECT_EQ(chooser.saveShown, shown + 1);
}

TEST_F(FileCommandsTest, NewWithACurrentFileSavesThereFirst)
{
    put("alt.cnc", "N000 G91\r\n");
    ASSERT_TRUE(files.loadFile(path("alt.cnc")));
    change();
    prompter.queue(PromptAnswer::Yes);
    files.neu();
    // With a current file, Yes saves over it without any dialog.
    EXPECT_EQ(chooser.saveShown, 0);
    EXPECT_EQ(get("alt.cnc"), "N000 G91\r\nN001 G01  X10  Y0  Z0\r\n");
    EXPECT_EQ(editor.lines(), Lines{"N000 G91"});
}

// New loads nothing: the next file is written in the encoding of the last load.
TEST_F(FileCommandsTest, NewKeepsTheEncodingOfTheLastLoad)
{
    // The file starts with the UTF-8 byte order mark; that encoding is kept through new, so the
    // later save writes the mark again and ä as two bytes.
    put("utf8.cnc", "\xEF\xBB\xBFN000 G91\r\n");
    ASSERT_TRUE(files.loadFile(path("utf8.cnc")));
    files.neu();
    change({"N000 G91", "N001 REM l\xC3\xA4uft"});
    chooser.queueSave(path("neu"));
    ASSERT_TRUE(files.speichernUnter());
    EXPECT_EQ(get("neu.cnc"), "\xEF\xBB\xBFN000 G91\r\nN001 REM l\xC3\xA4uft\r\n");
}

TEST_F(FileCommandsTest, OpenAsksSavesThenShowsTheDialog)
{
    put("anderes.cnc", "N000 G91\r\nN001 M03\r\nN002 REM l\xE4uft\r\n"); // Windows-1252

    // Cancel: nothing happens, no dialog.
    change();
    prompter.queue(PromptAnswer::Cancel);
    files.oeffnen();
    EXPECT_EQ(chooser.openShown, 0);
    EXPECT_EQ(editor.lines(), kChanged);

    // Yes: saved first; cancelling the open dialog keeps the now saved script.
    prompter.queue(PromptAnswer::Yes);
    chooser.queueSave(path("gesichert"));
    files.oeffnen();
    // No open answer is queued; the dialog still counts as shown, and the script stays as it was
    // just saved.
    EXPECT_EQ(chooser.openShown, 1);
    EXPECT_EQ(editor.lines(), kChanged);
    EXPECT_FALSE(editor.Geaendert());
    // The save made "gesichert.cnc" the current file.
    EXPECT_EQ(files.DateiName(), path("gesichert.cnc"));

    // No: the changes are given up at once, also when the open dialog is then cancelled.
    change();
    prompter.queue(PromptAnswer::No);
    chooser.queueOpen(std::nullopt);
    files.oeffnen();
    EXPECT_EQ(editor.lines(), kChanged);
    EXPECT_FALSE(editor.Geaendert());

    // No: the chosen file replaces the script, its last line selected.
    change();
    prompter.queue(PromptAnswer::No);
    chooser.queueOpen(path("anderes.cnc"));
    files.oeffnen();
    EXPECT_EQ(editor.lines(), (Lines{"N000 G91", "N001 M03", "N002 REM läuft"}));
    // The selection is zero-based: 2 is the last of the three loaded lines, and M03 in the file
    // switches the spindle check on.
    EXPECT_EQ(editor.selected(), 2);
    EXPECT_TRUE(editor.SpindelEinCheck());
    EXPECT_FALSE(editor.Geaendert());
    EXPECT_EQ(files.DateiName(), path("anderes.cnc"));

    // Yes with a save that fails: the script is not given up for another file.
    fs::remove(path("anderes.cnc"));
    change();
    prompter.messages.clear();
    prompter.queue(PromptAnswer::Yes);
    chooser.queueSave(path("fehlt/job"));
    files.oeffnen();
    // The count stays at 3 from the two earlier No cases: a failed save stops before the open
    // dialog.
    EXPECT_EQ(chooser.openShown, 3);
    EXPECT_EQ(editor.lines(), kChanged);
    EXPECT_TRUE(editor.Geaendert());
}

TEST_F(FileCommandsTest, UnreadableFileChangesNothing)
{
    change();
    // With the flag cleared neither command asks about changes, so each goes straight to its
    // dialog and the only messages are the two load warnings.
    editor.setGeaendert(false);
    chooser.queueOpen(path("gibtsnicht.cnc"));
    files.oeffnen();
    chooser.queueOpen(path("gibtsnicht.cnc"));
    files.hinzuladen();
    ASSERT_EQ(prompter.messages.size(), 2u);
    for (const auto& message : prompter.messages) {
        EXPECT_EQ(message.caption, "Tarvelo!");
        EXPECT_EQ(message.icon, PromptIcon::Warning);
        // rfind from position 0 returns 0 only when the text starts with the prefix.
        EXPECT_EQ(message.text.rfind("Fehler beim Laden des Programms.\n", 0), 0u) << message.text;
        EXPECT_NE(message.text.find("gibtsnicht.cnc"), std::string::npos);
    }
    EXPECT_EQ(editor.lines(), kChanged);
    EXPECT_EQ(files.DateiName(), "");
}

TEST_F(FileCommandsTest, FailedSaveKeepsTheScriptAndTheChangeFlag)
{
    put("weg.cnc", "N000 G91\r\n");
    ASSERT_TRUE(files.loadFile(path("weg.cnc")));
    change();

    // The current file was deleted outside: Save shows the save dialog.
    fs::remove(path("weg.cnc"));
    // The folder "fehlt" does not exist, so writing fails and the message names the folder.
    chooser.queueSave(path("fehlt/job.cnc"));
    EXPECT_FALSE(files.speichern());
    EXPECT_EQ(chooser.saveShown, 1);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "Tarvelo!");
    EXPECT_EQ(prompter.messages[0].text.rfind("Fehler beim Speichern des Programms.\n", 0), 0u);
    EXPECT_NE(prompter.messages[0].text.find("Ordner"), std::string::npos) << prompter.messages[0].text;
    EXPECT_FALSE(files.SaveIO());
    EXPECT_TRUE(editor.Geaendert());
    EXPECT_EQ(editor.lines(), kChanged);

    // Closing after a failed save keeps the window.
    prompter.queue(PromptAnswer::Yes);
    chooser.queueSave(std::nullopt);
    // Yes followed by a cancelled save dialog leaves the script unsaved, so the window must stay
    // open; No gives up the changes and allows closing.
    EXPECT_FALSE(files.mayClose());
    prompter.queue(PromptAnswer::No);
    EXPECT_TRUE(files.mayClose());
}

TEST_F(FileCommandsTest, AppendKeepsTheFileNumbersAndMarksTheScriptChanged)
{
    // Five lines in the base file plus the appended file's lines after its leading "N000 G91" give
    // 5 + 2 = 7 lines, the appended ones keeping their N001 and N002.
    put("basis.cnc", "N000 G91\r\nN001 G04  P1\r\nN002 G04  P2\r\nN003 G04  P3\r\nN004 G04  P4\r\n");
    put("teil.cnc", "N000 G91\r\nN001 M07\r\nN002 G00  X1  Y1  Z1\r\n");
    ASSERT_TRUE(files.loadFile(path("basis.cnc")));
    chooser.queueOpen(path("teil.cnc"));
    files.hinzuladen();
    EXPECT_EQ(editor.count(), 7);
    EXPECT_EQ(editor.lines()[5], "N001 M07");
    EXPECT_EQ(editor.lines()[6], "N002 G00  X1  Y1  Z1");
    EXPECT_EQ(editor.selected(), 6);
    // M07 in the appended part switches the coolant check on; the current file name stays that of
    // the base file.
    EXPECT_TRUE(editor.KuehlungEinCheck());
    EXPECT_TRUE(editor.Geaendert());
    EXPECT_EQ(files.DateiName(), path("basis.cnc"));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(FileCommandsTest, EveryCommandComesBackAsItWasSaved)
{
    const Lines script = {"N000 G91",
                          "N001 G00  X5  Y-2,5  Z2",
                          "N002 G01  X10,478  Y0  Z0",
                          "N003 G01  X0  Y0  Z-1,25",
                          "N004 G02  R5  AW0  EW180",
                          "N005 G03  R2,5  AW90  EW270",
                          "N006 G04  P500",
                          "N007 REM Tür öffnen, Späne weg",
                          "N008 GT0 H10 Z1 A1 \"Größe 5\"",
                          "N009 L00 A N001  B N003  W3",
                          "N010 M03",
                          "N011 M05",
                          "N012 M07",
                          "N013 M09"};
    change(script);
    chooser.queueSave(path("alles"));
    ASSERT_TRUE(files.speichernUnter());
    // Resetting the editor after the save ensures the lines compared come from the reloaded file,
    // not from the editor's memory.
    editor.newScript();
    chooser.queueOpen(path("alles.cnc"));
    files.oeffnen();
    EXPECT_EQ(editor.lines(), script);
    EXPECT_TRUE(prompter.messages.empty());
}

// The dialog checks the name as typed; ".ngc" comes after it, so an existing
// "teil.ngc" behind a typed "teil" needs its own question.
TEST_F(FileCommandsTest, ExportAsksBeforeReplacingTheNameWithItsAddedExtension)
{
    change();
    put("teil.ngc", "old");
    // Travel per pulse is given as text with a decimal comma, the form the settings read.
    MachineSettings settings;
    for (Setting travel : {Setting::XTakt, Setting::YTakt, Setting::ZTakt})
        settings.setText(travel, "0,01");
    const struct {
        const char* typed;
        std::optional<PromptAnswer> answer; // none: no question expected
        bool replaced;
    } cases[] = {
        {"teil", PromptAnswer::No, false},
        {"teil", PromptAnswer::Yes, true},
        {"teil.ngc", std::nullopt, true}, // the dialog asked about this name itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from the same old content, so a changed file proves this case replaced
        // it.
        put("teil.ngc", "old");
        prompter.messages.clear();
        if (c.answer)
            prompter.queue(*c.answer);
        chooser.queueExport(path(c.typed));
        // The return value tells whether a file was written; the 100.0 is passed unchanged in
        // every call.
        EXPECT_EQ(files.exportieren(100.0, settings), c.replaced);
        EXPECT_EQ(get("teil.ngc") != "old", c.replaced);
        ASSERT_EQ(prompter.messages.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(prompter.messages[0].text,
                      "Die Datei \u201E" + path("teil.ngc") +
                          "\u201C gibt es bereits. Soll sie durch den exportierten G-Code ersetzt werden?");
            EXPECT_EQ(prompter.messages[0].buttons, PromptButtons::YesNo);
        }
    }
    // A new name is written without a question.
    chooser.queueExport(path("neu"));
    prompter.messages.clear();
    EXPECT_TRUE(files.exportieren(100.0, settings));
    EXPECT_TRUE(fs::exists(path("neu.ngc")));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(FileCommandsTest, GcodeFilesOpenAsTheDocumentEveryWayAndAScriptComesBackAfterNeuOrOpen)
{
    using Change = FileCommands::DocumentChange;
    std::vector<Change> changes;
    std::vector<std::string> used;
    // Both listeners only record, so the test can count each kind of document change and each file
    // reported as used.
    files.addDocumentListener([&](Change change) { changes.push_back(change); });
    files.setFileUsedListener([&](const std::string& p) { used.push_back(p); });
    put("teil.NGC", "G1 X1\n");
    put("teil.cnc", "N000 G91\r\n");
    // Before G-code is enabled a G-code name is read as a script.
    EXPECT_TRUE(files.loadFile(path("teil.NGC")));
    EXPECT_FALSE(files.gcodeJob().isOpen());
    EXPECT_EQ(editor.lines(), (Lines{"G1 X1"}));
    changes.clear();
    used.clear();

    MachineSettings settings;
    for (Setting travel : {Setting::XTakt, Setting::YTakt, Setting::ZTakt})
        settings.setText(travel, "0,25");
    // From here on G-code names open as a job converted with these settings instead of replacing
    // the script.
    files.openGcodeWith(settings);
    change();

    // Recent file, command line, dialog: no question, the changed script stays.
    EXPECT_TRUE(files.oeffnenDatei(path("teil.NGC")));
    EXPECT_TRUE(files.loadFile(path("teil.NGC")));
    chooser.queueGcode(path("teil.NGC"));
    EXPECT_TRUE(files.gcodeOeffnen());
    // The three ways each report one GcodeOpened and one used file, and none asks about the still
    // changed script.
    EXPECT_EQ(changes, std::vector<Change>(3, Change::GcodeOpened));
    EXPECT_EQ(used, Lines(3, path("teil.NGC")));
    ASSERT_TRUE(files.gcodeJob().isOpen());
    EXPECT_EQ(files.gcodeJob().path(), path("teil.NGC"));
    ASSERT_NE(files.gcodeJob().program(), nullptr);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(editor.lines(), kChanged);
    EXPECT_TRUE(editor.Geaendert());

    // Converted again only when a travel per pulse changed.
    EXPECT_FALSE(files.refreshGcode());
    settings.setText(Setting::XTakt, "0,5");
    EXPECT_TRUE(files.refreshGcode());
    EXPECT_EQ(changes.back(), Change::GcodeConverted);

    // A file that cannot be read changes nothing: its reason goes to the
    // caller, or into a box.
    changes.clear();
    std::string failure;
    // Given a string for the reason, loadFile puts it there and shows no box; oeffnenDatei shows
    // the same failure as a message.
    EXPECT_FALSE(files.loadFile(path("fehlt.ngc"), &failure));
    EXPECT_FALSE(failure.empty());
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_FALSE(files.oeffnenDatei(path("fehlt.ngc")));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "Tarvelo!");
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(used.size(), 3u); // a file not opened is not a recent one
    EXPECT_EQ(files.gcodeJob().path(), path("teil.NGC"));

    // The script is still marked changed, so new asks; No drops it, closes the G-code job and
    // shows the script again.
    prompter.queue(PromptAnswer::No);
    files.neu();
    EXPECT_EQ(changes, std::vector<Change>{Change::ScriptShown});
    EXPECT_FALSE(files.gcodeJob().isOpen());
    // Loading a ".cnc" file also reports ScriptShown, the second change recorded since the list
    // was cleared.
    EXPECT_TRUE(files.loadFile(path("teil.cnc")));
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes.back(), Change::ScriptShown);
}

} // namespace
} // namespace tarvelo
