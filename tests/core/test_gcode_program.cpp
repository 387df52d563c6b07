#include "core/gcode_program.h"
#include "core/gcode_reader.h"

#include "core/expansion.h"
#include "core/job_preparation.h"
#include "core/machine_settings.h"
#include "core/numbers.h"
#include "travel_settings.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

using Lines = std::vector<std::string>;

using testing::travelSettings;

Lines split(const std::string& text)
{
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

GcodeProgram convert(const std::string& text, const MachineSettings& settings = travelSettings())
{
    return convertGcode(split(text), settings);
}

struct Pulses {
    long long x = 0, y = 0, z = 0;
    bool operator==(const Pulses&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pulses& p)
{
    return out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

// Runs one expanded line through job preparation and adds its moves to p.
void run(std::string_view line, const MachineSettings& settings, Pulses& p)
{
    std::vector<std::string> buffer;
    prepareLine(line, settings, buffer);
    for (const std::string& move : buffer) {
        if (move.empty() || (move[0] != 'X' && move[0] != 'Y' && move[0] != 'Z'))
            continue;
        const long long count = parseInteger(move.substr(1));
        (move[0] == 'X' ? p.x : move[0] == 'Y' ? p.y : p.z) += count;
    }
}

// Where the machine stands after each file line, in pulses.
std::vector<Pulses> endOfEachLine(const GcodeProgram& program, const MachineSettings& settings)
{
    std::vector<Pulses> ends;
    Pulses p;
    for (std::size_t i = 0; i < program.fileLines.size(); ++i) {
        for (std::size_t k = program.lineStarts[i]; k < program.lineStarts[i + 1]; ++k)
            run(program.expanded[k], settings, p);
        ends.push_back(p);
    }
    return ends;
}

// ---------------------------------------------------------------------------

TEST(GcodeProgram, ConvertsAJobIntoExpandedLinesPerFileLine)
{
    const GcodeProgram program = convert("%\n"
                                         "(Tasche, Werkzeug 3 mm)\n"
                                         "N10 G21 G90 G17 G94 G40 G49 G54 G64 G80 G91.1\n"
                                         "G0 Z5 ; sichere Hoehe\n"
                                         "G0 X10 Y2.5\n"
                                         "\n"
                                         "S12000 M3\n"
                                         "G1 Z-1 F100\n"
                                         "X12\n"
                                         "G0 X0 Y0 Z-0.5\n"
                                         "G4 P0.5\n"
                                         "M8\n"
                                         "M9 M5\n"
                                         "M30\n"
                                         "G41 X1\n");
    const Lines expected{
        "N000 REM",                   // %
        "N000 REM",                   // comment
        "N000 REM",                   // modes
        "N000 G01  X0  Y0  Z5  (G0)",    // G0 Z5
        "N000 G01  X10  Y2,5  Z0  (G0)", // G0 X10 Y2.5
        "N000 REM",                   // blank
        "N000 M03",                   // S12000 M3
        "N000 G01  X0  Y0  Z-6",      // G1 Z-1
        "N000 G01  X2  Y0  Z0",       // modal X12
        "N000 G01  X0  Y0  Z0,5  (G0)",    // rapid up: Z first ...
        "Q000 G01  X-12  Y-2,5  Z0  (G0)", // ... then across
        "N000 G04 H500",
        "N000 M07",
        "N000 M05",
        "Q000 M09",
        "N000 REM", // M30; the refused line after it is never read
    };
    EXPECT_EQ(program.expanded, expected);
    EXPECT_EQ(program.lineStarts, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 16, 16}));
    EXPECT_EQ(expandedLineOwners(program.expanded),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 11, 12, 13, 13, 14}));
    // Feeds and speeds ignored, no tool length (G49), M8 on the coolant output.
    EXPECT_EQ(program.notes.size(), 3u);
    EXPECT_TRUE(program.holds.empty());
}

TEST(GcodeProgram, RapidGoesUpFirstAndDownLast)
{
    // From Z0 up to Z2 with XY: Z first; then back down to Z-1: XY first.
    const GcodeProgram program = convert("G0 X1 Z2\nG0 X0 Z-1\n");
    EXPECT_EQ(program.expanded, (Lines{"N000 G01  X0  Y0  Z2  (G0)", "Q000 G01  X1  Y0  Z0  (G0)",
                                       "N000 G01  X-1  Y0  Z0  (G0)", "Q000 G01  X0  Y0  Z-3  (G0)"}));
}

TEST(GcodeProgram, InchesAndIncrementalTargetsRoundFromTheAbsolutePosition)
{
    // 0.1 mm steps at 0,25 mm per pulse: the targets 0.1, 0.2, ... round to
    // 0, 1 (0.8 -> 1), 1 (1.2), 2 (1.6), 2 (2.0): each line moves by the
    // difference of rounded targets, never by its own rounded step.
    const MachineSettings settings = travelSettings();
    const GcodeProgram program = convert("G91 G1 X0.1\nX0.1\nX0.1\nX0.1\nX0.1\nG20 X0.01\nG90 G21 Y-1\n", settings);
    const std::vector<Pulses> ends = endOfEachLine(program, settings);
    std::vector<long long> x;
    for (const Pulses& p : ends)
        x.push_back(p.x);
    // 0.5 mm + 0.254 mm = 0.754 mm -> 3 pulses; then Y absolute -1 mm.
    EXPECT_EQ(x, (std::vector<long long>{0, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(ends.back().y, -4);
    EXPECT_EQ(program.expanded[0], "N000 REM"); // 0 pulses move nothing
}

TEST(GcodeProgram, HoldsNameTheToolOrTheStop)
{
    const GcodeProgram program = convert("G1 X1\nT3 M6 (Schaftfraeser 3 mm)\nG1 X2 M0\nM1\nM6\n");
    ASSERT_EQ(program.holds.size(), 4u);
    // A tool change holds before its line, a stop after the line's move.
    EXPECT_EQ(program.holds[0].expandedIndex, program.lineStarts[1]);
    EXPECT_NE(program.holds[0].message.find("T3"), std::string::npos);
    EXPECT_NE(program.holds[0].message.find("Schaftfraeser 3 mm"), std::string::npos);
    EXPECT_NE(program.holds[0].message.find("Fortsetzen"), std::string::npos);
    EXPECT_EQ(program.holds[1].expandedIndex, program.lineStarts[3]);
    EXPECT_NE(program.holds[1].message.find("M0"), std::string::npos);
    EXPECT_NE(program.holds[2].message.find("M1"), std::string::npos);
    EXPECT_NE(program.holds[3].message.find("T3"), std::string::npos); // the tool stays selected
}

TEST(GcodeProgram, RefusesWhatTheMachineCannotDoNamingLineAndWord)
{
    struct Case {
        const char* text;
        std::size_t line;
        const char* word;
    };
    const Case cases[] = {
        {"G41 D3", 1, "G41"},
        {"G42.1", 1, "G42.1"},
        {"G43.1 Z1", 1, "G43.1"},
        {"G1 X1 H1", 1, "H1"},
        {"G28", 1, "G28"},
        {"G30", 1, "G30"},
        {"G53 G0 X0", 1, "G53"},
        {"G84 X1 Y1 Z-1 R1", 1, "G84"},
        {"G86 X1 Y1 Z-1 R1 P1", 1, "G86"},
        {"G89", 1, "G89"},
        {"G81 Z-1 R1 K0", 1, "K0"},
        {"G81 X1 Y1 Z-1 R1 I2", 1, "I2"},
        {"G81 X1 Y1 Z-1 R1 P2", 1, "P2"},
        {"G81 X1 Y1 Z-1 R1 Q2", 1, "Q2"},
        {"G83 X1 Y1 Z-1 R1 P2 Q1", 1, "P2"},
        {"G81 X1 Y1 Z-1", 1, "G81"},
        {"G81 X1 Y1 R1", 1, "G81"},
        {"G82 X1 Y1 Z-1 R1", 1, "G82"},
        {"G83 X1 Y1 Z-1 R1", 1, "G83"},
        {"G73 X1 Y1 Z-1 R1 Q0", 1, "Q0"},
        {"G81 X1 Y1 Z-1 R-2", 1, "R-2"},
        {"G81 X1 Y1 Z-1 R1 L0", 1, "L0"},
        {"G81 X1 Y1 Z-1 R1 L2.5", 1, "L2.5"},
        {"G83 X1 Y1 Z-100 R1 Q0.00001", 1, "Q0.00001"},
        {"G4 P1 G82 X1 Y1 Z-1 R1", 1, "G82"},
        {"G18 G81 X1 Y1 Z-1 R1", 1, "G81"},
        {"G81 X1 Y1 Z-1 R1\nG41 X2", 2, "G41"},
        {"G81 X1 Y1 Z-1 R1\nG2 X2 L1", 2, "L1"}, // an arc has no L
        {"G1 X1 R1", 1, "R1"},
        {"G1 X1 L2", 1, "L2"},
        {"G92 X0", 1, "G92"},
        {"G10 L2 P1 X0", 1, "G10"},
        {"M4 S100", 1, "M4"},
        {"o100 sub", 1, "o100"},
        {"o<tasche> call", 1, "o<tasche>"},
        {"G1 X#1", 1, "X#1"},
        {"#1 = 5", 1, "#1"},
        {"G1 X[1+2]", 1, "X[1+2]"},
        {"G1 X1 A5", 1, "A5"},
        {"G1 X1\nG2 X2 Y0 I0.5 K0.1", 2, "K0.1"},
        {"G18 G2 X2 Z0 I1 J1", 1, "J1"},
        {"G19 G2 Y2 Z0 J1 I-1", 1, "I-1"},
        {"G18 G2 X2 Z0 I1 J0 K0 R1", 1, "R1"},
        {"G1 X1 (offen", 1, "(offen"},
        {"X1", 1, "X1"},
        {"G80 X1", 1, "X1"},
        {"G1 X1 X2", 1, "X2"},
        {"G0 G1 X1", 1, "G1"},
        {"G4", 1, "G4"},
        {"G4 P-1", 1, "P-1"},
        {"G1 X1 P2", 1, "P2"},
        {"G1 X1 I2", 1, "I2"},
        {"M3 M5", 1, "M5"},
        {"M98", 1, "M98"},
        {"G1 X", 1, "X"},
        {"G1 X1 E2", 1, "E2"},
        {"G2 X1", 1, "G2"},
        {"G3 I1 J1 Z2\nZ3", 2, "Z3"}, // a modal arc without its centre
        {"G0 X0 Y0\nG2 X10 Y0 R4.99", 2, "R4.99"},
        {"G0 X0 Y0\nG2 X10 Y1 I5 J0", 2, "G2"},
        {"G0 X0 Y0\nG2 X0 Y0 R5", 2, "R5"},
        {"/G1 X1", 1, "/"},
        {"G1 X1e5", 1, "E5"},
        {"G1 X1E300", 1, "E300"},
        {"G1 X1000000000000000", 1, "X1000000000000000"},
        {"G1 X1 * 12", 1, "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            convert(c.text);
            ADD_FAILURE() << "not refused";
        } catch (const GcodeError& e) {
            EXPECT_EQ(e.fileLine(), c.line);
            EXPECT_EQ(e.word(), c.word);
            const std::string message = e.what();
            EXPECT_NE(message.find("Zeile " + std::to_string(c.line)), std::string::npos) << message;
            EXPECT_NE(message.find(c.word), std::string::npos) << message;
        }
    }
}

TEST(GcodeProgram, RefusesUnusableTravelSettings)
{
    EXPECT_THROW(convert("G1 X1", travelSettings("0")), JobPreparationError);
    EXPECT_THROW(convert("G1 X1", travelSettings("0,25", "abc")), ConversionError);
}

// The millimetres written are exact multiples of the travel, which job
// preparation turns back into the same pulses: over a long random file with
// odd travels every file line ends on its rounded absolute target, and the
// last one exactly where the file ends.
TEST(GcodeProgram, LongFilesEndOnTheirLastAbsoluteTargetToThePulse)
{
    struct Travels {
        const char* x;
        const char* y;
        const char* z;
    };
    const Travels travels[] = {
        // None of them puts a micrometre target on a half pulse, where the
        // sum of the file's steps could round either way.
        {"0,04347826087", "0,0434782608695652", "0,249"},
        {"0,013", "0,011", "3E-3"},
        {"0,00127", "2,311", "0,0009765625"},
    };
    for (const Travels& t : travels) {
        SCOPED_TRACE(t.x);
        const MachineSettings settings = travelSettings(t.x, t.y, t.z);
        std::mt19937 random(7);
        std::uniform_int_distribution<int> step(-2000, 2000);
        std::string file = "G21 G91 G1 X0\n";
        long long x = 0, y = 0, z = 0; // micrometres
        const int lines = 40000;
        for (int i = 0; i < lines; ++i) {
            // Plunges on lines of their own, now and then a ramp in all three axes.
            const bool plunge = i % 3 == 0;
            const bool ramp = i % 97 == 0;
            const int dx = plunge && !ramp ? 0 : step(random) / (ramp ? 20 : 1);
            const int dy = plunge && !ramp ? 0 : step(random) / (ramp ? 20 : 1);
            const int dz = plunge || ramp ? step(random) / 10 : 0;
            x += dx;
            y += dy;
            z += dz;
            file += "X" + std::to_string(dx / 1000.0) + " Y" + std::to_string(dy / 1000.0) + " Z" +
                    std::to_string(dz / 1000.0) + "\n";
        }
        const GcodeProgram program = convert(file, settings);
        const std::vector<Pulses> ends = endOfEachLine(program, settings);
        const auto pulses = [](long long micrometres, const char* travelText) {
            return roundHalfEvenLD(static_cast<long double>(micrometres) / 1000.0L / parseDecimalLD(travelText));
        };
        EXPECT_EQ(ends.back(), (Pulses{pulses(x, t.x), pulses(y, t.y), pulses(z, t.z)}));
    }
}

// Chebyshev distance in pulses from p to the segment a-b.
double distanceToSegment(const double p[3], const double a[3], const double b[3])
{
    // The distance is convex along the segment: a ternary search finds it.
    double lo = 0, hi = 1;
    const auto at = [&](double s) {
        double d = 0;
        for (int k = 0; k < 3; ++k)
            d = std::max(d, std::fabs(p[k] - (a[k] + (b[k] - a[k]) * s)));
        return d;
    };
    for (int i = 0; i < 200; ++i) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        (at(m1) < at(m2) ? hi : lo) = at(m1) < at(m2) ? m2 : m1;
    }
    return at(lo);
}

TEST(GcodeProgram, StraightCutsInXYZStayWithinOnePulseOfTheirLine)
{
    const MachineSettings settings = travelSettings("0,01", "0,02", "0,05");
    const char* const moves[] = {"G1 X3.07 Y-1.13 Z-0.9", "G1 X-0.05 Y2 Z4", "G1 X0.33 Y0.01 Z-0.05",
                                 "G1 X1.27 Y0 Z-0.3"};
    for (const char* move : moves) {
        SCOPED_TRACE(move);
        const GcodeProgram program = convert(std::string("G21 G90\nG0 X0.004 Y0.01 Z0\n") + move, settings);
        Pulses p;
        for (std::size_t k = program.lineStarts[0]; k < program.lineStarts[2]; ++k)
            run(program.expanded[k], settings, p);
        const double a[3] = {static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)};
        const GcodeProgram end = convert(move, settings);
        double b[3] = {};
        {
            Pulses q;
            for (const std::string_view line : end.expanded)
                run(line, settings, q);
            b[0] = static_cast<double>(q.x);
            b[1] = static_cast<double>(q.y);
            b[2] = static_cast<double>(q.z);
        }
        // Every single pulse of the machine, one axis at a time.
        double worst = 0;
        for (std::size_t k = program.lineStarts[2]; k < program.lineStarts[3]; ++k) {
            std::vector<std::string> buffer;
            prepareLine(program.expanded[k], settings, buffer);
            for (const std::string& m : buffer) {
                const long long count = parseInteger(m.substr(1));
                long long& axis = m[0] == 'X' ? p.x : m[0] == 'Y' ? p.y : p.z;
                for (long long i = 0; i < std::llabs(count); ++i) {
                    axis += count < 0 ? -1 : 1;
                    const double point[3] = {static_cast<double>(p.x), static_cast<double>(p.y),
                                             static_cast<double>(p.z)};
                    worst = std::max(worst, distanceToSegment(point, a, b));
                }
            }
        }
        EXPECT_LE(worst, 1.0);
        EXPECT_EQ(p, (Pulses{static_cast<long long>(b[0]), static_cast<long long>(b[1]),
                             static_cast<long long>(b[2])}));
    }
}

// Chebyshev distance in pulses from a point to the circle: the box of that
// half-size around the point must both reach out to the circle and in to it.
bool withinHalfPulseOfCircle(double px, double py, double cx, double cy, double r, double tx, double ty)
{
    const double ax = std::fabs(px - cx), ay = std::fabs(py - cy);
    const double hx = 0.5 * tx * (1 + 1e-9), hy = 0.5 * ty * (1 + 1e-9);
    const double far = std::hypot(ax + hx, ay + hy);
    const double near = std::hypot(std::max(ax - hx, 0.0), std::max(ay - hy, 0.0));
    return far >= r && near <= r;
}

TEST(GcodeProgram, ArcsAreTracedWithinHalfAPulseOfTheTrueArc)
{
    struct Arc {
        const char* text; // from (0, 0) at Z0
        double cx, cy;    // centre in mm
        double sweep;     // signed turn in degrees, counter-clockwise positive
        const char* tx;
        const char* ty;
    };
    const Arc arcs[] = {
        {"G2 X10 Y0 I5 J0", 5, 0, -180, "0,25", "0,25"},
        {"G3 X10 Y0 I5 J0", 5, 0, 180, "0,25", "0,25"},
        {"G2 X5 Y5 R5", 5, 0, -90, "0,04347826087", "0,04347826087"},
        {"G2 X5 Y5 R-5", 0, 5, -270, "0,04347826087", "0,04347826087"},
        {"G3 X5 Y5 R5", 0, 5, 90, "0,01", "0,01"},
        {"G3 X5 Y5 R-5", 5, 0, 270, "0,01", "0,02"},
        {"G2 I20 J0", 20, 0, -360, "0,04347826087", "0,04347826087"},
        {"G3 X0 Y0 I-0.3 J0.4", -0.3, 0.4, 360, "0,01", "0,01"},
        {"G2 X0.8 Y0.6 I0.4 J0.3 Z-3", 0.4, 0.3, -180, "0,01", "0,01"},
        {"G3 X-100 Y0 I-50 J0 Z2", -50, 0, 180, "0,0127", "0,0127"},
    };
    for (const Arc& arc : arcs) {
        SCOPED_TRACE(arc.text);
        const MachineSettings settings = travelSettings(arc.tx, arc.ty, "0,05");
        const double tx = parseDecimal(arc.tx), ty = parseDecimal(arc.ty);
        const GcodeProgram program = convert(std::string("G21 G90 F100\n") + arc.text, settings);
        const double r = std::hypot(arc.cx, arc.cy);
        Pulses p;
        double turned = 0;
        double lastAngle = std::atan2(-arc.cy, -arc.cx);
        double lastX = 0, lastY = 0;
        for (std::size_t k = program.lineStarts[1]; k < program.lineStarts[2]; ++k) {
            run(program.expanded[k], settings, p);
            const double x = static_cast<double>(p.x) * tx, y = static_cast<double>(p.y) * ty;
            // The corner and every point of the line to it.
            for (int s = 0; s <= 64; ++s) {
                const double u = s / 64.0;
                ASSERT_TRUE(withinHalfPulseOfCircle(lastX + (x - lastX) * u, lastY + (y - lastY) * u, arc.cx,
                                                    arc.cy, r, tx, ty))
                    << "line " << program.expanded[k] << " at " << u;
            }
            const double angle = std::atan2(y - arc.cy, x - arc.cx);
            double d = angle - lastAngle;
            if (d > std::numbers::pi)
                d -= 2 * std::numbers::pi;
            if (d < -std::numbers::pi)
                d += 2 * std::numbers::pi;
            turned += d;
            lastAngle = angle;
            lastX = x;
            lastY = y;
        }
        EXPECT_NEAR(turned * 180 / std::numbers::pi, arc.sweep, 1.0);
        // A helix ends at its Z as well.
        const GcodeProgram end = convert(std::string("G21 G90 F100\n") + arc.text, settings);
        EXPECT_GT(program.lineStarts[2] - program.lineStarts[1], 1u);
        Pulses q;
        for (const std::string_view line : end.expanded)
            run(line, settings, q);
        EXPECT_EQ(q, p);
    }
}

TEST(GcodeProgram, HelicalArcsSpreadZAlongTheArc)
{
    const MachineSettings settings = travelSettings("0,01", "0,01", "0,1");
    const GcodeProgram program = convert("G2 I5 J0 Z-2", settings);
    Pulses p;
    long long lastZ = 0;
    long long xyMoves = 0;
    for (const std::string_view line : program.expanded) {
        run(line, settings, p);
        EXPECT_LE(std::llabs(p.z - lastZ), 1);
        xyMoves += line.find("Y0  Z") == std::string::npos ? 1 : 0;
        lastZ = p.z;
    }
    EXPECT_EQ(p, (Pulses{0, 0, -20}));
    EXPECT_GT(xyMoves, 20); // the 20 Z steps lie between lines around the circle
}

// Where the machine stands after every expanded line, and whether the line
// belongs to a rapid.
struct Stop {
    Pulses at;
    bool rapid = false;
    bool operator==(const Stop&) const = default;
};

void PrintTo(const Stop& s, std::ostream* out)
{
    *out << s.at << (s.rapid ? " rapid" : "");
}

std::vector<Stop> stops(const GcodeProgram& program, const MachineSettings& settings)
{
    std::vector<Stop> out;
    Pulses p;
    for (const std::string_view line : program.expanded) {
        const Pulses before = p;
        run(line, settings, p);
        if (!(p == before))
            out.push_back({p, isConvertedRapid(line)});
    }
    return out;
}

TEST(GcodeProgram, WordsOfCamPostsThatChangeNothingAreAccepted)
{
    struct Case {
        const char* with;
        const char* without;
    };
    const Case cases[] = {
        {"G40 G1 X3", "G1 X3"},
        {"G64 G1 X3", "G1 X3"},
        {"G64 P0.01 G1 X3", "G1 X3"},
        {"G61 G1 X3", "G1 X3"},
        {"G61.1 G1 X3", "G1 X3"},
        {"G54 G1 X3", "G1 X3"},
        {"G94 G1 X3", "G1 X3"},
        {"T3 G1 X3", "G1 X3"},
        {"G43 H1 G1 X3", "G1 X3"},
        {"G43 G1 X3", "G1 X3"},
        {"G49 G1 X3", "G1 X3"},
        {"G2 X3 Y1 I1 J0 K0.000", "G2 X3 Y1 I1 J0"},
        {"G18 G2 X3 Z1 I1 K0 J0", "G18 G2 X3 Z1 I1 K0"},
        {"G19 G3 Y3 Z1 J1 K0 I0", "G19 G3 Y3 Z1 J1 K0"},
    };
    const MachineSettings settings = travelSettings("0,01", "0,01", "0,01");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.with);
        const GcodeProgram with = convert(std::string("G0 X1 Y1 Z1\n") + c.with + "\nG1 X2 Y3\n", settings);
        const GcodeProgram without = convert(std::string("G0 X1 Y1 Z1\n") + c.without + "\nG1 X2 Y3\n", settings);
        EXPECT_EQ(with.expanded, without.expanded);
        EXPECT_EQ(with.lineStarts, without.lineStarts);
    }
    // The tool length is named once, however often the file sets it.
    const GcodeProgram lengths = convert("G43 H1\nG1 X1\nG49\nG43 H2\n");
    ASSERT_EQ(lengths.notes.size(), 1u);
    EXPECT_NE(lengths.notes[0].find("G43"), std::string::npos);
    // A lone T word selects the tool a later M6 names.
    const GcodeProgram tool = convert("T7\nG1 X1\nM6\n");
    ASSERT_EQ(tool.holds.size(), 1u);
    EXPECT_NE(tool.holds[0].message.find("T7"), std::string::npos) << tool.holds[0].message;
}

TEST(GcodeProgram, RapidLinesAreMarkedAndRunAsBefore)
{
    const MachineSettings settings = travelSettings("0,01", "0,01", "0,01");
    const GcodeProgram program = convert("G0 Z1\nG0 X1 Y2\nG1 Z-1\nG1 X2\nG0 X0 Y0 Z1\n", settings);
    EXPECT_EQ(stops(program, settings),
              (std::vector<Stop>{{{0, 0, 100}, true},
                                 {{100, 200, 100}, true},
                                 {{100, 200, -100}, false},
                                 {{200, 200, -100}, false},
                                 {{200, 200, 100}, true}, // up first
                                 {{0, 0, 100}, true}}));
    // The mark is a remark after the last field: job preparation reads the
    // line as the same cut.
    std::vector<std::string> marked, plain;
    prepareLine("N000 G01  X1  Y2  Z0  (G0)", settings, marked);
    prepareLine("N000 G01  X1  Y2  Z0", settings, plain);
    EXPECT_EQ(marked, plain);
}

// The drilling cycles as rs274 expands them: the first hole at the present
// height, down to R at rapid, the cycle's own moves, back to R (G99) or to the
// height before the series (G98); the words left out come from the last hole.
TEST(GcodeProgram, DrillingCyclesExpandIntoRapidsFeedsAndDwells)
{
    const MachineSettings settings = travelSettings("0,01", "0,01", "0,01");
    struct Case {
        const char* text;
        std::vector<Stop> stops;
        std::vector<std::string> dwells;
    };
    const Case cases[] = {
        {"G0 Z5\nG98 G81 X1 Y2 Z-1 R1\nX3\nG80\n",
         {{{0, 0, 500}, true},
          {{100, 200, 500}, true},
          {{100, 200, 100}, true},
          {{100, 200, -100}, false},
          {{100, 200, 500}, true},
          {{300, 200, 500}, true},
          {{300, 200, 100}, true},
          {{300, 200, -100}, false},
          {{300, 200, 500}, true}},
         {}},
        {"G0 Z5\nG99 G82 X1 Z-1 R1 P0.25\nG85 X2 Z-2 R1\n",
         {{{0, 0, 500}, true},
          {{100, 0, 500}, true},
          {{100, 0, 100}, true},
          {{100, 0, -100}, false},
          {{100, 0, 100}, true},
          {{200, 0, 100}, true},
          {{200, 0, -200}, false},
          {{200, 0, 100}, false}},
         {"Q000 G04 H250"}},
        {"G0 Z2\nG83 X1 Z-1.5 R1 Q1\n",
         {{{0, 0, 200}, true},
          {{100, 0, 200}, true},
          {{100, 0, 100}, true},
          {{100, 0, 0}, false},
          {{100, 0, 100}, true},
          {{100, 0, 25}, true}, // 0,254 mm above the last depth, on the grid
          {{100, 0, -100}, false},
          {{100, 0, 100}, true},
          {{100, 0, -75}, true},
          {{100, 0, -150}, false},
          {{100, 0, 100}, true}},
         {}},
        {"G0 Z2\nG91 G98 G73 X1 Z-2 R-1 Q1.5 L2\n",
         {{{0, 0, 200}, true},
          {{100, 0, 200}, true},
          {{100, 0, 100}, true},
          {{100, 0, -50}, false},
          {{100, 0, -25}, true},
          {{100, 0, -100}, false},
          {{100, 0, 200}, true},
          {{200, 0, 200}, true},
          {{200, 0, 100}, true},
          {{200, 0, -50}, false},
          {{200, 0, -25}, true},
          {{200, 0, -100}, false},
          {{200, 0, 200}, true}},
         {}},
        {"G0 Z3\nG98 G89 X1 Z-1 R1 P1\n",
         {{{0, 0, 300}, true},
          {{100, 0, 300}, true},
          {{100, 0, 100}, true},
          {{100, 0, -100}, false},
          {{100, 0, 300}, false}},
         {"Q000 G04 H1000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const GcodeProgram program = convert(c.text, settings);
        EXPECT_EQ(stops(program, settings), c.stops);
        std::vector<std::string> dwells;
        for (const std::string_view line : program.expanded)
            if (line.find("G04") != std::string_view::npos)
                dwells.emplace_back(line);
        EXPECT_EQ(dwells, c.dwells);
    }
}

// Every cell an arc in the XZ or YZ plane passes is within half a pulse of
// the true arc on both axes of the plane, and each step is one pulse of one
// motor.
TEST(GcodeProgram, ArcsInXZAndYZArcsAreWalkedWithinHalfAPulse)
{
    struct Arc {
        const char* text; // from (0, 0, 0)
        int first, second; // the plane's axes (0 X, 1 Y, 2 Z) as RS274 orders them
        double cFirst, cSecond;
        Pulses end;
    };
    const Arc arcs[] = {
        {"G18 G2 X10 Z0 I5 K0", 2, 0, 0, 5, {1000, 0, 0}},
        {"G18 G3 X10 Z0 I5 K0", 2, 0, 0, 5, {1000, 0, 0}},
        {"G18 G2 X0 Z0 I3 K4", 2, 0, 4, 3, {0, 0, 0}},
        {"G19 G2 Y5 Z5 R5", 1, 2, 5, 0, {0, 250, 500}},
        {"G19 G3 Y0 Z0 J-2 K1.5 X3", 1, 2, -2, 1.5, {300, 0, 0}}, // a helix along X
        {"G18 G2 X2 Z2 I1 K1 Y-1", 2, 0, 1, 1, {200, -50, 200}},
    };
    const MachineSettings settings = travelSettings("0,01", "0,02", "0,01");
    const double travel[3] = {0.01, 0.02, 0.01};
    for (const Arc& arc : arcs) {
        SCOPED_TRACE(arc.text);
        const GcodeProgram program = convert(arc.text, settings);
        const double r = std::hypot(arc.cFirst, arc.cSecond);
        long long at[3] = {0, 0, 0};
        std::size_t steps = 0;
        for (const std::string_view line : program.expanded) {
            std::vector<std::string> buffer;
            prepareLine(line, settings, buffer);
            for (const std::string& move : buffer) {
                const auto axis = static_cast<std::size_t>(move[0] - 'X');
                const long long count = parseInteger(move.substr(1));
                for (long long k = 0; k < std::llabs(count); ++k) {
                    at[axis] += count > 0 ? 1 : -1;
                    ++steps;
                    const double u = static_cast<double>(at[arc.first]) * travel[arc.first];
                    const double v = static_cast<double>(at[arc.second]) * travel[arc.second];
                    ASSERT_TRUE(withinHalfPulseOfCircle(u, v, arc.cFirst, arc.cSecond, r, travel[arc.first],
                                                        travel[arc.second]))
                        << "at " << at[0] << " " << at[1] << " " << at[2];
                }
            }
        }
        EXPECT_EQ((Pulses{at[0], at[1], at[2]}), arc.end);
        EXPECT_GT(steps, 100u);
    }
}

TEST(GcodeProgram, HostileFilesAreRefusedClearlyAndBounded)
{
    // A NUL byte in the refused line is shown, and the message goes on after it.
    try {
        convertGcode(Lines{"G1 X1", std::string("G1 X2 \0 Y1", 10)}, travelSettings());
        ADD_FAILURE() << "not refused";
    } catch (const GcodeError& e) {
        const std::string message = e.what();
        EXPECT_EQ(e.fileLine(), 2u);
        EXPECT_NE(message.find("\\x00"), std::string::npos) << message;
        EXPECT_EQ(std::strlen(e.what()), message.size());
        EXPECT_NE(message.find("Bitte"), std::string::npos) << message;
    }
    // One line of 50 MB is refused, naming it, before its words are read.
    for (const std::size_t length : {std::size_t{4097}, std::size_t{50} << 20}) {
        std::string line(length, '1');
        line[0] = 'X';
        try {
            convertGcode(Lines{"G1 X0", line}, travelSettings());
            ADD_FAILURE() << "not refused";
        } catch (const GcodeError& e) {
            EXPECT_EQ(e.fileLine(), 2u);
            EXPECT_NE(std::string(e.what()).find("l\xC3\xA4nger als 4096 Zeichen"), std::string::npos) << e.what();
            EXPECT_LT(std::strlen(e.what()), 300u);
        }
    }
    EXPECT_NO_THROW(convertGcode(Lines{"G1 X1 (" + std::string(4000, 'a') + ")"}, travelSettings()));
    // A number in a message is cut to a readable length.
    try {
        convert("G1 X1" + std::string(400, '0'));
        ADD_FAILURE() << "not refused";
    } catch (const GcodeError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("\xE2\x80\x9EX10000000000000000000000\xE2\x80\xA6\xE2\x80\x9C"), std::string::npos)
            << message;
        EXPECT_LT(message.size(), 200u);
        EXPECT_EQ(e.word().size(), 402u); // the word itself stays whole
    }
    // A file without any move says so instead of running nothing.
    const struct {
        const char* text;
        const char* says;
    } idle[] = {
        {"", "ist leer"},
        {"\n  \n\t\n", "ist leer"},
        {"%\n(nur Kommentar)\nM3 S1000\nG4 P2\nM5\nM30\n%\n", "keine Fahrbewegung"},
        {"G0 X0 Y0 Z0\n", "keine Fahrbewegung"},
    };
    for (const auto& c : idle) {
        SCOPED_TRACE(c.text);
        try {
            convert(c.text);
            ADD_FAILURE() << "not refused";
        } catch (const GcodeError& e) {
            EXPECT_EQ(e.fileLine(), 0u);
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(GcodeProgram, FileNamesAndFileReading)
{
    for (const char* name : {"a.ngc", "B.NC", "dir.x/teil.gcode", "x.Tap"})
        EXPECT_TRUE(isGcodeFileName(name)) << name;
    for (const char* name : {"a.cnc", "ngc", "dir.ngc/teil", "a.ngc.bak"})
        EXPECT_FALSE(isGcodeFileName(name)) << name;

    test::TempFolder folder;
    const std::string utf8 = folder.file("u.ngc");
    std::ofstream(utf8, std::ios::binary) << "(K\xC3\xBChlung)\r\nG1 X1\rG1 X2\n";
    const GcodeProgram program = readGcodeFile(utf8, travelSettings());
    EXPECT_EQ(program.fileLines, (Lines{"(K\xC3\xBChlung)", "G1 X1", "G1 X2"}));
    EXPECT_EQ(program.expanded.back(), "N000 G01  X1  Y0  Z0");
    const std::string latin = folder.file("l.ngc");
    std::ofstream(latin, std::ios::binary) << "(K\xFChlung)\nG1 X1\n";
    EXPECT_EQ(readGcodeFile(latin, travelSettings()).fileLines, (Lines{"(K\xC3\xBChlung)", "G1 X1"}));
}

} // namespace
} // namespace tarvelo

namespace tarvelo {
namespace {

// The reader's own number parsing must give the very value from_chars gives,
// bit for bit, on the numbers CAM programs write and on the awkward ones.
TEST(GcodeReader, NumbersReadAsFromCharsReadsThem)
{
    std::vector<std::string> numbers{"0",       "-0",         "5.",         ".5",        "-.5",
                                     "0.0005",  "007.2500",   "12345678901234567890", // 20 digits
                                     "1234567890123456789", "0.1234567890123456789", "-9999999999.999999999",
                                     "0.000000000000000000000000001", "0.0000000000000000000000000001",
                                     "3.14159265358979323846264338327950288"};
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        const auto whole = random() % 100000;
        const auto frac = random() % 100000000;
        const int places = static_cast<int>(random() % 9);
        std::string text = (random() % 2 ? "-" : "") + std::to_string(whole);
        if (places > 0) {
            std::string f = std::to_string(frac);
            f.resize(static_cast<std::size_t>(places), '0');
            text += "." + f;
        }
        numbers.push_back(text);
    }
    for (const std::string& number : numbers) {
        gcode::ParsedLine parsed;
        gcode::parseLine(1, "X" + number, parsed);
        ASSERT_EQ(parsed.words.size(), 1u) << number;
        gcode::Extended expected = 0;
        std::from_chars(number.data(), number.data() + number.size(), expected);
        const gcode::Extended got = parsed.words[0].value;
        EXPECT_EQ(std::memcmp(&got, &expected, 10), 0) << number; // the 80 bits of the value
    }
}

} // namespace
} // namespace tarvelo
