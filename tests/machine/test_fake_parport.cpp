// The real ppdev backend against a stand-in for the device node (a preloaded
// library that answers the ppdev ioctls and logs them), in child processes:
// claiming, writing, reading, releasing, the refusals, and the stop write on
// every way out of a process killed during a move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "temp_folder.h"

extern char** environ;

namespace tarvelo::test {
namespace {

class FakeParportTest : public ::testing::Test {
protected:
    struct Child {
        pid_t pid = -1;
        int status = 0;
    };

    // Starts the driver with the fake port preloaded; its stdout and stderr
    // go to files in the folder.
    Child start(const std::string& mode, const std::vector<std::string>& extraEnv = {})
    {
        return startProgram(PORT_DRIVER, {device, mode}, extraEnv);
    }

    Child startProgram(std::string program, std::vector<std::string> arguments,
                       const std::vector<std::string>& extraEnv)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("LD_PRELOAD=", 0) != 0 && entry.rfind("FAKE_PARPORT_", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("LD_PRELOAD=" + std::string(FAKE_PARPORT_LIBRARY));
        env.push_back("FAKE_PARPORT_DEVICE=" + device);
        env.push_back("FAKE_PARPORT_LOG=" + folder.file("log"));
        for (const std::string& e : extraEnv)
            env.push_back(e);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<char*> argv{program.data()};
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = folder.file("out"), err = folder.file("err");

        Child child;
        child.pid = ::fork();
        if (child.pid == 0) {
            // No core files from the crash signals.
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        return child;
    }

    static void wait(Child& child) { ::waitpid(child.pid, &child.status, 0); }
    // The same, but a child that does not end after a generous while is
    // killed, so a regression fails instead of hanging the suite.
    static bool waitOrKill(Child& child)
    {
        for (int i = 0; i < 6000; ++i) {
            if (::waitpid(child.pid, &child.status, WNOHANG) == child.pid)
                return true;
            ::usleep(5000);
        }
        ::kill(child.pid, SIGKILL);
        wait(child);
        return false;
    }

    std::vector<std::string> log() const { return lines(folder.file("log")); }
    std::string output() const { return text(folder.file("out")); }

    // Waits (on the child's own progress, with a generous limit) until the log
    // holds line.
    bool waitForLogLine(const std::string& line)
    {
        for (int i = 0; i < 4000; ++i) {
            for (const std::string& l : log())
                if (l == line)
                    return true;
            ::usleep(5000);
        }
        return false;
    }

    static std::string text(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::vector<std::string> lines(const std::string& path)
    {
        std::vector<std::string> result;
        std::ifstream in(path);
        for (std::string l; std::getline(in, l);)
            result.push_back(l);
        return result;
    }

    TempFolder folder{"tarvelo-parport"};
    std::string device = folder.file("parport0");
};

std::vector<std::string> writesOnly(const std::vector<std::string>& log)
{
    std::vector<std::string> writes;
    for (const std::string& l : log)
        if (l.rfind("PPWDATA", 0) == 0)
            writes.push_back(l);
    return writes;
}

TEST_F(FakeParportTest, TheBackendClaimsWritesReadsAndReleasesWithEveryOutputOff)
{
    Child child = start("access", {"FAKE_PARPORT_STATUS=120,60"});
    wait(child);
    ASSERT_TRUE(WIFEXITED(child.status)) << child.status;
    EXPECT_EQ(WEXITSTATUS(child.status), 0) << output();
    EXPECT_EQ(output(), "120 60\n");
    EXPECT_EQ(log(), (std::vector<std::string>{"open", "PPEXCL", "PPCLAIM", "PPWDATA 12", "PPRSTATUS 120",
                                               "PPRSTATUS 60", "PPWDATA 8", "PPWDATA 0", "PPRELEASE", "close"}));
}

TEST_F(FakeParportTest, ARefusedClaimSaysWhyAndClosesTheDevice)
{
    struct Case {
        const char* fail;
        const char* says;
    };
    for (const Case& c : {Case{"PPEXCL=6", "von einem anderen Treiber belegt (lp?)"},
                          Case{"PPCLAIM=6", "von einem anderen Treiber belegt (lp?)"},
                          Case{"PPEXCL=16", "ein anderes Programm benutzt ihn"},
                          Case{"PPCLAIM=25", "ist kein Parallelport-Gerät"}}) {
        std::remove(folder.file("log").c_str());
        Child child = start("open", {std::string("FAKE_PARPORT_FAIL=") + c.fail});
        wait(child);
        ASSERT_TRUE(WIFEXITED(child.status)) << c.fail;
        EXPECT_EQ(WEXITSTATUS(child.status), 3) << c.fail;
        EXPECT_NE(output().find(c.says), std::string::npos) << c.fail << ": " << output();
        const std::vector<std::string> calls = log();
        ASSERT_FALSE(calls.empty()) << c.fail;
        EXPECT_EQ(calls.back(), "close") << c.fail;
        EXPECT_TRUE(writesOnly(calls).empty()) << c.fail;
    }
}

// The job runs X left (4) with the spindle (8) on: 12 on the data register
// while the motor runs; the pulses come every fourth status read.
TEST_F(FakeParportTest, EverySignalDuringAMoveLeavesEveryOutputOff)
{
    struct Case {
        int sig;
        bool orderly; // the abort path and the normal close, then the signal again
    };
    for (const Case& c : {Case{SIGTERM, true}, Case{SIGINT, true}, Case{SIGHUP, true}, Case{SIGQUIT, true},
                          Case{SIGSEGV, false}, Case{SIGBUS, false}, Case{SIGFPE, false}, Case{SIGILL, false},
                          Case{SIGABRT, false}, Case{SIGXCPU, false}}) {
        SCOPED_TRACE(strsignal(c.sig));
        std::remove(folder.file("log").c_str());
        Child child = start("job", {"FAKE_PARPORT_STATUS=120,120,60,120"});
        ASSERT_TRUE(waitForLogLine("PPWDATA 12"));
        ::kill(child.pid, c.sig);
        wait(child);
        ASSERT_TRUE(WIFSIGNALED(child.status)) << child.status;
        EXPECT_EQ(WTERMSIG(child.status), c.sig);

        const std::vector<std::string> calls = log();
        const std::vector<std::string> writes = writesOnly(calls);
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back(), "PPWDATA 0");
        const bool released = std::find(calls.begin(), calls.end(), "PPRELEASE") != calls.end();
        EXPECT_EQ(released, c.orderly);
        if (c.orderly) {
            ASSERT_GE(calls.size(), 3u);
            EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
                      (std::vector<std::string>{"PPWDATA 0", "PPRELEASE", "close"}));
        }
    }
}

TEST_F(FakeParportTest, TerminateDuringAMoveStopsTheMotorAndAborts)
{
    Child child = start("terminate", {"FAKE_PARPORT_STATUS=120,120,60,120"});
    wait(child);
    ASSERT_TRUE(WIFSIGNALED(child.status)) << child.status;
    EXPECT_EQ(WTERMSIG(child.status), SIGABRT);
    const std::vector<std::string> writes = writesOnly(log());
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[writes.size() - 2], "PPWDATA 12");
    EXPECT_EQ(writes.back(), "PPWDATA 0");
}

// After the stop write nothing switches a motor on again: every later byte
// but the stop value is refused before it reaches the device.
TEST_F(FakeParportTest, AfterTheEmergencyStopOnlyTheStopValueIsWritten)
{
    Child child = start("latch");
    wait(child);
    ASSERT_TRUE(WIFEXITED(child.status)) << child.status;
    EXPECT_EQ(WEXITSTATUS(child.status), 0) << output();
    EXPECT_EQ(writesOnly(log()), (std::vector<std::string>{"PPWDATA 4", "PPWDATA 0", "PPWDATA 0", "PPWDATA 0"}));
}

// A stack overflow on the machine thread, and a real-time thread that never
// sleeps under RealtimeKit's limit: both still end with the stop write.
TEST_F(FakeParportTest, StackOverflowOnTheMachineThreadAndARunawayRealtimeThreadStopTheMotor)
{
    struct Case {
        const char* mode;
        int sig;
    };
    for (const Case& c : {Case{"overflow", SIGSEGV}, Case{"spin", SIGXCPU}}) {
        SCOPED_TRACE(c.mode);
        std::remove(folder.file("log").c_str());
        Child child = start(c.mode);
        ASSERT_TRUE(waitOrKill(child)) << "still running";
        if (WIFEXITED(child.status) && WEXITSTATUS(child.status) == 4) {
            std::printf("no real-time priority here: %s not tried\n", c.mode);
            continue;
        }
        ASSERT_TRUE(WIFSIGNALED(child.status)) << child.status << " " << output();
        EXPECT_EQ(WTERMSIG(child.status), c.sig);
        const std::vector<std::string> writes = writesOnly(log());
        ASSERT_GE(writes.size(), 2u);
        EXPECT_EQ(writes[writes.size() - 2], "PPWDATA 4");
        EXPECT_EQ(writes.back(), "PPWDATA 0");
    }
}

TEST_F(FakeParportTest, TheProgramAskedToEndClosesThePortInOrder)
{
#ifdef TARVELO_APP
    {
        std::ofstream ini(folder.file("tarvelo.ini"));
        ini << "[Portadresse]\r\nLPT=888\r\nSensorNull=120\r\nSignalPause=200\r\n";
    }
    Child app = startProgram(TARVELO_APP, {"--ini", folder.file("tarvelo.ini"), "--port", "ppdev:" + device},
                             {"FAKE_PARPORT_STATUS=120", "QT_QPA_PLATFORM=offscreen",
                              "XDG_RUNTIME_DIR=" + folder.path().string(),
                              "XDG_CONFIG_HOME=" + folder.path().string()});
    // The program switches every output off at start; then it is asked to end.
    ASSERT_TRUE(waitForLogLine("PPWDATA 0")) << text(folder.file("err"));
    ::kill(app.pid, SIGTERM);
    ASSERT_TRUE(waitOrKill(app)) << "still running after SIGTERM";
    ASSERT_TRUE(WIFSIGNALED(app.status)) << app.status << " " << text(folder.file("err"));
    EXPECT_EQ(WTERMSIG(app.status), SIGTERM);
    const std::vector<std::string> calls = log();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"PPWDATA 0", "PPRELEASE", "close"}));
#else
    GTEST_SKIP() << "built without the program";
#endif
}

} // namespace
} // namespace tarvelo::test
