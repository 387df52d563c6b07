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
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Rs274Result {
    int status = -1;
    std::string errors;
    // Canonical end point in millimetres per N number (the file line).
    std::map<long, std::array<double, 3>> ends;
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
        const bool plain = line.find_first_not_of(" \t") == std::string::npos || line == "%";
        out += (plain ? line : "N" + std::to_string(n) + " " + line) + "\n";
    }
    return out;
}

Rs274Result runRs274(const std::string& rs274, const test::TempFolder& folder, const std::string& text)
{
    const std::string file = folder.file("in.ngc");
    const std::string tools = folder.file("tools.tbl");
    const std::string out = folder.file("out.txt");
    const std::string err = folder.file("err.txt");
    std::ofstream(file) << text;
    std::ofstream(tools) << "T1 P1 D3 ;\nT2 P2 D6 ;\nT3 P3 D1 ;\n";
    std::remove(out.c_str());
    const std::string command = "'" + rs274 + "' -t '" + tools + "' -g '" + file + "' '" + out +
                                "' >/dev/null 2>'" + err + "' </dev/null";
    Rs274Result result;
    const int status = std::system(command.c_str());
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.errors = readAll(err);
    std::istringstream canonical(readAll(out));
    double unit = 1.0;
    for (std::string line; std::getline(canonical, line);) {
        if (line.find("USE_LENGTH_UNITS(CANON_UNITS_INCHES)") != std::string::npos)
            unit = 25.4;
        if (line.find("USE_LENGTH_UNITS(CANON_UNITS_MM)") != std::string::npos)
            unit = 1.0;
        const std::size_t open = line.find('(');
        const bool traverse = line.find("STRAIGHT_TRAVERSE(") != std::string::npos;
        const bool feed = line.find("STRAIGHT_FEED(") != std::string::npos;
        const bool arc = line.find("ARC_FEED(") != std::string::npos;
        const std::size_t n = line.find(" N");
        if (!(traverse || feed || arc) || n == std::string::npos || line[n + 2] == '.')
            continue;
        std::vector<double> values;
        std::istringstream fields(line.substr(open + 1));
        for (std::string field; std::getline(fields, field, ',');)
            values.push_back(std::strtod(field.c_str(), nullptr));
        const long number = std::strtol(line.c_str() + n + 2, nullptr, 10);
        // ARC_FEED(first_end, second_end, first_axis, second_axis, rotation, axis_end_point, ...)
        result.ends[number] = arc ? std::array<double, 3>{values[0] * unit, values[1] * unit, values[5] * unit}
                                  : std::array<double, 3>{values[0] * unit, values[1] * unit, values[2] * unit};
    }
    return result;
}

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
        if (rs274.empty())
            GTEST_SKIP() << "rs274 (linuxcnc-uspace) is not installed";
    }

    // Compares the end of every moving file line with rs274's.
    void compare(const std::string& text, const MachineSettings& settings)
    {
        const std::string file = numbered(text);
        const Rs274Result reference = runRs274(rs274, folder, file);
        ASSERT_EQ(reference.status, 0) << reference.errors;
        ASSERT_FALSE(reference.ends.empty());
        std::istringstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        const GcodeProgram program = convertGcode(lines, settings);
        const std::array<long double, 3> step{parseDecimalLD(settings.text(Setting::XTakt)),
                                              parseDecimalLD(settings.text(Setting::YTakt)),
                                              parseDecimalLD(settings.text(Setting::ZTakt))};
        std::array<long long, 3> at{};
        std::size_t compared = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            for (std::size_t k = program.lineStarts[i]; k < program.lineStarts[i + 1]; ++k) {
                std::vector<std::string> buffer;
                prepareLine(program.expanded[k], settings, buffer);
                for (const std::string& move : buffer)
                    if (!move.empty() && (move[0] == 'X' || move[0] == 'Y' || move[0] == 'Z'))
                        at[move[0] == 'X' ? 0 : move[0] == 'Y' ? 1 : 2] += parseInteger(move.substr(1));
            }
            const auto found = reference.ends.find(static_cast<long>(i + 1));
            if (found == reference.ends.end())
                continue;
            ++compared;
            for (std::size_t a = 0; a < 3; ++a) {
                const double mine = static_cast<double>(at[a] * step[a]);
                // rs274 prints four decimals.
                const double tolerance = static_cast<double>(step[a]) / 2 + 0.00005 + 1e-9;
                EXPECT_NEAR(mine, found->second[a], tolerance)
                    << "file line " << i + 1 << " axis " << "XYZ"[a] << ": " << lines[i];
            }
        }
        EXPECT_EQ(compared, reference.ends.size());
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
    std::string file = "T2 M6 (Fraeser 6 mm)\nG21 G90 M3 S12000 F300\nM8\nG4 P0.5\nG0 X0 Y0 Z2\n";
    // Rings of a pocket: straight sides, rounded corners, stepping down.
    for (int ring = 0; ring < 40; ++ring) {
        const double d = 0.37 * ring;
        const double z = -0.1 * (ring % 7);
        std::ostringstream r;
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

TEST_F(Rs274Reference, WhatRs274RefusesIsRefusedOnTheSameLine)
{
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
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const Rs274Result reference = runRs274(rs274, folder, file);
        EXPECT_NE(reference.status, 0);
        std::istringstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        try {
            convertGcode(lines, travel("0,01", "0,01"));
            ADD_FAILURE() << "not refused";
        } catch (const GcodeError& e) {
            // rs274 repeats the refused line after its message.
            EXPECT_NE(reference.errors.find(lines[e.fileLine() - 1]), std::string::npos) << reference.errors;
        }
    }
}

} // namespace
} // namespace tarvelo
