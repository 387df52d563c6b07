// The 3-D view: its picture read back pixel by pixel (offscreen through Mesa),
// and its wiring to the main window's menu, preview and job.
#include "simulator_window_fixture.h"

#include "machine/simulated_machine.h"

#include "core/machine_settings.h"
#include "preview/path3d.h"
#include "travel_settings.h"
#include "ui/main_window/panels/PreviewPanel.h"
#include "ui/view3d/PathView.h"
#include "ui/main_window/GcodeView.h"
#include "ui/main_window/JobControls.h"
#include "ui/machine_bridge/MachineWorker.h"
#include "ui/view3d/View3dWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSlider>
#include <QThread>
#include <QToolButton>
#include <QImage>
#include <QMenuBar>
#include <QOpenGLContext>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace tarvelo::testing {
namespace {

bool near(QColor a, QColor b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor paled(QColor c)
{
    const auto pale = [](int v) {
        return static_cast<int>(static_cast<float>(v) + (255.0f - static_cast<float>(v)) * PathView::kRunPaling + 0.5f);
    };
    return QColor(pale(c.red()), pale(c.green()), pale(c.blue()));
}

// The rows within a pixel of y at column x that show colour.
std::vector<int> rowsShowing(const QImage& image, QPointF at, QColor colour)
{
    std::vector<int> rows;
    const int x = static_cast<int>(at.x());
    for (int y = static_cast<int>(at.y()) - 2; y <= static_cast<int>(at.y()) + 2; ++y)
        if (y >= 0 && y < image.height() && near(image.pixelColor(x, y), colour))
            rows.push_back(y);
    return rows;
}

// How many columns within two pixels of x in the row of y show colour.
int columnsShowing(const QImage& image, QPointF at, QColor colour)
{
    int columns = 0;
    const int y = static_cast<int>(at.y());
    for (int x = static_cast<int>(at.x()) - 2; x <= static_cast<int>(at.x()) + 2; ++x)
        columns += x >= 0 && x < image.width() && near(image.pixelColor(x, y), colour) ? 1 : 0;
    return columns;
}

// 20 mm in X at Z 0, down 2 mm, 10 mm in Y at Z -2, then a positioning move
// back over the part: up 5, X -20, down 5.
std::shared_ptr<const Path3d> testPath()
{
    const std::vector<std::string> list{"N000 G91", "N001 G01  X20  Y0  Z0", "N002 G01  X0  Y0  Z-2",
                                        "N003 G01  X0  Y10  Z0", "N004 G00  X-20  Y0  Z5"};
    return std::make_shared<const Path3d>(buildPath3d(list, travelSettings("0,1", "0,1", "0,1")));
}

// The test path in a view of 400 by 300 pixels from the preset's direction.
// The view renders through whatever OpenGL the platform offers: Mesa's
// llvmpipe on a PC without a graphics card. Without any, there is no
// picture to look at, and the test skips unless TARVELO_REQUIRE_OPENGL is set
// (the run under xvfb-run).
bool rendered(PathView& view, PathView::Preset preset, QImage& image)
{
    view.resize(400, 300);
    view.setPath(testPath(), true);
    view.showPreset(preset);
    image = view.grabFramebuffer();
    if (!view.isValid() || image.isNull()) {
        if (!qgetenv("TARVELO_REQUIRE_OPENGL").isEmpty()) {
            ADD_FAILURE() << "no OpenGL context, though this run needs one";
            return false;
        }
        std::cout << "[  SKIPPED ] no OpenGL context on this platform (QT_QPA_PLATFORM="
                  << qgetenv("QT_QPA_PLATFORM").toStdString() << ", DISPLAY=" << qgetenv("DISPLAY").toStdString()
                  << "): the 3-D view cannot be drawn here\n";
        return false;
    }
    return true;
}

TEST(PathView, CutsShowTheirDepthRapidsAreThinAndTheTopViewKeepsXHorizontal)
{
    PathView view;
    QImage image;
    if (!rendered(view, PathView::Preset::Top, image))
        GTEST_SKIP() << "no OpenGL";
    ASSERT_EQ(image.size(), QSize(400, 300));
    EXPECT_TRUE(near(image.pixelColor(2, 2), PathView::backgroundColor()));

    // The X cut at the top depth: one and the same row from end to end.
    const QColor top = PathView::depthColor(1.0f);
    const std::vector<int> rows = rowsShowing(image, view.project({2, 0, 0}), top);
    ASSERT_FALSE(rows.empty()) << "no cut colour at the start of the X move";
    for (float x : {5.0f, 10.0f, 15.0f, 18.0f}) {
        const QPointF at = view.project({x, 0, 0});
        EXPECT_TRUE(near(image.pixelColor(static_cast<int>(at.x()), rows.front()), top)) << "x " << x;
    }
    EXPECT_GT(view.project({20, 0, 0}).x() - view.project({0, 0, 0}).x(), 300.0);

    // The Y cut 2 mm deeper: the deepest colour, two pixels wide.
    EXPECT_EQ(columnsShowing(image, view.project({20, 5, -2}), PathView::depthColor(0.0f)), 2);

    // The positioning move over the part: red, one pixel thin.
    const QPointF over = view.project({10, 10, 3});
    const std::vector<int> red = rowsShowing(image, over, PathView::rapidColor());
    ASSERT_EQ(red.size(), 1u) << "a rapid is one pixel wide";
    EXPECT_TRUE(near(image.pixelColor(static_cast<int>(over.x()), red.front() - 2), PathView::backgroundColor()));
    EXPECT_TRUE(near(image.pixelColor(static_cast<int>(over.x()), red.front() + 2), PathView::backgroundColor()));
}

TEST(PathView, TheFrontShowsTheInfeedByDepthAndARunningJobPalesItsLinesAndShowsTheTool)
{
    PathView view;
    QImage image;
    if (!rendered(view, PathView::Preset::Front, image))
        GTEST_SKIP() << "no OpenGL";
    // Seen from the front the infeed at X 20 stands upright, half-way down
    // in the colour half-way between the depths.
    const QPointF half = view.project({20, 0, -1});
    const QPointF top = view.project({20, 0, 0});
    EXPECT_NEAR(half.x(), top.x(), 0.01);
    EXPECT_GT(half.y(), top.y() + 10.0); // Z up, and drawn to scale
    bool found = false;
    for (int x = static_cast<int>(half.x()) - 1; x <= static_cast<int>(half.x()) + 1; ++x)
        found = found || near(image.pixelColor(x, static_cast<int>(half.y())), PathView::depthColor(0.5f), 12);
    EXPECT_TRUE(found);

    // Line 1 (the X cut) has run: paled; the tool stands at its end.
    view.showPreset(PathView::Preset::Top);
    view.setRunLines(1, 2);
    image = view.grabFramebuffer();
    EXPECT_FALSE(rowsShowing(image, view.project({8, 0, 0}), paled(PathView::depthColor(1.0f))).empty());
    EXPECT_TRUE(rowsShowing(image, view.project({8, 0, 0}), PathView::depthColor(1.0f)).empty());
    const QPointF tool = view.project({20, 0, 0});
    EXPECT_TRUE(near(image.pixelColor(static_cast<int>(tool.x()), static_cast<int>(tool.y())), PathView::toolColor()));
    // The Y cut has not run: still in its depth colour.
    EXPECT_EQ(columnsShowing(image, view.project({20, 5, -2}), PathView::depthColor(0.0f)), 2);
}

class View3dWindowTest : public SimulatorWindowTest {
protected:
    std::string file(const QString& name, const QByteArray& text)
    {
        writeFile(name, text);
        return dir.filePath(name).toStdString();
    }
};

TEST_F(View3dWindowTest, FollowsTheScriptTheRunningJobAndAGcodeFile)
{
    auto window = startOnSimulator();
    window.editor().replaceLines({"N000 G91", "N001 G01  X1  Y0  Z0", "N002 G01  X0  Y1  Z0"});
    QAction* item = window->menuItem("MenuAnsicht3D");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "3D-Ansicht…");
    item->trigger();
    auto* view3d = window->findChild<View3dWindow*>();
    ASSERT_NE(view3d, nullptr);
    EXPECT_TRUE(view3d->isVisible());
    EXPECT_EQ(view3d->windowTitle(), "3D-Ansicht");
    const std::shared_ptr<const Path3d> first = view3d->path();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->segments.size(), 2u);

    // A scroll of the preview redraws it but builds no new path; an edit does.
    window.panel().ScrollBarX()->setValue(10);
    EXPECT_EQ(view3d->path(), first);
    window.editor().replaceLines({"N000 G91", "N001 G01  X1  Y0  Z0", "N002 G01  X0  Y1  Z0", "N003 G01  X0  Y0  Z-1"});
    ASSERT_EQ(view3d->path()->segments.size(), 3u);

    // The job: after each line the lines run so far, as the job reports them.
    std::vector<std::pair<std::size_t, std::size_t>> seen;
    QObject::connect(&window.panel(), &PreviewPanel::drawn, [&](PreviewPanel::Step step) {
        if (step == PreviewPanel::Step::Path && window->state().FraesVorgang && !window->state().Einfaerben)
            seen.push_back(view3d->runLines());
    });
    window->commandButton("FraesBtn")->click();
    runToEnd(window);
    using Run = std::pair<std::size_t, std::size_t>;
    EXPECT_EQ(seen, (std::vector<Run>{{0, 1}, {0, 2}, {0, 3}, {0, 4}}));
    EXPECT_EQ(view3d->runLines(), Run(0, 0)); // over: no tool shown
    EXPECT_TRUE(prompter.messages.empty());

    // A G-code file: its rapids as rapids.
    chooser.queueGcode(file("teil.ngc", "G21 G90\nG0 X5 Y5\nG1 Z-1\nG1 X10\nM2\n"));
    window->menuItem("MenuGcodeOeffnen")->trigger();
    const std::shared_ptr<const Path3d> gcode = view3d->path();
    ASSERT_EQ(gcode->segments.size(), 3u);
    EXPECT_EQ(gcode->segments[0].kind, PathKind::Rapid);
    EXPECT_EQ(gcode->segments[2].kind, PathKind::Cut);
    EXPECT_FLOAT_EQ(gcode->segments[2].to.x, 10.0f);
}

// A part far from the zero point: opening the file zooms and scrolls the
// preview so that all of it is in the picture, and the status bar names it;
// from the menu and from the command line (framed once the window shows).
TEST_F(View3dWindowTest, OpeningAGcodeFileFramesItsPartInThePreview)
{
    const std::string part = file("platte.ngc", "G21 G90\nG0 X120 Y-40\nG1 Z-1\nG1 X180\nG1 Y-20\nG1 X120\n"
                                                "G1 Y-40\nG0 Z5\nM2\n");
    const auto expectFramed = [](Window& window) {
        ASSERT_TRUE(window->gcode().active());
        EXPECT_TRUE(window->findChild<QLabel*>("GcodeHinweis")->text().contains("platte.ngc"));
        const int zoom = window->TrackBarZoom()->value();
        const ViewState view = window.panel().viewState();
        EXPECT_EQ(view.zoom, zoom);
        EXPECT_GT(zoom, 5); // 60 mm fill the picture better than at the start or stored zoom
        const QImage& picture = window.panel().picture();
        // Each corner of the part is drawn in the picture, in the path's black.
        const std::pair<int, int> corners[] = {{120, -40}, {180, -40}, {180, -20}, {120, -20}};
        for (const auto& [x, y] : corners) {
            const int px = zoom * (view.zeroX + x - view.scrollX);
            const int py = zoom * (view.zeroY - y - view.scrollY);
            ASSERT_TRUE(picture.rect().contains(px, py)) << x << ", " << y << " at " << px << ", " << py;
            EXPECT_EQ(picture.pixel(px, py) & 0xFFFFFF, 0u) << x << ", " << y;
        }
    };
    {
        SCOPED_TRACE("from the menu");
        auto window = startOnSimulator();
        ASSERT_EQ(window->TrackBarZoom()->value(), 5);
        chooser.queueGcode(part);
        window->menuItem("MenuGcodeOeffnen")->trigger();
        expectFramed(window);
    }
    {
        SCOPED_TRACE("from the command line");
        writeFile("tarvelo.ini", "[X-Achse]\r\nxTakt-Weg=0,25\r\n[Y-Achse]\r\nyTakt-Weg=0,25\r\n"
                                 "[Z-Achse]\r\nzTakt-Weg=0,25\r\n[Zoom]\r\nPosition=3\r\n");
        auto window = start(part);
        QCoreApplication::processEvents();
        expectFramed(window);
    }
}

} // namespace
} // namespace tarvelo::testing
