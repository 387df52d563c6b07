#include "cli_test_util.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

struct CliExport : ::testing::Test {
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tarvelo-export-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        write("job.cnc", "N000 G91\r\nN001 M03\r\nN002 G01  X10  Y0  Z0\r\nN003 G02  R2  AW0  EW90\r\n"
                         "N004 G04 H250\r\n");
        write("export.ini", "[Export]\r\nVorschub=450,5\r\n");
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string path(const std::string& name) const { return (fs::path(dir) / name).string(); }

    std::string dir;
};

TEST_F(CliExport, WritesTheProgramWithTheFeedOfTheSettingsFileOrTheOption)
{
    const std::string out = path("job.ngc");
    CliResult r = runCli("export " + quoted(path("job.cnc")) + " -o " + quoted(out) + " --ini " +
                         quoted(path("export.ini")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(out), "(Tarvelo G-Code-Export von job.cnc)\n"
                             "(Millimeter, relative Wege wie im CNC-Script; Vorschub F450.5 mm/min)\n"
                             "G21 G91 G17 G94\n"
                             "M3\n"
                             "G1 X10 Y0 F450.5\n"
                             "G2 X2 Y-2 I0 J-2 F450.5\n"
                             "G4 P0.25\n"
                             "M5\nM9\nM2\n");

    r = runCli("export " + quoted(path("job.cnc")) + " -o " + quoted(out) + " --ini " + quoted(path("export.ini")) +
               " --feed 1200");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readFile(out).find("G1 X10 Y0 F1200\n"), std::string::npos);
}

TEST_F(CliExport, ErrorsKeepTheOldFile)
{
    const std::string out = path("job.ngc");
    write("job.ngc", "old");
    write("bad.cnc", "N000 G91\r\nN001 G01  X1.5  Y0  Z0\r\n");
    const struct {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {"export " + quoted(path("bad.cnc")) + " -o " + quoted(out), 1, "1.5"},
        {"export " + quoted(path("job.cnc")) + " -o " + quoted(out) + " --feed 0", 1, "Vorschub"},
        {"export " + quoted(path("missing.cnc")) + " -o " + quoted(out), 1, "missing.cnc"},
        {"export " + quoted(path("job.cnc")), 2, "Aufruf"},
    };
    for (const auto& c : cases) {
        const CliResult r = runCli(c.args + " --ini " + quoted(path("export.ini")));
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(readFile(out), "old");
    }
}

} // namespace
} // namespace tarvelo::test
