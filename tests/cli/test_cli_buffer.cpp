#include "cli_test_util.h"
#include "temp_folder.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarvelo::test {
namespace {

std::string quoted(const std::string& path) { return "'" + path + "'"; }

std::string withTravelIni(const std::string& script)
{
    return "buffer " + quoted(dataPath(script)) + " --ini " + quoted(dataPath("buffer_travel.ini"));
}

TEST(CliBuffer, OneBufferLinePerExpandedLine)
{
    // Moves, arcs, pause, spindle, a remark and a loop whose two copies and
    // markers each get their own (partly empty) output line.
    const CliResult r = runCli(withTravelIni("buffer_job.cnc"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, readFile(dataPath("buffer_job.expected")));
}

TEST(CliBuffer, FailingLineStopsWithItsNumber)
{
    const CliResult r = runCli(withTravelIni("buffer_bad.cnc"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nX40\n"); // the lines before the failing one
    EXPECT_NE(r.err.find("Zeile 3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1.5"), std::string::npos) << r.err;
}

TEST(CliBuffer, WithoutSettingsFileAsksForIni)
{
    // No settings file beside the program and an empty configuration folder:
    // every travel is "0", so the first move is refused.
    const TempFolder folder("tarvelo-cli-buffer");
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = previous ? previous : "";
    setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    const CliResult r = runCli("buffer " + quoted(dataPath("buffer_bad.cnc")));
    if (previous)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\n");
    EXPECT_NE(r.err.find("Zeile 2"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nicht eingerichtet"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--ini"), std::string::npos) << r.err;
}

TEST(CliBuffer, BadArgumentsAndFiles)
{
    EXPECT_EQ(runCli("buffer").status, 2);
    EXPECT_EQ(runCli("buffer " + quoted(dataPath("buffer_job.cnc")) + " --ini").status, 2);

    const CliResult missingIni =
        runCli("buffer " + quoted(dataPath("buffer_job.cnc")) + " --ini " +
               quoted(dataPath("no_such.ini")));
    EXPECT_EQ(missingIni.status, 1);
    EXPECT_EQ(missingIni.out, "");
    EXPECT_NE(missingIni.err.find("no_such.ini"), std::string::npos) << missingIni.err;

    const CliResult missingScript = runCli(withTravelIni("no_such.cnc"));
    EXPECT_EQ(missingScript.status, 1);
    EXPECT_EQ(missingScript.out, "");
    EXPECT_NE(missingScript.err.find("no_such.cnc"), std::string::npos) << missingScript.err;
}

TEST(CliBuffer, OutputIsBoundedLikeTheExpandedList)
{
    // Three lines: a long diagonal copied two million times would write
    // terabytes. The output stops with a message after 256 MiB.
    const CliResult r = runCli(withTravelIni("buffer_huge_output.cnc") + " >/dev/null");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("256 MiB"), std::string::npos) << r.err;
}

TEST(CliBuffer, SettingsFileThatIsNoFileIsReportedAsSuch)
{
    const CliResult folder =
        runCli("buffer " + quoted(dataPath("buffer_job.cnc")) + " --ini " + quoted(::testing::TempDir()));
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.out, "");
    EXPECT_NE(folder.err.find("ist ein Ordner"), std::string::npos) << folder.err;
    const CliResult missing =
        runCli("buffer " + quoted(dataPath("buffer_job.cnc")) + " --ini " + quoted(dataPath("fehlt.ini")));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("gibt es nicht"), std::string::npos) << missing.err;
}

} // namespace
} // namespace tarvelo::test
