// A first start without a settings file: the example machine's settings are
// written to the usual place and the window starts from them.
#include "main_window_fixture.h"

#include "core/file_error.h"
#include "core/ini_file.h"
#include "ui/platform/FirstStart.h"

#include <QLabel>
#include <QStatusBar>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarvelo::testing {
namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes so that two reads can be compared exactly; if the file cannot be
// opened the result is an empty string.
std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// XDG_CONFIG_HOME points into the test's folder for the test's time.
class FirstStartTest : public MainWindowTest {
protected:
    // Both the old value and whether it was set are kept, because an empty value and an unset
    // variable differ and the destructor must restore the right one. Setting the variable here,
    // before each test body runs, moves the usual settings place into the test's own "config"
    // folder.
    FirstStartTest() : saved_(qgetenv("XDG_CONFIG_HOME")), hadValue_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
    }
    ~FirstStartTest() override
    {
        // Restores the environment so that later tests in the same process see the caller's
        // XDG_CONFIG_HOME again.
        if (hadValue_)
            qputenv("XDG_CONFIG_HOME", saved_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    // The usual place: no --ini, no tarvelo.ini beside the executable.
    std::string usualPlace() const { return settingsFilePath({}, dir.filePath("bin").toStdString()); }

private:
    QByteArray saved_;
    bool hadValue_;
};

TEST_F(FirstStartTest, ExampleMachineIsWrittenToTheUsualPlaceAndKeptAfterClose)
{
    const std::string ini = usualPlace();
    // With XDG_CONFIG_HOME set by the fixture, the usual place resolves to
    // config/tarvelo/tarvelo.ini under the test folder.
    ASSERT_EQ(ini, dir.filePath("config/tarvelo/tarvelo.ini").toStdString());

    // The note is returned only when the example settings were actually written; the second call
    // further down returns nothing.
    const auto note = startFromExampleSettings(ini);
    ASSERT_TRUE(note);
    EXPECT_EQ(*note, "Erster Start: Einstellungen der Beispielmaschine übernommen");
    {
        // The window lives only inside this block, so it is gone before the file is read below and
        // its close-time writes are already on disk.
        auto window = start({}, ini);
        showStartNote(*window, *note, ini);
        // The machine values are the example's, not "0".
        EXPECT_EQ(settings.text(Setting::XTakt), "0,04347826087");
        EXPECT_EQ(settings.text(Setting::ZTakt), "0,25");
        EXPECT_EQ(settings.text(Setting::XSens), "60");
        EXPECT_EQ(settings.text(Setting::Sonder1), "64");
        EXPECT_TRUE(prompter.messages.empty());

        const auto* label = window->statusBar()->findChild<QLabel*>(QStringLiteral("StartHinweis"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QStringLiteral("Erster Start: Einstellungen der Beispielmaschine übernommen"));
        EXPECT_TRUE(label->isVisible());
        EXPECT_TRUE(label->toolTip().contains(QString::fromStdString(ini)));
        // close() must return true here, because closing is what writes the window state that is
        // checked afterwards.
        ASSERT_TRUE(window->close());
    }
    // After close the file holds the example machine, its simulator and port,
    // and the window state.
    const IniFile file(ini);
    EXPECT_EQ(file.readString("Maschine", "Anschluss", ""), "sim");
    EXPECT_EQ(file.readString("Simulator", "XImpulseProSekunde", ""), "230");
    EXPECT_EQ(file.readString("X-Achse", "xTakt-Weg", ""), "0,04347826087");
    EXPECT_EQ(file.readString("NullPunkt", "Y", ""), "40");
    // A nonzero width shows that closing added the window state on top of the example machine's
    // values.
    EXPECT_NE(file.readInteger("Fenster", "Weite", 0), 0);

    // The next start is no first start and changes nothing.
    const std::string before = contents(ini);
    EXPECT_FALSE(startFromExampleSettings(ini));
    EXPECT_EQ(contents(ini), before);
}

TEST_F(FirstStartTest, AnythingAlreadyInTheSettingsFilesPlaceIsLeftAlone)
{
    const std::string ini = usualPlace();
    // The parent folder is created first so that each case can put its object right at the
    // settings path.
    fs::create_directories(fs::path(ini).parent_path());
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
    };
    // Each case occupies the path with something other than a missing file: a user file, a folder,
    // and a link whose target does not exist.
    const Case cases[] = {
        {"file of the user", [](const std::string& p) { std::ofstream(p) << "[X-Achse]\nxTakt-Weg=0,1\n"; }},
        {"folder", [](const std::string& p) { fs::create_directory(p); }},
        {"dangling link", [](const std::string& p) { fs::create_symlink(p + ".nirgends", p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(ini);
        EXPECT_FALSE(startFromExampleSettings(ini));
        // The dangling link must not be followed: writing through it would create its ".nirgends"
        // target next to it.
        EXPECT_FALSE(fs::exists(fs::path(ini).parent_path() / "tarvelo.ini.nirgends"));
        // Only the user-file case leaves a regular file; for the folder and the link there are no
        // contents to compare.
        if (fs::is_regular_file(ini)) {
            EXPECT_EQ(contents(ini), "[X-Achse]\nxTakt-Weg=0,1\n");
        }
        // Removes the file, the empty folder or the link itself (not its target), so the next case
        // starts from an empty place.
        fs::remove(ini);
    }
}

TEST_F(FirstStartTest, AnUnwritablePlaceIsReportedWithThePath)
{
    // A plain file named "config" sits where the folder should be, so the folders for the settings
    // file cannot be created.
    writeFile("config", "eine Datei, kein Ordner");
    const std::string ini = usualPlace();
    try {
        startFromExampleSettings(ini);
        FAIL() << "no error for " << ini;
    } catch (const FileError& error) {
        // The error must name the settings file's path, not the blocking "config" file.
        EXPECT_EQ(error.path(), ini);
    }
}

} // namespace
} // namespace tarvelo::testing
