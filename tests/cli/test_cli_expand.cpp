#include "cli_test_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace tarvelo::test {
namespace {

TEST(CliExpand, LoopAndTextMatchTheGoldenList)
{
    // Windows-1252 with CR LF in, UTF-8 with LF out; the text inside the loop's
    // range is lettered at its place and in both copies.
    const CliResult r = runCli("expand '" + dataPath("expand_loop_text.cnc") + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, readFile(dataPath("expand_loop_text.expected")));
}

TEST(CliExpand, ErrorsGoToStderrWithStatusOne)
{
    struct Case {
        std::string file;
        std::string mentions;
    };
    const Case cases[] = {
        {"expand_range_past_end.cnc", "N007"},
        {"expand_bad_count.cnc", "2,5"},
        {"expand_huge_count.cnc", "2.000.000"},
        {"expand_long_copies.cnc", "128 MiB"}, // 1 KB of script, gigabytes of copies
        {"expand_bad_height.cnc", "1,5"},
        {"expand_no_such_file.cnc", "expand_no_such_file.cnc"},
    };
    for (const Case& c : cases) {
        const CliResult r = runCli("expand '" + dataPath(c.file) + "'");
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << c.file << ": " << r.err;
    }
}

TEST(CliExpand, HelpAndUsage)
{
    const CliResult help = runCli("expand --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("tarvelo-cli expand FILE.cnc"), std::string::npos) << help.out;

    for (const std::string args : {"expand", "expand a.cnc b.cnc", "expand --bogus"}) {
        const CliResult r = runCli(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err.find("Aufruf"), std::string::npos) << args;
    }
}

} // namespace
} // namespace tarvelo::test
