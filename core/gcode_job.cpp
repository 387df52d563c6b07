#include "core/gcode_job.h"

#include "core/expansion.h"
#include "core/file_error.h"
#include "core/job_preparation.h"
#include "core/machine_settings.h"
#include "core/numbers.h"

#include <fstream>
#include <new>

namespace tarvelo {
namespace {

std::array<std::string, 3> travelTexts(const MachineSettings& settings)
{
    return {settings.text(Setting::XTakt), settings.text(Setting::YTakt), settings.text(Setting::ZTakt)};
}

// The lines of a file the conversion refused, for the list that marks the
// refused one: split as the conversion splits them (a "\r" before the line
// end dropped). The conversion has read the file just before, within its
// size bound.
LineTable linesForTheList(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FileError(path, "Die Datei „" + path + "“ kann nicht gelesen werden.");
    LineTable lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace

bool GcodeJob::open(const std::string& path, const MachineSettings& settings, std::string& failure)
{
    LineTable lines;
    std::shared_ptr<const GcodeProgram> program;
    std::optional<Error> error;
    try {
        try {
            program = std::make_shared<GcodeProgram>(readGcodeFile(path, settings));
        } catch (const GcodeError& e) {
            error = Error{e.fileLine(), e.what()};
            lines = linesForTheList(path);
        } catch (const ConversionError& e) {
            // The travel settings, not the file: it opens, and runs once they are set.
            error = Error{0, e.what()};
            lines = linesForTheList(path);
        } catch (const JobPreparationError& e) {
            error = Error{0, e.what()};
            lines = linesForTheList(path);
        }
    } catch (const std::bad_alloc&) {
        failure = kOutOfMemoryMessage;
        return false;
    } catch (const std::exception& e) {
        failure = e.what();
        return false;
    }
    open_ = true;
    path_ = path;
    lines_ = std::move(lines);
    program_ = std::move(program);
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
        program_ = std::make_shared<GcodeProgram>(convertGcode(lines, settings));
        return;
    } catch (const GcodeError& e) {
        error_ = Error{e.fileLine(), e.what()};
    } catch (const std::bad_alloc&) {
        error_ = Error{0, kOutOfMemoryMessage};
    } catch (const std::exception& e) {
        error_ = Error{0, e.what()};
    }
    lines_ = std::move(lines);
}

} // namespace tarvelo
