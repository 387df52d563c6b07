// A G-code file open as a job: read and converted once, kept open with its
// refused line, converted again only when the travel per pulse changed.
#include "core/gcode_job.h"
#include "core/machine_settings.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tarvelo {
namespace {

using Lines = std::vector<std::string>;

class GcodeJobTest : public ::testing::Test {
protected:
    GcodeJobTest()
    {
        for (Setting travel : {Setting::XTakt, Setting::YTakt, Setting::ZTakt})
            settings.setText(travel, "0,25");
    }
    std::string file(const std::string& name, const std::string& text) const
    {
        std::ofstream(folder.file(name), std::ios::binary) << text;
        return folder.file(name);
    }
    test::TempFolder folder{"tarvelo-gcode-job"};
    MachineSettings settings;
    GcodeJob job;
    std::string failure;
};

TEST_F(GcodeJobTest, OpensConvertedAndConvertsAgainOnlyForANewTravel)
{
    ASSERT_TRUE(job.open(file("a.ngc", "G91\r\nG1 X1\r\n"), settings, failure)) << failure;
    EXPECT_EQ(job.fileLines(), (Lines{"G91", "G1 X1"}));
    ASSERT_TRUE(job.program());
    EXPECT_FALSE(job.error());
    const auto first = job.program();

    EXPECT_FALSE(job.refresh(settings));
    EXPECT_EQ(job.program(), first);

    settings.setText(Setting::XTakt, "0,3");
    EXPECT_TRUE(job.refresh(settings));
    ASSERT_TRUE(job.program());
    EXPECT_NE(job.program()->expanded, first->expanded); // 1 mm is 3 pulses of 0,3 mm now
    EXPECT_EQ(first->fileLines, job.fileLines());         // the old program lives on for its holder

    job.close();
    EXPECT_FALSE(job.isOpen());
    EXPECT_FALSE(job.program());
}

TEST_F(GcodeJobTest, ARefusedLineKeepsTheFileOpenWithTheLineAndAnUnreadableFileChangesNothing)
{
    ASSERT_TRUE(job.open(file("b.nc", "G1 X1\n#1=5\n"), settings, failure));
    EXPECT_EQ(job.fileLines(), (Lines{"G1 X1", "#1=5"}));
    ASSERT_TRUE(job.error());
    EXPECT_EQ(job.error()->fileLine, 2u);
    EXPECT_FALSE(job.program());

    // Unusable travel: open, no line to blame; a usable one makes it runnable.
    settings.setText(Setting::XTakt, "0");
    ASSERT_TRUE(job.open(file("c.nc", "G91\nG1 X1\n"), settings, failure));
    ASSERT_TRUE(job.error());
    EXPECT_EQ(job.error()->fileLine, 0u);
    settings.setText(Setting::XTakt, "0,25");
    EXPECT_TRUE(job.refresh(settings));
    EXPECT_FALSE(job.error());
    EXPECT_TRUE(job.program());

    EXPECT_FALSE(job.open(folder.file("fehlt.ngc"), settings, failure));
    EXPECT_NE(failure.find("fehlt.ngc"), std::string::npos) << failure;
    EXPECT_EQ(job.path(), folder.file("c.nc"));
}

// The list of a refused file is the reader's: the lines the message counts, in
// the characters the file means.
TEST_F(GcodeJobTest, ARefusedFileListsTheLinesTheConversionRead)
{
    const struct {
        const char* name;
        std::string text;
        Lines lines;
        std::size_t refused;
    } cases[] = {
        {"cr.ngc", "G21\rG90\rG41 D1\rG1 X1\r", {"G21", "G90", "G41 D1", "G1 X1"}, 3},
        {"latin.nc", "(K\xFChlung)\nG41 D1\n", {"(K\xC3\xBChlung)", "G41 D1"}, 2},
        {"bom.ngc", "\xEF\xBB\xBFG21\r\n(Stra\xC3\x9F" "e)\r\nO100 sub\r\n", {"G21", "(Stra\xC3\x9F" "e)", "O100 sub"}, 3},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(job.open(file(c.name, c.text), settings, failure)) << c.name << ": " << failure;
        EXPECT_EQ(job.fileLines(), c.lines) << c.name;
        ASSERT_TRUE(job.error()) << c.name;
        EXPECT_EQ(job.error()->fileLine, c.refused) << c.name;
        EXPECT_TRUE(job.error()->message.starts_with("Zeile " + std::to_string(c.refused) + " "))
            << job.error()->message;
        EXPECT_FALSE(job.program()) << c.name;
    }
}

} // namespace
} // namespace tarvelo
