/*
 * Holds a G-code file opened as a job. Its lines are read once and converted with the settings in
 * force. They are then kept either inside the converted program or, when conversion fails, here
 * beside the error. open returns false only when reading or allocation fails. The X, Y and Z
 * travel texts of each conversion are stored, so refresh converts again only when they change.
 */
#include "core/gcode_job.h"

#include "core/expansion.h"
#include "core/gcode_reader.h"
#include "core/gcode_refusal.h"
#include "core/job_preparation.h"
#include "core/machine_settings.h"
#include "core/numbers.h"

#include <new>

namespace tarvelo {
namespace {

std::array<std::string, 3> travelTexts(const MachineSettings& settings)
{
    return {settings.text(Setting::XTakt), settings.text(Setting::YTakt), settings.text(Setting::ZTakt)};
}

} // namespace

bool GcodeJob::open(const std::string& path, const MachineSettings& settings, std::string& failure)
{
    std::shared_ptr<GcodeProgram> program;
    std::optional<Error> error;
    try {
        program = std::make_shared<GcodeProgram>();
        // One reading: a refused file keeps the very lines its message counts.
        program->fileLines = readGcodeLines(path);
        // Refusals are caught here, so the job still opens and can show the refused line; other
        // exceptions reach the outer handlers and open fails.
        try {
            convertGcodeLines(*program, settings);
        } catch (const GcodeError& e) {
            error = Error{e.fileLine(), e.what()};
        } catch (const ConversionError& e) {
            // The travel settings, not the file: it opens, and runs once they are set.
            error = Error{0, e.what()};
        } catch (const JobPreparationError& e) {
            error = Error{0, e.what()};
        }
    } catch (const std::bad_alloc&) {
        failure = gcode::kOutOfMemoryMessage;
        return false;
    } catch (const std::exception& e) {
        failure = e.what();
        return false;
    }
    // Members change only here, after reading succeeded, so a failed open keeps the previous file
    // as it was.
    open_ = true;
    path_ = path;
    if (error) {
        lines_ = std::move(program->fileLines);
        program_.reset();
    } else {
        lines_ = {};
        program_ = std::move(program);
    }
    error_ = std::move(error);
    travels_ = travelTexts(settings);
    return true;
}

void GcodeJob::close()
{
    open_ = false;
    path_.clear();
    lines_ = {};
    program_.reset();
    error_.reset();
}

bool GcodeJob::refresh(const MachineSettings& settings)
{
    if (!open_ || travelTexts(settings) == travels_)
        return false;
    convert(settings);
    return true;
}

void GcodeJob::convert(const MachineSettings& settings)
{
    travels_ = travelTexts(settings);
    // The old program may still be held by a view: its lines are copied.
    LineTable lines = program_ ? program_->fileLines : std::move(lines_);
    lines_ = {};
    program_.reset();
    error_.reset();
    try {
        // lines is passed as a copy, so it stays whole for the restore below if conversion throws.
        program_ = std::make_shared<GcodeProgram>(convertGcode(lines, settings));
        return;
    } catch (const GcodeError& e) {
        error_ = Error{e.fileLine(), e.what()};
    } catch (const std::bad_alloc&) {
        error_ = Error{0, gcode::kOutOfMemoryMessage};
    } catch (const std::exception& e) {
        error_ = Error{0, e.what()};
    }
    lines_ = std::move(lines);
}

} // namespace tarvelo
