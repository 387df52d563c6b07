#include "cli_test_util.h"
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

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

// A hand-edited line the machine cannot read is named on stderr before the
// job; the job moves as the script without it does, and stdout keeps its lines.
TEST(CliRun, UnreadableLineIsNamedOnStderrBeforeTheJob)
{
    const CliResult r = runCli(runArgs("run_unreadable.cnc", "run_machine.ini"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Maschinenzeit: 129 ms\nImpulse: X=4 Y=1 Z=0\nTischposition: X=1 Y=1 Z=0\n");
    EXPECT_EQ(r.err.rfind("tarvelo-cli run: Diese Zeile kann die Maschine nicht lesen", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("Zeile 5 \u201EN1000 G01  X10  Y0  Z0\u201C \u2013 die Zeilennummer hat 4 Ziffern"),
              std::string::npos)
        << r.err;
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

// The job on the machine thread and the real clock, simulated machine: the
// same summary as the dry run, unless a poll came late (a busy test machine),
// which must then be said and end with status 3, never as plain success.
TEST(CliRunMachine, RealClockRunMatchesTheDryRunOrSaysWhyNot)
{
    const CliResult dry = runCli(runArgs("run_small.cnc", "run_machine.ini"));
    const CliResult r = runCli(runArgs("run_small.cnc", "run_machine.ini", " --machine --port sim"));
    ASSERT_TRUE(r.status == 0 || r.status == 3) << r.status << r.err;
    EXPECT_NE(r.err.find("tarvelo-cli run: Echtzeit: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Abfragen der Sensoren: "), std::string::npos) << r.err;
    const std::size_t counts = r.out.find("Impulse:");
    ASSERT_NE(counts, std::string::npos) << r.out;
    EXPECT_EQ(r.out.rfind("Maschinenzeit: ", 0), 0u) << r.out;
    if (r.status == 0) {
        EXPECT_EQ(r.out.substr(counts), dry.out.substr(dry.out.find("Impulse:")));
        EXPECT_EQ(r.err.find("verpasst"), std::string::npos) << r.err;
    } else {
        EXPECT_NE(r.err.find("Impulse verpasst worden sein"), std::string::npos) << r.err;
    }
    // --port belongs to --machine; an unknown port is refused, not simulated.
    EXPECT_EQ(runCli(runArgs("run_small.cnc", "run_machine.ini", " --port sim")).status, 2);
    const CliResult bad = runCli(runArgs("run_small.cnc", "run_machine.ini", " --machine --port lpt9"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
}

// The writes, "MS BYTE" as in the dry run's trace, with the real
// milliseconds since the job's start: the same bytes in the same order as the
// dry run (unless a late poll was said), at times that never go back and end
// within the job's time.
TEST(CliRunMachine, TracePrintsTheWritesWithTheirRealTime)
{
    const auto split = [](const std::string& out, std::vector<long long>& times, std::vector<int>& bytes) {
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line) && line.rfind("Maschinenzeit: ", 0) != 0;) {
            std::istringstream fields(line);
            long long ms = -1;
            int byte = -1;
            fields >> ms >> byte;
            times.push_back(ms);
            bytes.push_back(byte);
        }
    };
    const CliResult dry = runCli(runArgs("run_small.cnc", "run_machine.ini", " --trace"));
    const CliResult r = runCli(runArgs("run_small.cnc", "run_machine.ini", " --machine --port sim --trace"));
    ASSERT_TRUE(r.status == 0 || r.status == 3) << r.status << r.err;
    std::vector<long long> dryTimes, times;
    std::vector<int> dryBytes, bytes;
    split(dry.out, dryTimes, dryBytes);
    split(r.out, times, bytes);
    ASSERT_FALSE(times.empty()) << r.out;
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_GE(times[i], i > 0 ? times[i - 1] : 0) << i;
        EXPECT_GE(bytes[i], 0) << i;
    }
    const std::size_t summary = r.out.find("Maschinenzeit: ");
    ASSERT_NE(summary, std::string::npos) << r.out;
    EXPECT_LE(times.back(), std::stoll(r.out.substr(summary + 15)));
    if (r.status == 0) {
        EXPECT_EQ(bytes, dryBytes);
        EXPECT_EQ(r.out.substr(r.out.find("Impulse:")), dry.out.substr(dry.out.find("Impulse:")));
    }
}

// Ctrl+C while the X motor runs with a dead sensor (the time-out would come
// after 10 s): the abort path, its message, the summary and status 1. The
// signal is sent once the cli has said that its machine thread is up.
TEST(CliRunMachine, InterruptTakesTheAbortPath)
{
    char dirName[] = "/tmp/tarvelo-cli-int-XXXXXX";
    ASSERT_NE(mkdtemp(dirName), nullptr);
    const std::string dir = dirName;
    {
        std::ofstream ini(dir + "/dead.ini", std::ios::binary);
        std::string text = readFile(dataPath("run_dead_sensor.ini"));
        text.replace(text.find("SignalPause=200"), 15, "SignalPause=10000");
        ini << text;
    }
    const std::string err = dir + "/err";
    // The shell waits for that line (generous bound), interrupts, and prints
    // the status and the cli's stderr after its stdout.
    const std::string script = "\"" + std::string(TARVELO_CLI) + "\" run \"" + dataPath("run_small.cnc") +
                               "\" --ini \"" + dir + "/dead.ini\" --machine --port sim 2>\"" + err + "\" & p=$!; " +
                               "i=0; while ! grep -q Echtzeit \"" + err + "\" && [ $i -lt 3000 ]; do sleep 0.01; " +
                               "i=$((i+1)); done; kill -INT $p; wait $p; echo status=$?; cat \"" + err + "\"";
    const CliResult r = runCli("", "sh -c " + quoted(script) + " #");
    EXPECT_NE(r.out.find("status=1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Impulse: X=0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Hinweis!: Benutzerabbruch!"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("zu lange"), std::string::npos) << r.out; // not the time-out
    std::remove((dir + "/dead.ini").c_str());
    std::remove(err.c_str());
    rmdir(dirName);
}

} // namespace
} // namespace tarvelo::test
