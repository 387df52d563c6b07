// The G-code export checked against the preview: both read the same lines, so
// every move must end where the preview's pen ends, and every arc's centre must
// lie one radius from the preview's start and end of that arc.
#include "core/gcode_export.h"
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

// The words of one G-code line ("G1 X10 Y0 F300" -> G=1, X=10, Y=0, F=300).
std::map<char, double> words(const std::string& line)
{
    std::map<char, double> out;
    if (line.empty() || line[0] == '(')
        return out;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        out[word[0]] = std::stod(word.substr(1));
    return out;
}

TEST(GcodeExport, EachCommandAsOtherControllersRunIt)
{
    const struct {
        const char* line;
        Lines gcode;
    } cases[] = {
        {"N001 G00  X5  Y-2,5  Z2", {"G0 Z2", "G0 X5 Y-2.5", "G0 Z-2"}},
        {"N002 G01  X0  Y0  Z-0,5", {"G1 Z-0.5 F250"}},
        {"N003 G01  X12,345  Y0  Z0", {"G1 X12.345 Y0 F250"}},
        {"N004 G02  R2  AW0  EW90", {"G2 X2 Y-2 I0 J-2 F250"}},
        {"N005 G03  R2  AW360  EW270", {"G3 X-2 Y-2 I0 J-2 F250"}},
        {"N006 G03  R1  AW90  EW0", {"G3 X-1 Y1 I-1 J0 F250"}},   // ends at the top (360)
        {"N007 G02  R3  AW0  EW360", {"G2 X0 Y0 I0 J-3 F250"}},   // full circle
        {"N008 G02  R3  AW90  EW90", {"(leerer Bogen: N008 G02  R3  AW90  EW90)"}},
        {"N009 G04 H1500", {"G4 P1.5"}},
        {"N010 M03", {"M3"}}, {"N011 M09", {"M9"}},
        {"N012 REM Platte (oben)", {"(Platte [oben])"}}, // no nested comment
        {"N000 G91", {}}, {"N013 ", {}},
    };
    for (const auto& c : cases) {
        Lines out;
        gcodeForLine(c.line, 250, out);
        EXPECT_EQ(out, c.gcode) << c.line;
    }
    Lines out;
    EXPECT_THROW(gcodeForLine("N001 G01  X1.5  Y0  Z0", 250, out), ConversionError);
}

TEST(GcodeExport, ProgramHasHeaderExpandedLoopsAndSafeEnd)
{
    const Lines gcode = exportGcode({"N000 G91", "N001 M03", "N002 G01  X1  Y0  Z0", "N003 L00 A N002  B N002  W3"},
                                    {"Platte.cnc", 300});
    ASSERT_GE(gcode.size(), 3u);
    EXPECT_EQ(gcode[0], "(Tarvelo G-Code-Export von Platte.cnc)");
    EXPECT_EQ(gcode[2], "G21 G91 G17 G94");
    int moves = 0;
    for (const auto& line : gcode)
        moves += line == "G1 X1 Y0 F300";
    EXPECT_EQ(moves, 4); // the line itself and three copies
    EXPECT_EQ((Lines{gcode.end() - 3, gcode.end()}), (Lines{"M5", "M9", "M2"}));
}

TEST(GcodeExport, ExampleScriptEndsWhereThePreviewEndsAndArcCentresFitThePreview)
{
    const Lines script = readScriptFile(TARVELO_EXAMPLE_SCRIPT).lines;
    const int zoom = 50;
    test::RecordingCanvas canvas(2000, 2000);
    ViewState view;
    view.zoom = zoom;

    // The whole pass: the read-outs at its end.
    PreviewPass full;
    Readouts whole;
    machGitter(canvas, view);
    ASSERT_FALSE(full.neuZeichnen(canvas, view, script, {}, whole));
    const Lines& expanded = full.expandedList();

    // Line by line, as a running job draws it, beside the export of each line.
    PreviewPass pass;
    Readouts pen;
    pen.xPos = zeroPixelX(view);
    pen.yPos = zeroPixelY(view);
    double x = 0, y = 0, z = 0; // the export's tool position, mm
    int arcs = 0;
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        const long long startX = pen.xPos;
        const long long startY = pen.yPos;
        PassFlags flags;
        flags.fraesVorgang = true;
        flags.zeile = static_cast<int>(i) + 1;
        ASSERT_FALSE(pass.neuZeichnen(canvas, view, script, flags, pen));

        Lines gcode;
        gcodeForLine(expanded[i], 300, gcode);
        double dx = 0, dy = 0;
        for (const std::string& g : gcode) {
            auto w = words(g);
            if (w.count('G') && (w['G'] == 2 || w['G'] == 3)) {
                ++arcs;
                const double r = std::hypot(w['I'], w['J']);
                EXPECT_NEAR(std::hypot(w['I'] - w['X'], w['J'] - w['Y']), r, 1e-3) << expanded[i];
                // The centre in pixels lies one radius from the preview's start and end.
                const double cx = startX + zoom * w['I'];
                const double cy = startY - zoom * w['J'];
                EXPECT_NEAR(std::hypot(cx - startX, cy - startY), r * zoom, 1.0) << expanded[i];
                EXPECT_NEAR(std::hypot(cx - pen.xPos, cy - pen.yPos), r * zoom, 2.0) << expanded[i];
            }
            dx += w['X'];
            dy += w['Y'];
            z += w['Z'];
        }
        // Each line's move ends where the preview's pen ends, to the pixel.
        EXPECT_NEAR(pen.xPos - startX, zoom * dx, 1.0) << expanded[i];
        EXPECT_NEAR(startY - pen.yPos, zoom * dy, 1.0) << expanded[i];
        x += dx;
        y += dy;
    }
    EXPECT_GE(arcs, 4);
    EXPECT_EQ(pen.xPos, whole.xPos);
    EXPECT_EQ(pen.yPos, whole.yPos);
    // End position: the sum of the export's moves against the read-outs.
    EXPECT_NEAR(x, (whole.xPos - zeroPixelX(view)) / double(zoom), 0.05);
    EXPECT_NEAR(y, (zeroPixelY(view) - whole.yPos) / double(zoom), 0.05);
    EXPECT_NEAR(z, parseDecimal(whole.zPosmm), 1e-9);
}

} // namespace
} // namespace tarvelo
