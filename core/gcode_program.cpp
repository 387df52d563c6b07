#include "core/gcode_program.h"

#include "core/expansion_limits.h"
#include "core/gcode_arc.h"
#include "core/gcode_block.h"
#include "core/gcode_pulse_path.h"
#include "core/machine_settings.h"
#include "core/numbers.h"

#include <algorithm>
#include <array>
#include <new>
#include <cmath>
#include <optional>
#include <string_view>

namespace tarvelo {
namespace {

using gcode::Extended;

constexpr Extended kMillimetresPerInch = 25.4L;

// A line longer than this is no CAM output (LinuxCNC stops at 256
// characters); it is refused before its words are read.
constexpr std::size_t kMaxLineBytes = 4096;

// The lift of a pecking cycle above the depth it reached: 0.010 inch.
constexpr double kPeckLiftMillimetres = 0.254;

// A cycle whose pecks and repeats come to more than this is a typing error
// (Q or L in the wrong unit), not a drilling.
constexpr double kMaxCycleSteps = 1e6;

// The file's lines one after the other through the stages, with what RS274
// keeps from line to line: the motion, plane, units, distance mode, tool and
// the words of a drilling cycle.
class Converter {
public:
    Converter(const MachineSettings& settings, GcodeProgram& program)
        : program_(program), path_(settings, program.expanded)
    {
    }

    // Converts one file line (index from 0); false once the program has ended.
    bool convert(std::size_t index, std::string_view text);
    // Whether any line moved an axis.
    bool moved() const { return path_.moved(); }

private:
    bool percentLine();
    // The order of a line: tool change, spindle, coolant, dwell, modes,
    // motion, stop.
    void switches(const gcode::Block& block);
    void move(const gcode::Block& block);
    void cycle(const gcode::Block& block, gcode::Motion before);
    // A move of a drilling cycle to (x, y, z) in the file's units.
    void cycleMove(const std::array<double, 3>& to, bool rapid, const gcode::Word& word);
    void cycleDwell(double seconds);
    bool stop(const gcode::Block& block);
    std::string remark() const;
    void note(bool& given, const char* text);

    GcodeProgram& program_;
    gcode::PulsePath path_;
    std::array<Extended, 3> ideal_{}; // the file's position in millimetres from the start
    std::size_t fileLine_ = 0;        // from 1, for messages

    gcode::Motion motion_ = gcode::Motion::None;
    gcode::Plane plane_ = gcode::Plane::XY;
    bool inches_ = false;
    bool incremental_ = false;
    bool percentSeen_ = false;
    bool anyLine_ = false;
    std::optional<long long> tool_;
    bool feedNoted_ = false;
    bool floodNoted_ = false;
    bool toolLengthNoted_ = false;
    // The drilling cycle's words that carry over to its next holes (in the
    // file's units), and the height before the first of them.
    bool retractToR_ = true; // G99 until G98
    double cycleZ_ = 0;
    double cycleR_ = 0;
    double cycleP_ = 0;
    double cycleQ_ = 0;
    std::optional<double> initialLevel_;
    gcode::ParsedLine parsed_;
};

bool Converter::convert(std::size_t index, std::string_view text)
{
    fileLine_ = index + 1;
    path_.beginLine(fileLine_);
    if (text.size() > kMaxLineBytes)
        gcode::refuse(fileLine_, std::string(text.substr(0, 16)),
                      "die Zeile ist l\xC3\xA4nger als " + std::to_string(kMaxLineBytes) +
                          " Zeichen; so lange Zeilen schreibt kein CAM-Programm. Bitte die Datei pr\xC3\xBC" "fen.");
    gcode::parseLine(fileLine_, text, parsed_);
    if (parsed_.percent)
        return percentLine();
    if (!parsed_.words.empty())
        anyLine_ = true;
    const gcode::Block block = gcode::readBlock(fileLine_, parsed_.words, motion_, plane_);
    switches(block);
    if (block.inches)
        inches_ = *block.inches;
    if (block.incremental)
        incremental_ = *block.incremental;
    if (block.plane)
        plane_ = *block.plane;
    if (block.retractToR)
        retractToR_ = *block.retractToR;
    const gcode::Motion before = motion_;
    motion_ = block.runs;
    if (!gcode::isCycle(motion_))
        initialLevel_.reset();
    if (block.cycleNow)
        cycle(block, before);
    // An arc word without any axis is a full circle back to where it starts.
    else if (block.axisWords || block.arcNow)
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
    if (block.toolLength)
        note(toolLengthNoted_,
             "Werkzeugl\xC3\xA4ngen (G43 H, G49) der G-Code-Datei werden nicht verrechnet: Tarvelo hat keine "
             "Werkzeugtabelle, Z wird nach jedem Werkzeugwechsel an der Werkzeugspitze auf null gesetzt.");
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
        const gcode::ArcMove arc{fileLine_, block.runs == gcode::Motion::Clockwise, gcode::planeAxes(plane_), ideal_,
                                 ideal, target};
        gcode::traceArc(path_, arc, gcode::arcCircle(block, arc, inches_), block.arcWord());
    } else {
        path_.moveTo(target, block.runs == gcode::Motion::Rapid);
    }
    ideal_ = ideal;
}

// A drilling cycle as RS274 runs it: the words missing on the line come from
// the cycle's last line; the first hole of a series is reached at the present
// height (lifted to R when below it), every further one at the height the
// cycle retracts to: R (G99), or the height before the series (G98). All
// heights in the file's units, as the file means them.
void Converter::cycle(const gcode::Block& block, gcode::Motion before)
{
    using gcode::Motion;
    const bool fresh = before != block.runs;
    const gcode::Word& word = block.motion ? *block.motion : block.firstAxis();
    const auto missing = [&](const char* what) {
        gcode::refuse(fileLine_, word.text,
                      std::string("dem Bohrzyklus fehlt ") + what + ". Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
    };
    if (fresh && !block.z)
        missing("die Tiefe Z");
    if (fresh && !block.r)
        missing("die R\xC3\xBC" "ckzugsebene R");
    const bool dwells = block.runs == Motion::DrillDwell || block.runs == Motion::BoreDwell;
    const bool pecks = block.runs == Motion::Peck || block.runs == Motion::ChipBreak;
    if (fresh && dwells && !block.p)
        missing("die Verweilzeit P");
    if (fresh && pecks && !block.q)
        missing("die Zustelltiefe Q");
    const double z = block.z ? static_cast<double>(block.z->value) : cycleZ_;
    const double r = block.r ? static_cast<double>(block.r->value) : cycleR_;
    const double p = block.p ? static_cast<double>(block.p->value) : cycleP_;
    const double q = block.q ? static_cast<double>(block.q->value) : cycleQ_;
    const long long repeats = block.l ? static_cast<long long>(block.l->value) : 1;
    if (pecks && !(q > 0))
        gcode::refuse(fileLine_, block.q ? block.q->text : word.text,
                      "die Zustelltiefe Q muss gr\xC3\xB6\xC3\x9F" "er als 0 sein. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
    if (dwells && !(p >= 0 && p <= 1e12))
        gcode::refuse(fileLine_, block.p ? block.p->text : word.text,
                      "eine Verweilzeit muss zwischen 0 und 10\xC2\xB9\xC2\xB2 Sekunden liegen. Bitte die Zeile in "
                      "der Datei pr\xC3\xBC" "fen.");

    const double unit = inches_ ? static_cast<double>(kMillimetresPerInch) : 1.0;
    std::array<double, 3> at{};
    for (std::size_t a = 0; a < 3; ++a)
        at[a] = static_cast<double>(ideal_[a]) / unit;
    if (!initialLevel_)
        initialLevel_ = at[2];
    double level = *initialLevel_;
    double x = at[0], y = at[1], dx = 0, dy = 0, plane = 0, bottom = 0;
    if (incremental_) {
        dx = block.x ? static_cast<double>(block.x->value) : 0;
        dy = block.y ? static_cast<double>(block.y->value) : 0;
        plane = r + level;
        bottom = plane + z;
    } else {
        x = block.x ? static_cast<double>(block.x->value) : x;
        y = block.y ? static_cast<double>(block.y->value) : y;
        plane = r;
        bottom = z;
    }
    if (plane < bottom)
        gcode::refuse(fileLine_, block.r ? block.r->text : word.text,
                      "die R\xC3\xBC" "ckzugsebene R liegt unter der Bohrtiefe Z. Bitte die Zeile in der Datei "
                      "pr\xC3\xBC" "fen.");
    const double lift = kPeckLiftMillimetres / unit;
    const double pecksPerHole = pecks ? std::ceil((plane - bottom) / q) : 1;
    if (!(pecksPerHole * static_cast<double>(repeats) <= kMaxCycleSteps))
        gcode::refuse(fileLine_, block.q ? block.q->text : block.l ? block.l->text : word.text,
                      "der Bohrzyklus ergibt mehr als eine Million Bohrungen und Zustellungen. Bitte Q und L in der "
                      "Datei pr\xC3\xBC" "fen.");

    double height = at[2];
    if (level < plane) {
        cycleMove({at[0], at[1], plane}, true, word);
        level = plane;
        height = plane;
    }
    const double clear = retractToR_ ? plane : level;
    for (long long repeat = repeats; repeat > 0; --repeat) {
        x += dx;
        y += dy;
        if (repeat == repeats && height > plane) {
            cycleMove({x, y, height}, true, word);
            cycleMove({x, y, plane}, true, word);
        } else {
            cycleMove({x, y, clear}, true, word);
            if (clear > plane)
                cycleMove({x, y, plane}, true, word);
        }
        if (pecks) {
            for (double depth = plane - q; depth > bottom; depth -= q) {
                cycleMove({x, y, depth}, false, word);
                if (block.runs == Motion::Peck)
                    cycleMove({x, y, plane}, true, word);
                cycleMove({x, y, depth + lift}, true, word);
            }
        }
        cycleMove({x, y, bottom}, false, word);
        if (dwells)
            cycleDwell(p);
        if (block.runs == Motion::Bore)
            cycleMove({x, y, plane}, false, word);
        cycleMove({x, y, clear}, block.runs != Motion::BoreDwell, word);
    }
    cycleZ_ = z;
    cycleR_ = r;
    cycleP_ = p;
    cycleQ_ = q;
}

void Converter::cycleMove(const std::array<double, 3>& to, bool rapid, const gcode::Word& word)
{
    const Extended unit = inches_ ? kMillimetresPerInch : 1.0L;
    gcode::Point target;
    for (std::size_t a = 0; a < 3; ++a) {
        ideal_[a] = static_cast<Extended>(to[a]) * unit;
        const long long pulses = path_.toPulses(a, ideal_[a], word);
        (a == 0 ? target.x : a == 1 ? target.y : target.z) = pulses;
    }
    path_.moveTo(target, rapid);
}

void Converter::cycleDwell(double seconds)
{
    path_.write("G04 H" + std::to_string(roundHalfEvenLD(static_cast<Extended>(seconds) * 1000)));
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

// Why a file that converted moves nothing.
std::string nothingToMill(const LineTable& fileLines)
{
    bool empty = true;
    for (std::size_t i = 0; i < fileLines.size() && empty; ++i)
        empty = fileLines[i].find_first_not_of(" \t\f\v") == std::string_view::npos;
    return empty ? "Die G-Code-Datei ist leer: Es gibt nichts zu fr\xC3\xA4sen."
                 : "Die G-Code-Datei enth\xC3\xA4lt keine Fahrbewegung (G0, G1, G2, G3 oder einen Bohrzyklus): Es "
                   "gibt nichts zu fr\xC3\xA4sen.";
}

} // namespace

void convertGcodeLines(GcodeProgram& program, const MachineSettings& settings)
{
    const LineTable& fileLines = program.fileLines;
    try {
        program.lineStarts.reserve(fileLines.size() + 1);
        // Most lines of a CAM file are one straight move, arcs a few lines
        // each, and a converted line is somewhat longer than the file's; the
        // table is trimmed to what it holds at the end.
        program.expanded.reserve(std::min(3 * fileLines.size() + 16, kMaxGcodeMoveLines),
                                 std::min(4 * fileLines.textSize() + 256, kMaxGcodeMoveBytes));
        Converter converter(settings, program);
        bool running = true;
        for (std::size_t i = 0; i < fileLines.size(); ++i) {
            program.lineStarts.push_back(program.expanded.size());
            if (running)
                running = converter.convert(i, fileLines[i]);
        }
        program.lineStarts.push_back(program.expanded.size());
        program.expanded.shrink_to_fit();
        if (!converter.moved())
            throw GcodeError(0, {}, nothingToMill(fileLines));
    } catch (const std::bad_alloc&) {
        // Whatever was converted goes; the file's lines stay.
        program.expanded = {};
        program.lineStarts = {};
        program.holds = {};
        program.notes = {};
        throw ExpansionError(gcode::kOutOfMemoryMessage);
    }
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
    try {
        program.fileLines = readGcodeLines(path);
    } catch (const std::bad_alloc&) {
        throw ExpansionError(gcode::kOutOfMemoryMessage);
    }
    convertGcodeLines(program, settings);
    return program;
}

} // namespace tarvelo
