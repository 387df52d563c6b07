/*
 * Builds the read-only job lists for a script or a converted G-code program. expandScript keeps an
 * expansion error inside its result instead of throwing it. On such an error scriptJobList expands
 * the loops alone, to tell a refused job from one that runs an empty list.
 */
#include "core/job_list.h"

#include "core/expansion.h"

namespace tarvelo {

ExpandedScript expandScript(const std::vector<std::string>& script)
{
    ExpandedScript expanded;
    try {
        expanded.lines = std::make_shared<const LineTable>(buildExpandedList(script));
    } catch (...) {
        // Lines stay the empty default table.
        expanded.failure = std::current_exception();
    }
    return expanded;
}

std::shared_ptr<const JobList> scriptJobList(const std::vector<std::string>& script, const ExpandedScript& expanded)
{
    auto list = std::make_shared<JobList>();
    if (expanded.failure) {
        // The loops alone, to tell a refused script from one whose texts
        // leave nothing to run.
        try {
            (void)expandLoops(script);
        } catch (...) {
            list->refusal = std::current_exception();
            // Returned before the starts are counted, so starts stays empty.
            return list;
        }
    } else {
        list->lines = expanded.lines;
    }
    try {
        list->starts = expandedLineStarts(script);
    } catch (...) {
        // Starts stays empty, but the lines are still kept.
        list->markedRefusal = std::current_exception();
    }
    return list;
}

std::shared_ptr<const JobList> scriptJobList(const std::vector<std::string>& script)
{
    return scriptJobList(script, expandScript(script));
}

std::shared_ptr<const JobList> gcodeJobList(const std::shared_ptr<const GcodeProgram>& program)
{
    auto list = std::make_shared<JobList>();
    // The aliasing constructor shares ownership of program, so expanded lives as long as the list.
    list->lines = std::shared_ptr<const LineTable>(program, &program->expanded);
    list->starts = program->lineStarts;
    list->holds = program->holds;
    return list;
}

std::shared_ptr<const JobList> refusedJobList(std::exception_ptr error)
{
    auto list = std::make_shared<JobList>();
    list->refusal = std::move(error);
    return list;
}

} // namespace tarvelo
