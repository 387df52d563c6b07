/*
 * Tests the export verb of tarvelo-cli end to end. Each test writes its scripts and settings files
 * into a fresh temporary folder, runs the cli as a child process, and checks the exit status,
 * stderr and the program file written. Before every test, the fixture's SetUp creates the folder
 * and the shared job.cnc and export.ini; TearDown removes the folder and all it holds. Some tests
 * compare the exported text exactly. Others add up the axis words with axisSum, so the check holds
 * however the moves are split into lines.
 */
#include "cli_test_util.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cmath>

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;

// Single quotes keep the shell from splitting a path at blanks or expanding characters in it.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

struct CliExport : ::testing::Test {
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tarvelo-export-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the string's own buffer, so pattern names the created
        // folder afterwards. If it fails, the ASSERT stops the test before anything is written.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // The script uses CR LF line ends and two blanks between words, the form the other script
        // tests read.
        write("job.cnc", "N000 G91\r\nN001 M03\r\nN002 G01  X10  Y0  Z0\r\nN003 G02  R2  AW0  EW90\r\n"
                         "N004 G04 H250\r\n");
        // The settings file writes decimals with commas: "450,5" comes back in the exported header
        // as F450.5.
        write("export.ini", "[Export]\r\nVorschub=450,5\r\n[X-Achse]\r\nxTakt-Weg=0,01\r\n[Y-Achse]\r\n"
                            "yTakt-Weg=0,01\r\n[Z-Achse]\r\nzTakt-Weg=0,01\r\n");
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before the cli reads it.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string path(const std::string& name) const { return (fs::path(dir) / name).string(); }

    std::string dir;
};

TEST_F(CliExport, UnreadableLineIsNamedOnStderrAndLeftOut)
{
    // The third line's number has four digits. The export names that line on stderr, still exits
    // with 0, and leaves only its move out.
    write("hand.cnc", "N000 G91\r\nN001 G01  X5  Y0  Z0\r\nN1000 G01  X10  Y0  Z0\r\n");
    const std::string out = path("hand.ngc");
    const CliResult r = runCli("export " + quoted(path("hand.cnc")) + " -o " + quoted(out) + " --ini " +
                               quoted(path("export.ini")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // rfind at position 0 returning 0 means stderr begins with this text.
    EXPECT_EQ(r.err.rfind("tarvelo-cli export: Diese Zeile kann die Maschine nicht lesen", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("N1000 G01  X10  Y0  Z0"), std::string::npos) << r.err;
    const std::string written = readFile(out);
    EXPECT_NE(written.find("G1 X5 Y0"), std::string::npos) << written;
    EXPECT_EQ(written.find("X10"), std::string::npos) << written;
}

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

    // --feed overrides the settings file's Vorschub for the same job.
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
        // Past what rs274 reads to four decimals: refused, naming the line.
        {"export " + quoted(path("far.cnc")) + " -o " + quoted(out), 1, "N001 G01  X1E63"},
    };
    // far.cnc is written after the case table but before the loop, which is the only place it is
    // read.
    write("far.cnc", "N000 G91\r\nN001 G01  X1E63  Y0  Z0\r\n");
    for (const auto& c : cases) {
        const CliResult r = runCli(c.args + " --ini " + quoted(path("export.ini")));
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // After every failing or refused call, the earlier "old" content is still there unchanged.
        EXPECT_EQ(readFile(out), "old");
    }
}

TEST_F(CliExport, WithoutTravelSettingsNothingIsWrittenAndTheSettingsFileIsAskedFor)
{
    const std::string out = path("job.ngc");
    write("feed-only.ini", "[Export]\r\nVorschub=300\r\n");
    const CliResult r =
        runCli("export " + quoted(path("job.cnc")) + " -o " + quoted(out) + " --ini " + quoted(path("feed-only.ini")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nicht eingerichtet"), std::string::npos) << r.err;
    // Missing travel settings stop the export before any output file is created.
    EXPECT_FALSE(fs::exists(out));
}

// The sum of the relative values of one axis in a program, in ten-thousandths.
long long axisSum(const std::string& program, char axis)
{
    // Each value is rounded to ten-thousandths before it is added, so float error does not build
    // up. For example, "X0.25" adds 2500.
    long long sum = 0;
    std::istringstream lines(program);
    std::string line;
    while (std::getline(lines, line)) {
        // Header remarks start with '(' and are skipped, so the words inside them are not counted.
        if (line.empty() || line[0] == '(')
            continue;
        std::istringstream words(line);
        std::string word;
        while (words >> word)
            if (word[0] == axis)
                sum += std::llround(std::stod(word.substr(1)) * 10000);
    }
    return sum;
}

TEST_F(CliExport, AGcodeFileIsExportedAsTheMachineRunsIt)
{
    write("teil.ngc", "G21 G90\nG0 Z2\nG0 X1 Y1\nG1 Z-1\nG1 X3\nG2 X5 Y1 I1 J0\nM2\n");
    write("teil.txt", "G21 G91\nG1 X1\n");
    const std::string out = path("teil-export.ngc");
    CliResult r = runCli("export " + quoted(path("teil.ngc")) + " -o " + quoted(out) + " --ini " +
                         quoted(path("export.ini")));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string program = readFile(out);
    EXPECT_EQ(program.rfind("(Tarvelo G-Code-Export von teil.ngc)\n", 0), 0u) << program;
    // The file starts at zero and its last absolute target is X5 Y1 Z-1. The exported relative
    // moves must therefore add up to 50000, 10000 and -10000.
    EXPECT_EQ(axisSum(program, 'X'), 50000) << program; // where the file's last target is
    EXPECT_EQ(axisSum(program, 'Y'), 10000) << program;
    EXPECT_EQ(axisSum(program, 'Z'), -10000) << program;

    // Any name with --gcode; a refused line names the file line, no file written.
    r = runCli("export " + quoted(path("teil.txt")) + " --gcode -o " + quoted(path("txt.ngc")) + " --ini " +
               quoted(path("export.ini")));
    ASSERT_EQ(r.status, 0) << r.err;
    // teil.txt has no G-code name, so only --gcode makes the cli read it as G-code; its single X1
    // sums to 10000.
    EXPECT_EQ(axisSum(readFile(path("txt.ngc")), 'X'), 10000);
    // The G41 line is refused: the error names it, and no output file appears.
    write("bad.ngc", "G1 X1\nG41 D1\n");
    r = runCli("export " + quoted(path("bad.ngc")) + " -o " + quoted(path("bad-out.ngc")) + " --ini " +
               quoted(path("export.ini")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("G41"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(path("bad-out.ngc")));
}

} // namespace
} // namespace tarvelo::test
