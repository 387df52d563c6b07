#pragma once
// The list a job runs and the preview draws: the expanded lines, where each
// line of the job's source (a script line or a line of a G-code file) begins
// in them, and the holds of a G-code program. Built once, on the thread that
// has the source, and shared read-only from then on (the window draws it, the
// machine thread runs it).
#include <cstddef>
#include <exception>
#include <memory>
#include <vector>

#include "core/gcode_program.h"
#include "core/line_table.h"

namespace tarvelo {

struct JobList {
    // The expanded list; never null (empty when the script does not expand).
    std::shared_ptr<const LineTable> lines = std::make_shared<const LineTable>();
    // For every source line the 0-based index in lines of its first line, and
    // last the size of lines: source line i stands for [starts[i], starts[i + 1]).
    // Empty: every expanded line counts as a source line of its own.
    std::vector<std::size_t> starts;
    // Where the job holds by itself (a G-code program stop or tool change),
    // ordered by expanded line.
    std::vector<GcodeHold> holds;
    // The loops of the script do not expand: the job fails with this before
    // anything is marked or run.
    std::exception_ptr refusal;
    // The job fails with this after the path is marked: the line starts could
    // not be counted (or, where no preview reports it, the texts did not
    // expand).
    std::exception_ptr markedRefusal;

    LineView view() const { return LineView(*lines); }
    std::size_t size() const { return lines->size(); }
};

// A script's loops and texts expanded, as the preview draws them; failure is
// the error of the expansion (lines empty then), which the preview reports.
struct ExpandedScript {
    std::shared_ptr<const LineTable> lines = std::make_shared<const LineTable>();
    std::exception_ptr failure;
};
ExpandedScript expandScript(const std::vector<std::string>& script);

// The job list of a script whose expansion is at hand (the preview's last).
// A script whose texts do not expand runs an empty list; one whose loops do
// not expand is refused.
std::shared_ptr<const JobList> scriptJobList(const std::vector<std::string>& script, const ExpandedScript& expanded);
std::shared_ptr<const JobList> scriptJobList(const std::vector<std::string>& script);

// The job list of a converted G-code file, sharing its expanded lines.
std::shared_ptr<const JobList> gcodeJobList(const std::shared_ptr<const GcodeProgram>& program);

// A job that cannot be built at all (the G-code file does not run): the job
// fails with error before anything is marked or run.
std::shared_ptr<const JobList> refusedJobList(std::exception_ptr error);

} // namespace tarvelo
