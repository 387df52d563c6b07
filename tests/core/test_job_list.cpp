// The list a job runs: the script's expansion as the preview draws it, with
// the line starts, and the refusals that end the job where the script's
// loops or texts fail; a G-code program's list shared, not copied.
#include "core/job_list.h"

#include "core/expansion.h"
#include "core/machine_settings.h"

#include <gtest/gtest.h>

namespace tarvelo {
namespace {

using Lines = std::vector<std::string>;

TEST(JobList, AScriptRunsWhatThePreviewExpandsAndOnlyALoopThatFailsIsRefused)
{
    const Lines script{"N000 G91", "N001 G01  X1  Y0  Z0", "N002 L00 A N001  B N001  W2",
                       "N003 GT0 H10 Z1 A2 \"I\""};
    const ExpandedScript expanded = expandScript(script);
    const std::shared_ptr<const JobList> list = scriptJobList(script, expanded);
    EXPECT_EQ(list->lines, expanded.lines); // the preview's lines, not a copy
    EXPECT_EQ(list->view(), LineView(buildExpandedList(script)));
    EXPECT_EQ(list->starts, expandedLineStarts(script));
    EXPECT_FALSE(list->refusal || list->markedRefusal);

    // A loop over lines that do not exist: refused before anything runs.
    const std::shared_ptr<const JobList> loop = scriptJobList({"N000 G91", "N001 L00 A N007  B N008  W2"});
    EXPECT_TRUE(loop->refusal);
    EXPECT_EQ(loop->size(), 0u);

    // A text that does not letter: the preview reports it, the job runs nothing.
    const Lines text{"N000 G91", "N001 GT0 Hx Z1 A2 \"I\"", "N002 G01  X1  Y0  Z0"};
    EXPECT_TRUE(expandScript(text).failure);
    const std::shared_ptr<const JobList> unlettered = scriptJobList(text);
    EXPECT_FALSE(unlettered->refusal);
    EXPECT_EQ(unlettered->size(), 0u);
}

TEST(JobList, AGcodeProgramIsSharedWithItsStartsAndHolds)
{
    MachineSettings settings;
    for (Setting travel : {Setting::XTakt, Setting::YTakt, Setting::ZTakt})
        settings.setText(travel, "0,25");
    auto program = std::make_shared<const GcodeProgram>(
        convertGcode(LineTable(Lines{"G91", "G1 X1", "M0", "G1 X1"}), settings));
    const std::shared_ptr<const JobList> list = gcodeJobList(program);
    EXPECT_EQ(list->lines.get(), &program->expanded);
    EXPECT_EQ(list->starts, program->lineStarts);
    ASSERT_EQ(list->holds.size(), 1u);
    EXPECT_EQ(list->holds[0].expandedIndex, program->holds[0].expandedIndex);
    EXPECT_FALSE(list->refusal);
}

} // namespace
} // namespace tarvelo
