#pragma once
// A job on the simulated machine in virtual time, with a window that records
// what the job asks of it.
#include <functional>
#include <string>
#include <vector>

#include "core/expansion.h"
#include "core/job_list.h"
#include "machine/job.h"
#include "machine_fixture.h"

namespace tarvelo::testing {

// The window as the job sees it: the script and the list built from it, and
// what is enabled and shown. A script edited during the job is handed over
// between two lines, as the window hands it.
class FakeJobView final : public JobView {
public:
    explicit FakeJobView(const JobState& state) : state_(state) {}

    void setControlsEnabled(bool enabled) override { controlsEnabled = enabled; calls.push_back(enabled ? "controls on" : "controls off"); }
    void setAbortEnabled(bool enabled) override { abortEnabled = enabled; calls.push_back(enabled ? "abort on" : "abort off"); }
    void setJobDisplaysVisible(bool visible) override { displaysVisible = visible; calls.push_back(visible ? "displays shown" : "displays hidden"); }
    void markPath() override
    {
        if (state_.Einfaerben)
            calls.push_back("yellow");
    }
    void lineRun() override { drawnLines.push_back(state_.Zeile); }
    void drawZeroPoint() override { calls.push_back("zero point"); }
    std::shared_ptr<const JobList> takeEditedList() override { return script == listed_ ? nullptr : jobList(); }
    void showHoldMessage(const std::string& message) override { calls.push_back("message " + message); }
    void showProgress(const JobProgress& p) override
    {
        progress.push_back(p);
        if (onProgress)
            onProgress(p);
    }
    void setHeld(bool held) override { calls.push_back(held ? "held" : "goes on"); }

    // The list of the script as it stands, with the holds.
    std::shared_ptr<const JobList> jobList()
    {
        auto built = std::make_shared<JobList>(*scriptJobList(script));
        built->holds = holds;
        listed_ = script;
        list = built->lines->toVector();
        return built;
    }

    std::vector<std::string> script{"N000 G91"};
    std::vector<GcodeHold> holds;
    std::vector<std::string> list; // the expanded list last built
    std::vector<std::string> calls;
    std::vector<int> drawnLines;
    std::vector<JobProgress> progress;
    std::function<void(const JobProgress&)> onProgress;
    bool controlsEnabled = true, abortEnabled = false, displaysVisible = false;

private:
    const JobState& state_;
    std::vector<std::string> listed_;
};

class JobTest : public MachineFixture {
protected:
    JobTest()
    {
        for (Setting travel : {Setting::XTakt, Setting::YTakt, Setting::ZTakt})
            settings.setText(travel, "0,25");
    }

    JobEnd run() { return startJob(*machine, state, view, buffer, view.jobList()); }
    JobEnd runWithOptions()
    {
        options.list = view.jobList();
        return startJob(*machine, state, view, buffer, options);
    }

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
    MoveBuffer buffer;
    JobOptions options;
};

} // namespace tarvelo::testing
