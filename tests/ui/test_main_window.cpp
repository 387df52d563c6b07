// The main window: start-up, resizing, view control and closing.
#include "main_window_fixture.h"

#include "core/ini_file.h"
#include "machine/clock.h"
#include "core/file_commands.h"
#include "ui/info_windows/HelpWindow.h"
#include "ui/main_window/panels/PreviewImage.h"
#include "machine/start_port.h"
#include "ui/main_window/Toolbar.h"
#include "ui/info_windows/AboutWindow.h"

#include <QAction>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QActionGroup>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSlider>
#include <QTextBrowser>
#include <QToolButton>

namespace tarvelo::testing {
namespace {

// Reads the list rows in order and also expects them to equal the editor's lines, so every caller
// checks that the list and the editor agree. The rows are returned even when that check fails, so
// the caller's own comparison still runs.
std::vector<std::string> listLines(TForm1& window)
{
    std::vector<std::string> shown;
    for (int i = 0; i < window.ListBox1()->count(); ++i)
        shown.push_back(window.ListBox1()->item(i)->text().toStdString());
    EXPECT_EQ(shown, window.editor().lines()) << "the list shows the editor's lines";
    return shown;
}

// Searches the whole object tree under the window by object name. A missing name records a
// non-fatal failure naming it, and nullptr is returned.
QAction* action(const TForm1& window, const char* name)
{
    QAction* found = window.findChild<QAction*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// findChild<QWidget*> matches any widget subclass, so labels, buttons and readouts are all found
// the same way. A missing name is reported just as in action().
QWidget* control(const TForm1& window, const char* name)
{
    QWidget* found = window.findChild<QWidget*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// ---- start-up ----------------------------------------------------------------

TEST_F(MainWindowTest, StartsWithDefaultsWhenThereIsNoSettingsFile)
{
    // No settings file has been written into the fixture's folder, so every value checked below is
    // the built-in start value.
    auto window = start();

    EXPECT_EQ(window->windowTitle(), "Tarvelo 2.4b");
    EXPECT_EQ(window->size(), QSize(640, 460));
    EXPECT_EQ(window->TrackBarZoom()->value(), 5);
    // The zoom is shown twice, on the main track bar and on the toolbar window's bar, and both
    // start at 5.
    EXPECT_EQ(window->toolbarWindow()->zoomBar()->value(), 5);
    EXPECT_FALSE(window->toolbarAction()->isChecked());
    EXPECT_FALSE(window->toolbarWindow()->isVisible());

    const MainState& s = window->state();
    const ScriptEditor& e = window.editor();
    // Each flag gets its own expectation, so a single flag that starts true shows up as its own
    // failure.
    for (bool flag : {e.Aendern(), e.NeuHinzugefuegt(), s.Abbruch, e.Aktiv(), s.FraesVorgang, s.Einfaerben,
                      s.FraesAbbruch, e.Geaendert(), s.SpindelEin, s.KuehlungEin, e.SpindelEinCheck(),
                      e.KuehlungEinCheck(), s.keineAnpassung})
        EXPECT_FALSE(flag);
    EXPECT_EQ(s.FindeElement, -1);
    EXPECT_EQ(s.Fraeser, 0);
    EXPECT_EQ(window.files().DateiName(), "");
    // The working folder is the fixture's temporary folder, not the process's current folder.
    EXPECT_EQ(s.WorkDir, dir.path().toStdString());

    EXPECT_EQ(listLines(*window), std::vector<std::string>{"N000 G91"});
    // The fixture's port records each write as an (address, value) pair. The start makes exactly
    // one write: 0 to 888.
    EXPECT_EQ(port.writes, (std::vector<std::pair<int, int>>{{888, 0}}));
    EXPECT_TRUE(prompter.messages.empty());

    const auto& zp = window.panel().zeroPointAndWorkpiece();
    EXPECT_EQ(zp.nullPunktX, 5);
    EXPECT_EQ(zp.nullPunktY, 5);
    EXPECT_TRUE(zp.nullPunktAnzeigen);
    // Workpiece length and breadth are kept as text, "25" and "50", not as numbers.
    EXPECT_EQ(zp.werkstueckLaenge, "25");
    EXPECT_EQ(zp.werkstueckBreite, "50");
    EXPECT_TRUE(zp.werkstueckNichtAnzeigen);

    // The tool entry that is checked matches Fraeser being 0.
    EXPECT_TRUE(action(*window, "MenuFraeser0")->isChecked());
    EXPECT_FALSE(window->commandButton("ButtonAbbruch")->isEnabled());
    for (const char* hidden : {"XWertIst", "XWertSoll", "PauseSoll", "StaticText3", "StaticText7"})
        EXPECT_TRUE(control(*window, hidden)->isHidden()) << hidden;
    // The label names the fixture's port, with the text fixed by the fixture.
    EXPECT_EQ(static_cast<QLabel*>(control(*window, "MaschineLabel"))->text(), "Maschine: Testanschluss");
    // Only lower bounds: the start must have drawn the grid and the picture at least once, and the
    // exact count is left open.
    EXPECT_GE(window.gitter(), 1);
    EXPECT_GE(window.neuZeichnen(), 1);
}

TEST_F(MainWindowTest, DesignLayoutAndControls)
{
    auto window = start();
    // Design geometry at the start size of 640 x 460. The resize tests measure their growth from
    // these values.
    EXPECT_EQ(window.panel().Image1()->geometry().size(), QSize(594, 232));
    EXPECT_EQ(window->ListBox1()->geometry(), QRect(4, 272, 307, 128));
    EXPECT_EQ(window.panel().ScrollBarX()->minimum(), -200);
    EXPECT_EQ(window.panel().ScrollBarX()->maximum(), 400);
    EXPECT_EQ(window.panel().ScrollBarY()->minimum(), -150);
    EXPECT_EQ(window.panel().ScrollBarY()->maximum(), 350);
    // The picture and the buffer behind it always match the preview's size. The resize test checks
    // this again after each resize.
    EXPECT_EQ(window.panel().picture().size(), window.panel().Image1()->size());
    EXPECT_EQ(window.panel().BildPuffer().size(), window.panel().Image1()->size());
    // The list area must stay visible above the status bar.
    EXPECT_LE(window->ListBox1()->geometry().bottom(), window->centralWidget()->height());

    auto* fraesen = window->commandButton("FraesBtn");
    // Texts are compared exactly, padding blanks included.
    EXPECT_EQ(fraesen->text(), "    Fräsen    ");
    EXPECT_EQ(fraesen->toolTip(), "Fräsvorgang starten");
    EXPECT_EQ(fraesen->size(), QSize(97, 30));
    EXPECT_EQ(window->commandButton("ColorButton10")->text(), "    Mauell     ");
    EXPECT_EQ(window->commandButton("ColorButton4")->toolTip(), "Werkstückabmaße festlegen");
    EXPECT_EQ(window->TrackBarZoom()->toolTip(), "Zoom");
    EXPECT_EQ(window->TrackBarZoom()->width(), 205);
    EXPECT_EQ(window->TrackBarZoom()->tickInterval(), 10);

    // Pictures and cursors come from the resources, not the fallbacks.
    EXPECT_FALSE(fraesen->icon().isNull());
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(window.panel().Image1()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(window.panel().grabCursor().shape(), Qt::BitmapCursor);
    // The grab cursor comes from a bitmap, with its hot spot at 16,16.
    EXPECT_EQ(window.panel().grabCursor().hotSpot(), QPoint(16, 16));

    EXPECT_EQ(action(*window, "MenuNeu")->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(action(*window, "MenuHinzuladen")->shortcut(), QKeySequence("Ctrl+H"));
    EXPECT_EQ(action(*window, "MenuSpeichern")->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(action(*window, "MenuToolbar")->shortcut(), QKeySequence("Ctrl+T"));
    // Only the layout around the open, add and save entries is pinned down. Entries 0 and 1 and
    // the entries after 5 are counted but not named.
    const auto datei = window->menuDatei()->actions();
    ASSERT_EQ(datei.size(), 12); // the recent scripts and the export between separators before "Beenden"
    EXPECT_EQ(datei[2]->text(), "G-Code öffnen...");
    EXPECT_EQ(datei[3]->text(), "Hinzuladen...");
    EXPECT_TRUE(datei[4]->isSeparator());
    EXPECT_EQ(datei[5]->text(), "Speichern");
}

TEST_F(MainWindowTest, StartRestoresTheZeroPointFromTheSettingsFile)
{
    // CRLF lines as the settings file uses them. "zwölf" is no integer, so Y keeps its start value
    // 5, and Checked=0 hides the zero point.
    writeFile("tarvelo.ini", "[nullpunkt]\r\nX=12\r\nY=zwölf\r\nChecked=0\r\n");
    auto window = start();
    EXPECT_EQ(window.panel().zeroPointAndWorkpiece().nullPunktX, 12);
    EXPECT_EQ(window.panel().zeroPointAndWorkpiece().nullPunktY, 5); // no integer
    EXPECT_FALSE(window.panel().zeroPointAndWorkpiece().nullPunktAnzeigen);

    // A hand-edited value far out of range is held at the zero-point window's limit.
    writeFile("tarvelo.ini", "[NullPunkt]\r\nX=4294967301\r\nY=-2147483648\r\n");
    // The section is written "[NullPunkt]" here and "[nullpunkt]" above, and both are read.
    // X=4294967301 is 2^32 + 5, so a read that wrapped to 32 bits would give 5. The test expects
    // the limit 500 instead, and Y=-2147483648 is held at -100.
    auto outOfRange = start();
    EXPECT_EQ(outOfRange.panel().zeroPointAndWorkpiece().nullPunktX, 500);
    EXPECT_EQ(outOfRange.panel().zeroPointAndWorkpiece().nullPunktY, -100);
    // The X readout follows the clamped value: 5 × 500 = 2500.
    EXPECT_EQ(outOfRange.panel().readouts().xPos, 5 * 500);
}

TEST_F(MainWindowTest, CorruptSettingsFileDoesNotStopTheStart)
{
    // Junk on purpose: stray leading bytes, embedded NULs, a section without "]", a key without a
    // name, a number far too long, and control bytes as a port address.
    static const char junk[] = "\xff\xfe\0[Fenster\r\nHoehe=abc\r\n\0\0=Weite\r\n[Zoom]\r\n"
                               "Position=999999999999999999999\r\n[Portadresse]\r\nLPT=\x01\x02\r\n";
    // The explicit length keeps the embedded NULs. Built from the pointer alone, the QByteArray
    // would end at the first NUL. The "- 1" drops only the literal's terminating NUL.
    writeFile("tarvelo.ini", QByteArray(junk, sizeof junk - 1));
    auto window = start();
    EXPECT_TRUE(window->isVisible());
    // Nothing usable was read, so the window keeps its start size and script.
    EXPECT_EQ(window->size(), QSize(640, 460));
    EXPECT_EQ(listLines(*window), std::vector<std::string>{"N000 G91"});
    EXPECT_EQ(window->state().FindeElement, -1);
}

TEST_F(MainWindowTest, UnreadableSettingsFileIsReportedAndTheStartGoesOn)
{
    // A folder named like the settings file cannot be read as a file. The second argument of
    // start() points the window at it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("ordner.ini"));
    auto window = start({}, dir.filePath("ordner.ini").toStdString());
    EXPECT_TRUE(window->isVisible());
    // Exactly one message. It names the path, says that it is a folder, and says that defaults are
    // used.
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "Tarvelo!");
    EXPECT_NE(prompter.messages[0].text.find("ordner.ini"), std::string::npos) << prompter.messages[0].text;
    EXPECT_NE(prompter.messages[0].text.find("ist ein Ordner"), std::string::npos) << prompter.messages[0].text;
    EXPECT_NE(prompter.messages[0].text.find("Standardeinstellungen"), std::string::npos);
    EXPECT_EQ(listLines(*window), std::vector<std::string>{"N000 G91"});
    EXPECT_EQ(window->TrackBarZoom()->value(), 5);
}

TEST_F(MainWindowTest, PortFailureAtStartIsReportedNotFatal)
{
    // failure is the error the fixture's port is told to raise. nullopt leaves the port working,
    // so only the address itself is at fault.
    struct Case {
        const char* address;
        std::optional<std::string> failure;
    };
    // "abc" is not a number and 888 is refused by the port. Either one gives a single report, and
    // the start goes on.
    for (const Case& c : {Case{"abc", std::nullopt}, Case{"888", "Adresse 888 wird nicht bedient"}}) {
        prompter.messages.clear();
        // The address is put into both the settings object and the file, so the start reads the
        // same value from each.
        settings.setText(Setting::PortAdresse, c.address);
        writeFile("tarvelo.ini", QByteArray("[Portadresse]\r\nLPT=") + c.address + "\r\n");
        port.failure = c.failure;
        auto window = start();
        ASSERT_EQ(prompter.messages.size(), 1u) << c.address;
        EXPECT_EQ(prompter.messages[0].caption, "Tarvelo");
        EXPECT_NE(prompter.messages[0].text.find("Ausgänge"), std::string::npos);
        // Says what was found, not what the user should type.
        EXPECT_NE(prompter.messages[0].text.find(c.address), std::string::npos);
        // The report quotes the address it found and gives no hint about typing digits.
        EXPECT_EQ(prompter.messages[0].text.find("Ziffern"), std::string::npos);
        if (c.failure) {
            EXPECT_NE(prompter.messages[0].text.find(*c.failure), std::string::npos);
        }
        EXPECT_EQ(listLines(*window), std::vector<std::string>{"N000 G91"});
    }
}

TEST_F(MainWindowTest, PortOpenedAtStartTakesTheAddressFromTheSettingsFile)
{
    // 4096 lies beyond the raw I/O ports: that backend refuses it before it
    // claims any register, and names the address it was given.
    writeFile("tarvelo.ini", "[Portadresse]\r\nLPT=4096\r\n");
    MachineSettings fresh;
    VirtualClock startClock;
    std::vector<std::string> problems;
    // Opened with the "io" backend. The address read from the file is copied into the fresh
    // settings before the port is opened.
    const OpenedPort opened = openStartPort(iniPath(), std::string("io"), fresh, startClock, &problems);
    EXPECT_EQ(fresh.text(Setting::PortAdresse), "4096");
    // A port object comes back even when the backend refuses the address. The problem is carried
    // in the warning.
    ASSERT_NE(opened.port, nullptr);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_NE(opened.warning.find("4096"), std::string::npos) << opened.warning;
#endif
}

TEST_F(MainWindowTest, CommandLineFileIsLoadedOrReported)
{
    // CRLF lines: the list shows them without the CR and keeps the double blanks between words.
    writeFile("gut.cnc", "N000 G91\r\nN001 G01  X10  Y0  Z0\r\n");
    auto loaded = start(dir.filePath("gut.cnc").toStdString());
    EXPECT_EQ(listLines(*loaded), (std::vector<std::string>{"N000 G91", "N001 G01  X10  Y0  Z0"}));
    EXPECT_EQ(loaded.files().DateiName(), dir.filePath("gut.cnc").toStdString());
    EXPECT_TRUE(prompter.messages.empty());

    // A missing file gives one message naming it. The file name stays empty and the start script
    // stays in place.
    auto missing = start(dir.filePath("fehlt.cnc").toStdString());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "Tarvelo!");
    EXPECT_NE(prompter.messages[0].text.find("fehlt.cnc"), std::string::npos);
    EXPECT_EQ(missing.files().DateiName(), "");
    EXPECT_EQ(listLines(*missing), std::vector<std::string>{"N000 G91"});
}

TEST_F(MainWindowTest, HandOverLoadsTheFileOrReportsAndKeepsTheScript)
{
    auto window = start();
    writeFile("zweite.cnc", "N000 G91\r\nN001 M03\r\n");
    // Counters are reset so that the redraw of the hand-over is counted alone.
    window.resetCounts();

    // Blanks, tabs and newlines around the path are trimmed before loading. A successful load
    // redraws exactly once.
    window->receiveHandOver(" " + dir.filePath("zweite.cnc") + "\t\n");
    EXPECT_EQ(listLines(*window), (std::vector<std::string>{"N000 G91", "N001 M03"}));
    EXPECT_EQ(window.files().DateiName(), dir.filePath("zweite.cnc").toStdString());
    EXPECT_EQ(window.neuZeichnen(), 1);

    // A failed load shows its message only after the event loop runs. The running instance
    // therefore answers the second start first, and the script and file name stay as they were.
    window->receiveHandOver(dir.filePath("gibtsnicht.cnc"));
    EXPECT_TRUE(prompter.messages.empty()) << "the second start is answered before the message";
    QCoreApplication::processEvents();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "Tarvelo!");
    EXPECT_EQ(listLines(*window), (std::vector<std::string>{"N000 G91", "N001 M03"}));
    EXPECT_EQ(window.files().DateiName(), dir.filePath("zweite.cnc").toStdString());

    // An empty hand-over loads nothing and shows no new message.
    window->receiveHandOver("");
    EXPECT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(window.files().DateiName(), dir.filePath("zweite.cnc").toStdString());
}

// ---- resizing ----------------------------------------------------------------

TEST_F(MainWindowTest, ResizeMovesAndStretchesByHalfTheExtraHeight)
{
    struct Case {
        int extraHeight;
        // The extra height is halved with halves rounded to the even neighbour: 101 → 50.5 → 50,
        // 103 → 51.5 → 52, 1 → 0, 3 → 2.
        int h; // half, halves to the even neighbour
    };
    auto window = start();
    // The Fräsen button keeps its distance from the right edge, so it moves by the whole extra
    // width.
    const int fraesenFromRight = window->centralWidget()->width() - window->commandButton("FraesBtn")->x();
    for (const Case& c : {Case{100, 50}, Case{101, 50}, Case{103, 52}, Case{1, 0}, Case{3, 2}, Case{0, 0}}) {
        // Width 700 is 60 more than 640, and the list and the preview both grow by the full 60.
        window->resize(700, 460 + c.extraHeight);
        SCOPED_TRACE(c.extraHeight);
        const QRect list = window->ListBox1()->geometry();
        // The list moves down by h and grows by h, and the preview grows by h. With 100 extra:
        // preview height 282, list top 322, list height 178.
        EXPECT_EQ(list.top(), 272 + c.h);
        EXPECT_EQ(list.height(), 128 + c.h);
        EXPECT_EQ(list.width(), 307 + 60);
        EXPECT_EQ(window.panel().Image1()->height(), 232 + c.h);
        EXPECT_EQ(window.panel().Image1()->width(), 594 + 60);
        EXPECT_EQ(window.panel().ScrollBarY()->height(), window.panel().Image1()->height());
        // The horizontal scroll bar stays under the preview and moves down with it by h.
        EXPECT_EQ(window.panel().ScrollBarX()->mapTo(window->centralWidget(), QPoint(0, 0)).y(), 244 + c.h);
        // The buttons keep fixed offsets from the list's top: 2, 34, 66 and 99.
        EXPECT_EQ(window->commandButton("FraesBtn")->y(), list.top() + 2);
        EXPECT_EQ(window->commandButton("ButtonAbbruch")->y(), list.top() + 34);
        EXPECT_EQ(window->commandButton("ColorButton10")->y(), list.top() + 66);
        EXPECT_EQ(window->TrackBarZoom()->y(), list.top() + 99);
        EXPECT_EQ(window->commandButton("SaveButton")->y(), list.top() + 99);
        EXPECT_EQ(window->centralWidget()->width() - window->commandButton("FraesBtn")->x(), fraesenFromRight);
        // bottom() + 1 is the first row below the preview. The readouts sit 39 and 15 rows above
        // it.
        EXPECT_EQ(control(*window, "XWertIst")->y(), window.panel().Image1()->geometry().bottom() + 1 - 39);
        EXPECT_EQ(control(*window, "PauseSoll")->y(), window.panel().Image1()->geometry().bottom() + 1 - 15);
        EXPECT_EQ(window.panel().picture().size(), window.panel().Image1()->size());
    }
}

TEST_F(MainWindowTest, ResizeRedrawsUnlessKeineAnpassung)
{
    auto window = start();
    window.resetCounts();
    // One resize from 640 x 460 redraws the grid, the zero point and the picture once each.
    window->resize(680, 500);
    EXPECT_EQ(window.gitter(), 1);
    EXPECT_EQ(window.nullPunkt(), 1);
    EXPECT_EQ(window.neuZeichnen(), 1);

    // With keineAnpassung set, the resize does not redraw.
    window->state().keineAnpassung = true;
    window.resetCounts();
    window->resize(700, 520);
    EXPECT_EQ(window.neuZeichnen(), 0);
    // The layout still moves: 60 extra height gives h = 30, so the list's top is 302.
    EXPECT_EQ(window->ListBox1()->y(), 272 + 30); // the controls still follow
}

// ---- view control --------------------------------------------------------------

TEST_F(MainWindowTest, ZoomSetsTheScrollMaximaAndClampsThePosition)
{
    auto window = start();
    // Changing the zoom sets new scroll maxima; at 50 they are 420 and 230. The toolbar's bar
    // follows the main track bar.
    window->TrackBarZoom()->setValue(50);
    EXPECT_EQ(window.panel().ScrollBarX()->maximum(), 420);
    EXPECT_EQ(window.panel().ScrollBarY()->maximum(), 230);
    EXPECT_EQ(window->toolbarWindow()->zoomBar()->value(), 50);

    window.panel().ScrollBarX()->setValue(400);
    window.panel().ScrollBarY()->setValue(200);
    window.resetCounts();
    // Zooming down to 2 lowers the maxima to 132 and 182. The earlier positions 400 and 200 lie
    // above them and are clamped down. The minimum stays at -200.
    window->TrackBarZoom()->setValue(2);
    EXPECT_EQ(window.panel().ScrollBarX()->maximum(), 132);
    EXPECT_EQ(window.panel().ScrollBarY()->maximum(), 182);
    EXPECT_EQ(window.panel().ScrollBarX()->value(), 132);
    EXPECT_EQ(window.panel().ScrollBarY()->value(), 182);
    EXPECT_EQ(window.panel().ScrollBarX()->minimum(), -200);
    EXPECT_EQ(window.gitter(), 1);
    EXPECT_EQ(window.nullPunkt(), 1);
    EXPECT_EQ(window.neuZeichnen(), 3); // the zoom pass and one for each clamped position
}

TEST_F(MainWindowTest, ZoomPopupMovesTheTrackBar)
{
    auto window = start();
    // The track bar's context menu has a title entry first and then eight zoom levels, so items[7]
    // is "40x".
    const auto items = window->TrackBarZoom()->actions();
    ASSERT_EQ(items.size(), 9);
    EXPECT_EQ(items[0]->text(), "Zoomfaktor");
    QStringList texts;
    for (QAction* item : items.mid(1))
        texts << item->text();
    EXPECT_EQ(texts, (QStringList{"5x", "10x", "15x", "20x", "25x", "30x", "40x", "50x"}));

    window.resetCounts();
    // Choosing an entry moves the track bar. That move sets the scroll maximum and redraws once,
    // just as a direct setValue does.
    items[7]->trigger(); // 40x
    EXPECT_EQ(window->TrackBarZoom()->value(), 40);
    EXPECT_EQ(window.panel().ScrollBarX()->maximum(), 360);
    EXPECT_EQ(window.gitter(), 1);
    EXPECT_EQ(window.neuZeichnen(), 1);
}

TEST_F(MainWindowTest, ScrollBarsRedraw)
{
    auto window = start();
    window.resetCounts();
    window.panel().ScrollBarX()->setValue(10);
    window.panel().ScrollBarY()->setValue(-10);
    // Each scroll position change redraws once: two changes, two redraws.
    EXPECT_EQ(window.neuZeichnen(), 2);
}

TEST_F(MainWindowTest, PanStepRoundsHalfToEvenAndMovesOnlyTheChangedAnchor)
{
    // With the zoom at 10, the cases fit the negated mouse distance divided by 10 and rounded half
    // to even: -15 gives 1.5, which rounds to 2, and 35 gives -3.5, which rounds to -4.
    struct Case {
        int mouseDx, mouseDy; // mouse relative to the anchor
        int offsetX, offsetY; // expected change of the scroll positions
        bool anchorXMoves, anchorYMoves;
    };
    // An anchor moves only when its axis actually scrolled. A small movement therefore adds up
    // over the timer ticks until it crosses the rounding step.
    const Case cases[] = {
        {-4, 0, 0, 0, false, false},
        {-5, 0, 0, 0, false, false}, // 0,5 rounds to 0
        {-6, 0, 1, 0, true, false},
        {-15, 0, 2, 0, true, false}, // 1,5 rounds to 2
        {25, -25, -2, 2, true, true}, // 2,5 rounds to 2
        {0, 35, 0, -4, false, true},
    };
    auto window = start();
    window->TrackBarZoom()->setValue(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mouseDx << "," << c.mouseDy);
        // Each case starts from the same positions and anchor, so no case depends on the one
        // before it.
        window.panel().ScrollBarX()->setValue(20);
        window.panel().ScrollBarY()->setValue(20);
        window->state().MausX = 500;
        window->state().MausY = 300;
        const QPoint mouse(500 + c.mouseDx, 300 + c.mouseDy);
        window.panel().panStep(mouse);
        EXPECT_EQ(window.panel().ScrollBarX()->value(), 20 + c.offsetX);
        EXPECT_EQ(window.panel().ScrollBarY()->value(), 20 + c.offsetY);
        EXPECT_EQ(window->state().MausX, c.anchorXMoves ? mouse.x() : 500);
        EXPECT_EQ(window->state().MausY, c.anchorYMoves ? mouse.y() : 300);
    }
}

TEST_F(MainWindowTest, PanStepAtTheEndOfTheRangeKeepsTheAnchor)
{
    auto window = start();
    window->TrackBarZoom()->setValue(10);
    window.panel().ScrollBarX()->setValue(window.panel().ScrollBarX()->maximum());
    window->state().MausX = 500;
    // 100 pixels to the left would scroll X by 10, but X is already at its maximum. The position
    // does not change, and the anchor stays at 500 so the movement is not lost.
    window.panel().panStep(QPoint(400, window->state().MausY)); // would add 10
    EXPECT_EQ(window.panel().ScrollBarX()->value(), window.panel().ScrollBarX()->maximum());
    EXPECT_EQ(window->state().MausX, 500);
}

TEST_F(MainWindowTest, PressOnThePreviewStartsThePanTimerAndReleaseStopsIt)
{
    auto window = start();
    // A right press on the preview starts the pan. The anchor is taken from the global cursor
    // position, not from the event's local position.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QCursor::pos(), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.panel().Image1(), &press);
    EXPECT_TRUE(window.panel().Timer1().isActive());
    // The pan runs every 25 ms until the release. The release also removes the override cursor set
    // at the press.
    EXPECT_EQ(window.panel().Timer1().interval(), 25);
    EXPECT_EQ(window->state().MausX, QCursor::pos().x());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);

    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QCursor::pos(), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.panel().Image1(), &release);
    EXPECT_FALSE(window.panel().Timer1().isActive());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, ReframeResetsBothOffsetsUnlessActive)
{
    auto window = start();
    window.panel().ScrollBarX()->setValue(40);
    window.panel().ScrollBarY()->setValue(-20);

    // While the editor is active, reframing leaves both offsets alone and does not redraw.
    window.editor().setAktiv(true);
    window.resetCounts();
    window->commandButton("ColorButton1")->click();
    EXPECT_EQ(window.panel().ScrollBarX()->value(), 40);
    EXPECT_EQ(window.panel().ScrollBarY()->value(), -20);
    EXPECT_EQ(window.neuZeichnen(), 0);

    window.editor().setAktiv(false);
    // Once the editor is inactive, the same button sets both offsets to 0 and redraws.
    window->commandButton("ColorButton1")->click();
    EXPECT_EQ(window.panel().ScrollBarX()->value(), 0);
    EXPECT_EQ(window.panel().ScrollBarY()->value(), 0);
    EXPECT_GE(window.neuZeichnen(), 1);
}

TEST_F(MainWindowTest, ToolMenuSetsFraeserWithOneCheckMark)
{
    auto window = start();
    const auto tools = window->menuWerkzeug()->actions();
    // "Ohne" plus ten cutter entries. The index maps to the diameter: 3 → 4, 9 → 16, 10 → 20.
    ASSERT_EQ(tools.size(), 11);
    EXPECT_EQ(tools[0]->text(), "Ohne");
    EXPECT_EQ(tools[3]->text(), "Fräser D=4mm");
    EXPECT_EQ(tools[10]->text(), "Fräser D=20mm");

    struct Case {
        int index;
        int diameter;
    };
    // Choosing "Ohne" last but one checks that going back to diameter 0 also moves the single
    // check mark.
    for (const Case& c : {Case{3, 4}, Case{10, 20}, Case{0, 0}, Case{9, 16}}) {
        window.resetCounts();
        // Each choice redraws the grid, the zero point and the picture once.
        tools[c.index]->trigger();
        EXPECT_EQ(window->state().Fraeser, c.diameter);
        for (int i = 0; i < tools.size(); ++i)
            EXPECT_EQ(tools[i]->isChecked(), i == c.index) << i;
        EXPECT_EQ(window.gitter(), 1);
        EXPECT_EQ(window.nullPunkt(), 1);
        EXPECT_EQ(window.neuZeichnen(), 1);
    }
}

TEST_F(MainWindowTest, WheelDoesNotChangeTheView)
{
    auto window = start();
    window->TrackBarZoom()->setValue(10);
    for (QWidget* target : {static_cast<QWidget*>(window->TrackBarZoom()),
                            static_cast<QWidget*>(window.panel().ScrollBarX()), static_cast<QWidget*>(window.panel().Image1())}) {
        // The wheel event is sent straight to the target with a vertical step of 120. None of the
        // three widgets may turn it into a zoom or scroll change.
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &wheel);
    }
    EXPECT_EQ(window->TrackBarZoom()->value(), 10);
    EXPECT_EQ(window.panel().ScrollBarX()->value(), 0);
}

// ---- closing -------------------------------------------------------------------

TEST_F(MainWindowTest, CloseWithCancelKeepsTheWindowAndStillWritesTheWindowState)
{
    auto window = start();
    // The zoom is changed before closing, so the settings file can show that the window state was
    // written.
    window->TrackBarZoom()->setValue(12);
    window.editor().setGeaendert(true);
    prompter.queue(PromptAnswer::Cancel);

    // Cancel keeps the window open but does not undo writing the window state.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "Tarvelo");
    EXPECT_EQ(prompter.messages[0].text, "Änderungen am Programm übernehmen?");
    EXPECT_EQ(prompter.messages[0].icon, PromptIcon::Warning);
    EXPECT_EQ(prompter.messages[0].buttons, PromptButtons::YesNoCancel);
    // The zoom 12 is in the file even though the close was cancelled.
    EXPECT_EQ(IniFile(iniPath()).readInteger("Zoom", "Position", 0), 12);

    // Still working: a resize redraws.
    EXPECT_FALSE(window->state().keineAnpassung);
    window.resetCounts();
    window->resize(660, 480);
    EXPECT_EQ(window.neuZeichnen(), 1);
    // The window is still working: 20 extra height gives h = 10, so the list's top is 282.
    EXPECT_EQ(window->ListBox1()->y(), 282);
}

TEST_F(MainWindowTest, CloseAnswersDecideWhetherTheWindowCloses)
{
    struct Case {
        bool geaendert;
        std::optional<PromptAnswer> answer;
        // nullopt means the save dialog must not appear. true means the dialog picks a file in the
        // folder, and false means the dialog is cancelled.
        std::optional<bool> saveSucceeds; // nullopt: no save expected
        bool closes;
    };
    const Case cases[] = {
        {false, std::nullopt, std::nullopt, true},
        {true, PromptAnswer::No, std::nullopt, true},
        {true, PromptAnswer::Yes, true, true},
        {true, PromptAnswer::Yes, false, false}, // a save that did not happen keeps the changes on screen
    };
    for (const Case& c : cases) {
        prompter.messages.clear();
        auto window = start();
        // The chooser's counter runs across all rounds, so only the difference within this round
        // is compared.
        const int savesBefore = chooser.saveShown;
        // The script has no file yet: Yes shows the save dialog, which saves
        // into the folder or is cancelled.
        if (c.saveSucceeds)
            chooser.queueSave(*c.saveSucceeds ? std::optional(dir.filePath("geschlossen").toStdString())
                                              : std::nullopt);
        window.editor().setGeaendert(c.geaendert);
        if (c.answer)
            prompter.queue(*c.answer);
        EXPECT_EQ(window->close(), c.closes);
        EXPECT_EQ(prompter.messages.size(), c.geaendert ? 1u : 0u);
        EXPECT_EQ(chooser.saveShown - savesBefore, c.saveSucceeds ? 1 : 0);
        // The save chose "geschlossen", and the file that appears has ".cnc" added.
        EXPECT_EQ(QFile::exists(dir.filePath("geschlossen.cnc")), c.saveSucceeds.value_or(false));
        EXPECT_EQ(window.editor().Geaendert(), c.geaendert && !c.saveSucceeds.value_or(false));
        // A window that closes sets keineAnpassung and frees its picture buffer. A window that
        // stays open keeps both.
        EXPECT_EQ(window->state().keineAnpassung, c.closes);
        EXPECT_EQ(window.panel().BildPuffer().isNull(), c.closes);
        // Removed so that the next round starts without the saved file.
        QFile::remove(dir.filePath("geschlossen.cnc"));
    }
}

TEST_F(MainWindowTest, WindowStateWrittenAtCloseIsRestoredAtTheNextStart)
{
    {
        // The first window lives in its own scope, so it is gone before the second start reads the
        // file.
        auto first = start();
        first->resize(700, 520);
        first->TrackBarZoom()->setValue(20);
        // Triggering the action turns the toolbar on; the file then stores Checked as true.
        first->toolbarAction()->trigger();
        ASSERT_TRUE(first->close());
    }
    IniFile ini(iniPath());
    EXPECT_EQ(ini.readInteger("Fenster", "Hoehe", 0), 520);
    EXPECT_EQ(ini.readInteger("Fenster", "Weite", 0), 700);
    EXPECT_EQ(ini.readInteger("Zoom", "Position", 0), 20);
    EXPECT_TRUE(ini.readBool("Toolbar", "Checked", false));

    auto second = start();
    EXPECT_EQ(second->size(), QSize(700, 520));
    EXPECT_EQ(second->TrackBarZoom()->value(), 20);
    EXPECT_EQ(second->toolbarWindow()->zoomBar()->value(), 20);
    // Zoom 20 restored at start gives an X maximum of 240.
    EXPECT_EQ(second.panel().ScrollBarX()->maximum(), 240);
    EXPECT_TRUE(second->toolbarAction()->isChecked());
    EXPECT_TRUE(second->toolbarWindow()->isVisible());
    // Width 700 adds 60. With the toolbar shown, the list is 312 wider still.
    EXPECT_EQ(second->ListBox1()->width(), 307 + 60 + 312);
}

TEST_F(MainWindowTest, FailedWindowStateWriteIsReportedAndDoesNotBlockClosing)
{
    // A plain file named "datei" sits where a folder would have to be, so the settings file below
    // it can never be written.
    writeFile("datei", "kein Ordner");
    auto window = start({}, dir.filePath("datei/tarvelo.ini").toStdString());
    prompter.messages.clear();
    // Closing still succeeds. The failed write gives one message naming the settings file.
    EXPECT_TRUE(window->close());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "Tarvelo!");
    EXPECT_NE(prompter.messages[0].text.find("tarvelo.ini"), std::string::npos);
}

// ---- help and About ----------------------------------------------------------------

TEST(HelpWindow, ShowsTheHelpPageOrANoteWhenItIsMissing)
{
    QTemporaryDir dir;
    TFormAnleitung help;
    EXPECT_EQ(help.windowTitle(), " Kurzeinstieg");
    EXPECT_EQ(help.size(), QSize(633, 406));

    // The folder has no Doc/Index.htm yet, so the browser shows a "not found" note instead of a
    // page.
    help.openHelp(dir.path());
    EXPECT_NE(help.browser()->toPlainText().indexOf("nicht gefunden"), -1);

    ASSERT_TRUE(QDir(dir.path()).mkdir("Doc"));
    QFile page(dir.filePath("Doc/Index.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body><h1>Erste Schritte</h1></body></html>");
    page.close();
    // Once the page exists, it is loaded from the file and its heading text shows.
    help.openHelp(dir.path());
    EXPECT_EQ(help.browser()->source(), QUrl::fromLocalFile(dir.filePath("Doc/Index.htm")));
    EXPECT_NE(help.browser()->toPlainText().indexOf("Erste Schritte"), -1);
}

TEST(AboutWindow, TakesOnlyAWebAddressFromTheSettingsFile)
{
    struct Case {
        // nullptr leaves the key out of the file. An empty expected text means no address is
        // taken.
        const char* stored; // nullptr: no key
        const char* expected;
    };
    // Only http and https addresses are taken. File addresses, script addresses and plain paths
    // all become an empty address.
    const Case cases[] = {
        {nullptr, ""},
        {"https://fraesen.example.net/tarvelo", "https://fraesen.example.net/tarvelo"},
        {"http://example.com", "http://example.com"},
        {"file:///usr/bin/xterm", ""},
        {"javascript:alert(1)", ""},
        {"/usr/bin/xterm", ""},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, so no key is left over from the case before.
        QTemporaryDir dir;
        const std::string ini = dir.filePath("tarvelo.ini").toStdString();
        if (c.stored)
            IniFile(ini).writeString("Programm", "Webseite", c.stored);
        TFormUeber about;
        // prepare() gets the version text and the settings path, and reads the address from that
        // file.
        about.prepare("2.4b", ini);
        EXPECT_EQ(about.webPage(), QUrl(c.expected)) << (c.stored ? c.stored : "(none)");
        // No address: no link at all rather than a placeholder.
        EXPECT_EQ(about.findChild<QLabel*>("Link")->isHidden(), *c.expected == '\0');
        EXPECT_EQ(about.windowTitle(), "Über...");
        EXPECT_EQ(about.findChild<QLabel*>("Version")->text(), "2.4b");
    }
}

} // namespace
} // namespace tarvelo::testing
