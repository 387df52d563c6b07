#include "cli_test_util.h"
#include "temp_folder.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tarvelo::test {
namespace {

std::string quoted(const std::string& path) { return "'" + path + "'"; }

const std::string kIni = " --ini " + quoted(dataPath("run_machine.ini"));

TEST(CliGcode, ExpandBufferAndRenderTakeAGcodeFileByNameOrOption)
{
    const CliResult expand = runCli("expand " + quoted(dataPath("gcode_job.ngc")) + kIni);
    ASSERT_EQ(expand.status, 0) << expand.err;
    // One line per file line that moves nothing or moves straight; the rapid
    // to X1 Y0.5 after the lift, the infeed, the arc as two straight lines.
    // The rapids' mark for the preview is not printed.
    EXPECT_EQ(expand.out, "N000 REM\nN000 REM\nN000 G01  X0  Y0  Z1\nN000 G01  X1  Y0,5  Z0\nN000 M03\n"
                          "N000 G01  X0  Y0  Z-1,5\nN000 REM\nN000 G01  X0,5  Y0,5  Z0\nQ000 G01  X0,5  Y-0,5  Z0\n"
                          "N000 REM\nN000 G01  X0  Y0  Z1,5\nN000 M05\nN000 REM\n");
    EXPECT_NE(expand.err.find("Vorschub (F)"), std::string::npos) << expand.err;

    // Any other name is a script unless --gcode says otherwise.
    const TempFolder folder("tarvelo-cli-gcode");
    const std::string other = folder.file("job.txt");
    std::filesystem::copy_file(dataPath("gcode_job.ngc"), other);
    EXPECT_EQ(runCli("expand " + quoted(other) + " --gcode" + kIni).out, expand.out);
    EXPECT_NE(runCli("expand " + quoted(other) + kIni).out, expand.out);

    const CliResult buffer = runCli("buffer " + quoted(other) + " --gcode" + kIni);
    ASSERT_EQ(buffer.status, 0) << buffer.err;
    EXPECT_NE(buffer.out.find("\nY1 X1 Y1 X1\nY-1 X1 Y-1 X1\n"), std::string::npos) << buffer.out;

    const std::string png = folder.file("job.png");
    const CliResult render = runCli("render " + quoted(dataPath("gcode_job.ngc")) + " -o " + quoted(png) + kIni);
    ASSERT_EQ(render.status, 0) << render.err;
    EXPECT_TRUE(std::filesystem::file_size(png) > 0);
    // The zero point at (25, 25) plus 2 mm right (10 px), 0,5 mm up (2,5 px,
    // rounded to even): the pen follows the path, not each line rounded alone.
    EXPECT_EQ(render.out, "35 22 1\n");
}

TEST(CliGcode, RunHoldsAtToolChangeAndStopThenGoesOn)
{
    const CliResult r = runCli("run " + quoted(dataPath("gcode_job.ngc")) + kIni);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Hinweis!: Werkzeugwechsel (Zeile 7): Bitte das Werkzeug T2 einsetzen"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Hinweis!: Programmhalt (M0, Zeile 9)"), std::string::npos) << r.err;
    // Both holds switch the spindle off; each resume lets it spin up again
    // for the default 2000 ms before the job goes on.
    EXPECT_NE(r.out.find("Tischposition: X=8 Y=2 Z=4\n"), std::string::npos) << r.out;
    const long long ms = std::stoll(r.out.substr(r.out.find(": ") + 2));
    EXPECT_GE(ms, 4000);
}

TEST(CliGcode, RefusedLineIsNamedAndNothingRuns)
{
    const CliResult r = runCli("run " + quoted(dataPath("gcode_refused.nc")) + kIni);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Zeile 2 der G-Code-Datei"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("G41"), std::string::npos) << r.err;
}

TEST(CliGcode, ToolLengthIsNotedOnceAndAFileWithoutMovesIsRefused)
{
    const TempFolder folder("tarvelo-cli-gcode");
    const std::string drill = folder.file("bohren.ngc");
    {
        std::ofstream out(drill);
        out << "G17 G21 G90 G40 G49 G80\nM6 T1\nG43 H1\nG0 Z5\nG98 G81 X2 Y1 Z-1 R1 F60\nX3\nG80\nM2\n";
    }
    const CliResult run = runCli("run " + quoted(drill) + kIni);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string note = "Werkzeugl\xC3\xA4ngen (G43 H, G49)";
    const std::size_t at = run.err.find(note);
    EXPECT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(note, at + note.size()), std::string::npos) << run.err;

    const std::string idle = folder.file("leer.ngc");
    std::ofstream(idle) << "(nichts)\nM3\nM5\n";
    const CliResult refused = runCli("run " + quoted(idle) + kIni);
    EXPECT_NE(refused.status, 0);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("keine Fahrbewegung"), std::string::npos) << refused.err;
}

} // namespace
} // namespace tarvelo::test
