// The time left of a running job, estimated from the pulses the machine really
// takes, checked against the virtual time the simulated machine needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "core/ini_file.h"
#include "job_fixture.h"
#include "temp_folder.h"

namespace tarvelo {
namespace {

using testing::JobTest;

class EstimateTest : public JobTest {
protected:
    EstimateTest()
    {
        // Three axes at three speeds, none at the default guess.
        SimulatorParameters p;
        p.axis(Axis::X).pulsesPerSecond = 230;
        p.axis(Axis::Y).pulsesPerSecond = 170;
        p.axis(Axis::Z).pulsesPerSecond = 110;
        use(p);
        // Every direction in the first lines, then a long mix of moves,
        // diagonals, arcs and pauses.
        view.script = {"N000 G91"};
        const char* moves[] = {"G01 X4 Y0 Z0", "G01 X-3 Y0 Z0", "G01 X0 Y5 Z0", "G01 X0 Y-4 Z0",
                               "G01 X0 Y0 Z-2", "G01 X0 Y0 Z2", "G01 X6 Y3 Z0", "G02  R3  AW0  EW180",
                               "G04 H250", "G01 X-5 Y-2 Z0", "G03  R2  AW90  EW270", "G00 X2 Y-3 Z0"};
        for (int i = 1; i <= 60; ++i) {
            char number[8];
            std::snprintf(number, sizeof number, "N%03d ", i);
            view.script.push_back(number + std::string(moves[(i - 1) % 12]));
        }
    }

    // The estimate after the first tenth of the lines and the machine time
    // that really followed, in ms.
    std::pair<long long, long long> estimateAfterATenth()
    {
        long long estimate = -1;
        std::int64_t atUs = 0;
        view.onProgress = [&](const JobProgress& p) {
            if (estimate < 0 && p.linesDone * 10 >= p.linesTotal) {
                estimate = p.remainingMs;
                atUs = clock.nowUs();
            }
        };
        EXPECT_EQ(runWithOptions(), JobEnd::Completed);
        return {estimate, (clock.nowUs() - atUs) / 1000};
    }
};

TEST_F(EstimateTest, AFirstJobTakesTheTimeLeftFromTheRunningMoveAfterAFewPulses)
{
    // Z runs at 110 pulses per second, twice the guess of a job that knows
    // nothing; both lines are long, so the guess would stand for seconds.
    view.script = {"N000 G91", "N001 G01 X0 Y0 Z-50", "N002 G01 X0 Y0 Z50"};
    std::vector<std::pair<JobProgress, std::int64_t>> seen;
    view.onProgress = [&](const JobProgress& p) { seen.emplace_back(p, clock.nowUs()); };
    ASSERT_EQ(runWithOptions(), JobEnd::Completed);
    const std::int64_t endUs = clock.nowUs();
    ASSERT_GE(seen.size(), 4u);
    const auto restMs = [&](std::int64_t atUs) { return static_cast<double>(endUs - atUs) / 1000.0; };
    // At the start and after "N000 G91" only the guess, far off.
    EXPECT_EQ(seen[1].first.linesDone, 1u);
    EXPECT_GT(std::abs(static_cast<double>(seen[1].first.remainingMs) - restMs(seen[1].second)),
              restMs(seen[1].second) * 0.3);
    // A few pulses into the Z line the estimate follows the machine.
    const auto& [live, atUs] = seen[2];
    EXPECT_EQ(live.linesDone, 1u);
    EXPECT_LT(atUs - seen[1].second, 100'000);
    EXPECT_NEAR(static_cast<double>(live.remainingMs), restMs(atUs), restMs(atUs) * 0.1);
    // It keeps being told while the line runs.
    EXPECT_EQ(seen[3].first.linesDone, 1u);
}

TEST_F(EstimateTest, AfterATenthOfTheJobTheTimeLeftIsWithinATenthOfTheRealRest)
{
    const auto [estimate, real] = estimateAfterATenth();
    ASSERT_GT(real, 5000);
    EXPECT_LE(std::llabs(estimate - real), real / 10) << "estimate " << estimate << " ms, real " << real << " ms";
    // The progress runs from 0 to all lines and the time left down to 0.
    EXPECT_EQ(view.progress.front().linesDone, 0u);
    EXPECT_EQ(view.progress.back().linesDone, view.progress.back().linesTotal);
    EXPECT_EQ(view.progress.back().linesTotal, view.list.size());
    EXPECT_EQ(view.progress.back().remainingMs, 0);
}

TEST_F(EstimateTest, TheLastJobsPulseTimesMakeTheFirstEstimateRight)
{
    std::int64_t startUs = clock.nowUs();
    ASSERT_EQ(runWithOptions(), JobEnd::Completed);
    const long long firstJob = (clock.nowUs() - startUs) / 1000;
    for (double ms : options.pulseTimes.msPerPulse)
        EXPECT_GT(ms, 0.0);
    EXPECT_NEAR(options.pulseTimes.msPerPulse[moveIndex(AxisMove::ZAb)], 1000.0 / 110, 1.5);

    // The same job again, seeded: already its first estimate is close.
    const long long seededEstimate = [&] {
        view.progress.clear();
        startUs = clock.nowUs();
        EXPECT_EQ(runWithOptions(), JobEnd::Completed);
        return view.progress.front().remainingMs;
    }();
    const long long secondJob = (clock.nowUs() - startUs) / 1000;
    EXPECT_LE(std::llabs(seededEstimate - secondJob), secondJob / 10)
        << "estimate " << seededEstimate << " ms, real " << secondJob << " ms (first job " << firstJob << " ms)";
}

// The first status read gives a stray value: the first move of the job
// re-centres the sensors before its motor starts.
class StrayAtStartPort final : public Port {
public:
    explicit StrayAtStartPort(Port& inner) : inner_(inner) {}
    void write(int address, int value) override { inner_.write(address, value); }
    int read(int address) override { return reads_++ == 0 ? 7 : inner_.read(address); }
    std::string describe() const override { return inner_.describe(); }

private:
    Port& inner_;
    long long reads_ = 0;
};

TEST_F(JobTest, ARecentringBeforeAMoveIsNoPartOfItsPulseTime)
{
    // 200 pulses a second: 5 ms per pulse, however long the nudges took.
    StrayAtStartPort stray(*simulator);
    usePort(stray);
    view.script = {"N000 G91", "N001 G01 X1 Y0 Z0"};
    prompter.queue(PromptAnswer::Yes); // re-centre
    prompter.queue(PromptAnswer::Yes); // and go on
    ASSERT_EQ(runWithOptions(), JobEnd::Completed);
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].text, kRecentringQuestion);
    EXPECT_NEAR(options.pulseTimes.msPerPulse[moveIndex(AxisMove::XLi)], 5.0, 1.0);
}

TEST(JobEstimateTest, CountsPauseBacklashAndUnpreparableLines)
{
    MachineSettings settings;
    for (Setting travel : {Setting::XTakt, Setting::YTakt, Setting::ZTakt})
        settings.setText(travel, "0,25");
    JobState state;
    state.XWar = "rechts"; // the first move to the left turns round: 1 pulse backlash and the wait
    const std::vector<std::string> list{"N000 G91", "N001 G01 X1 Y0 Z0", "N002 G04 H500", "N003 G01 Xq Y0 Z0",
                                        "N004 G01 X0 Y-2 Z0"};
    PulseTimes seeds;
    seeds.msPerPulse.fill(10.0);
    JobEstimate estimate(list, 0, settings, state, seeds);
    // 5 pulses X, 500 ms pause, 100 ms wait, the bad line nothing, 8 pulses Y.
    EXPECT_EQ(estimate.remainingMs(0), 50 + 500 + 100 + 80);
    EXPECT_EQ(estimate.remainingMs(2), 500 + 80);
    EXPECT_EQ(estimate.remainingMs(4), 80);
    EXPECT_EQ(estimate.remainingMs(5), 0);
    EXPECT_EQ(estimate.remainingMs(1), 50 + 500 + 100 + 80); // backwards sums up again
    estimate.measured(AxisMove::YVor, 4, 20'000);          // 5 ms per pulse measured
    EXPECT_EQ(estimate.remainingMs(4), 40);
    EXPECT_EQ(estimate.pulseTimes().msPerPulse[moveIndex(AxisMove::YVor)], 5.0);
    EXPECT_EQ(estimate.pulseTimes().msPerPulse[moveIndex(AxisMove::XLi)], 10.0);

    // A pause at the end of the number range is as long as a line can say, not nothing.
    JobEstimate endless(std::vector<std::string>{"N000 G91", "N001 G04 H9223372036854775807"}, 0, settings, state, seeds);
    EXPECT_EQ(endless.remainingMs(0), 4294967295LL);

    // Seeds no pulse can take on a long list: the time left stops at the top.
    PulseTimes absurd;
    absurd.msPerPulse.fill(1e300);
    JobEstimate huge(std::vector<std::string>{"N000 G91", "N001 G01 X1 Y0 Z0"}, 0, settings, state, absurd);
    EXPECT_EQ(huge.remainingMs(0), std::numeric_limits<long long>::max());
}

TEST(JobEstimateTest, PulseTimesAndSpinUpComeFromTheJobsOwnSection)
{
    test::TempFolder folder;
    const std::string ini = (folder.path() / "tarvelo.ini").string();
    EXPECT_EQ(readSpinUpMs(ini), kDefaultSpinUpMs); // no file
    EXPECT_EQ(readPulseTimes(ini).msPerPulse, PulseTimes{}.msPerPulse);

    PulseTimes times;
    times.msPerPulse[moveIndex(AxisMove::XRe)] = 4.25;
    times.msPerPulse[moveIndex(AxisMove::ZAb)] = 9.0909;
    ASSERT_TRUE(storePulseTimes(ini, times));
    EXPECT_EQ(IniFile(ini).readString(kJobSection, "ImpulsmsXRe", ""), "4,25");
    EXPECT_EQ(readPulseTimes(ini).msPerPulse, times.msPerPulse);

    const std::pair<const char*, long long> spinUps[] = {{"1500", 1500}, {"0", 0},     {"-5", kDefaultSpinUpMs},
                                                         {"abc", kDefaultSpinUpMs}, {"99999999", kDefaultSpinUpMs}};
    for (auto [text, ms] : spinUps) {
        IniFile(ini).writeString(kJobSection, kSpinUpKey, text);
        EXPECT_EQ(readSpinUpMs(ini), ms) << text;
    }
    IniFile(ini).writeString(kJobSection, "ImpulsmsXLi", "-3");
    EXPECT_EQ(readPulseTimes(ini).msPerPulse[moveIndex(AxisMove::XLi)], 0.0); // no time a pulse can take
}

} // namespace
} // namespace tarvelo
