#include "core/gcode_program.h"

#include "core/expansion_limits.h"
#include "core/gcode_arc.h"
#include "core/gcode_block.h"
#include "core/gcode_pulse_path.h"
#include "core/machine_settings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace tarvelo {
namespace {

using gcode::Extended;

constexpr Extended kMillimetresPerInch = 25.4L;

// The file's lines one after the other through the stages, with what RS274
// keeps from line to line: the motion, units, distance mode, tool.
class Converter {
public:
    Converter(const MachineSettings& settings, GcodeProgram& program)
        : program_(program), path_(settings, program.expanded)
    {
    }

    // Converts one file line (index from 0); false once the program has ended.
    bool convert(std::size_t index, std::string_view text);

private:
    bool percentLine();
    // The order of a line: tool change, spindle, coolant, dwell, modes,
    // motion, stop.
    void switches(const gcode::Block& block);
    void move(const gcode::Block& block);
    bool stop(const gcode::Block& block);
    std::string remark() const;
    void note(bool& given, const char* text);

    GcodeProgram& program_;
    gcode::PulsePath path_;
    std::array<Extended, 3> ideal_{}; // the file's position in millimetres from the start
    std::size_t fileLine_ = 0;        // from 1, for messages

    gcode::Motion motion_ = gcode::Motion::None;
    bool inches_ = false;
    bool incremental_ = false;
    bool percentSeen_ = false;
    bool anyLine_ = false;
    std::optional<long long> tool_;
    bool feedNoted_ = false;
    bool floodNoted_ = false;
    gcode::ParsedLine parsed_;
};

bool Converter::convert(std::size_t index, std::string_view text)
{
    fileLine_ = index + 1;
    path_.beginLine(fileLine_);
    gcode::parseLine(fileLine_, text, parsed_);
    if (parsed_.percent)
        return percentLine();
    if (!parsed_.words.empty())
        anyLine_ = true;
    const gcode::Block block = gcode::readBlock(fileLine_, parsed_.words, motion_);
    switches(block);
    if (block.inches)
        inches_ = *block.inches;
    if (block.incremental)
        incremental_ = *block.incremental;
    motion_ = block.runs;
    // An arc word without any axis is a full circle back to where it starts.
    if (block.axisWords || block.arcNow)
        move(block);
    if (!path_.lineStarted())
        path_.write("REM");
    return stop(block);
}

// A file framed by "%" lines ends at the second one.
bool Converter::percentLine()
{
    const bool ends = percentSeen_ || anyLine_;
    percentSeen_ = true;
    path_.write("REM");
    return !ends;
}

void Converter::switches(const gcode::Block& block)
{
    if (block.feedOrSpeed)
        note(feedNoted_,
             "Vorschub (F) und Drehzahl (S) der G-Code-Datei werden nicht beachtet: die Motoren "
             "fahren mit ihrer einen Geschwindigkeit.");
    if (block.t)
        tool_ = static_cast<long long>(block.t->value);
    if (block.toolChange) {
        const std::string place = " (Zeile " + std::to_string(fileLine_) + ")";
        program_.holds.push_back(
            {program_.expanded.size(),
             "Werkzeugwechsel" + place + ": Bitte " +
                 (tool_ ? "das Werkzeug T" + std::to_string(*tool_) : std::string("das n\xC3\xA4" "chste Werkzeug")) +
                 remark() + " einsetzen und dann \xE2\x80\x9E" "Fortsetzen\xE2\x80\x9C w\xC3\xA4hlen."});
    }
    if (block.spindle)
        path_.write(block.spindle->value == 3 ? "M03" : "M05");
    if (block.coolantOn || block.coolantOff) {
        path_.write(block.coolantOn ? "M07" : "M09");
        if (block.flood)
            note(floodNoted_,
                 "M8 (Flutk\xC3\xBChlung) schaltet denselben einen K\xC3\xBChlungsausgang wie M7.");
    }
    if (block.dwell)
        path_.write("G04 H" + std::to_string(block.dwellMs));
}

void Converter::move(const gcode::Block& block)
{
    const Extended unit = inches_ ? kMillimetresPerInch : 1.0L;
    std::array<Extended, 3> ideal = ideal_;
    gcode::Point target = path_.position();
    const std::array<const gcode::Word*, 3> words{block.x, block.y, block.z};
    for (std::size_t a = 0; a < 3; ++a) {
        if (!words[a])
            continue;
        const Extended value = words[a]->value * unit;
        ideal[a] = incremental_ ? ideal_[a] + value : value;
        const long long p = path_.toPulses(a, ideal[a], *words[a]);
        (a == 0 ? target.x : a == 1 ? target.y : target.z) = p;
    }
    if (block.arcMotion()) {
        const gcode::ArcMove arc{fileLine_, block.runs == gcode::Motion::Clockwise, ideal_, ideal, target};
        gcode::traceArc(path_, arc, gcode::arcCircle(block, arc, inches_), block.arcWord());
    } else {
        path_.moveTo(target, block.runs == gcode::Motion::Rapid);
    }
    ideal_ = ideal;
}

// False for M2 and M30: the program ends here.
bool Converter::stop(const gcode::Block& block)
{
    if (!block.stop)
        return true;
    const long long code = static_cast<long long>(block.stop->value);
    if (code != 0 && code != 1)
        return false;
    program_.holds.push_back(
        {program_.expanded.size(),
         std::string(code == 0 ? "Programmhalt (M0" : "Wahlweiser Halt (M1") + ", Zeile " + std::to_string(fileLine_) +
             ")" + remark() + ": Weiter mit \xE2\x80\x9E" "Fortsetzen\xE2\x80\x9C."});
    return true;
}

// The line's first comment for a hold message, " „...“", or nothing.
std::string Converter::remark() const
{
    return parsed_.comment.empty() ? std::string() : " " + gcode::quoted(parsed_.comment);
}

void Converter::note(bool& given, const char* text)
{
    if (given)
        return;
    given = true;
    program_.notes.emplace_back(text);
}

} // namespace

void convertGcodeLines(GcodeProgram& program, const MachineSettings& settings)
{
    const LineTable& fileLines = program.fileLines;
    program.lineStarts.reserve(fileLines.size() + 1);
    // Most lines of a CAM file are one straight move, arcs a few lines each,
    // and a converted line is somewhat longer than the file's; the table is
    // trimmed to what it holds at the end.
    program.expanded.reserve(std::min(3 * fileLines.size() + 16, kMaxExpandedLines),
                             std::min(4 * fileLines.textSize() + 256, kMaxExpandedBytes));
    Converter converter(settings, program);
    bool running = true;
    for (std::size_t i = 0; i < fileLines.size(); ++i) {
        program.lineStarts.push_back(program.expanded.size());
        if (running)
            running = converter.convert(i, fileLines[i]);
    }
    program.lineStarts.push_back(program.expanded.size());
    program.expanded.shrink_to_fit();
}

GcodeProgram convertGcode(LineTable fileLines, const MachineSettings& settings)
{
    GcodeProgram program;
    program.fileLines = std::move(fileLines);
    convertGcodeLines(program, settings);
    return program;
}

GcodeProgram readGcodeFile(const std::string& path, const MachineSettings& settings)
{
    GcodeProgram program;
    program.fileLines = readGcodeLines(path);
    convertGcodeLines(program, settings);
    return program;
}

} // namespace tarvelo
