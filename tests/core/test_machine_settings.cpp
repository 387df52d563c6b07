/*
 * Tests for reading and writing the machine settings file: machine texts, window state and zero
 * point go into one sectioned key=value file. The fixture gives each test a path in a fresh
 * temporary folder. put writes raw bytes there and contents reads them back, so tests can set line
 * endings and odd bytes exactly. scribbled fills every setting with a marker, so a test can see
 * which fields a load actually set. The tests cover the defaults of each entry point, section
 * order, unknown lines kept, a refused signal pause, write errors and where the file is found.
 */
#include "core/file_error.h"
#include "core/machine_settings.h"
#include "core/numbers.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <unistd.h>

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

class MachineSettingsFile : public ::testing::Test {
protected:
    // SetUp runs after the members are initialized, so dir_ already names the folder; the file at
    // path_ does not exist until a test writes it.
    void SetUp() override { path_ = (dir_ / "tarvelo.ini").string(); }

    // Binary mode keeps "\r\n" and embedded NUL bytes as given; the temporary stream closes at the
    // end of the statement, so the bytes are on disk before the next call.
    void put(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string contents() const
    {
        std::ifstream in(path_, std::ios::binary);
        // Reads the whole file byte for byte; the empty braces make the end iterator. A missing
        // file gives an empty string.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Every text set to something no file or default holds.
    static MachineSettings scribbled()
    {
        MachineSettings settings;
        for (const auto& info : settingTable())
            settings.setText(info.field, "scribble");
        return settings;
    }

    // folder_ must stay declared before dir_: dir_ binds to its path during member initialization.
    test::TempFolder folder_{"tarvelo-settings"};
    const fs::path& dir_ = folder_.path();
    std::string path_;
};

TEST_F(MachineSettingsFile, StartWithoutFileUsesTheStartDefaults)
{
    auto settings = scribbled();
    // Start loading sets every field, so any "scribble" left afterwards would mean a field was
    // skipped. With no file, the port is 888, the signal pause 250 and all others "0".
    const StartSettings start = loadAllSettings(path_, settings);
    for (const auto& info : settingTable()) {
        const char* expected = info.field == Setting::PortAdresse   ? "888"
                               : info.field == Setting::SignalPause ? "250"
                                                                    : "0";
        EXPECT_EQ(settings.text(info.field), expected) << info.name;
    }
    EXPECT_EQ(start.zeroPoint.x, "5");
    EXPECT_EQ(start.zeroPoint.y, "5");
    EXPECT_TRUE(start.zeroPoint.visible);
    EXPECT_EQ(start.window.width, 640);
    EXPECT_EQ(start.window.height, 460);
    EXPECT_EQ(start.window.zoom, 5);
    EXPECT_FALSE(start.window.toolbar);
    EXPECT_FALSE(fs::exists(path_)); // reading never creates the file
}

TEST_F(MachineSettingsFile, CancelWithoutPortSectionUsesTheRereadDefaults)
{
    put("[X-Achse]\r\nxRechts=32\r\nxTakt-Weg=0,5\r\n");
    auto settings = scribbled();
    // Rereading uses its own defaults for missing keys: the signal pause becomes "0" here, not the
    // 250 used at start. The keys that are present are taken as written, comma included.
    rereadMachineSettings(path_, settings);
    EXPECT_EQ(settings.text(Setting::PortAdresse), "888");
    EXPECT_EQ(settings.text(Setting::SignalPause), "0");
    EXPECT_EQ(settings.text(Setting::SensorNull), "0");
    EXPECT_EQ(settings.text(Setting::XRe), "32");
    EXPECT_EQ(settings.text(Setting::XTakt), "0,5");
    EXPECT_EQ(settings.text(Setting::XLi), "0");
    EXPECT_EQ(settings.text(Setting::Sonder2), "0");
}

TEST_F(MachineSettingsFile, NewFileGetsItsSectionsInTheOrderTheyAreFirstWritten)
{
    // A default-built MachineSettings holds other values than the load defaults (SensorNull 120,
    // SignalPause 200), and those are what get written. Each section appears where it is first
    // written: machine sections, then Zoom, Fenster and Toolbar from the window save, then
    // NullPunkt.
    ASSERT_EQ(saveMachineSettings(path_, MachineSettings{}), SaveResult::Saved);
    saveWindowState(path_, {480, 700, 9, true});
    saveZeroPoint(path_, {"12", "-3", false});
    EXPECT_EQ(contents(), "[Portadresse]\r\nLPT=888\r\nSensorNull=120\r\nSignalPause=200\r\n"
                          "[X-Achse]\r\nxRechts=8\r\nxLinks=4\r\nxSens=60\r\nxSpindelspiel=1\r\n"
                          "xTakt-Weg=0,04347826087\r\n"
                          "[Z-Achse]\r\nzAuf=16\r\nzAb=2\r\nzSens=248\r\nzSpindelspiel=3\r\n"
                          "zTakt-Weg=0,25\r\n"
                          "[Y-Achse]\r\nyVor=1\r\nyZurueck=32\r\nySens=88\r\nySpindelspiel=2\r\n"
                          "yTakt-Weg=0,04347826087\r\n"
                          "[Sonderfunktionen]\r\nSpindelEin=8\r\nKuehlungEin=8\r\n"
                          "[Zoom]\r\nPosition=9\r\n"
                          "[Fenster]\r\nHoehe=480\r\nWeite=700\r\n"
                          "[Toolbar]\r\nChecked=1\r\n"
                          "[NullPunkt]\r\nX=12\r\nY=-3\r\nChecked=0\r\n");
}

TEST_F(MachineSettingsFile, SavedTextsComeBackUnchanged)
{
    MachineSettings typed;
    typed.setText(Setting::ZTakt, "0,25");
    typed.setText(Setting::XRe, "256");
    typed.setText(Setting::Sonder1, "nonsense"); // stored as typed, fails only when used
    ASSERT_EQ(saveMachineSettings(path_, typed), SaveResult::Saved);
    EXPECT_NE(contents().find("zTakt-Weg=0,25\r\n"), std::string::npos);

    auto loaded = scribbled();
    loadAllSettings(path_, loaded);
    auto reread = scribbled();
    rereadMachineSettings(path_, reread);
    for (const auto& info : settingTable()) {
        EXPECT_EQ(loaded.text(info.field), typed.text(info.field)) << info.name;
        EXPECT_EQ(reread.text(info.field), typed.text(info.field)) << info.name;
    }
    // The stored "0,25" converts only here, with the comma as decimal separator.
    EXPECT_DOUBLE_EQ(loaded.decimal(Setting::ZTakt), 0.25);
    EXPECT_THROW(loaded.integer(Setting::Sonder1), ConversionError);
}

TEST_F(MachineSettingsFile, OnlyASignalPauseOfExactlyZeroIsRefused)
{
    MachineSettings settings;
    settings.setText(Setting::SignalPause, "0");
    // A refused save writes nothing: the file is not created here and is left byte for byte below.
    EXPECT_EQ(saveMachineSettings(path_, settings), SaveResult::RefusedSignalPause);
    EXPECT_FALSE(fs::exists(path_));

    const std::string before = "[Portadresse]\r\nSignalPause=250\r\n";
    put(before);
    EXPECT_EQ(saveMachineSettings(path_, settings), SaveResult::RefusedSignalPause);
    EXPECT_EQ(contents(), before);

    // Only the exact text "0" is refused; "00" and an empty pause are saved as typed.
    for (const char* passes : {"00", ""}) {
        settings.setText(Setting::SignalPause, passes);
        EXPECT_EQ(saveMachineSettings(path_, settings), SaveResult::Saved) << passes;
        EXPECT_NE(contents().find(std::string("\r\nSignalPause=") + passes + "\r\n"),
                  std::string::npos)
            << passes;
    }
}

TEST_F(MachineSettingsFile, WindowAndZeroPointKeysReadLikeProfileValues)
{
    struct Case {
        const char* file;
        long long height;
        long long width;
        bool toolbar;
    };
    // A height that is no number or is empty falls back to 460, "0x200" reads as hex 512, and a
    // missing width gives 640. Checked=2 counts as true, while "ja" counts as false.
    const Case cases[] = {
        {"[Fenster]\nHoehe=abc\nWeite=800\n[Toolbar]\nChecked=2\n", 460, 800, true},
        {"[Fenster]\nHoehe=0x200\n[Toolbar]\nChecked=0\n", 512, 640, false},
        {"[Fenster]\nHoehe=\n[Toolbar]\nChecked=ja\n", 460, 640, false},
    };
    for (const auto& c : cases) {
        put(c.file);
        MachineSettings settings;
        const auto start = loadAllSettings(path_, settings);
        EXPECT_EQ(start.window.height, c.height) << c.file;
        EXPECT_EQ(start.window.width, c.width) << c.file;
        EXPECT_EQ(start.window.toolbar, c.toolbar) << c.file;
    }
}

TEST_F(MachineSettingsFile, LowerCaseZeroPointSectionIsFoundByAllThreeKeys)
{
    // The lower-case section and keys are matched. A later save keeps the file's own spelling
    // rather than writing "NullPunkt".
    put("[nullpunkt]\r\nx=20\r\ny=30\r\nchecked=0\r\n");
    MachineSettings settings;
    const auto start = loadAllSettings(path_, settings);
    EXPECT_EQ(start.zeroPoint.x, "20");
    EXPECT_EQ(start.zeroPoint.y, "30");
    EXPECT_FALSE(start.zeroPoint.visible);

    saveZeroPoint(path_, {"1", "2", true});
    EXPECT_EQ(contents(), "[nullpunkt]\r\nx=1\r\ny=2\r\nchecked=1\r\n");
}

TEST_F(MachineSettingsFile, UnknownLinesSurviveEveryWrite)
{
    const std::string unknown[] = {
        "; hand-written notes\r\n",
        "[Simulator]\nSpeed=12\nDeadSensor=Y\n\n",
        "Werkzeug=3 mm\r\n",
        "[Letzte Dateien]\r\nDatei1=C:\\Fräsen\\Schild.cnc\r\n",
    };
    // The unknown parts sit before the first section, inside Portadresse, in a section with bare
    // "\n" endings and a blank line, and in a section with non-ASCII text.
    put(unknown[0] + "[Portadresse]\r\nLPT=632\r\n" + unknown[2] + unknown[1] + unknown[3]);
    saveMachineSettings(path_, MachineSettings{});
    saveWindowState(path_, WindowSettings{});
    saveZeroPoint(path_, ZeroPointSettings{});
    const auto after = contents();
    for (const auto& lines : unknown)
        EXPECT_NE(after.find(lines), std::string::npos) << lines;
    EXPECT_EQ(after.find("LPT=632"), std::string::npos);
    // The rewritten Portadresse starts right after the leading comment line. LPT is replaced in
    // place, the unknown key keeps its position, and the missing keys follow it.
    EXPECT_EQ(after.find("[Portadresse]\r\nLPT=888\r\nWerkzeug=3 mm\r\n"
                         "SensorNull=120\r\nSignalPause=200\r\n"),
              unknown[0].size());
}

TEST_F(MachineSettingsFile, GarbageFileNeverStopsTheProgram)
{
    // The data begins with a NUL byte, so the length is passed: sizeof minus the terminator keeps
    // every byte, while std::string(junk) would stop at once.
    const char junk[] = "\0\x01\xff[[[]]=\n=\n[\nxRechts\n[Fenster]\nHoehe=600\n";
    put(std::string(junk, sizeof junk - 1));
    MachineSettings settings;
    StartSettings start;
    ASSERT_NO_THROW(start = loadAllSettings(path_, settings));
    EXPECT_EQ(settings.text(Setting::XRe), "0");
    EXPECT_EQ(start.window.height, 600);
    EXPECT_EQ(saveMachineSettings(path_, settings), SaveResult::Saved);
    loadAllSettings(path_, settings);
    // The pause loaded by default (250) survives a save and a reload of the garbage file.
    EXPECT_EQ(settings.text(Setting::SignalPause), "250");
}

TEST_F(MachineSettingsFile, RefusedWriteNamesTheFile)
{
    // Root is not stopped by folder permissions, so the refusal could not happen.
    if (getuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    put("[Portadresse]\r\nLPT=888\r\n");
    // With write permission taken from the folder, the save must fail with a FileError. The old
    // file must keep its contents.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    try {
        saveWindowState(path_, WindowSettings{});
        ADD_FAILURE() << "the write should have been refused";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find(path_), std::string::npos) << e.what();
    }
    // Owner write access comes back before the file is checked.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(contents(), "[Portadresse]\r\nLPT=888\r\n");
}

TEST(MachineSettings, ConvertsTextsAtTheMomentOfUse)
{
    MachineSettings settings;
    EXPECT_EQ(settings.integer(Setting::PortAdresse), 888);
    EXPECT_DOUBLE_EQ(settings.decimal(Setting::ZTakt), 0.25);
    settings.setText(Setting::XRe, "acht");
    EXPECT_THROW(settings.integer(Setting::XRe), ConversionError);
    settings.setText(Setting::XTakt, "0.04"); // the travel is written with a comma
    EXPECT_THROW(settings.decimal(Setting::XTakt), ConversionError);

    // The status register text is the port number plus one (888 gives 889). A hex or empty port
    // comes back unchanged.
    const std::pair<const char*, const char*> status[] = {
        {"888", "889"}, {"632", "633"}, {"0x378", "0x378"}, {"", ""},
    };
    for (const auto& [port, expected] : status) {
        settings.setText(Setting::PortAdresse, port);
        EXPECT_EQ(settings.statusRegisterText(), expected) << port;
    }
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // A null value unsets the variable. The previous value, if any, is kept in old_ so the
    // destructor can restore it or unset the variable again.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    // Copying is deleted so that only one object restores the variable.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // name_ is not owned; the caller's string must outlive the object, as the literals here do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(MachineSettingsFile, SettingsFileLocation)
{
    const auto exeDir = (dir_ / "bin").string();
    fs::create_directory(exeDir);
    ScopedEnv home("HOME", (dir_ / "home").c_str());
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", (dir_ / "xdg").c_str());
        // An absolute XDG_CONFIG_HOME puts the file under its tarvelo folder.
        EXPECT_EQ(settingsFilePath("", exeDir), (dir_ / "xdg" / "tarvelo" / "tarvelo.ini").string());
    }
    // An unset, empty or relative XDG_CONFIG_HOME falls back to HOME/.config.
    for (const char* unsetOrEmpty : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        ScopedEnv xdg("XDG_CONFIG_HOME", unsetOrEmpty);
        EXPECT_EQ(settingsFilePath("", exeDir),
                  (dir_ / "home" / ".config" / "tarvelo" / "tarvelo.ini").string());
    }
    // An existing tarvelo.ini beside the executable wins over the configuration folder, and an
    // explicit path wins over both.
    std::ofstream(fs::path(exeDir) / "tarvelo.ini") << "[Portadresse]\r\n";
    EXPECT_EQ(settingsFilePath("", exeDir), (fs::path(exeDir) / "tarvelo.ini").string());
    EXPECT_EQ(settingsFilePath("/elsewhere/my.ini", exeDir), "/elsewhere/my.ini");

    // The configuration folder does not exist yet: the first write makes it.
    fs::remove(fs::path(exeDir) / "tarvelo.ini");
    // With the file beside the executable removed, the path points into a configuration folder
    // that does not exist yet. The save must create it, and reading it back gives the default zero
    // point X of "5".
    const auto fresh = settingsFilePath("", exeDir);
    saveZeroPoint(fresh, ZeroPointSettings{});
    MachineSettings settings;
    EXPECT_EQ(loadAllSettings(fresh, settings).zeroPoint.x, "5");
    EXPECT_TRUE(fs::exists(fresh));
}

} // namespace
} // namespace tarvelo
