// The G-code export against what the machine does: every move is written as
// the pulses job preparation makes of the line, times the travel per pulse,
// and the written relative values add up to the machine's absolute position
// however many lines there are. The run through rs274 itself is in
// test_gcode_roundtrip.cpp.
#include "core/gcode_export.h"
#include "core/job_preparation.h"
#include "core/machine_settings.h"
#include "core/numbers.h"
#include "core/script_file.h"
#include "preview/preview.h"
#include "recording_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

using Lines = std::vector<std::string>;

MachineSettings travels(const char* xy, const char* z)
{
    MachineSettings settings;
    settings.setText(Setting::XTakt, xy);
    settings.setText(Setting::YTakt, xy);
    settings.setText(Setting::ZTakt, z);
    return settings;
}

// The words of one G-code line ("G1 X10 Y0 F300" -> G=1, X=10, Y=0, F=300).
std::map<char, std::string> words(const std::string& line)
{
    std::map<char, std::string> out;
    if (line.empty() || line[0] == '(')
        return out;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        out[word[0]] = word.substr(1);
    return out;
}

// A written number in exact ten-thousandths ("-1.25" -> -12500).
long long tenThousandths(const std::string& text)
{
    const bool negative = text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    const std::size_t point = digits.find('.');
    std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
    EXPECT_LE(fraction.size(), 4u) << text;
    fraction.resize(4, '0');
    const long long value = std::stoll(digits.substr(0, point)) * 10000 + std::stoll(fraction);
    return negative ? -value : value;
}

// Lines between the header and the closing M5 M9 M2.
Lines body(const Lines& program)
{
    EXPECT_GE(program.size(), 6u);
    EXPECT_EQ(program[2], "G21 G91 G17 G94");
    EXPECT_EQ((Lines{program.end() - 3, program.end()}), (Lines{"M5", "M9", "M2"}));
    return {program.begin() + 3, program.end() - 3};
}

TEST(GcodeExport, EachCommandAsTheMachineRunsIt)
{
    // 0,01 mm per pulse: every value in these lines is a whole number of pulses.
    const MachineSettings settings = travels("0,01", "0,01");
    const struct {
        const char* line;
        Lines gcode;
    } cases[] = {
        // Positioning: lift, X, Y, lower, each axis alone (no diagonal rapid).
        {"N001 G00  X5  Y-2,5  Z2", {"G0 Z2", "G0 X5", "G0 Y-2.5", "G0 Z-2"}},
        {"N001 G00  X0  Y3  Z-3,25", {"G0 Z-3.25", "G0 Y3", "G0 Z3.25"}},
        {"N002 G01  X0  Y0  Z-0,5", {"G1 Z-0.5 F250"}},
        {"N003 G01  X12,34  Y0  Z7", {"G1 X12.34 Y0 F250"}}, // Z not used, as on the machine
        {"N003 G01  X0,004  Y0  Z0", {}},                     // below half a pulse: the machine stays
        {"N004 G02  R2  AW0  EW90", {"G2 X2 Y-2 I0 J-2 F250"}},
        {"N005 G03  R2  AW360  EW270", {"G3 X-2 Y-2 I0 J-2 F250"}},
        {"N007 G02  R3  AW0  EW360", {"G2 X0 Y0 I0 J-3 F250"}}, // full circle
        {"N008 G02  R3  AW90  EW90", {"(Bogen ohne Weg auf der Maschine: N008 G02  R3  AW90  EW90)"}},
        // Radius below one pulse: the machine traces nothing, so nothing is exported.
        {"N008 G02  R0,004  AW0  EW90", {"(Bogen ohne Weg auf der Maschine: N008 G02  R0,004  AW0  EW90)"}},
        // The machine waits whole repetitions of 2 ms; below 0 it waits nothing.
        {"N009 G04 H1500", {"G4 P1.5"}},
        {"N009 G04 H5", {"G4 P0.004"}},
        {"N009 G04 H-5", {"G4 P0"}},
        {"N010 M03", {"M3"}}, {"N011 M09", {"M9"}},
        {"N012 REM Platte (oben)", {"(Platte [oben])"}}, // no nested comment
        {"N000 G91", {}}, {"N013 ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(body(exportExpandedGcode(Lines{c.line}, {"t", 250}, settings)), c.gcode) << c.line;
}

// The machine's absolute position after the lines, in pulses per axis.
std::map<char, long long> machinePulses(const Lines& expanded, const MachineSettings& settings)
{
    std::map<char, long long> at;
    Lines buffer;
    for (const std::string& line : expanded) {
        prepareLine(line, settings, buffer);
        for (const std::string& b : buffer) {
            if (b.empty() || (b[0] != 'X' && b[0] != 'Y' && b[0] != 'Z'))
                continue;
            const bool back = b.size() > 1 && b[1] == '-';
            const long long n = parseInteger(b.substr(back ? 2 : 1));
            at[b[0]] += back ? -n : n;
        }
    }
    return at;
}

TEST(GcodeExport, RelativeValuesAddUpToTheMachinesPositionWithoutDrift)
{
    // An odd travel per pulse, as a machine measures it: no move is a whole
    // number of ten-thousandths.
    const MachineSettings settings = travels("0,04347826087", "0,0123456");
    const struct {
        const char* line;
        int times;
    } cases[] = {
        {"N001 G02  R1  AW0  EW1", 100},
        {"N001 G02  R10  AW3  EW7", 200},
        {"N001 G01  X0,0333  Y-0,0777  Z0", 1000},
        {"N001 G00  X0,1  Y0,1  Z0,0501", 500},
    };
    for (const auto& c : cases) {
        const Lines expanded(static_cast<std::size_t>(c.times), c.line);
        const Lines program = body(exportExpandedGcode(expanded, {"t", 300}, settings));
        std::map<char, long long> written;
        for (const std::string& g : program)
            for (const auto& [key, value] : words(g))
                if (key == 'X' || key == 'Y' || key == 'Z')
                    written[key] += tenThousandths(value);
        const std::map<char, long long> pulses = machinePulses(expanded, settings);
        const std::map<char, long double> travel{{'X', 0.04347826087L}, {'Y', 0.04347826087L}, {'Z', 0.0123456L}};
        for (char axis : {'X', 'Y', 'Z'}) {
            const long long expected =
                std::llround(static_cast<long double>(pulses.count(axis) ? pulses.at(axis) : 0) * travel.at(axis) * 10000);
            EXPECT_EQ(written[axis], expected) << c.line << " axis " << axis;
        }
    }
}

TEST(GcodeExport, WhatCannotBeWrittenIsRefusedNamingTheLine)
{
    const MachineSettings settings = travels("0,01", "0,01");
    const struct {
        Lines expanded;
        double feed;
        const char* says;
    } cases[] = {
        {{"N000 G91", "N001 G01  X1E63  Y0  Z0"}, 300, "N001 G01  X1E63"},
        {{"N000 G91", "N001 G00  X0  Y0  Z1,7E308"}, 300, "Zeile 2 der aufgelösten Liste"},
        // Whole pulses, but further than rs274 reads four decimals exactly.
        {{"N000 G91", "N001 G01  X1E12  Y0  Z0"}, 300, "N001 G01  X1E12"},
        {{"N001 G02  R1E300  AW0  EW90"}, 300, "N001 G02  R1E300"},
        {{"N001 G04 H1,5"}, 300, "N001 G04 H1,5"},
        {{"N001 G01  X1  Y0  Z0"}, 1e-9, "Vorschub"},
        {{"N001 G01  X1  Y0  Z0"}, 0.00004, "Vorschub"},
        {{"N001 G01  X1  Y0  Z0"}, std::nan(""), "Vorschub"},
    };
    for (const auto& c : cases) {
        try {
            exportExpandedGcode(c.expanded, {"t", c.feed}, settings);
            ADD_FAILURE() << c.says << ": nothing refused";
        } catch (const GcodeExportError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
    // Without the travel per pulse (0 when no settings file was read) nothing
    // is known of what the machine does.
    EXPECT_THROW(exportExpandedGcode(Lines{"N001 G01  X1  Y0  Z0"}, {"t", 300}, travels("0", "0")), GcodeExportError);
    // A large feed is written with all its digits.
    const Lines program = exportExpandedGcode(Lines{"N001 G01  X1  Y0  Z0"}, {"t", 1e20}, settings);
    EXPECT_EQ(body(program), Lines{"G1 X1 Y0 F100000000000000000000"});
}

TEST(GcodeExport, ProgramHasHeaderExpandedLoopsAndSafeEnd)
{
    const Lines gcode = exportGcode({"N000 G91", "N001 M03", "N002 G01  X1  Y0  Z0", "N003 L00 A N002  B N002  W3"},
                                    {"Platte.cnc", 300}, travels("0,01", "0,01"));
    EXPECT_EQ(gcode[0], "(Tarvelo G-Code-Export von Platte.cnc)");
    int moves = 0;
    for (const auto& line : body(gcode))
        moves += line == "G1 X1 Y0 F300";
    EXPECT_EQ(moves, 4); // the line itself and three copies
}

TEST(GcodeExport, ExampleScriptEndsWhereThePreviewEndsAndArcCentresFitThePreview)
{
    const Lines script = readScriptFile(TARVELO_EXAMPLE_SCRIPT).lines;
    const MachineSettings settings = travels("0,01", "0,01");
    const int zoom = 50;
    test::RecordingCanvas canvas(2000, 2000);
    ViewState view;
    view.zoom = zoom;

    // The whole pass: the read-outs at its end.
    PreviewPass full;
    Readouts whole;
    machGitter(canvas, view);
    ASSERT_FALSE(full.neuZeichnen(canvas, view, script, {}, whole));
    const Lines expanded = full.expandedList().toVector();

    // Line by line, as a running job draws it, beside the export of each line
    // (the export keeps its position across calls only within one program, so
    // the list is exported up to each line and the new tail compared).
    PreviewPass pass;
    Readouts pen;
    pen.xPos = zeroPixelX(view);
    pen.yPos = zeroPixelY(view);
    const Lines program = body(exportExpandedGcode(expanded, {"t", 300}, settings));
    std::size_t next = 0;
    double x = 0, y = 0, z = 0;
    int arcs = 0;
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        const auto startX = static_cast<double>(pen.xPos);
        const auto startY = static_cast<double>(pen.yPos);
        PassFlags flags;
        flags.fraesVorgang = true;
        flags.zeile = static_cast<int>(i) + 1;
        ASSERT_FALSE(pass.neuZeichnen(canvas, view, script, flags, pen));

        const Lines upTo(expanded.begin(), expanded.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        const std::size_t end = body(exportExpandedGcode(upTo, {"t", 300}, settings)).size();
        double dx = 0, dy = 0;
        for (; next < end; ++next) {
            auto w = words(program[next]);
            const auto num = [&](char k) { return w.count(k) ? std::stod(w[k]) : 0.0; };
            if (w.count('G') && (w['G'] == "2" || w['G'] == "3")) {
                ++arcs;
                const double r = std::hypot(num('I'), num('J'));
                EXPECT_NEAR(std::hypot(num('I') - num('X'), num('J') - num('Y')), r, 2e-4) << expanded[i];
                const double cx = startX + zoom * num('I');
                const double cy = startY - zoom * num('J');
                EXPECT_NEAR(std::hypot(cx - startX, cy - startY), r * zoom, 1.0) << expanded[i];
                EXPECT_NEAR(std::hypot(cx - static_cast<double>(pen.xPos), cy - static_cast<double>(pen.yPos)), r * zoom, 2.0) << expanded[i];
            }
            dx += num('X');
            dy += num('Y');
            z += num('Z');
        }
        // Each line's move ends where the preview's pen ends, to the pixel.
        EXPECT_NEAR(static_cast<double>(pen.xPos) - startX, zoom * dx, 1.0) << expanded[i];
        EXPECT_NEAR(startY - static_cast<double>(pen.yPos), zoom * dy, 1.0) << expanded[i];
        x += dx;
        y += dy;
    }
    EXPECT_EQ(next, program.size());
    EXPECT_GE(arcs, 4);
    EXPECT_NEAR(x, static_cast<double>(whole.xPos - zeroPixelX(view)) / zoom, 0.05);
    EXPECT_NEAR(y, static_cast<double>(zeroPixelY(view) - whole.yPos) / zoom, 0.05);
    // G00 lifts and lowers again: only the infeed stays.
    EXPECT_NEAR(z, parseDecimal(whole.zPosmm), 1e-9);
}

} // namespace
} // namespace tarvelo
