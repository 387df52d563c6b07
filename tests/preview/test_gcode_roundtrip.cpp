// The export read back by LinuxCNC's rs274 (Debian's linuxcnc-uspace), the
// reference interpreter for RS274: every motion rs274 makes of the exported
// program ends where the machine ends that move, to 0,0005 mm, over the whole
// file. Skipped where rs274 is not installed.
#include "core/expansion.h"
#include "core/gcode_export.h"
#include "core/job_preparation.h"
#include "core/machine_settings.h"
#include "core/numbers.h"
#include "core/script_file.h"
#include "core/script_line.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

using Lines = std::vector<std::string>;
using Point = std::array<long double, 3>;

bool rs274Installed() { return std::system("command -v rs274 >/dev/null 2>&1") == 0; }

// The end points of rs274's motions: STRAIGHT_TRAVERSE and STRAIGHT_FEED
// (x, y, z first), ARC_FEED (x and y end first, z sixth).
std::vector<Point> rs274Motions(const test::TempFolder& folder, const Lines& program)
{
    {
        std::ofstream out(folder.file("job.ngc"));
        for (const std::string& line : program)
            out << line << '\n';
        std::ofstream(folder.file("tool.tbl")) << "T1 P1 D3 Z0 ;\n";
    }
    const std::string command = "rs274 -t '" + folder.file("tool.tbl") + "' -g '" + folder.file("job.ngc") + "' '" +
                                folder.file("out.txt") + "' >'" + folder.file("log.txt") + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(folder.file("out.txt"));
    std::vector<Point> motions;
    std::string line;
    while (std::getline(in, line)) {
        const bool arc = line.find("ARC_FEED(") != std::string::npos;
        if (!arc && line.find("STRAIGHT_TRAVERSE(") == std::string::npos &&
            line.find("STRAIGHT_FEED(") == std::string::npos)
            continue;
        std::string args = line.substr(line.find('(') + 1);
        for (char& c : args)
            if (c == ',' || c == ')')
                c = ' ';
        std::istringstream words(args);
        std::vector<long double> v;
        long double d = 0;
        while (words >> d)
            v.push_back(d);
        EXPECT_GE(v.size(), 6u) << line;
        motions.push_back(arc ? Point{v[0], v[1], v[5]} : Point{v[0], v[1], v[2]});
    }
    return motions;
}

// Where the machine stands after each of its moves, in mm: the pulses of every
// line's move buffer times the travel per pulse. Positioning moves one axis at
// a time; a cut is one move to its end, a Z infeed another.
std::vector<Point> machineMoves(const Lines& expanded, const MachineSettings& settings)
{
    const long double travel[3] = {parseDecimalLD(settings.text(Setting::XTakt)),
                                    parseDecimalLD(settings.text(Setting::YTakt)),
                                    parseDecimalLD(settings.text(Setting::ZTakt))};
    long long at[3] = {0, 0, 0};
    const auto position = [&] { return Point{at[0] * travel[0], at[1] * travel[1], at[2] * travel[2]}; };
    std::vector<Point> moves;
    Lines buffer;
    for (const std::string& line : expanded) {
        prepareLine(line, settings, buffer);
        const bool positioning = commandCode(line) == "G00";
        bool moved = false;
        for (const std::string& b : buffer) {
            const std::size_t axis = b.empty() ? 3 : b[0] == 'X' ? 0 : b[0] == 'Y' ? 1 : b[0] == 'Z' ? 2 : 3;
            if (axis == 3)
                continue;
            const bool back = b.size() > 1 && b[1] == '-';
            const long long n = parseInteger(b.substr(back ? 2 : 1));
            if (n == 0)
                continue;
            at[axis] += back ? -n : n;
            if (positioning || axis == 2)
                moves.push_back(position());
            else
                moved = true;
        }
        // An arc is one motion, also a full circle that ends where it began.
        const bool arc = commandCode(line) == "G02" || commandCode(line) == "G03";
        if (moved || (arc && !buffer.empty()))
            moves.push_back(position());
    }
    return moves;
}

void expectRoundTrip(const Lines& script, const MachineSettings& settings)
{
    const test::TempFolder folder("tarvelo-rs274");
    const Lines expanded = buildExpandedList(script);
    const std::vector<Point> motions = rs274Motions(folder, exportGcode(script, {"job.cnc", 300}, settings));
    const std::vector<Point> machine = machineMoves(expanded, settings);
    ASSERT_GT(machine.size(), 10u);
    ASSERT_EQ(motions.size(), machine.size()) << "rs274 stopped early: " << folder.file("log.txt");
    for (std::size_t i = 0; i < machine.size(); ++i)
        for (std::size_t a = 0; a < 3; ++a)
            ASSERT_NEAR(static_cast<double>(motions[i][a]), static_cast<double>(machine[i][a]), 0.0005)
                << "motion " << i << " axis " << a;
}

MachineSettings measuredMachine()
{
    MachineSettings settings;
    settings.setText(Setting::XTakt, "0,04347826087");
    settings.setText(Setting::YTakt, "0,04347826087");
    settings.setText(Setting::ZTakt, "0,0123456");
    return settings;
}

TEST(GcodeRoundTrip, ExampleScriptThroughRs274EndsEveryMoveWhereTheMachineDoes)
{
    if (!rs274Installed())
        GTEST_SKIP() << "rs274 (Debian linuxcnc-uspace) is not installed";
    expectRoundTrip(readScriptFile(TARVELO_EXAMPLE_SCRIPT).lines, measuredMachine());
}

TEST(GcodeRoundTrip, ManyIrrationalArcsAndLowPositioningDoNotDrift)
{
    if (!rs274Installed())
        GTEST_SKIP() << "rs274 (Debian linuxcnc-uspace) is not installed";
    const Lines script = {
        "N000 G91",
        "N001 G00  X3  Y-1,5  Z-3,25",
        "N002 G02  R1  AW0  EW1",
        "N003 L00 A N002  B N002  W99",
        "N004 G03  R10  AW10  EW350",
        "N005 G02  R10  AW3  EW7",
        "N006 L00 A N005  B N005  W199",
        "N007 G02  R0,01  AW0  EW90",
        "N008 G01  X0,0333  Y-0,0777  Z0",
        "N009 L00 A N008  B N008  W499",
        "N010 G04 H-5",
        "N011 G02  R5  AW0  EW360",
    };
    expectRoundTrip(script, measuredMachine());
}

} // namespace
} // namespace tarvelo
