#pragma once
// The window's part of a job without a window, for programs that run a fixed
// script on the machine loops (the port tests' driver, the fuzz target): the
// expanded list rebuilt from the script, nothing drawn.
#include <string>
#include <utility>
#include <vector>

#include "core/expansion.h"
#include "machine/job.h"

namespace tarvelo::testing {

class ScriptJobView final : public JobView {
public:
    explicit ScriptJobView(std::vector<std::string> script) : script_(std::move(script)) {}
    void setControlsEnabled(bool) override {}
    void setAbortEnabled(bool) override {}
    void setJobDisplaysVisible(bool) override {}
    void expandLoops() override { list_ = tarvelo::expandLoops(script_); }
    void redraw() override { list_ = buildExpandedList(script_); }
    void drawZeroPoint() override {}
    LineView expandedList() const override { return list_; }

private:
    std::vector<std::string> script_;
    std::vector<std::string> list_;
};

} // namespace tarvelo::testing
