#include "cli_test_util.h"
#include <gtest/gtest.h>

namespace tarvelo::test {
namespace {

std::string quoted(const std::string& path) { return "'" + path + "'"; }

std::string runArgs(const std::string& script, const std::string& ini, const std::string& extra = "")
{
    return "run " + quoted(dataPath(script)) + " --ini " + quoted(dataPath(ini)) + extra;
}

TEST(CliRun, TraceGolden)
{
    // Spindle on, a staircase (Y then X), a 5 ms pause, X back with backlash,
    // spindle off: every write with its virtual time, then the three summary lines.
    const CliResult r = runCli(runArgs("run_small.cnc", "run_machine.ini", " --trace"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, readFile(dataPath("run_small.expected")));
}

TEST(CliRun, WithoutTraceOnlyTheSummary)
{
    const CliResult r = runCli(runArgs("run_small.cnc", "run_machine.ini"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Maschinenzeit: 129 ms\nImpulse: X=4 Y=1 Z=0\nTischposition: X=1 Y=1 Z=0\n");
}

TEST(CliRun, TimeOutEndsNonZeroAfterTheSummaryAndTheMessage)
{
    const CliResult r = runCli(runArgs("run_small.cnc", "run_dead_sensor.ini"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Maschinenzeit: 206 ms\nImpulse: X=0 Y=1 Z=0\nTischposition: X=40 Y=1 Z=0\n");
    EXPECT_EQ(r.err.rfind("Hinweis!: Pause zwischen Sensorsignal zu lange!", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("0 Fahrten übersprungen, 1 wegen Zeitüberschreitung abgebrochen"), std::string::npos);
}

TEST(CliRun, AnswerNoDeclinesTheReCentringAndSkipsEachMove)
{
    // The Z sensor is stuck on its mark: every move asks, and is skipped. The
    // table is not where the script puts it: that is no success.
    const CliResult r = runCli(runArgs("run_small.cnc", "run_stuck_sensor.ini", " --answer no"));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "Maschinenzeit: 4 ms\nImpulse: X=0 Y=0 Z=0\nTischposition: X=0 Y=0 Z=0\n");
    const std::string question =
        "Hinweis!: Mindestens ein Sensor liefert ein Signal, soll dies jetzt automatisch korrigiert werden?\n";
    EXPECT_EQ(r.err, question + question + question +
                         "tarvelo-cli run: 3 Fahrten übersprungen, 0 wegen Zeitüberschreitung abgebrochen; der "
                         "Tisch steht nicht dort, wo das Script ihn hinstellt.\n");
}

TEST(CliRun, APauseAtTheEndOfTheNumberRangeEndsAtOnce)
{
    // Virtual time passes in one step; the clock stops at its end instead of
    // overflowing. The guard only keeps a regression from hanging the suite.
    const CliResult r = runCli(runArgs("run_endless_pause.cnc", "run_machine.ini"), "timeout 60 ");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Maschinenzeit: 4611686018427387 ms\nImpulse: X=0 Y=0 Z=0\nTischposition: X=0 Y=0 Z=0\n");
}

TEST(CliRun, BadArgumentsAndMissingFiles)
{
    EXPECT_EQ(runCli("run").status, 2);
    EXPECT_EQ(runCli(runArgs("run_small.cnc", "run_machine.ini", " --answer vielleicht")).status, 2);
    const CliResult noIni = runCli(runArgs("run_small.cnc", "gibt_es_nicht.ini"));
    EXPECT_EQ(noIni.status, 1);
    EXPECT_EQ(noIni.out, "");
    EXPECT_NE(noIni.err.find("--ini"), std::string::npos) << noIni.err;
}

} // namespace
} // namespace tarvelo::test
