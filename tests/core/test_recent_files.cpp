/*
 * Tests the list of recently used script paths, which RecentFiles keeps in the INI settings file,
 * and how FileCommands and openRecent feed and use it. Each test gets a fresh temporary folder
 * whose settings file already holds an unrelated Zoom entry, so the tests can see that writing the
 * list leaves other sections alone. The scripted prompter and file chooser take queued answers and
 * paths before the call that consumes them, and they record every message for checking.
 */
#include <gtest/gtest.h>

#include "core/file_commands.h"
#include "core/ini_file.h"
#include "core/recent_files.h"
#include "core/script_editor.h"
#include "scripted_file_chooser.h"
#include "scripted_prompter.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

class RecentFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tarvelo-recent-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer itself and returns null on failure, so the
        // pattern must be a writable string.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The Zoom entry exists only so later checks can confirm it survives saves of the list.
        std::ofstream(ini(), std::ios::binary) << "[Zoom]\r\nPosition=7\r\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (fs::path(dir_) / name).string(); }
    std::string ini() const { return path("tarvelo.ini"); }
    std::string script(const std::string& name) const
    {
        // Each call overwrites the named file with the same two-line script and returns its full
        // path.
        std::ofstream(path(name), std::ios::binary) << "N000 G91\r\nN001 M03\r\n";
        return path(name);
    }

    std::string dir_;
    testing::ScriptedPrompter prompter;
    testing::ScriptedFileChooser chooser;
    // Members are built in declaration order, so prompter and chooser must stay above the editor
    // and FileCommands that take them.
    ScriptEditor editor{prompter};
    FileCommands files{editor, prompter, chooser};
};

TEST_F(RecentFilesTest, NewestFirstOnceOnlyAtMostEightAndKeptInTheSettingsFile)
{
    RecentFiles recent(ini());
    // Trace: nine adds leave 9 down to 2, because the list holds eight and drops the oldest,
    // 1.cnc.
    for (int i = 1; i <= 9; ++i)
        ASSERT_TRUE(recent.add("/p/" + std::to_string(i) + ".cnc"));
    // Adding 5.cnc again moves it to the front instead of listing it twice.
    ASSERT_TRUE(recent.add("/p/5.cnc"));
    // The path is kept with its blanks, not trimmed. This add pushes the list past eight again, so
    // 2.cnc drops out.
    ASSERT_TRUE(recent.add(" /p/with blanks .cnc "));
    const Paths expected = {" /p/with blanks .cnc ", "/p/5.cnc", "/p/9.cnc", "/p/8.cnc",
                            "/p/7.cnc",              "/p/6.cnc", "/p/4.cnc", "/p/3.cnc"};
    EXPECT_EQ(recent.paths(), expected);

    // A fresh start reads the same list; the rest of the file is untouched.
    EXPECT_EQ(RecentFiles(ini()).paths(), expected);
    // The list was saved without disturbing the Zoom entry written in SetUp.
    EXPECT_EQ(IniFile(ini()).readInteger("Zoom", "Position", 0), 7);

    ASSERT_TRUE(recent.remove("/p/9.cnc"));
    // remove writes through at once, so a fresh instance reads only 7 entries.
    EXPECT_EQ(RecentFiles(ini()).paths().size(), 7u);
    EXPECT_FALSE(recent.add("/p/line\nbreak.cnc")); // cannot be one line of the file
    EXPECT_EQ(recent.paths().size(), 7u);
}

TEST_F(RecentFilesTest, OpeningLoadingAndSavingFeedTheList)
{
    RecentFiles recent(ini());
    // The listener adds each path that FileCommands reports as used.
    files.setFileUsedListener([&](const std::string& p) { recent.add(p); });

    const std::string a = script("a.cnc");
    chooser.queueOpen(a);
    files.oeffnen();
    ASSERT_TRUE(files.loadFile(script("b.cnc")));
    chooser.queueSave(path("c.txt"));
    ASSERT_TRUE(files.speichernUnter());
    // Loading this path fails, so it is never reported and never listed. The list shows c.cnc for
    // the chosen c.txt.
    chooser.queueOpen(path("missing.cnc")); // fails to load: not listed
    files.oeffnen();

    EXPECT_EQ(recent.paths(), (Paths{path("c.cnc"), path("b.cnc"), a}));
}

TEST_F(RecentFilesTest, ChosenEntryOpensAfterTheSaveQuestionOrIsDroppedWhenGone)
{
    RecentFiles recent(ini());
    const std::string a = script("a.cnc");
    recent.add(path("gone.cnc"));
    recent.add(a);

    editor.replaceLines({"N000 G91", "N001 M05"});
    editor.setGeaendert(true);
    // Cancel at the save question stops openRecent. It returns false and the unsaved lines stay in
    // the editor.
    prompter.queue(PromptAnswer::Cancel);
    EXPECT_FALSE(openRecent(a, recent, files, prompter));
    EXPECT_EQ(editor.count(), 2);
    EXPECT_EQ(editor.lines()[1], "N001 M05");

    // No discards the changes, and the chosen file loads and becomes the current file name.
    prompter.queue(PromptAnswer::No);
    ASSERT_TRUE(openRecent(a, recent, files, prompter));
    EXPECT_EQ(editor.lines()[1], "N001 M03");
    EXPECT_EQ(files.DateiName(), a);
    EXPECT_FALSE(editor.Geaendert());

    prompter.messages.clear();
    // A missing file produces exactly one message. Its entry is dropped both in memory and in the
    // settings file, while the open script is kept.
    EXPECT_FALSE(openRecent(path("gone.cnc"), recent, files, prompter));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, recentFileMissingMessage(path("gone.cnc")));
    EXPECT_EQ(recent.paths(), (Paths{a}));
    EXPECT_EQ(RecentFiles(ini()).paths(), (Paths{a}));
    EXPECT_EQ(files.DateiName(), a); // the open script stays
}

// A folder, a pipe or a device under a listed name is no missing file: the
// message says what it is, and nothing is read from it (a pipe would block).
TEST_F(RecentFilesTest, ChosenEntryThatIsNoFileSaysWhatItIs)
{
    // The folder and the FIFO are made in the test folder. /dev/zero is a character device on
    // Linux.
    fs::create_directory(path("ordner.cnc"));
    ASSERT_EQ(::mkfifo(path("pipe.cnc").c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* text;
    } cases[] = {
        {path("ordner.cnc"), "ein Ordner"},
        {path("pipe.cnc"), "eine Pipe (FIFO)"},
        {"/dev/zero", "ein Ger\u00E4t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        RecentFiles recent(ini());
        recent.add(c.path);
        prompter.messages.clear();
        // Each kind is refused with one message and its entry removed. Because the editor stays
        // empty, nothing was read from the node.
        EXPECT_FALSE(openRecent(c.path, recent, files, prompter));
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text,
                  "\u201E" + c.path + "\u201C ist keine gew\u00F6hnliche Datei, sondern " + c.text +
                      ", und kann nicht als Programm ge\u00F6ffnet werden. Der Eintrag wird aus der "
                      "Liste der zuletzt verwendeten Dateien entfernt.");
        EXPECT_TRUE(recent.paths().empty());
        EXPECT_EQ(editor.count(), 0); // nothing loaded
    }
}

} // namespace
} // namespace tarvelo
