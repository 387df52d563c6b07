/*
 * Tests for IniFile, run against real files in a temporary folder. Each test writes raw bytes with
 * put, builds an IniFile on the path, and then checks either the values read back or, through
 * contents, the exact bytes a write leaves. Reads of a missing or unreadable file fall back to the
 * given defaults. Failed writes must throw FileError naming the path and leave the old file
 * untouched.
 */
#include "core/file_error.h"
#include "core/ini_file.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
protected:
    // Only the path is set here and no file is created, so each test starts with the file missing
    // until it calls put.
    void SetUp() override { path_ = (dir_ / "tarvelo.ini").string(); }

    void put(const std::string& bytes) const
    {
        // Binary mode keeps every CR byte as given. The temporary stream closes at the end of the
        // statement, so the bytes are on disk before any IniFile opens the path.
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    std::string contents() const
    {
        std::ifstream in(path_, std::ios::binary);
        // Reads the whole file byte for byte; if the file cannot be opened the result is an empty
        // string.
        return {std::istreambuf_iterator<char>(in), {}};
    }

    test::TempFolder folder_{"tarvelo-ini"};
    // This binds to a member of folder_, so folder_ must stay declared above it: members are
    // initialised in declaration order.
    const fs::path& dir_ = folder_.path();
    std::string path_;
};

TEST_F(IniFileTest, ReadsValuesTheWayProfileFilesDo)
{
    put("stray=before any section\r\n"
        "; comment=not a key\r\n"
        "[Portadresse]\r\n"
        "LPT=888\r\n"
        "  SensorNull \t=\t 120  \r\n"
        "Quoted=\"0,25\"\n"
        "Single='a b'\n"
        "Mismatch=\"abc'\n"
        "Lone=\"\n"
        "Empty=\n"
        "Equals=a=b\n"
        "garbage line without equals\n"
        "Umlaut=Kühlung\n"
        "[ X-Achse ]\n"
        "xRechts=8\n"
        "[portadresse]\n"
        "LPT=632\n"
        "Late=only in the repeat\n"
        "[Zoom]\n"
        "Position=7");
    const IniFile ini(path_);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Each row gives a section, a key and the value expected; "default" marks a lookup that must
    // find nothing.
    const Case cases[] = {
        {"Portadresse", "LPT", "888"},          // the first of two equal sections wins
        {"PORTADRESSE", "lpt", "888"},          // names compare without case
        {"Portadresse", "SensorNull", "120"},   // blanks and tabs trimmed
        {"Portadresse", "Quoted", "0,25"},      // one pair of quotes removed
        {"Portadresse", "Single", "a b"},
        {"Portadresse", "Mismatch", "\"abc'"},  // quotes that do not match stay
        {"Portadresse", "Lone", "\""},
        {"Portadresse", "Empty", ""},           // an empty value is no missing key
        {"Portadresse", "Equals", "a=b"},
        {"Portadresse", "Umlaut", "Kühlung"},   // bytes pass unchanged
        {"Portadresse", "Late", "default"},     // the repeated section is ignored
        {"Portadresse", "stray", "default"},    // keys above the first section belong nowhere
        {"Portadresse", "; comment", "default"},
        {"X-Achse", "xRechts", "8"},
        {"Zoom", "Position", "7"},              // last line without a line end
        {"Zoom", "Missing", "default"},
        {"Nosuch", "LPT", "default"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, "default"), c.expected)
            << c.section << "/" << c.key;
}

TEST_F(IniFileTest, ReadsIntegersAndBooleans)
{
    // Pairs of field text and expected result, read with a default of -1. Decimal, 0x or 0X hex,
    // one sign, outer blanks and one pair of quotes are accepted. Trailing junk, a doubled sign, a
    // comma or an overflowing value gives the default, while the smallest long long still parses.
    const std::pair<const char*, long long> integers[] = {
        {"512", 512}, {"0x200", 512}, {"0X1f", 31}, {"-5", -5}, {"+7", 7}, {" 42 ", 42},
        {"'12'", 12}, {"007", 7}, {"abc", -1}, {"", -1}, {"12abc", -1}, {"0x", -1},
        {"0xg", -1}, {"--5", -1}, {"1,5", -1}, {"99999999999999999999", -1},
        {"-9223372036854775808", std::numeric_limits<long long>::min()},
    };
    for (const auto& [text, expected] : integers) {
        // Every round rewrites the file and builds a fresh IniFile, so no earlier value can leak
        // into the next read.
        put(std::string("[Fenster]\r\nHoehe=") + text + "\r\n");
        EXPECT_EQ(IniFile(path_).readInteger("Fenster", "Hoehe", -1), expected) << text;
    }

    // Rows of text, default and expected result: any integer other than zero reads true and 0
    // reads false. Text that is not an integer, or is empty, returns the default either way.
    const std::tuple<const char*, bool, bool> booleans[] = {
        {"1", false, true}, {"2", false, true}, {"0x10", false, true}, {"-1", false, true},
        {"0", true, false}, {"abc", true, true}, {"abc", false, false}, {"", true, true},
    };
    for (const auto& [text, defaultValue, expected] : booleans) {
        put(std::string("[Toolbar]\r\nChecked=") + text + "\r\n");
        EXPECT_EQ(IniFile(path_).readBool("Toolbar", "Checked", defaultValue), expected)
            << text << " default " << defaultValue;
    }
}

TEST_F(IniFileTest, MissingOrUnreadableFileGivesDefaults)
{
    EXPECT_EQ(IniFile(path_).readString("Portadresse", "LPT", "888"), "888");
    EXPECT_EQ(IniFile(path_).readInteger("Fenster", "Hoehe", 460), 460);
    // A folder at the path makes the file unreadable rather than just absent; the reads must still
    // give their defaults.
    fs::create_directory(path_); // a folder where the file should be
    EXPECT_EQ(IniFile(path_).readString("Portadresse", "LPT", "888"), "888");
    EXPECT_TRUE(IniFile(path_).readBool("NullPunkt", "Checked", true));
}

TEST_F(IniFileTest, ReplacesAValueInPlaceAndKeepsEveryOtherByte)
{
    const std::string before = "\xEF\xBB\xBF; Tarvelo\r\n"
                               "[Portadresse]\r\n"
                               "LPT=888\n"
                               "  signalpause = 250 \r\n"
                               "\r\n"
                               "[Simulator]\n"
                               "Speed=12\tmm/s\n"
                               "odd line\r\n"
                               "[Zoom]\r\n"
                               "Position=5";
    put(before);
    IniFile ini(path_);
    // The section and key are matched without case. The rewritten line keeps the file's spelling
    // "signalpause", loses its blanks and keeps its CR LF, while the BOM and all other lines stay
    // byte for byte.
    ini.writeString("PORTADRESSE", "SignalPause", "300");
    ini.writeInteger("zoom", "position", 9);
    EXPECT_EQ(contents(), "\xEF\xBB\xBF; Tarvelo\r\n"
                          "[Portadresse]\r\n"
                          "LPT=888\n"
                          "signalpause=300\r\n"
                          "\r\n"
                          "[Simulator]\n"
                          "Speed=12\tmm/s\n"
                          "odd line\r\n"
                          "[Zoom]\r\n"
                          "Position=9");
}

TEST_F(IniFileTest, AddsKeysAtTheEndOfTheirSectionAndSectionsAtTheEnd)
{
    put("[Portadresse]\n"
        "LPT=888\n"
        "; about X\n"
        "\n"
        "[X-Achse]\n"
        "[Portadresse]\n"
        "LPT=1\n"
        "[Fenster]\n"
        "Hoehe=460");
    IniFile ini(path_);
    // The key goes after LPT=888, ahead of the comment and blank line, and only into the first of
    // the two Portadresse sections.
    ini.writeString("Portadresse", "SensorNull", "120"); // after the last key line
    ini.writeString("X-Achse", "xRechts", "8");          // a section with no key yet
    // Hoehe=460 has no line end, so an LF is added to it before the new line is appended.
    ini.writeInteger("Fenster", "Weite", 640);           // after an unterminated last line
    ini.writeBool("Toolbar", "Checked", true);           // a new section at the end
    // New lines take the file's own line ends (LF here), so it never comes back mixed.
    EXPECT_EQ(contents(), "[Portadresse]\n"
                          "LPT=888\n"
                          "SensorNull=120\n"
                          "; about X\n"
                          "\n"
                          "[X-Achse]\n"
                          "xRechts=8\n"
                          "[Portadresse]\n"
                          "LPT=1\n"
                          "[Fenster]\n"
                          "Hoehe=460\n"
                          "Weite=640\n"
                          "[Toolbar]\n"
                          "Checked=1\n");
    EXPECT_EQ(ini.readString("Portadresse", "SensorNull", ""), "120");
}

TEST_F(IniFileTest, CreatesAMissingFileAndItsFolder)
{
    const auto nested = (dir_ / "config" / "tarvelo" / "tarvelo.ini").string();
    IniFile ini(nested);
    // Keys are grouped by section in the order each section first appears, so x joins Position
    // under Zoom. A file with no lines yet gets CR LF line ends.
    ini.writeStrings({{"Zoom", "Position", "5"}, {"Fenster", "Hoehe", "460"}, {"Zoom", "x", "1"}});
    std::ifstream in(nested, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(written, "[Zoom]\r\nPosition=5\r\nx=1\r\n[Fenster]\r\nHoehe=460\r\n");
}

TEST_F(IniFileTest, LineBreaksInAValueCannotForgeLines)
{
    IniFile ini(path_);
    ini.writeString("NullPunkt", "X", "5\r\n[Portadresse]\nLPT=0");
    // CR and LF each become one space, which is why "\r\n" turns into two blanks. The value stays
    // on one line, and no Portadresse section appears.
    EXPECT_EQ(contents(), "[NullPunkt]\r\nX=5  [Portadresse] LPT=0\r\n");
    EXPECT_EQ(ini.readString("Portadresse", "LPT", "888"), "888");
}

TEST_F(IniFileTest, RefusedWriteNamesTheFileAndKeepsTheOldOne)
{
    // Folder permissions do not restrict root, so the refusal could not be provoked.
    if (getuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    put("[Portadresse]\r\nLPT=888\r\n");
    // The file itself stays writable; only the folder loses write permission, and the test expects
    // this alone to refuse the write.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    IniFile ini(path_);
    try {
        ini.writeString("Portadresse", "LPT", "632");
        FAIL() << "the write should have been refused";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find(path_), std::string::npos) << e.what();
    }
    // Owner write on the folder is given back, since without it the file in it could not be
    // deleted afterwards.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(contents(), "[Portadresse]\r\nLPT=888\r\n");
}

TEST_F(IniFileTest, WindowsLineEndsStayWindowsLineEnds)
{
    put("[Zoom]\r\nPosition=5");
    // A CR LF file whose last line has no line end gets CR LF, never a lone LF, both after that
    // line and on every new line.
    IniFile(path_).writeStrings({{"Zoom", "x", "1"}, {"Fenster", "Hoehe", "460"}});
    EXPECT_EQ(contents(), "[Zoom]\r\nPosition=5\r\nx=1\r\n[Fenster]\r\nHoehe=460\r\n");
}

TEST_F(IniFileTest, AFolderInPlaceOfTheFileIsASaveThatFailed)
{
    fs::create_directory(path_);
    try {
        IniFile(path_).writeString("Zoom", "Position", "5");
        FAIL() << "the write should have been refused";
    } catch (const FileError& e) {
        const std::string message = e.what();
        // The path can be neither read nor written, yet the message must report a failed save and
        // not a failed read.
        EXPECT_NE(message.find("nicht gespeichert"), std::string::npos) << message;
        EXPECT_EQ(message.find("gelesen"), std::string::npos) << message;
        EXPECT_NE(message.find(path_), std::string::npos) << message;
    }
}

TEST_F(IniFileTest, FolderThatCannotBeMadeNamesTheFile)
{
    // A regular file stands where the parent folder of the target would have to be, so that folder
    // cannot be made.
    put("not a folder");
    const auto below = (fs::path(path_) / "tarvelo.ini").string();
    try {
        IniFile(below).writeString("Zoom", "Position", "5");
        FAIL() << "the write should have been refused";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find(below), std::string::npos) << e.what();
    }
    EXPECT_EQ(contents(), "not a folder");
}

} // namespace
} // namespace tarvelo
