#include "core/job_preparation.h"

#include "core/machine_settings.h"
#include "core/numbers.h"
#include "travel_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

using Buffer = std::vector<std::string>;

using testing::travelSettings;

Buffer prepared(const std::string& line, const MachineSettings& settings = travelSettings())
{
    Buffer buffer{"left over"};
    prepareLine(line, settings, buffer);
    return buffer;
}

// Net pulses per axis of a buffer ("X-3" counts -3 on X).
struct Travel {
    long long x = 0, y = 0, z = 0;
    long long xAbs = 0, yAbs = 0;
};

Travel sumOf(const Buffer& buffer)
{
    Travel t;
    for (const auto& line : buffer) {
        const long long count = std::stoll(line.substr(1));
        switch (line.at(0)) {
        case 'X': t.x += count; t.xAbs += std::llabs(count); break;
        case 'Y': t.y += count; t.yAbs += std::llabs(count); break;
        case 'Z': t.z += count; break;
        default: ADD_FAILURE() << "not a move: " << line;
        }
    }
    return t;
}

struct Case {
    const char* line;
    Buffer expected;
};

// Travel 0,25 mm per pulse on all axes: 1 mm = 4 pulses, R 1,25 = 5 pulses.
const Case kCases[] = {
    {"N001 G01  X10  Y0  Z0", {"X40"}},
    {"N001 G01  X0  Y-2,5  Z0", {"Y-10"}},
    {"N001 G01  X0,75  Y2,5  Z0", {"Y4", "X1", "Y3", "X1", "Y3", "X1"}},           // Nx 3, Ny 10
    {"N001 G01  X2,5  Y-0,75  Z0", {"Y-1", "X3", "Y-1", "X3", "Y-1", "X4"}},       // Nx 10, Ny -3
    {"N001 G01  X-1  Y1,5  Z0", {"Y2", "X-1", "Y1", "X-1", "Y2", "X-1", "Y1", "X-1"}}, // Nx -4, Ny 6
    {"N001 G01  X14,75  Y1,75  Z0",                                                 // Nx 59, Ny 7
     {"Y1", "X8", "Y1", "X8", "Y1", "X9", "Y1", "X8", "Y1", "X9", "Y1", "X8", "Y1", "X9"}},
    {"N001 G01  X0,1  Y0,5  Z0", {"Y2"}},   // Nx rounds to 0
    {"Q006 G01  X0,1  Y0  Z0", {"X0"}},     // generated line, 0.4 pulses
    {"N003 G01  X0  Y0  Z-1", {"Z-4"}},
    {"N003 G01  X0  Y0  Z-0,125", {"Z0"}},  // -0.5 -> 0
    {"N003 G01  X0  Y0  Z-0,375", {"Z-2"}}, // -1.5 -> -2
    {"N002 G00  X5  Y0  Z2", {"Z8", "X20", "Y0", "Z-8"}},
    {"N002 G04 H500", {"H500"}},
    {"N002 M03", {"M03"}},
    {"N002 M09", {"M09"}},
    {"N000 G91", {}},
    {"N000 REM >>> Start Aufl\xC3\xB6sung <<<", {}},
    {"N004 L00 A N001  B N002  W3", {}},
    {"N004 ", {}},
    {"N004 G02  R1,25  AW0  EW90", {"X3", "Y-1", "X1", "Y-1", "X1", "Y-3"}},
    {"N004 G03  R1,25  AW360  EW270", {"X-3", "Y-1", "X-1", "Y-1", "X-1", "Y-3"}},
    {"N004 G02  R1,25  AW90  EW180", {"X-1", "Y-3", "X-1", "Y-1", "X-3", "Y-1"}},
    {"N004 G02  R1,25  AW140  EW180", {"X-1", "Y-1", "X-3", "Y-1"}},
    {"N004 G02  R1,25  AW0  EW0", {}},
    {"N004 G03  R1,25  AW0  EW90", {}},
    {"N004 G02  R0,1  AW0  EW90", {}}, // radius below one pulse
};

TEST(JobPreparation, BufferPerLine)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(prepared(c.line), c.expected);
    }
}

TEST(JobPreparation, LengthsRoundInExtendedPrecision)
{
    // 0,3 / 0,2 is exactly 1.5 pulses, which rounds to the even 2; in double
    // precision the quotient lands just below 1.5 and would give 1.
    const auto settings = travelSettings("0,2", "0,2", "0,2");
    EXPECT_EQ(prepared("N001 G01  X0,3  Y0  Z0", settings), Buffer{"X2"});
    EXPECT_EQ(prepared("N001 G01  X0,5  Y0  Z0", settings), Buffer{"X2"}); // 2.5 -> 2
    EXPECT_EQ(prepared("N001 G01  X0  Y0  Z-0,7", settings), Buffer{"Z-4"}); // -3.5 -> -4
}

TEST(JobPreparation, FullCircleReturnsToItsStart)
{
    for (const char* radius : {"0,25", "1,25", "3", "12,5", "250,25"}) {
        for (const std::string& arc : {"G02  R" + std::string(radius) + "  AW0  EW360",
                                      "G03  R" + std::string(radius) + "  AW360  EW360"}) {
            SCOPED_TRACE(arc);
            const Travel t = sumOf(prepared("N001 " + arc));
            const long long v = roundHalfEven(parseDecimal(radius) * 4);
            EXPECT_EQ(t.x, 0);
            EXPECT_EQ(t.y, 0);
            EXPECT_EQ(t.xAbs, 4 * v); // every quarter moves v pulses on each axis
            EXPECT_EQ(t.yAbs, 4 * v);
        }
    }
}

TEST(JobPreparation, ArcEndingOnHeldPulsesSendsThemLast)
{
    // R 5 = 20 pulses. Grid step k of the first quarter lies at (k, -h(k)) from the
    // top, h(k) = trunc(20 - sqrt(400 - k^2)): h(12) = h(13) = 4. EW 41 ends at k = 13
    // (40.5 degrees), one X pulse after the last change of Y.
    struct HeldCase {
        const char* line;
        long long x, y;
        const char* last;
    };
    const HeldCase cases[] = {
        {"N001 G02  R5  AW0  EW41", 13, -4, "X1"},
        {"N001 G03  R5  AW360  EW319", -13, -4, "X-1"},
        // Second quarter, Y steps: at R 1,25 the step of 101.5 degrees is one Y
        // pulse down with no X change yet.
        {"N001 G02  R1,25  AW90  EW110", 0, -1, "Y-1"},
        // Starting inside the quarter: from the grid step at 23.6 degrees (k = 8,
        // h = 1) to k = 13.
        {"N001 G02  R5  AW24  EW41", 13 - 8, -(4 - 1), "X1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Buffer buffer = prepared(c.line);
        ASSERT_FALSE(buffer.empty());
        EXPECT_EQ(buffer.back(), c.last);
        const Travel t = sumOf(buffer);
        EXPECT_EQ(t.x, c.x);
        EXPECT_EQ(t.y, c.y);
    }
}

TEST(JobPreparation, ArcRadiusLimit)
{
    // 11585 mm at 0,25 mm per pulse is 46340 pulses, the largest radius whose
    // square fits 32 bits. One degree from the top ends at k = 808 (sin 1 deg *
    // 46340 = 808.7), where the circle has fallen 7 pulses.
    const Travel t = sumOf(prepared("N001 G02  R11585  AW0  EW1"));
    EXPECT_EQ(t.x, 808);
    EXPECT_EQ(t.y, -7);

    Buffer buffer;
    try {
        prepareLine("N001 G02  R11585,25  AW0  EW1", travelSettings(), buffer);
        FAIL() << "a radius of 46341 pulses was traced";
    } catch (const JobPreparationError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("11585,25 mm"), std::string::npos) << message;
        EXPECT_NE(message.find("46341"), std::string::npos) << message;
        EXPECT_NE(message.find("46340"), std::string::npos) << message;
    }
    EXPECT_TRUE(buffer.empty());
}

TEST(JobPreparation, FieldThatDoesNotConvertKeepsTheLinesBefore)
{
    struct FailCase {
        const char* line;
        Buffer kept;
    };
    const FailCase cases[] = {
        {"N001 G01  X1.5  Y1  Z0", {}},              // decimal point
        {"N001 G01  X0  Y0  Z", {}},                 // empty infeed
        {"N001 G00  X1.5  Y0  Z2", {"Z8"}},          // lift already added
        {"N001 G00  X5  Z2", {"Z8", "X20"}},         // no Y field at all
        {"N001 G02  R1,25  AW0  EW", {}},
        {"N001 G03  R1,25  AW9,5  EW0", {}},         // angles are whole degrees
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Buffer buffer{"left over"};
        EXPECT_THROW(prepareLine(c.line, travelSettings(), buffer), ConversionError);
        EXPECT_EQ(buffer, c.kept);
    }
}

TEST(JobPreparation, TravelSettings)
{
    Buffer buffer;
    EXPECT_THROW(prepareLine("N001 G01  X1  Y0  Z0", travelSettings("0.25"), buffer),
                 ConversionError);
    EXPECT_THROW(prepareLine("N001 G01  X1  Y0  Z0", travelSettings("0"), buffer),
                 JobPreparationError);
    EXPECT_THROW(prepareLine("N001 G02  R1  AW0  EW90", travelSettings("0,0"), buffer),
                 JobPreparationError);

    // Only the axes a line moves are read: an infeed needs Z alone.
    EXPECT_EQ(prepared("N001 G01  X0  Y0  Z-1", travelSettings("0", "0", "0,25")), Buffer{"Z-4"});

    try {
        prepareLine("N001 G00  X1  Y1  Z1", travelSettings("0,25", "0"), buffer);
        FAIL() << "travel 0 divided";
    } catch (const JobPreparationError& e) {
        EXPECT_NE(std::string(e.what()).find("Y-Achse"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Einstellungen"), std::string::npos) << e.what();
    }
    EXPECT_EQ(buffer, (Buffer{"Z4", "X4"}));

    // A negative travel would run the move backwards, a huge one rounds it to
    // nothing: both are refused, naming the axis and the value.
    for (const char* bad : {"-0,04", "1E300", "100,000001"}) {
        try {
            prepareLine("N001 G01  X1  Y0  Z0", travelSettings(bad), buffer);
            ADD_FAILURE() << "travel " << bad << " used";
        } catch (const JobPreparationError& e) {
            EXPECT_NE(std::string(e.what()).find("X-Achse"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(prepared("N001 G01  X200  Y0  Z0", travelSettings("100")), Buffer{"X2"});
}

} // namespace
} // namespace tarvelo

namespace tarvelo {
namespace {

// The staircase groups as the machine's rule states them, pulse by pulse: after
// q of the n Y pulses the ideal X position is Nx*q/n; whenever it is a whole
// pulse or more away from what was sent, Y and then X catch up.
Buffer staircaseByEveryPulse(long long nx, long long ny)
{
    Buffer buffer;
    const long long n = std::llabs(ny);
    long long e = 0, m = 0;
    for (long long q = 1; q <= n; ++q) {
        const long long scaled = nx * q;
        if (std::llabs(scaled - e * n) >= n) {
            buffer.push_back((ny < 0 ? "Y-" : "Y") + std::to_string(q - m));
            buffer.push_back("X" + std::to_string(scaled / n - e));
            e = scaled / n;
            m = q;
        }
    }
    return buffer;
}

TEST(JobPreparationStaircase, JumpingToTheNextGroupGivesTheGroupsOfEveryPulse)
{
    // Travel 1 mm per pulse, so the line's millimetres are its pulse counts.
    const MachineSettings settings = travelSettings("1", "1", "1");
    std::srand(7);
    for (int i = 0; i < 3000; ++i) {
        long long nx = std::rand() % 401 - 200;
        long long ny = std::rand() % 401 - 200;
        if (i % 10 == 0)
            ny = (std::rand() % 2 ? 1 : -1) * (1 + std::rand() % 5000); // long, shallow or steep
        if (nx == 0 || ny == 0)
            continue;
        SCOPED_TRACE("Nx " + std::to_string(nx) + ", Ny " + std::to_string(ny));
        const std::string line = "Q001 G01  X" + std::to_string(nx) + "  Y" + std::to_string(ny) + "  Z0";
        ASSERT_EQ(prepared(line, settings), staircaseByEveryPulse(nx, ny));
    }
}

TEST(JobPreparationStaircase, HugeMovesAreRefusedOrStayShort)
{
    const MachineSettings settings = travelSettings("1", "1", "1");
    // Few X pulses over a vast Y travel: three groups, not a trillion steps.
    const Buffer steep = prepared("Q001 G01  X3  Y1000000000000  Z0", settings);
    EXPECT_EQ(steep.size(), 6u);
    EXPECT_EQ(sumOf(steep).x, 3);
    EXPECT_EQ(sumOf(steep).y, 1000000000000);

    // A million pulses on both axes still fits; more would fill the memory.
    EXPECT_EQ(prepared("Q001 G01  X1000000  Y-1000000  Z0", settings).size(), 2000000u);
    Buffer buffer;
    EXPECT_THROW(prepareLine("Q001 G01  X1000001  Y1000001  Z0", settings, buffer), JobPreparationError);
    EXPECT_TRUE(buffer.empty());
}

TEST(JobPreparation, ArcAnglesOutsideTheirRangeAreRefused)
{
    // -2^63 once overflowed in the mirroring of a counter-clockwise arc.
    const struct { const char* line; const char* bad; } refused[] = {
        {"N001 G03  R2  AW-9223372036854775808  EW90", "-9223372036854775808"},
        {"N001 G02  R2  AW0  EW9223372036854775807", "9223372036854775807"},
        {"N001 G02  R2  AW-361  EW90", "-361"},
        {"N001 G03  R2  AW360  EW721", "721"},
    };
    for (const auto& c : refused) {
        Buffer buffer;
        try {
            prepareLine(c.line, travelSettings(), buffer);
            ADD_FAILURE() << "traced: " << c.line;
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.text(), c.bad);
            EXPECT_NE(std::string(e.what()).find("Winkel"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(buffer.empty()) << c.line;
    }
    // The ends of the range are still traced.
    EXPECT_NO_THROW(prepared("N001 G03  R2  AW720  EW-360"));
    EXPECT_NO_THROW(prepared("N001 G02  R2  AW-360  EW720"));
}

TEST(JobPreparation, PauseRepetitionsRoundHalfToEven)
{
    const std::pair<long long, long long> cases[] = {{5, 2}, {7, 4}, {500, 250}, {1, 0}, {3, 2}, {0, 0}, {-4, 0}};
    for (auto [ms, repetitions] : cases)
        EXPECT_EQ(pauseRepetitions(ms), repetitions) << ms;
}

} // namespace
} // namespace tarvelo
