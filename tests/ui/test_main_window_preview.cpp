// The preview inside the main window: what the window draws and shows at start,
// on zoom, scroll and tool changes, and how a line that cannot be drawn is told.
#include "main_window_fixture.h"

#include <QLabel>
#include <QProcess>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSlider>

#include <gtest/gtest.h>

namespace tarvelo::testing {
namespace {

QString label(TForm1& window, const char* name)
{
    return window.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

class MainWindowPreviewTest : public MainWindowTest {
protected:
    Window startWith(const QByteArray& script)
    {
        writeFile("programm.cnc", script);
        return start(dir.filePath("programm.cnc").toStdString());
    }
};

TEST_F(MainWindowPreviewTest, StartDrawsThePathAndShowsWhereItEnds)
{
    // Zero point 5/5 at zoom 5 is pixel (25, 25); X10 Y5 ends 50 right, 25 up.
    auto window = startWith("N000 G91\r\nN001 G01  X10  Y5  Z0\r\nN002 G01  X0  Y0  Z-2\r\n");
    EXPECT_EQ(label(*window, "XPos"), "75");
    EXPECT_EQ(label(*window, "YPos"), "0");
    EXPECT_EQ(label(*window, "ZPosmm"), "-2");
    EXPECT_EQ(window.panel().pufferBox().size(), 3u);

    const QImage& picture = window.panel().picture();
    EXPECT_EQ(picture.pixel(51, 12), qRgb(0, 0, 0)) << "a point on the cutting move";
    EXPECT_EQ(window.panel().BildPuffer().pixel(51, 12), qRgb(255, 255, 255)) << "the background has no path";
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(MainWindowPreviewTest, ZoomScrollAndToolRedrawWithTheNewView)
{
    auto window = startWith("N000 G91\r\nN001 G01  X10  Y0  Z0\r\n");
    window->TrackBarZoom()->setValue(10);
    EXPECT_EQ(label(*window, "XPos"), "150"); // 10 * 5 + 10 * 10
    EXPECT_EQ(label(*window, "YPos"), "50");

    window.panel().ScrollBarX()->setValue(3);
    EXPECT_EQ(label(*window, "XPos"), "120");

    // Tool D=4mm at zoom 10: the cut is 40 pixels wide around its centre line.
    window->menuWerkzeug()->actions().at(3)->trigger();
    ASSERT_EQ(window->state().Fraeser, 4);
    EXPECT_EQ(window.panel().picture().pixel(101, 50 + 18), qRgb(0, 0, 0));
    EXPECT_EQ(window.panel().picture().pixel(101, 50 + 23), qRgb(255, 255, 255));
}

TEST_F(MainWindowPreviewTest, ANewElementIsDrawnAtTheEndOfThePathAtOnce)
{
    auto window = startWith("N000 G91\r\nN001 G01  X10  Y5  Z0\r\n"); // the path ends at (75, 0)
    window.resetCounts();
    window.panel().drawElement([](Canvas& canvas, Readouts& readouts, const ViewState& view) {
        EXPECT_EQ(view.zoom, 5);
        canvas.setPenColor(colors::kBlack);
        canvas.setPenWidth(3);
        readouts.yPos += 10 * view.zoom; // 10 mm down
        canvas.lineTo(static_cast<int>(readouts.xPos), static_cast<int>(readouts.yPos));
    });
    EXPECT_EQ(window.neuZeichnen(), 0) << "no full redraw";
    EXPECT_EQ(label(*window, "YPos"), "50");
    EXPECT_EQ(window.panel().picture().pixel(75, 40), qRgb(0, 0, 0)) << "the new element continues the path";
}

TEST_F(MainWindowPreviewTest, UnreadableLineIsToldOnceWithItsText)
{
    auto window = startWith("N000 G91\r\nN001 G01  X10  Y0  Z0\r\nN002 G01  X1.5  Y0  Z0\r\n");
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_NE(prompter.messages[0].text.find("1.5"), std::string::npos);
    EXPECT_EQ(label(*window, "XPos"), "75") << "what was drawn before the line stays";

    // Redrawing the same script (a resize, a scroll) does not raise the box again.
    window->resize(window->width(), window->height() + 40);
    window.panel().ScrollBarY()->setValue(1);
    EXPECT_EQ(prompter.messages.size(), 1u);
}

TEST_F(MainWindowPreviewTest, ExpansionErrorDrawsNoPathAndIsTold)
{
    auto window = startWith("N000 G91\r\nN001 L00 A N005  B N007  W2\r\n");
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(window.panel().pufferBox().empty());
    EXPECT_EQ(label(*window, "XPos"), "25");
}

} // namespace
} // namespace tarvelo::testing

namespace tarvelo::testing {
namespace {

// The window and tarvelo-cli render share the drawing code; for the same script
// and view they must give the same pixels.
TEST_F(MainWindowPreviewTest, CliRenderDrawsWhatTheWindowShows)
{
    writeFile("tarvelo.ini", "[NullPunkt]\r\nX=12\r\nY=30\r\nChecked=1\r\n");
    auto window = startWith("N000 G91\r\nN001 G00  X4  Y2  Z2\r\nN002 G01  X20  Y-6  Z0\r\n"
                            "N003 G02  R5  AW0  EW180\r\nN004 GT0 H6 Z1 A1 \"Ab9\"\r\n"
                            "N005 L00 A N002  B N003  W2\r\n");
    window->TrackBarZoom()->setValue(4);
    window.panel().ScrollBarX()->setValue(-3);
    window->menuWerkzeug()->actions().at(2)->trigger(); // D=2mm
    ASSERT_TRUE(prompter.messages.empty());

    const QString png = dir.filePath("cli.png");
    QProcess cli;
    cli.start(QStringLiteral(TARVELO_CLI),
              {QStringLiteral("render"), dir.filePath("programm.cnc"), QStringLiteral("-o"), png,
               QStringLiteral("--ini"), QString::fromStdString(iniPath()), QStringLiteral("--zoom"),
               QStringLiteral("4"), QStringLiteral("--scroll"), QStringLiteral("-3,0"),
               QStringLiteral("--tool"), QStringLiteral("2")});
    ASSERT_TRUE(cli.waitForFinished(30000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

    const QImage rendered(png);
    const QImage shown = window.panel().picture().convertToFormat(rendered.format());
    ASSERT_EQ(rendered.size(), shown.size());
    EXPECT_TRUE(rendered == shown);
    const QString readouts = QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
    EXPECT_EQ(readouts, label(*window, "XPos") + " " + label(*window, "YPos") + " " + label(*window, "ZPosmm"));
}

} // namespace
} // namespace tarvelo::testing
