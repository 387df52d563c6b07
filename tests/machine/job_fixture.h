#pragma once
// A job on the simulated machine in virtual time, with a window that records
// what the job asks of it.
#include <functional>
#include <string>
#include <vector>

#include "core/expansion.h"
#include "machine/job.h"
#include "machine_fixture.h"

namespace tarvelo::testing {

// The window as the job sees it: the script, the expanded list rebuilt at
// every redraw, and what is enabled and shown.
class FakeJobView final : public JobView {
public:
    explicit FakeJobView(const JobState& state) : state_(state) {}

    void setControlsEnabled(bool enabled) override { controlsEnabled = enabled; calls.push_back(enabled ? "controls on" : "controls off"); }
    void setAbortEnabled(bool enabled) override { abortEnabled = enabled; calls.push_back(enabled ? "abort on" : "abort off"); }
    void setJobDisplaysVisible(bool visible) override { displaysVisible = visible; calls.push_back(visible ? "displays shown" : "displays hidden"); }
    void expandLoops() override { list = expandLoops_(script); calls.push_back("expand"); }
    void redraw() override
    {
        list = buildExpandedList(script);
        if (state_.Einfaerben)
            calls.push_back("yellow");
        else if (state_.FraesVorgang)
            drawnLines.push_back(state_.Zeile);
    }
    void drawZeroPoint() override { calls.push_back("zero point"); }
    LineView expandedList() const override { return list; }
    std::vector<std::size_t> lineStarts() const override { return expandedLineStarts(script); }
    std::vector<GcodeHold> programHolds() const override { return holds; }
    void showHoldMessage(const std::string& message) override { calls.push_back("message " + message); }
    void showProgress(const JobProgress& p) override
    {
        progress.push_back(p);
        if (onProgress)
            onProgress(p);
    }
    void setHeld(bool held) override { calls.push_back(held ? "held" : "goes on"); }

    std::vector<std::string> script{"N000 G91"};
    std::vector<GcodeHold> holds;
    std::vector<std::string> list;
    std::vector<std::string> calls;
    std::vector<int> drawnLines;
    std::vector<JobProgress> progress;
    std::function<void(const JobProgress&)> onProgress;
    bool controlsEnabled = true, abortEnabled = false, displaysVisible = false;

private:
    static std::vector<std::string> expandLoops_(const std::vector<std::string>& s) { return tarvelo::expandLoops(s); }
    const JobState& state_;
};

class JobTest : public MachineFixture {
protected:
    JobTest()
    {
        for (Setting travel : {Setting::XTakt, Setting::YTakt, Setting::ZTakt})
            settings.setText(travel, "0,25");
    }

    JobEnd run() { return FraesBtnClick(*machine, state, view, buffer); }
    JobEnd runWithOptions() { return FraesBtnClick(*machine, state, view, buffer, options); }

    void expectIdle()
    {
        EXPECT_FALSE(state.Aktiv);
        EXPECT_FALSE(state.FraesVorgang);
        EXPECT_FALSE(state.FraesAbbruch);
        EXPECT_TRUE(view.controlsEnabled);
        EXPECT_FALSE(view.abortEnabled);
        EXPECT_FALSE(view.displaysVisible);
    }

    FakeJobView view{state};
    std::vector<std::string> buffer;
    JobOptions options;
};

} // namespace tarvelo::testing
