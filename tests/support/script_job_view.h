#pragma once
// The window's part of a job without a window, for programs that run a fixed
// script on the machine loops (the port tests' driver, the fuzz target):
// nothing drawn; list() is the script's job list.
#include <string>
#include <utility>
#include <vector>

#include "core/job_list.h"
#include "machine/job.h"

namespace tarvelo::testing {

class ScriptJobView final : public JobView {
public:
    explicit ScriptJobView(std::vector<std::string> script) : script_(std::move(script)) {}
    void setControlsEnabled(bool) override {}
    void setAbortEnabled(bool) override {}
    void setJobDisplaysVisible(bool) override {}
    void markPath() override {}
    void lineRun() override {}
    void drawZeroPoint() override {}
    std::shared_ptr<const JobList> list() const { return scriptJobList(script_); }

private:
    std::vector<std::string> script_;
};

} // namespace tarvelo::testing
