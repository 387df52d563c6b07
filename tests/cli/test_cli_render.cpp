#include "cli_test_util.h"
#include "temp_folder.h"
#include <gtest/gtest.h>

#include <filesystem>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace tarvelo::test {
namespace {

struct PngSize {
    bool isPng = false;
    unsigned width = 0;
    unsigned height = 0;
};

// The signature and the IHDR chunk at the start of every PNG.
PngSize pngSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    PngSize s;
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return s;
    const auto be32 = [&](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    s.isPng = true;
    s.width = be32(16);
    s.height = be32(20);
    return s;
}

class CliRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        out = ::testing::TempDir() + "tarvelo_render_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
        std::remove(out.c_str());
    }
    void TearDown() override { std::remove(out.c_str()); }

    // Without --ini the user's settings file is read: here an empty
    // configuration folder of the test's own, unless a test puts one there.
    CliResult render(const std::string& script, const std::string& options = "")
    {
        return runCli("render '" + dataPath(script) + "' -o '" + out + "' " + options,
                      "XDG_CONFIG_HOME='" + config.path().string() + "' ");
    }

    std::string out;
    TempFolder config{"tarvelo-render-config"};
};

TEST_F(CliRender, DefaultsAreTheMainWindowAtStart)
{
    const CliResult r = render("render_moves.cnc");
    EXPECT_EQ(r.status, 0) << r.err;
    // From the zero point (25, 25): X10 Y5 at zoom 5, then an infeed of -2.
    EXPECT_EQ(r.out, "75 0 -2\n");
    const PngSize png = pngSize(out);
    EXPECT_TRUE(png.isPng);
    EXPECT_EQ(png.width, 594u);
    EXPECT_EQ(png.height, 232u);
}

// Like every other verb and the window, render reads the user's settings file
// when --ini names none: the zero point lies where the window puts it.
TEST_F(CliRender, WithoutIniTheUsersSettingsFileIsRead)
{
    std::filesystem::create_directories(config.path() / "tarvelo");
    std::filesystem::copy_file(dataPath("render_zero.ini"), config.path() / "tarvelo" / "tarvelo.ini");
    const CliResult users = render("render_moves.cnc");
    EXPECT_EQ(users.status, 0) << users.err;
    const CliResult named = render("render_moves.cnc", "--ini '" + dataPath("render_zero.ini") + "'");
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(users.out, "100 75 -2\n");
    EXPECT_EQ(users.out, named.out);
}

TEST_F(CliRender, ViewOptionsAndZeroPointFromTheSettingsFile)
{
    struct Case {
        std::string options;
        std::string readouts;
        unsigned width, height;
    };
    const Case cases[] = {
        // zoom 2, scrolled by (1, 1): zero point at (8, 8), the move ends 20 right, 10 up.
        {"--zoom 2 --scroll 1,1 --size 300x200 --tool 4 --find 1", "28 -2 -2\n", 300, 200},
        {"--ini '" + dataPath("render_zero.ini") + "'", "100 75 -2\n", 594, 232},
        {"--scroll -200,-150 --zoom 50", "10750 7500 -2\n", 594, 232},
    };
    for (const Case& c : cases) {
        const CliResult r = render("render_moves.cnc", c.options);
        EXPECT_EQ(r.status, 0) << c.options << ": " << r.err;
        EXPECT_EQ(r.out, c.readouts) << c.options;
        const PngSize png = pngSize(out);
        EXPECT_EQ(png.width, c.width) << c.options;
        EXPECT_EQ(png.height, c.height) << c.options;
    }
}

TEST_F(CliRender, UnreadableNumberKeepsThePartialPictureAndFails)
{
    const CliResult r = render("render_bad_number.cnc");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find("2.5"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("N002 G01  X2.5  Y0  Z0"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("geschrieben"), std::string::npos) << r.err;
    EXPECT_TRUE(pngSize(out).isPng);
}

TEST_F(CliRender, RefusedInputWritesNoPicture)
{
    const std::pair<std::string, std::string> cases[] = {
        {"render_bad_loop.cnc", ""},           // range past the end of the script
        {"missing.cnc", ""},                   // no such file
        {"render_moves.cnc", "--zoom 1"},
        {"render_moves.cnc", "--zoom fünf"},
        {"render_moves.cnc", "--tool 3"},
        {"render_moves.cnc", "--size 0x100"},
        {"render_moves.cnc", "--size 594"},
        {"render_moves.cnc", "--scroll 400,0"},
        {"render_moves.cnc", "--find -2"},
        {"render_moves.cnc", "--ini '" + dataPath("missing.ini") + "'"},
        {"render_moves.cnc", "--colour red"},
        {"render_moves.cnc", "--zoom"},
    };
    for (const auto& [script, options] : cases) {
        const CliResult r = render(script, options);
        EXPECT_EQ(r.status, 1) << script << " " << options;
        EXPECT_TRUE(r.out.empty()) << script << " " << options;
        EXPECT_FALSE(r.err.empty()) << script << " " << options;
        EXPECT_FALSE(pngSize(out).isPng) << script << " " << options;
    }
    const CliResult noOut = runCli("render '" + dataPath("render_moves.cnc") + "'");
    EXPECT_EQ(noOut.status, 1);
    EXPECT_NE(noOut.err.find("-o"), std::string::npos);
}

TEST_F(CliRender, SettingsFileThatIsNoFileIsReportedNotIgnored)
{
    // A folder and a device were once read as an empty file, i.e. the defaults.
    const std::pair<std::string, std::string> cases[] = {
        {::testing::TempDir(), "ist ein Ordner"},
        {"/dev/zero", "keine gew\xC3\xB6hnliche Datei"},
    };
    for (const auto& [ini, reason] : cases) {
        const CliResult r = render("render_moves.cnc", "--ini '" + ini + "'");
        EXPECT_EQ(r.status, 1) << ini;
        EXPECT_TRUE(r.out.empty()) << ini;
        EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--ini"), std::string::npos) << r.err;
        EXPECT_FALSE(pngSize(out).isPng) << ini;
    }
    // Old Mac line ends (CR only) are line ends, not one long line.
    const CliResult crOnly = render("render_moves.cnc", "--ini '" + dataPath("render_cr_only.ini") + "'");
    EXPECT_EQ(crOnly.status, 0) << crOnly.err;
    EXPECT_EQ(crOnly.out, "150 25 -2\n");
}

TEST_F(CliRender, ReadoutsThatCannotBeWrittenFailTheCommand)
{
    const CliResult closed = render("render_moves.cnc", ">&-");
    EXPECT_EQ(closed.status, 1);
    EXPECT_NE(closed.err.find("XPos"), std::string::npos) << closed.err;
    const CliResult full = render("render_moves.cnc", ">/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("XPos"), std::string::npos) << full.err;
    EXPECT_TRUE(pngSize(out).isPng); // the picture itself was written
}

TEST_F(CliRender, OutputIsAPlainFileOrNothing)
{
    // A pipe (or a device) named as output keeps its node; nothing is written.
    const std::string fifo = out + ".fifo";
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const CliResult r = runCli("render '" + dataPath("render_moves.cnc") + "' -o '" + fifo + "'");
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    std::remove(fifo.c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("keine gew\xC3\xB6hnliche Datei"), std::string::npos) << r.err;
}

TEST_F(CliRender, FailedWriteKeepsTheOldPictureAndFails)
{
    // A file size limit makes the writes fail half-way (EFBIG), as a full disk
    // does (ENOSPC): the old picture must stay whole and the command fail.
    ASSERT_EQ(render("render_moves.cnc").status, 0);
    const std::string old = readFile(out);
    const CliResult r = runCli("render '" + dataPath("render_moves.cnc") + "' -o '" + out +
                                   "' --size 2000x2000",
                               "trap '' XFSZ; ulimit -f 8; ");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find("nicht gespeichert"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(out), old);
}

TEST_F(CliRender, OutputNameKeepsItsBytes)
{
    // File names are bytes: a Latin-1 "ä" is no UTF-8 and must not turn into U+FFFD.
    const std::string latin1 = ::testing::TempDir() + "tarvelo_render_\xE4.png";
    std::remove(latin1.c_str());
    const CliResult r = runCli("render '" + dataPath("render_moves.cnc") + "' -o '" + latin1 + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(pngSize(latin1).isPng);
    EXPECT_EQ(std::remove(latin1.c_str()), 0);
}

} // namespace
} // namespace tarvelo::test
