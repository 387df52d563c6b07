// The conversion of G-code files against LinuxCNC's stand-alone interpreter
// rs274 (Debian package linuxcnc-uspace): for every file line that moves, the
// machine must end where rs274's canonical move ends, to half a pulse per axis.
// Without rs274 on the PATH the tests skip.
#include "core/gcode_program.h"

#include "core/job_preparation.h"
#include "core/machine_settings.h"
#include "core/numbers.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tarvelo {
namespace {

// Walks the PATH entries split at ':' and returns the first one that holds an executable rs274. An
// empty entry stands for the current folder. If PATH is unset, it searches "/usr/bin:/bin". An
// empty result makes SetUp skip the test.
std::string findRs274()
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/rs274";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::string readAll(const std::string& path)
{
    // The file is read whole and in binary. A file that cannot be opened, such as err.txt or
    // out.txt when rs274 wrote nothing, yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Holds what one rs274 run produced, with every position already converted to millimetres in X, Y,
// Z order.
struct Rs274Result {
    // Stays -1 unless rs274 exited normally, so a run killed by a signal counts as a failure just
    // as a non-zero exit does.
    int status = -1;
    // Holds rs274's standard error output. WhatRs274RefusesIsRefusedOnTheSameLine searches it for
    // the refused line.
    std::string errors;
    // Canonical end point in millimetres per N number (the file line).
    std::map<long, std::array<double, 3>> ends;
    // Every canonical end point per N number, in order.
    std::map<long, std::vector<std::array<double, 3>>> path;
    // The dwells in seconds per N number.
    std::map<long, std::vector<double>> dwells;
};

// Every line gets its file line number as N word, so rs274 names it in its
// canonical output.
std::string numbered(const std::string& text)
{
    std::istringstream in(text);
    std::string out;
    long n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        // Blank lines and "%" lines stay unnumbered, but n still counts them so every N word
        // equals the file line. For example, "%\nG0 X1\n" becomes "%\nN2 G0 X1\n".
        const bool plain = line.find_first_not_of(" \t") == std::string::npos || line == "%";
        out += (plain ? line : "N" + std::to_string(n) + " " + line) + "\n";
    }
    return out;
}

Rs274Result runRs274(const std::string& rs274, const test::TempFolder& folder, const std::string& text)
{
    // All four files live in the fixture's temporary folder and are overwritten on each call, so
    // one fixture can run rs274 several times.
    const std::string file = folder.file("in.ngc");
    const std::string tools = folder.file("tools.tbl");
    const std::string out = folder.file("out.txt");
    const std::string err = folder.file("err.txt");
    std::ofstream(file) << text;
    // Writes a tool table with three tools. T2 is picked by the pocket test's M6, and tool 1 is
    // picked by the FreeCAD file's M6 T1 and G43 H1.
    std::ofstream(tools) << "T1 P1 D3 ;\nT2 P2 D6 ;\nT3 P3 D1 ;\n";
    // Removes the old canonical output first, so a run that writes no output is parsed as empty
    // rather than as the previous file's moves.
    std::remove(out.c_str());
    // rs274 reads the tool table given by -t and the program given by -g, and writes its canonical
    // calls to out. Standard output is discarded, standard error goes to err, and standard input
    // is empty so rs274 cannot wait for input.
    const std::string command = "'" + rs274 + "' -t '" + tools + "' -g '" + file + "' '" + out +
                                "' >/dev/null 2>'" + err + "' </dev/null";
    Rs274Result result;
    const int status = std::system(command.c_str());
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.errors = readAll(err);
    std::istringstream canonical(readAll(out));
    // Canonical coordinates are in the active length units. After
    // USE_LENGTH_UNITS(CANON_UNITS_INCHES) every value is multiplied by 25.4, so X1.5 in G20 is
    // recorded as 38.1 mm.
    double unit = 1.0;
    // The plane stays in effect across later lines until the next SELECT_PLANE, which matters
    // because ARC_FEED orders its fields by plane.
    char plane = 'Z'; // the axis across the plane of arcs
    for (std::string line; std::getline(canonical, line);) {
        if (line.find("USE_LENGTH_UNITS(CANON_UNITS_INCHES)") != std::string::npos)
            unit = 25.4;
        if (line.find("USE_LENGTH_UNITS(CANON_UNITS_MM)") != std::string::npos)
            unit = 1.0;
        if (line.find("SELECT_PLANE(CANON_PLANE_") != std::string::npos)
            plane = line.find("PLANE_XZ") != std::string::npos ? 'Y' : line.find("PLANE_YZ") != std::string::npos ? 'X' : 'Z';
        const std::size_t open = line.find('(');
        // A '.' right after " N" is not taken as a line number, and such a call is not recorded.
        const std::size_t nAt = line.find(" N");
        // A dwell's seconds are read from the first argument after '('. Dwells are kept per line
        // in order, since one drilling line may dwell several times.
        if (line.find("DWELL(") != std::string::npos && nAt != std::string::npos && line[nAt + 2] != '.')
            result.dwells[std::strtol(line.c_str() + nAt + 2, nullptr, 10)].push_back(
                std::strtod(line.c_str() + open + 1, nullptr));
        const bool traverse = line.find("STRAIGHT_TRAVERSE(") != std::string::npos;
        const bool feed = line.find("STRAIGHT_FEED(") != std::string::npos;
        const bool arc = line.find("ARC_FEED(") != std::string::npos;
        const std::size_t n = line.find(" N");
        // Only the three kinds of moves that carry an N number give a point. Every other canonical
        // call only updates the unit or plane state above.
        if (!(traverse || feed || arc) || n == std::string::npos || line[n + 2] == '.')
            continue;
        std::vector<double> values;
        // Splits the arguments at commas, and strtod stops at the closing ')' of the last one. The
        // straight moves begin with X, Y, Z.
        std::istringstream fields(line.substr(open + 1));
        for (std::string field; std::getline(fields, field, ',');)
            values.push_back(std::strtod(field.c_str(), nullptr));
        const long number = std::strtol(line.c_str() + n + 2, nullptr, 10);
        // ARC_FEED(first_end, second_end, first_axis, second_axis, rotation, axis_end_point, ...); the
        // plane's first and second axis are X, Y in G17, Z, X in G18 and Y, Z in G19.
        std::array<double, 3> end{values[0], values[1], values[2]};
        // Worked example in G18: ARC_FEED(Z, X, …, Y, …) gives the end {values[1], values[5],
        // values[0]}. In G19 the first fields are Y, Z and values[5] is X.
        if (arc && plane == 'Z')
            end = {values[0], values[1], values[5]};
        else if (arc && plane == 'Y')
            end = {values[1], values[5], values[0]};
        else if (arc)
            end = {values[5], values[0], values[1]};
        for (double& v : end)
            v *= unit;
        // ends keeps only the last move of a line, which is its end point. path keeps each move,
        // for the cycles and arcs that comparePath checks point by point.
        result.ends[number] = end;
        result.path[number].push_back(end);
    }
    return result;
}

// getline drops each newline, so a text ending in "\n" gives no empty last element. Line i is then
// file line i + 1.
std::vector<std::string> splitLines(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Sets the step per pulse for X and Y together and for Z on its own. The texts use a decimal
// comma, as read() parses them with parseDecimalLD.
MachineSettings travel(const std::string& xy, const std::string& z)
{
    MachineSettings settings;
    settings.setText(Setting::XTakt, xy);
    settings.setText(Setting::YTakt, xy);
    settings.setText(Setting::ZTakt, z);
    return settings;
}

class Rs274Reference : public ::testing::Test {
protected:
    void SetUp() override
    {
        rs274 = findRs274();
        // GTEST_SKIP in SetUp stops the test before its body, so no test fails on a machine
        // without rs274.
        if (rs274.empty())
            GTEST_SKIP() << "rs274 (linuxcnc-uspace) is not installed";
    }

    // The file read by rs274 and converted by Tarvelo, each line numbered.
    struct Both {
        // Holds rs274's parse of the numbered file.
        Rs274Result reference;
        // Holds the numbered file as lines, the same text Tarvelo converts.
        std::vector<std::string> lines;
        GcodeProgram program;
        // Holds the millimetres per pulse for X, Y, Z, taken from the settings texts.
        std::array<long double, 3> step{};
    };

    // The ASSERTs here return only from read. That is why compare and comparePath check
    // HasFatalFailure before using both.
    void read(const std::string& text, const MachineSettings& settings, Both& both)
    {
        const std::string file = numbered(text);
        both.reference = runRs274(rs274, folder, file);
        // rs274 must accept the file, and its messages are printed if it does not. An empty ends
        // would make every comparison vacuous.
        ASSERT_EQ(both.reference.status, 0) << both.reference.errors;
        ASSERT_FALSE(both.reference.ends.empty());
        // Tarvelo gets the numbered text too, so both sides see the same N words.
        both.lines = splitLines(file);
        both.program = convertGcode(both.lines, settings);
        both.step = {parseDecimalLD(settings.text(Setting::XTakt)), parseDecimalLD(settings.text(Setting::YTakt)),
                     parseDecimalLD(settings.text(Setting::ZTakt))};
    }

    // Compares the end of every moving file line with rs274's.
    void compare(const std::string& text, const MachineSettings& settings)
    {
        Both both;
        read(text, settings, both);
        if (HasFatalFailure())
            return;
        const auto& [reference, lines, program, step] = both;
        // prepareLine yields relative pulse counts. Summing them gives the absolute position in
        // pulses, starting from 0 as rs274 does.
        std::array<long long, 3> at{};
        std::size_t compared = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // lineStarts[i] to lineStarts[i + 1] are the expanded entries of file line i, so
            // lineStarts must hold lines.size() + 1 indices.
            for (std::size_t k = program.lineStarts[i]; k < program.lineStarts[i + 1]; ++k) {
                std::vector<std::string> buffer;
                prepareLine(program.expanded[k], settings, buffer);
                // Only words beginning with X, Y or Z move the machine. Their integer after the
                // letter is a signed pulse count, and all other words are ignored here.
                for (const std::string& move : buffer)
                    if (!move.empty() && (move[0] == 'X' || move[0] == 'Y' || move[0] == 'Z'))
                        at[move[0] == 'X' ? 0 : move[0] == 'Y' ? 1 : 2] += parseInteger(move.substr(1));
            }
            // Lines without a canonical move, such as comments, modes or M codes, are skipped.
            // Their pulses still count toward the position.
            const auto found = reference.ends.find(static_cast<long>(i + 1));
            if (found == reference.ends.end())
                continue;
            ++compared;
            for (std::size_t a = 0; a < 3; ++a) {
                // Converts the pulse count to millimetres. With a step of 0,04347826087, X10.1234
                // is about 232.84 pulses, so 233 pulses lands 0.007 mm away, inside the half pulse
                // of 0.0217.
                const double mine = static_cast<double>(at[a] * step[a]);
                // rs274 prints four decimals.
                const double tolerance = static_cast<double>(step[a]) / 2 + 0.00005 + 1e-9;
                EXPECT_NEAR(mine, found->second[a], tolerance)
                    << "file line " << i + 1 << " axis " << "XYZ"[a] << ": " << lines[i];
            }
        }
        // Each reference line must have been met by a file line. A canonical N number beyond the
        // file would leave the count short.
        EXPECT_EQ(compared, reference.ends.size());
    }

    // Every canonical move of every line, in order, must be a point the
    // machine passes on that line (within half a pulse per axis), and the
    // line's dwells the same.
    void comparePath(const std::string& text, const MachineSettings& settings)
    {
        Both both;
        read(text, settings, both);
        if (HasFatalFailure())
            return;
        const auto& [reference, lines, program, step] = both;
        std::array<long long, 3> at{};
        std::size_t compared = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Collects the checkpoints of the line: the position before it, then the position
            // after each expanded entry. Points inside one entry are not sampled.
            std::vector<std::array<long long, 3>> passed{at};
            std::vector<double> dwells;
            for (std::size_t k = program.lineStarts[i]; k < program.lineStarts[i + 1]; ++k) {
                std::vector<std::string> buffer;
                prepareLine(program.expanded[k], settings, buffer);
                for (const std::string& move : buffer) {
                    // H words are dwells in milliseconds. They are divided by 1000 to match
                    // rs274's seconds and are compared exactly at the end of the line.
                    if (!move.empty() && move[0] == 'H')
                        dwells.push_back(std::stod(move.substr(1)) / 1000);
                    else if (!move.empty() && (move[0] == 'X' || move[0] == 'Y' || move[0] == 'Z'))
                        at[move[0] == 'X' ? 0 : move[0] == 'Y' ? 1 : 2] += parseInteger(move.substr(1));
                }
                passed.push_back(at);
            }
            // A lambda cannot capture a structured binding in clang 14: by name.
            const auto& travel = step;
            // Uses the same per-axis tolerance as compare: half a step plus half of rs274's fourth
            // decimal.
            const auto close = [&travel](const std::array<long long, 3>& p, const std::array<double, 3>& q) {
                for (std::size_t a = 0; a < 3; ++a)
                    if (std::fabs(static_cast<double>(p[a] * travel[a]) - q[a]) >
                        static_cast<double>(travel[a]) / 2 + 0.00005 + 1e-9)
                        return false;
                return true;
            };
            const auto found = reference.path.find(static_cast<long>(i + 1));
            if (found != reference.path.end()) {
                std::size_t next = 0;
                for (const std::array<double, 3>& point : found->second) {
                    // Matches in order. Each canonical point must equal a checkpoint at or after
                    // the previous match, and next does not advance after a match, so two points
                    // may share one checkpoint.
                    while (next < passed.size() && !close(passed[next], point))
                        ++next;
                    // Stops comparePath at the first point no later checkpoint reaches, since
                    // every later match would be meaningless.
                    ASSERT_LT(next, passed.size()) << "file line " << i + 1 << ": " << lines[i] << " never reaches "
                                                   << point[0] << " " << point[1] << " " << point[2];
                    ++compared;
                }
                // Besides passing each point, the line must end where rs274's last move of that
                // line ends.
                EXPECT_TRUE(close(at, found->second.back())) << "file line " << i + 1 << ": " << lines[i];
            }
            const auto dwelled = reference.dwells.find(static_cast<long>(i + 1));
            // A line rs274 records no dwell for must produce no H word.
            EXPECT_EQ(dwells, dwelled == reference.dwells.end() ? std::vector<double>{} : dwelled->second)
                << "file line " << i + 1;
        }
        // Guards against a file in which no line was checked at all.
        EXPECT_GT(compared, 0u);
    }

    std::string rs274;
    test::TempFolder folder;
};

TEST_F(Rs274Reference, StraightMovesRapidsAndModes)
{
    compare("%\n"
            "(Kontur)\n"
            "G21 G90 G17 G94 G40 G49 G54 G64 G80\n"
            "G0 Z5\n"
            "G0 X10.1234 Y-3.3\n"
            "G1 Z-1.05 F300\n"
            "X20 Y7.77\n"
            "Y-2 ; modal G1\n"
            "G1 X25 Y0 Z-2.5\n"
            "G0 X0 Y0 Z3\n"
            "G91 G1 X0.111 Y0.222\n"
            "X0.111 Y0.222\n"
            "Z-0.3\n"
            "G90 G20 G1 X1.5 Y0.25\n"
            "G0 Z0.2\n"
            "G21 X-4.4\n"
            "M2\n"
            "%\n",
            travel("0,04347826087", "0,25"));
}

TEST_F(Rs274Reference, ArcsWithCentreOrRadiusHelicesAndFullCircles)
{
    // compare asserts that rs274 exits with 0, so every arc here is accepted by it. That includes
    // the full circle "G2 I3 J4" and the last end, which lies 0.04 mm off the circle.
    compare("G21 G90 F200\n"
            "G0 X0 Y0 Z1\n"
            "G1 Z-1\n"
            "G2 X10 Y0 I5 J0\n"
            "G3 X0 Y0 I-5 J0\n"
            "G2 X5 Y5 R5\n"
            "G2 X0 Y0 R-5\n"
            "G3 X5 Y5 R5\n"
            "G3 X0 Y0 R-5\n"
            "G2 I3 J4\n"
            "G3 X0 Y0 I-2.5 J1 Z-3\n"
            "G2 X3.5 Y-2.1 I1.75 J-1.05 Z-2\n"
            "G91 G2 X2 Y2 I2 J0\n"
            "G3 X-2 Y-2 R2\n"
            "G90 G20 G0 X0 Y0\n"
            "G2 X0.5 Y0 I0.25 J0\n"
            "G21 G0 X0 Y0\n"
            "G2 X10 Y0.04 I5 J0 (Ende 0,04 mm neben dem Kreis)\n"
            "M30\n",
            travel("0,01", "0,05"));
}

TEST_F(Rs274Reference, MachineFunctionsAndAPocketOfManyLines)
{
    // Starts with a tool change to T2 from the tool table and a 0.5 s dwell. compare checks
    // positions only, not dwells.
    std::string file = "T2 M6 (Fraeser 6 mm)\nG21 G90 M3 S12000 F300\nM8\nG4 P0.5\nG0 X0 Y0 Z2\n";
    // Rings of a pocket: straight sides, rounded corners, stepping down.
    for (int ring = 0; ring < 40; ++ring) {
        // Each ring is 0.37 mm wider, and the depth repeats over seven rings from 0 down to -0.6.
        // Ring 8, for example, has d = 2.96 and z = -0.1.
        const double d = 0.37 * ring;
        const double z = -0.1 * (ring % 7);
        std::ostringstream r;
        // Writes fixed four-decimal numbers, so ring 1 writes "X20.3700 Y-0.3700". 40 rings of 9
        // lines plus 5 header and 6 closing lines give 371 file lines.
        r.precision(4);
        r << std::fixed;
        r << "G1 Z" << z << "\n";
        r << "G1 X" << 20 + d << " Y" << -d << "\n";
        r << "G3 X" << 23 + d << " Y" << 3 - d << " I0 J3\n";
        r << "G1 Y" << 13 + d << "\n";
        r << "G3 X" << 20 + d << " Y" << 16 + d << " R3\n";
        r << "G1 X" << -d << "\n";
        r << "G3 X" << -3 - d << " Y" << 13 + d << " I0 J-3\n";
        r << "G1 Y" << 3 - d << "\n";
        r << "G3 X" << -d << " Y" << -d << " R3\n";
        file += r.str();
    }
    file += "M1\nG0 Z5\nM9\nM5\nM0\nM30\n";
    compare(file, travel("0,04347826087", "0,25"));
}

TEST_F(Rs274Reference, DrillingCyclesAbsoluteIncrementalAndRepeated)
{
    // Uses comparePath, since one cycle line makes several canonical moves and the G82/G89 P words
    // make dwells. Covers G98/G99 retracts, R below the current Z, L repeats in G91 and cycles in
    // inches.
    comparePath("G21 G90 G17 F100\n"
                "G0 X0 Y0 Z5\n"
                "G98 G81 X1 Y2 Z-3 R1\n"
                "X5\n"
                "Y4 Z-2.2 R0.5\n"
                "G99 G82 X6 Y2 Z-2 R2 P0.5\n"
                "X7\n"
                "G83 X8 Z-3.3 R1 Q1\n"
                "G98 G83 X9 Z-2.95 R1.5 Q0.7\n"
                "G99 G73 X10 Z-3.3 R1 Q1\n"
                "G98 G73 X11 Z-1 R0.3 Q0.25\n"
                "G85 X12 Z-2 R1\n"
                "G99 G85 X13\n"
                "G98 G89 X14 Z-2 R1 P0.25\n"
                "G99 G89 X15 P1.5\n"
                "G80\n"
                "G0 Z-1\n"
                "G98 G81 X16 Z-4 R-0.5 (unter R: erst hinauf)\n"
                "G80\n"
                "G0 Z3\n"
                "G91 G98 G81 X1 Y0.5 Z-2 R-1 L3\n"
                "G99 X-1 Y-1 L2\n"
                "G83 X2 Z-4 R-0.5 Q1.1 L2\n"
                "G90 G80\n"
                "G0 Z6\n"
                "G20 G98 G83 X0.5 Y0.5 Z-0.1 R0.05 Q0.03\n"
                "G99 G73 X0.6 Z-0.12 R0.04 Q0.05\n"
                "G21 G80\n"
                "M2\n",
                travel("0,01", "0,05"));
}

TEST_F(Rs274Reference, ArcsInTheXZAndYZPlanes)
{
    // Exercises runRs274's plane mapping: G18 arcs end through {values[1], values[5], values[0]}
    // and G19 arcs through {values[5], values[0], values[1]}. Helical arcs move the third axis
    // too.
    compare("G21 G90 F200\n"
            "G0 X0 Y0 Z0\n"
            "G18 G2 X10 Z0 I5 K0\n"
            "G3 X0 Z0 I-5 K0\n"
            "G2 X5 Z5 R5\n"
            "G3 X0 Z0 R-5\n"
            "G2 I3 K4\n"
            "G2 X2 Z2 I1 K1 Y-1.5\n"
            "G19 G2 Y8.5 Z2 J5 K0\n"
            "G3 Y0 Z0 R-6\n"
            "G2 J-2 K1.5 X3\n"
            "G91 G3 Y2 Z2 J2 K0\n"
            "G90 G20 G0 X0 Y0 Z0\n"
            "G18 G2 X0.5 Z0 I0.25 K0\n"
            "G21 G17 G0 X0 Y0 Z0\n"
            "G2 X10 Y0 I5 J0\n"
            "M30\n",
            travel("0,01", "0,02"));
}

// The kind of file FreeCAD 0.20's Path posts write: the linuxcnc post's
// header with G43 H, drilling cycles with G98/G99, and arcs with the grbl
// post's K0.000 (rs274 refuses K on an XY arc, so it reads the file without
// that word).
TEST_F(Rs274Reference, AFileAsFreeCadWritesIt)
{
    const std::string freecad = "(Exported by FreeCAD)\n"
                                "(Post Processor: linuxcnc_post)\n"
                                "(Output Time:2024-03-02 10:11:12)\n"
                                "(begin preamble)\n"
                                "G17 G54 G40 G49 G80 G90\n"
                                "G21\n"
                                "(begin operation: TC: Default Tool)\n"
                                "(machine units: mm/min)\n"
                                "(TC: Default Tool)\n"
                                "(Begin toolchange)\n"
                                "M5\n"
                                "M6 T1\n"
                                "G43 H1\n"
                                "M3 S1000\n"
                                "(finish operation: TC: Default Tool)\n"
                                "(begin operation: Drilling)\n"
                                "(machine units: mm/min)\n"
                                "(Drilling)\n"
                                "(Begin Drilling)\n"
                                "G0 Z15.000\n"
                                "G90\n"
                                "G98\n"
                                "G0 X10.000 Y10.000\n"
                                "G0 Z5.000\n"
                                "G81 X10.000 Y10.000 Z-6.000 R5.000 F60.000\n"
                                "G81 X30.000 Y10.000 Z-6.000 R5.000 F60.000\n"
                                "G83 X30.000 Y30.000 Z-8.000 R5.000 Q2.000 F60.000\n"
                                "G80\n"
                                "G0 Z15.000\n"
                                "(finish operation: Drilling)\n"
                                "(begin operation: Profile)\n"
                                "G0 Z15.000\n"
                                "G0 X-2.000 Y0.000\n"
                                "G0 Z5.000\n"
                                "G1 Z-1.500 F100.000\n"
                                "G1 X-2.000 Y40.000 F300.000\n"
                                "G2 X0.000 Y42.000 Z-1.500 I2.000 J0.000 K0.000 F300.000\n"
                                "G1 X40.000 Y42.000 F300.000\n"
                                "G2 X42.000 Y40.000 Z-1.500 I0.000 J-2.000 K0.000 F300.000\n"
                                "G1 X42.000 Y0.000 F300.000\n"
                                "G2 X40.000 Y-2.000 Z-1.500 I-2.000 J0.000 K0.000 F300.000\n"
                                "G1 X0.000 Y-2.000 F300.000\n"
                                "G2 X-2.000 Y0.000 Z-1.500 I0.000 J2.000 K0.000 F300.000\n"
                                "G0 Z15.000\n"
                                "(finish operation: Profile)\n"
                                "(begin postamble)\n"
                                "M05\n"
                                "G17 G54 G90 G80 G40\n"
                                "M2\n";
    // Removes each " K0.000", which is 7 characters, because rs274 refuses K on an XY arc. The
    // K-free file then serves as the reference.
    std::string withoutK = freecad;
    for (std::size_t at; (at = withoutK.find(" K0.000")) != std::string::npos;)
        withoutK.erase(at, 7);
    const MachineSettings settings = travel("0,04347826087", "0,25");
    // Checks both the line ends and the in-between points and dwells of the drilling cycles.
    compare(withoutK, settings);
    comparePath(withoutK, settings);
    // Tarvelo reads the file with K0.000 the same.
    const GcodeProgram converted = convertGcode(splitLines(freecad), settings);
    // Converting with K0.000 must give exactly the expanded entries of the K-free file.
    EXPECT_EQ(converted.expanded, convertGcode(splitLines(withoutK), settings).expanded);
    // The original file must leave at least one note in the conversion.
    ASSERT_FALSE(converted.notes.empty());
}

TEST_F(Rs274Reference, WhatRs274RefusesIsRefusedOnTheSameLine)
{
    // Each file should make rs274 exit non-zero. The files are not numbered, so rs274 repeats each
    // line exactly as written.
    const char* const files[] = {
        "G21 F100\nG1 X1\nX2 I3\n",
        "G21 F100\nX1\n",
        "G21 F100\nG0 X0 Y0\nG2 X10 Y0 R4.99\n",
        "G21 F100\nG0 X0 Y0\nG2 X10 Y1 I5 J0\n",
        "G21 F100\nG2 X1\n",
        "G21 F100\nG4 P-1\n",
        "G21 F100\nG0 G1 X1\n",
        "G21 F100\nG1 X1 X2\n",
        "G21 F100\nG1 X1 #1=2\n",
        "G21 F100\nG1 X1 (offen\n",
        "G21 F100\nM3 M5\n",
        "G21 F100\nG0 Z5\nG81 X1 Y1 R1\n",
        "G21 F100\nG0 Z5\nG81 X1 Y1 Z-1\n",
        "G21 F100\nG0 Z5\nG82 X1 Y1 Z-1 R1\n",
        "G21 F100\nG0 Z5\nG83 X1 Y1 Z-1 R1\n",
        "G21 F100\nG0 Z5\nG81 X1 Y1 Z-1 R1 L0\n",
        "G21 F100\nG0 Z5\nG81 X1 Y1 Z-1 R-2\n",
        "G21 F100\nG0 Z5\nG81 X1 Y1 Z-1 R1 Q1\n",
        "G21 F100\nG0 Z5\nG81 X1 Y1 Z-1 R1 K0\n",
        "G21 F100\nG0 Z5\nG81 X1 Y1 Z-1 R1\nG82 X2\n",
        "G21 F100\nG0 Z5\nG18 G2 X10 Z5 I5 J1\n",
        "G21 F100\nG1 X1 H1\n",
        "G21 F100\nG41 X1\n",
    };
    for (const char* file : files) {
        // Prints the file with any failure inside this loop.
        SCOPED_TRACE(file);
        const Rs274Result reference = runRs274(rs274, folder, file);
        EXPECT_NE(reference.status, 0);
        const std::vector<std::string> lines = splitLines(file);
        try {
            convertGcode(lines, travel("0,01", "0,01"));
            // Reached only when convertGcode throws nothing.
            ADD_FAILURE() << "not refused";
        } catch (const GcodeError& e) {
            // rs274 repeats the refused line after its message.
            EXPECT_NE(reference.errors.find(lines[e.fileLine() - 1]), std::string::npos) << reference.errors;
        }
    }
}

} // namespace
} // namespace tarvelo
