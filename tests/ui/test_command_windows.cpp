// Wiring of the command windows: keys, Enter, what OK and Abbrechen do with the
// script, the messages, the double click and the drawing at once. The rules
// themselves are tested in core (command_text) and preview (drawn_at_once).
#include "command_windows_fixture.h"

#include "core/script_file.h"
#include "ui/command_windows/CounterClockwiseArcWindow.h"
#include "ui/command_windows/ClockwiseArcWindow.h"
#include "ui/command_windows/LineWindow.h"
#include "ui/command_windows/ZeroPointWindow.h"
#include "ui/command_windows/PauseWindow.h"
#include "ui/command_windows/RapidMoveWindow.h"
#include "ui/command_windows/RemarkWindow.h"
#include "ui/command_windows/LoopWindow.h"
#include "ui/command_windows/TextWindow.h"
#include "ui/widgets/UpDown.h"
#include "ui/command_windows/WorkpieceWindow.h"
#include "ui/command_windows/ZInfeedWindow.h"
#include "ui/widgets/FixedWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace tarvelo::testing {
namespace {

// Types text key by key; characters beyond ASCII come as keys of their own code.
void type(QLineEdit* field, const QString& text)
{
    // Clearing first makes each case start from an empty field, so the kept text is only what the
    // field's own key handling let through; an empty text leaves the field empty.
    field->clear();
    for (const QChar c : text) {
        // ASCII characters go through keyClick with their Latin-1 code; any other character, such
        // as ä, is sent as a key whose code is its upper-case Unicode value and whose text is the
        // character itself, so a filter that reads the event's text still sees it.
        if (c.unicode() < 0x80)
            QTest::keyClick(field, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
    }
}

// The field loses the keyboard focus.
void leave(QLineEdit* field)
{
    // The focus-out event is sent straight to the field rather than moving the focus to another
    // widget, so the field's leave handling runs even when its window is not active.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

// Keeps only the texts, in the order the prompter got them, so a test can compare all messages
// with one vector; captions and icons are checked on their own where they matter.
std::vector<std::string> messageTexts(const ScriptedPrompter& p)
{
    std::vector<std::string> out;
    for (const auto& m : p.messages)
        out.push_back(m.text);
    return out;
}

// Each row types a string key by key and checks what stayed. In the line's X field "1a2,5.-x"
// gives "12,5,-": a and x are dropped, the point becomes a comma and the minus stays. The radius
// keeps no minus, the start angle neither comma nor minus, and the workpiece length a comma but no
// minus.
TEST_F(CommandWindowsTest, FieldsTakeOnlyTheirKeys)
{
    const struct {
        QLineEdit* field;
        const char* typed;
        const char* kept;
    } cases[] = {
        {windows.line().EditX(), "1a2,5.-x", "12,5,-"}, // a point is the comma
        {windows.positioning().EditZ(), "-3 e", "-3"},
        {windows.arcClockwise().EditRadius(), "-12,5", "12,5"},
        {windows.arcCounterClockwise().EditAW(), "9,0-", "90"},
        {windows.pause().EditPause(), "5,0-0x", "5,0-0"},
        {windows.loop().EditZeileA(), "1a,-", "1,-"},
        {windows.arcClockwise().EditRadius(), "2.5", "2,5"},
        {windows.workpiece().EditLaenge(), "7.5", "7,5"},
        {windows.remark().EditText(), "a#ä, B", "a#ä, B"},
        {windows.text().EditText(), "Ab#ä,.+-= 9\"", "Ab.+-= 9"},
        {windows.text().EditHoehe(), "1,2", "12"},
        {windows.workpiece().EditLaenge(), "2,5-", "2,5"},
        {windows.zeroPoint().Edit1(), "1,2-", "12"},
    };
    // A window can appear in several rows, so the field's object name in the failure text tells
    // which row failed.
    for (const auto& c : cases) {
        type(c.field, QString::fromUtf8(c.typed));
        EXPECT_EQ(c.field->text().toStdString(), c.kept) << c.field->objectName().toStdString();
    }
}

TEST_F(CommandWindowsTest, NewLineEnteredWithEnterIsSnappedWrittenAndDrawnByAWholePass)
{
    // whileShown holds what the user does in the open window; openNew below shows the window, and
    // the checks after it see what that left in the script.
    whileShown = [this](QDialog&) {
        TFormLine& w = windows.line();
        EXPECT_EQ(w.EditX()->text(), "0"); // reset by the opener
        type(w.EditX(), "0,5");
        // The pulse readout follows each key: 0,5 mm is 11 whole pulses here, and 11 pulses are
        // the 0,478 mm that leaving the field shows.
        EXPECT_EQ(w.XTakt()->text(), "11");
        leave(w.EditX());
        EXPECT_EQ(w.EditX()->text(), "0,478");
        type(w.EditX(), "0,5"); // snapped again by OK
        // Y is snapped the same way by OK: 2,5 is written as 2,478.
        type(w.EditY(), "2,5");
        // Return in the last field acts as OK.
        QTest::keyClick(w.EditY(), Qt::Key_Return);
    };
    // A value left from before shows that opening a new line resets X, which the first check in
    // the window proves.
    windows.line().EditX()->setText("7");
    openers.openNew(CommandDialog::Line);
    ASSERT_EQ(shownWindows, std::vector<QDialog*>{&windows.line()});
    // The new line gets number N001 after the G91 header, with both snapped values and Z 0.
    EXPECT_EQ(editor.lines(), (std::vector<std::string>{"N000 G91", "N001 G01  X0,478  Y2,478  Z0"}));
    EXPECT_TRUE(editor.Geaendert());
    // Being the first element, the line is drawn by a whole pass of the preview; a later cut is
    // drawn at once from the readouts instead.
    EXPECT_EQ(preview.passes, 1); // the first element
    // No refusal or hint was shown on the way.
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(CommandWindowsTest, LaterCutIsDrawnAtOnceFromTheReadouts)
{
    // After remarks(3) the new line is numbered N003, so it is not the first element.
    remarks(3);
    preview.values.xPos = 100;
    preview.values.yPos = 200;
    whileShown = [this](QDialog&) {
        type(windows.line().EditX(), "10");
        type(windows.line().EditY(), "5");
        windows.line().okButton()->click();
    };
    openers.openNew(CommandDialog::Line);
    EXPECT_EQ(editor.lines().back(), "N003 G01  X10  Y5  Z0");
    // No whole pass: the cut is added to the picture as it stands.
    EXPECT_EQ(preview.passes, 0);
    // The readouts move 5 units per millimetre, Y the other way: X 100 + 10 × 5 = 150 and Y 200 −
    // 5 × 5 = 175.
    EXPECT_EQ(preview.values.xPos, 150);
    EXPECT_EQ(preview.values.yPos, 175);
    // Exactly the one cut was drawn.
    ASSERT_EQ(preview.recording.lines().size(), 1u);
    EXPECT_GT(preview.shown, 0);
}

TEST_F(CommandWindowsTest, AbbrechenTakesThePlaceholderAwayTheCloseBoxLeavesIt)
{
    // Abbrechen removes the prepared line, so only the header is left.
    whileShown = [this](QDialog&) { windows.pause().cancelButton()->click(); };
    openers.openNew(CommandDialog::Pause);
    EXPECT_EQ(editor.lines(), std::vector<std::string>{"N000 G91"});

    whileShown = [](QDialog& w) { w.reject(); }; // close box or Escape
    openers.openNew(CommandDialog::Pause);
    // Closing by reject leaves the empty placeholder "N001 " in the script.
    EXPECT_EQ(editor.lines(), (std::vector<std::string>{"N000 G91", "N001 "}));
    // The empty placeholder alone does not mark the script changed.
    EXPECT_FALSE(editor.Geaendert());
}

// Each refusal keeps the window open and the prepared line empty.
TEST_F(CommandWindowsTest, RefusalsComeThroughThePrompterAndWriteNothing)
{
    MachineSettings unconfigured = settings;
    const struct {
        CommandDialog dialog;
        std::function<void()> fill;
        const char* message;
    } cases[] = {
        {CommandDialog::Line, [] {}, "X und Y=0 macht keinen Sinn!"},
        {CommandDialog::Positionierung,
         [this] { windows.positioning().EditZ()->setText("5"); }, "X und Y=0 macht keinen Sinn!"},
        {CommandDialog::ZVorschub, [this] { windows.zInfeed().EditZ()->setText("0"); },
         "Z=0 macht keinen Sinn!"},
        {CommandDialog::KreisRechts, [this] { windows.arcClockwise().EditRadius()->setText("0"); },
         "Kreis mir R=0 macht keinen Sinn!"},
        {CommandDialog::KreisLinks,
         [this] {
             // A radius is given so that the refusal comes from the cleared end angle and not from
             // R=0.
             windows.arcCounterClockwise().EditRadius()->setText("5");
             windows.arcCounterClockwise().EditEW()->clear();
         },
         "Bitte den Endwinkel in ganzen Grad von 0 bis 360 angeben!"},
        {CommandDialog::Pause, [] {}, "Eine Pause von 0 ms macht keinen Sinn!"},
        {CommandDialog::REM, [] {}, "Nichts schreiben macht keinen Sinn!"},
        {CommandDialog::Text, [] {}, "Nichts schreiben macht keinen Sinn!"},
        {CommandDialog::Wiederhol, [this] { windows.loop().EditZeileB()->setText("7"); },
         "Endzeile wurde nicht gefunden!"},
    };
    for (const auto& c : cases) {
        // Messages and script are reset for each row, so the placeholder is N001 again and only
        // this row's refusal is counted.
        prompter.messages.clear();
        editor.newScript();
        bool stayedOpen = false;
        whileShown = [&](QDialog& w) {
            // Shown here so that isVisible after the click tells whether the refusal kept the
            // window open.
            w.show();
            c.fill();
            // The text window is written with the button named ColorButton1, the others with OK.
            w.findChild<QPushButton*>(c.dialog == CommandDialog::Text ? "ColorButton1" : "OK")->click();
            stayedOpen = w.isVisible();
            // Hidden again so that the next row starts with a closed window.
            w.hide();
        };
        openers.openNew(c.dialog);
        EXPECT_EQ(messageTexts(prompter), std::vector<std::string>{c.message}) << c.message;
        // Asserted before messages[0] is read below, so an empty list fails here instead of being
        // indexed.
        ASSERT_FALSE(prompter.messages.empty());
        EXPECT_EQ(prompter.messages[0].caption, "Hinweis!");
        EXPECT_EQ(prompter.messages[0].icon, PromptIcon::Warning);
        EXPECT_TRUE(stayedOpen) << c.message;
        // The refused OK left the placeholder line without a command.
        EXPECT_EQ(editor.lines().back(), "N001 ") << c.message;
    }
}

TEST_F(CommandWindowsTest, UnconfiguredTravelShowsTheConfigurationMessage)
{
    // A Y travel per pulse of 0 counts as unconfigured, which the text window checks before it
    // writes.
    settings.setText(Setting::YTakt, "0");
    whileShown = [this](QDialog&) {
        type(windows.text().EditText(), "Ab");
        windows.text().okButton()->click();
    };
    openers.openNew(CommandDialog::Text);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "Tarvelo");
    EXPECT_EQ(prompter.messages[0].icon, PromptIcon::Information);
    // rfind with position 0 only matches at the start, so this checks the text begins with the
    // request, whatever follows it.
    EXPECT_EQ(prompter.messages[0].text.rfind("Bitte zuerst die Konfiguration", 0), 0u);
}

// A double click opens the window of the line's command, filled from the line.
TEST_F(CommandWindowsTest, DoubleClickOpensTheRightWindowWithTheLinesValues)
{
    // Each row gives a script line, the window it must open, a reader for that window's fields and
    // the texts those fields must show.
    const struct {
        const char* line;
        std::function<QDialog*()> window;
        std::function<std::vector<QString>()> fields;
        std::vector<QString> expected;
    } cases[] = {
        {"N001 G01  X0  Y0  Z-1,5", [this] { return &windows.zInfeed(); },
         [this] { return std::vector<QString>{windows.zInfeed().EditZ()->text(), windows.zInfeed().ZTakt()->text()}; },
         {"-1,5", "-6"}},
        {"N001 G01  X0  Y2  Z0", [this] { return &windows.line(); },
         [this] { return std::vector<QString>{windows.line().EditX()->text(), windows.line().EditY()->text()}; },
         {"0", "2"}},
        {"N001 G00  X-3  Y1,5  Z5", [this] { return &windows.positioning(); },
         [this] {
             // The Z readout of -6 for Z-1,5 in the row above is four pulses per millimetre, as
             // -0,5 giving -2 in the decimal point test.
             auto& w = windows.positioning();
             return std::vector<QString>{w.EditX()->text(), w.EditY()->text(), w.EditZ()->text()};
         },
         {"-3", "1,5", "5"}},
        {"N001 G02  R5  AW100  EW200", [this] { return &windows.arcClockwise(); },
         [this] {
             // R5 shows 115 radius pulses, the same pulse size as the line window where 11 pulses
             // are 0,478 mm.
             auto& w = windows.arcClockwise();
             return std::vector<QString>{w.EditRadius()->text(), w.RadiusTakt()->text(), w.EditAW()->text(), w.EditEW()->text()};
         },
         {"5", "115", "100", "200"}},
        {"N001 G03  R12,5  AW360  EW270", [this] { return &windows.arcCounterClockwise(); },
         [this] {
             auto& w = windows.arcCounterClockwise();
             return std::vector<QString>{w.EditRadius()->text(), w.EditAW()->text(), w.EditEW()->text()};
         },
         {"12,5", "360", "270"}},
        {"N001 G04 H500", [this] { return &windows.pause(); },
         [this] { return std::vector<QString>{windows.pause().EditPause()->text()}; }, {"500"}},
        {"N001 REM zwei  Worte ", [this] { return &windows.remark(); },
         [this] { return std::vector<QString>{windows.remark().EditText()->text()}; }, {"zwei  Worte "}},
        {"N001 L00 A N001  B N005  W3", [this] { return &windows.loop(); },
         [this] {
             // The loop's line numbers come without their N, still padded to three digits.
             auto& w = windows.loop();
             return std::vector<QString>{w.EditZeileA()->text(), w.EditZeileB()->text(), w.EditWieOft()->text()};
         },
         {"001", "005", "3"}},
        // The numbers go through the up-down controls, which keep their ranges.
        {"N001 GT0 H5 Z150 A0 \"Ab 1\"", [this] { return &windows.text(); },
         [this] {
             // Here H5 comes up as 8 and Z150 as 100, the values the up-down controls hold inside
             // their ranges; the remark above keeps its double and trailing spaces.
             auto& w = windows.text();
             return std::vector<QString>{w.EditText()->text(), w.EditHoehe()->text(), w.EditZustellen()->text(), w.EditAbstand()->text()};
         },
         {"Ab 1", "8", "100", "0"}},
    };
    for (const auto& c : cases) {
        shownWindows.clear();
        // The line under test is always the second, after the header, and is selected as a double
        // click would.
        editor.replaceLines({"N000 G91", c.line});
        editor.select(1);
        std::vector<QString> seen;
        bool aendern = false;
        whileShown = [&](QDialog&) {
            seen = c.fields();
            // Aendern is read while the window is open; after it closes it must be false again.
            aendern = editor.Aendern();
        };
        // openForEdit is the double-click path.
        openers.openForEdit();
        EXPECT_EQ(shownWindows, std::vector<QDialog*>{c.window()}) << c.line;
        EXPECT_EQ(seen, c.expected) << c.line;
        EXPECT_TRUE(aendern) << c.line;
        EXPECT_FALSE(editor.Aendern()) << c.line;
        // No button was pressed, so the line stays as it was.
        EXPECT_EQ(editor.lines()[1], c.line) << c.line;
    }
}

// Shows the window as the program does and waits until it has the keyboard.
QWidget* shownWithFocus(QDialog& window)
{
    window.show();
    // The focus widget is only set once the window is active, so the test waits for that first.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    // The widget that has the keyboard now, or null if none has it.
    return QApplication::focusWidget();
}

// A double click on a remark or a text line puts the caret at the end of the
// text with nothing selected: a typed key adds to the text.
TEST_F(CommandWindowsTest, EditingATextPutsTheCaretAtItsEnd)
{
    // typed is the text plus the '2' pressed at the end.
    const struct {
        const char* line;
        const char* typed;
    } cases[] = {
        {"N001 REM Mitte und Ende", "Mitte und Ende2"},
        {"N001 GT0 H10 Z1 A2 \"Mitte\"", "Mitte2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        editor.replaceLines({"N000 G91", c.line});
        editor.select(1);
        QString typed;
        whileShown = [&](QDialog& w) {
            // The focus must be on a line edit; ASSERT_NE only leaves this lambda, the check after
            // openForEdit then fails on the empty text.
            auto* field = qobject_cast<QLineEdit*>(shownWithFocus(w));
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->objectName(), "EditText");
            // Nothing selected: the '2' is added at the caret instead of replacing a selection.
            EXPECT_FALSE(field->hasSelectedText());
            QTest::keyClick(field, '2');
            typed = field->text();
            // Rejected so the line is not written back.
            w.reject();
        };
        openers.openForEdit();
        // "Mitte und Ende2" proves the caret stood after the last character.
        EXPECT_EQ(typed, c.typed);
    }
}

// The windows open with the focus in their first field, whose value typed
// digits replace; Tab visits the fields, then the buttons, then the presets.
TEST_F(CommandWindowsTest, FocusStartsInTheFirstFieldAndTabGoesFieldsThenButtons)
{
    // Both arc windows visit the radius, the two angles, the buttons and then the four presets.
    const QStringList arc{"EditRadius", "EditAW", "EditEW", "OK", "Abbrechen",
                          "ColorButton3", "ColorButton4", "ColorButton5", "ColorButton6"};
    const struct {
        std::function<void()> open;
        QStringList order;
    } cases[] = {
        {[this] { openers.openNew(CommandDialog::Line); }, {"EditX", "EditY", "OK", "Abbrechen"}},
        {[this] { openers.openNew(CommandDialog::Positionierung); }, {"EditX", "EditY", "EditZ", "OK", "Abbrechen"}},
        {[this] { openers.openNew(CommandDialog::ZVorschub); }, {"EditZ", "OK", "Abbrechen"}},
        {[this] { openers.openNew(CommandDialog::KreisRechts); }, arc},
        {[this] { openers.openNew(CommandDialog::KreisLinks); }, arc},
        {[this] { openers.openNew(CommandDialog::Pause); }, {"EditPause", "OK", "Abbrechen"}},
        {[this] { openers.openNew(CommandDialog::Wiederhol); }, {"EditZeileA", "EditZeileB", "EditWieOft", "OK", "Abbrechen"}},
        {[this] { windows.openWorkpiece(); }, {"EditLaenge", "EditBreite", "NichtAnzeigen", "OK"}},
        {[this] { windows.openZeroPoint(); }, {"Edit1", "Edit2", "Sichtbar", "OK", "Reset"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order.front().toStdString());
        // A new script for each row, so each opening prepares its line in the same place.
        editor.newScript();
        QStringList visited;
        QString firstTyped;
        whileShown = [&](QDialog& w) {
            QWidget* focus = shownWithFocus(w);
            ASSERT_NE(focus, nullptr);
            // The '7' lands in the first field; the result being "7" alone shows the typed digit
            // replaced the value the field opened with.
            QTest::keyClick(focus, '7');
            firstTyped = static_cast<QLineEdit*>(focus)->text();
            // One step more than the fields: for the line window 4 names give 5 visits, and the
            // last one shows Tab wrapping back to EditX.
            for (int i = 0; i <= c.order.size(); ++i) {
                visited << QApplication::focusWidget()->objectName();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            // Rejected so nothing is written between rows.
            w.reject();
        };
        // Workpiece and zero point open through their own window calls, not through openNew.
        c.open();
        EXPECT_EQ(visited, c.order + QStringList{c.order.front()});
        EXPECT_EQ(firstTyped, "7");
    }
}

// A window of fixed size shows its caption whole and offers only the close
// button in its title bar.
TEST_F(CommandWindowsTest, FixedWindowsShowTheirCaptionWholeWithCloseOnly)
{
    // All eleven windows are checked in turn.
    for (QDialog* w : std::initializer_list<QDialog*>{
             &windows.line(), &windows.positioning(), &windows.zInfeed(), &windows.arcClockwise(),
             &windows.arcCounterClockwise(), &windows.pause(), &windows.remark(), &windows.loop(),
             &windows.text(), &windows.workpiece(), &windows.zeroPoint()}) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        w->show();
        // The width must at least hold the caption as the title bar draws it.
        EXPECT_GE(w->width(), titleBarWidth(w->windowTitle()));
        // Equal minimum and maximum: the window cannot be resized.
        EXPECT_EQ(w->minimumSize(), w->maximumSize());
        const Qt::WindowFlags flags = w->windowFlags();
        // CustomizeWindowHint with only the close button hint leaves no minimize or maximize
        // button.
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint) && flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        w->hide();
    }
}

TEST_F(CommandWindowsTest, EditingKeepsTheNumberAndReplacesTheCommand)
{
    // The pause is the third line, so its number N002 must survive the edit.
    editor.replaceLines({"N000 G91", "N001 REM alt", "N002 G04 H500"});
    editor.select(2);
    whileShown = [this](QDialog&) {
        type(windows.pause().EditPause(), "250");
        // The keypad Enter works as OK as Return does elsewhere.
        QTest::keyClick(windows.pause().EditPause(), Qt::Key_Enter);
    };
    openers.openForEdit();
    EXPECT_EQ(editor.lines()[2], "N002 G04 H250");
    // Still three lines: the edit replaced the line in place, nothing was inserted.
    EXPECT_EQ(editor.count(), 3);
    // A written edit marks the script changed.
    EXPECT_TRUE(editor.Geaendert());

    // Abbrechen while editing changes nothing.
    editor.select(1);
    // The remark line is edited, then cancelled.
    whileShown = [this](QDialog&) {
        type(windows.remark().EditText(), "neu");
        windows.remark().cancelButton()->click();
    };
    openers.openForEdit();
    // The cancelled text "neu" appears nowhere; all three lines are as before.
    EXPECT_EQ(editor.lines(), (std::vector<std::string>{"N000 G91", "N001 REM alt", "N002 G04 H250"}));
}

// A "G01" line fills X and Y of the line window and Z of the Z infeed window,
// whichever of them it opens; the Z infeed keeps that for its next new line.
TEST_F(CommandWindowsTest, StraightLineFillsBothStraightWindows)
{
    editor.replaceLines({"N000 G91", "N001 G01  X10  Y5  Z0"});
    // A Z infeed value left from before, overwritten by opening the G01 line.
    windows.zInfeed().EditZ()->setText("-2");
    editor.select(1);
    whileShown = [](QDialog& w) { w.reject(); };
    openers.openForEdit();
    // X10 and Y5 make it a line, so only the line window shows.
    EXPECT_EQ(shownWindows, std::vector<QDialog*>{&windows.line()});
    // The line's Z 0 was put into the Z infeed window although that window did not open.
    EXPECT_EQ(windows.zInfeed().EditZ()->text(), "0");
}

// The remark field takes every key and leaves Enter to nobody; a zero point
// field does not take it either.
TEST_F(CommandWindowsTest, EnterInTheRemarkOrZeroPointDoesNotClose)
{
    bool stayedOpen = false;
    whileShown = [&](QDialog& w) {
        w.show();
        type(windows.remark().EditText(), "x");
        // Return in the remark is typed into the field, not taken as OK.
        QTest::keyClick(windows.remark().EditText(), Qt::Key_Return);
        stayedOpen = w.isVisible();
        w.reject();
    };
    openers.openNew(CommandDialog::REM);
    EXPECT_TRUE(stayedOpen);
    // The placeholder stayed empty, so the remark was not written.
    EXPECT_EQ(editor.lines().back(), "N001 ");

    whileShown = [&](QDialog& w) {
        w.show();
        // Return in the zero point field does not work as OK either.
        QTest::keyClick(windows.zeroPoint().Edit1(), Qt::Key_Return);
        stayedOpen = w.isVisible();
        w.reject();
    };
    windows.openZeroPoint();
    EXPECT_TRUE(stayedOpen);
    // No settings file was written, so the zero point was not stored.
    EXPECT_FALSE(QFile::exists(dir.filePath("tarvelo.ini")));
}

TEST_F(CommandWindowsTest, PastedLineBreakCannotSplitARemark)
{
    QLineEdit* field = windows.remark().EditText();
    field->setText("eins");
    // A text with a line break is refused whole: neither "zwei" nor "Zeilen" is kept.
    field->insert("zwei\nZeilen");
    // A lone carriage return is refused too.
    field->insert("\r");
    EXPECT_EQ(field->text(), "eins");
    // Text without a break is inserted as usual.
    field->insert(" zwei");
    EXPECT_EQ(field->text(), "eins zwei");
}

// Pasted, dropped or composed text keeps to the characters the keys allow,
// and is taken whole or not at all.
TEST_F(CommandWindowsTest, PastedTextKeepsToTheCharactersOfTheField)
{
    // Each row pastes into a field holding "5"; a paste is either taken whole or leaves the "5".
    const struct {
        QLineEdit* field;
        const char* pasted;
        const char* kept;
    } cases[] = {
        {windows.line().EditX(), "1\n2", "5"},
        {windows.line().EditX(), "12", "512"},
        {windows.arcClockwise().EditAW(), "9 0", "5"},
        {windows.text().EditHoehe(), "12 34", "5"},
        {windows.text().EditText(), "Ab\"c", "5"},
        {windows.zeroPoint().Edit1(), "1\t2", "5"},
        {windows.workpiece().EditLaenge(), "-2", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field->objectName().toStdString() + " " + c.pasted);
        c.field->setText("5");
        QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        // Shift+Insert is the line edit's paste key.
        QTest::keyClick(c.field, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(c.field->text().toStdString(), c.kept);
    }
}

// A decimal point, typed on the keyboard or the keypad or pasted, is the comma
// it means: "-0.5" in the Z infeed is half a millimetre, never "-05" (five).
// What the program puts into a field is shown as it is.
TEST_F(CommandWindowsTest, ADecimalPointIsTakenAsTheComma)
{
    whileShown = [this](QDialog&) {
        TFormZV& w = windows.zInfeed();
        type(w.EditZ(), "-0.5");
        EXPECT_EQ(w.EditZ()->text(), "-0,5");
        // -0,5 mm on Z is -2 pulses, four per millimetre.
        EXPECT_EQ(w.ZTakt()->text(), "-2");
        w.okButton()->click();
    };
    openers.openNew(CommandDialog::ZVorschub);
    // The comma is what reaches the script.
    EXPECT_EQ(editor.lines().back(), "N001 G01  X0  Y0  Z-0,5");

    QLineEdit* x = windows.line().EditX();
    x->clear();
    QTest::keyClick(x, '1');
    // The keypad period is turned into the comma too.
    QTest::keyClick(x, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClick(x, '5');
    EXPECT_EQ(x->text(), "1,5");

    for (const char* pasted : {"-0.75", ".5"}) {
        SCOPED_TRACE(pasted);
        QLineEdit* z = windows.positioning().EditZ();
        z->setText("");
        QApplication::clipboard()->setText(QString::fromLatin1(pasted));
        QTest::keyClick(z, Qt::Key_Insert, Qt::ShiftModifier);
        // Each pasted point becomes the comma, ".5" included: it comes as ",5".
        EXPECT_EQ(z->text(), QString::fromLatin1(pasted).replace('.', ','));
    }

    x->setText("1.5"); // as a hand-edited line brings it: seen, not mended in silence
    // Text the program sets is not mended: the point stays.
    EXPECT_EQ(x->text(), "1.5");
}

// A refused OK leaves the window open with its input and the keyboard in the
// field the user left, however the box or the click on OK moved the focus.
TEST_F(CommandWindowsTest, ARefusalGivesTheFocusBackToTheFieldItLeft)
{
    const struct {
        CommandDialog dialog;
        std::function<QLineEdit*()> field;
        const char* refusal;
    } cases[] = {
        {CommandDialog::Line, [this] { return windows.line().EditY(); }, "X und Y=0 macht keinen Sinn!"},
        {CommandDialog::ZVorschub, [this] { return windows.zInfeed().EditZ(); }, "Z=0 macht keinen Sinn!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        editor.newScript();
        prompter.messages.clear();
        QWidget* focusAfter = nullptr;
        bool openAfter = false;
        QString textAfter;
        whileShown = [&](QDialog& w) {
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
            // The user's field takes the focus before the refused value is typed.
            c.field()->setFocus(Qt::TabFocusReason);
            type(c.field(), "0");
            // The box is a window of its own: while it shows, the dialog has no focus.
            prompter.onAsk = [] {
                // Clears the focus as a real message box would while it shows.
                if (QWidget* focused = QApplication::focusWidget())
                    focused->clearFocus();
            };
            // The common window type gives the OK button whichever dialog is shown.
            auto* ok = static_cast<CommandWindow&>(w).okButton();
            // A mouse click, unlike click(), lets the button take the focus on press as a real
            // click does.
            QTest::mouseClick(ok, Qt::LeftButton);
            // Reset so later prompts leave the focus alone.
            prompter.onAsk = nullptr;
            openAfter = w.isVisible();
            focusAfter = QApplication::focusWidget();
            textAfter = c.field()->text();
            w.reject();
        };
        openers.openNew(c.dialog);
        ASSERT_EQ(messageTexts(prompter), std::vector<std::string>{c.refusal});
        EXPECT_TRUE(openAfter);
        // The focus is back in the field the user left, not on OK or nowhere.
        EXPECT_EQ(focusAfter, c.field());
        // The refused input stays as typed.
        EXPECT_EQ(textAfter, "0");
    }
}

// A number that fits the field's characters but not a script line is refused
// with a message, not snapped to the last pulse count nor written.
TEST_F(CommandWindowsTest, OverlongOrEmptiedNumbersAreRefusedNotWritten)
{
    const std::string tooLarge = "Der Wert bei \"X\" ist zu gro\u00DF f\u00FCr eine Programmzeile. "
                                 "Bitte einen kleineren Wert eingeben.";
    // A thousand digits pass the field's key rules but no script line can hold them.
    const QString thousandDigits(1000, QLatin1Char('7'));
    whileShown = [&](QDialog&) {
        TFormLine& w = windows.line();
        w.EditX()->setText("2");
        QApplication::clipboard()->setText(thousandDigits);
        // The paste joins the "2" already there: 1001 characters.
        QTest::keyClick(w.EditX(), Qt::Key_Insert, Qt::ShiftModifier);
        leave(w.EditX());
        EXPECT_EQ(w.EditX()->text().size(), 1001); // not snapped away
        w.okButton()->click();
        ASSERT_EQ(messageTexts(prompter), std::vector<std::string>{tooLarge});
        // Cancelling removes the placeholder, as the check after openNew confirms.
        w.cancelButton()->click();
    };
    openers.openNew(CommandDialog::Line);
    EXPECT_EQ(editor.lines(), std::vector<std::string>{"N000 G91"});

    prompter.messages.clear();
    whileShown = [&](QDialog&) {
        ArcWindow& w = windows.arcClockwise();
        // Sixteen digits of radius are still refused as too large.
        w.EditRadius()->setText("1000000000000000");
        w.okButton()->click();
        w.cancelButton()->click();
    };
    openers.openNew(CommandDialog::KreisRechts);
    EXPECT_EQ(messageTexts(prompter),
              std::vector<std::string>{"Der Wert bei \"Radius\" ist zu gro\u00DF f\u00FCr eine "
                                       "Programmzeile. Bitte einen kleineren Wert eingeben."});
    EXPECT_EQ(editor.lines(), std::vector<std::string>{"N000 G91"});

    prompter.messages.clear();
    whileShown = [&](QDialog&) {
        TFormText& w = windows.text();
        type(w.EditText(), "AB");
        // An emptied height cannot be written, so Return in it is refused with the range.
        w.EditHoehe()->clear();
        QTest::keyClick(w.EditHoehe(), Qt::Key_Return);
        w.cancelButton()->click();
    };
    openers.openNew(CommandDialog::Text);
    EXPECT_EQ(messageTexts(prompter),
              std::vector<std::string>{
                  "Bitte die Schrifth\u00F6he in ganzen Millimetern von 0 bis 999999999 angeben!"});
    EXPECT_EQ(editor.lines(), std::vector<std::string>{"N000 G91"});

    // A zero point the next start would read as 5 is not stored.
    prompter.messages.clear();
    whileShown = [&](QDialog& dialog) {
        // Twenty-five ones fit the field's characters but are outside 0 to 500.
        type(windows.zeroPoint().Edit1(), QString(25, QLatin1Char('1')));
        windows.zeroPoint().okButton()->click();
        // The window was not accepted, so no settings were stored.
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    };
    windows.openZeroPoint();
    EXPECT_EQ(messageTexts(prompter),
              std::vector<std::string>{"Bitte f\u00FCr X eine ganze Zahl von 0 bis 500 angeben!"});
    EXPECT_FALSE(QFile::exists(dir.filePath("tarvelo.ini")));
}

TEST_F(CommandWindowsTest, ZInfeedShowsTheHeightBeforeTheEditedLine)
{
    // The edited line is the first infeed, Z-1; the second adds Z-2.
    editor.replaceLines({"N000 G91", "N001 G01  X0  Y0  Z-1", "N002 G01  X0  Y0  Z-2"});
    for (const bool ok : {false, true}) {
        // The readout starts at -3 before each opening, whether the last one was cancelled or
        // written.
        preview.values.zPosmm = "-3";
        editor.select(1);
        std::string whileOpen;
        whileShown = [&](QDialog& w) {
            w.show();
            // While the window is open it shows -3 with the edited line's Z-1 taken away: -2.
            whileOpen = preview.values.zPosmm;
            if (ok) {
                type(windows.zInfeed().EditZ(), "-2");
                windows.zInfeed().okButton()->click();
            } else {
                windows.zInfeed().cancelButton()->click();
            }
        };
        openers.openForEdit();
        EXPECT_EQ(whileOpen, "-2");
        // Abbrechen restores -3; OK with -2 gives -2 + -2 = -4.
        EXPECT_EQ(preview.values.zPosmm, ok ? "-4" : "-3");
    }
    // Only the second pass, the one with OK, wrote the line.
    EXPECT_EQ(editor.lines()[1], "N001 G01  X0  Y0  Z-2");
    // OK drew the gauge: white, then the black bar 12 pixels below the middle.
    const auto lines = preview.recording.lines();
    // Two lines recorded: the white one and the black bar.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].y2, 153 + 12);
}

TEST_F(CommandWindowsTest, LoopIsPaddedWrittenAndRedrawn)
{
    remarks(6);
    whileShown = [this](QDialog&) {
        TFormWiederhol& w = windows.loop();
        // 150 goes beyond what the count field holds and is held at 99.
        type(w.EditWieOft(), "150");
        EXPECT_EQ(w.EditWieOft()->text(), "99");
        // 0 is raised to 1 at once.
        type(w.EditWieOft(), "0");
        EXPECT_EQ(w.EditWieOft()->text(), "1");
        // Two steps up from 1 make 3.
        w.UpDownWieOft()->upButton()->click();
        w.UpDownWieOft()->upButton()->click();
        EXPECT_EQ(w.EditWieOft()->text(), "3");
        type(w.EditZeileA(), "1");
        type(w.EditZeileB(), "5");
        QTest::keyClick(w.EditZeileB(), Qt::Key_Return);
        // Return pads the start line to three digits before writing.
        EXPECT_EQ(w.EditZeileA()->text(), "001");
    };
    openers.openNew(CommandDialog::Wiederhol);
    // After remarks(6) the loop is line N006.
    EXPECT_EQ(editor.lines().back(), "N006 L00 A N001  B N005  W3");
    // The loop is redrawn by a whole pass.
    EXPECT_EQ(preview.passes, 1);
}

TEST_F(CommandWindowsTest, ArcPresetsFillTheAnglesAndOkDrawsTheArc)
{
    remarks(3);
    preview.values.xPos = 300;
    preview.values.yPos = 100;
    whileShown = [this](QDialog&) {
        TFormKreisLinks& w = windows.arcCounterClockwise();
        // Preset index 3 fills start 90 and end 360; preset index 0 then replaces them with 360
        // and 270.
        w.preset(3)->click();
        EXPECT_EQ(w.EditAW()->text(), "90");
        EXPECT_EQ(w.EditEW()->text(), "360");
        w.preset(0)->click();
        type(w.EditRadius(), "5");
        // Return in the end angle works as OK.
        QTest::keyClick(w.EditEW(), Qt::Key_Return);
    };
    openers.openNew(CommandDialog::KreisLinks);
    EXPECT_EQ(editor.lines().back(), "N003 G03  R5  AW360  EW270");
    // The arc moves the readouts by -25 in X and +25 in Y: 5 mm each way at 5 units per
    // millimetre, as in the line test.
    EXPECT_EQ(preview.values.xPos, 275);
    EXPECT_EQ(preview.values.yPos, 125);
}

// Clockwise preset 1 (top to right) and counter-clockwise preset 4 (right to
// top) cover the same quarter; their pictures mark where each starts.
TEST_F(CommandWindowsTest, ArcPresetPicturesMarkTheStart)
{
    // Both icons are rendered at 22 by 22 pixels to compare them pixel by pixel.
    const QImage cw = windows.arcClockwise().preset(0)->icon().pixmap(22, 22).toImage();
    const QImage ccw = windows.arcCounterClockwise().preset(3)->icon().pixmap(22, 22).toImage();
    ASSERT_EQ(cw.size(), QSize(22, 22));
    EXPECT_NE(cw, ccw);
    // A pixel counts as dark when it is almost opaque and its lightness is under 80.
    const auto dark = [](const QImage& image, int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.alpha() > 200 && c.lightness() < 80;
    };
    // The start dots: the top of the circle for clockwise, its right side for counter-clockwise.
    EXPECT_TRUE(dark(cw, 11, 4));
    // (18, 11) is on the right side of the 22-pixel picture, halfway down.
    EXPECT_TRUE(dark(ccw, 18, 11));
}

TEST_F(CommandWindowsTest, TextHeightIsHeldOnLeavingButWrittenAsTypedOnEnter)
{
    remarks(3);
    whileShown = [this](QDialog& dialog) {
        dialog.show();
        TFormText& w = windows.text();
        // 150 is held at 100 only when the field is left.
        type(w.EditHoehe(), "150");
        leave(w.EditHoehe());
        EXPECT_EQ(w.EditHoehe()->text(), "100");
        // The infeed field raises 0 to 1 right away.
        type(w.EditZustellen(), "0");
        EXPECT_EQ(w.EditZustellen()->text(), "1");
        type(w.EditText(), "Ab");
        // A height typed and then taken with Return is written as typed: H5.
        type(w.EditHoehe(), "5");
        QTest::keyClick(w.EditHoehe(), Qt::Key_Return);
    };
    openers.openNew(CommandDialog::Text);
    // A2 is the spacing the window starts with, the infeed 1 from above.
    EXPECT_EQ(editor.lines().back(), "N003 GT0 H5 Z1 A2 \"Ab\"");
    EXPECT_EQ(preview.passes, 1);
}

TEST_F(CommandWindowsTest, ZeroPointWindowFeedsThePreviewStoresOnOkAndResets)
{
    TFormNullpunkt& w = windows.zeroPoint();
    whileShown = [&](QDialog&) {
        // Typing updates the preview's zero point at once.
        type(w.Edit1(), "12");
        EXPECT_EQ(values.nullPunktX, 12);
        type(w.Edit2(), "");
        EXPECT_EQ(values.nullPunktY, 5); // no number: the up-down keeps its place
        int yDrawn = 0;
        // Records Y when the background redraws, to prove the redraw comes after the step.
        preview.onBackgroundRedraw = [&] { yDrawn = values.nullPunktY; };
        QTest::mouseClick(w.UpDown2()->downButton(), Qt::LeftButton);
        EXPECT_EQ(w.Edit2()->text(), "4");
        EXPECT_EQ(yDrawn, 4); // drawn after the step
        preview.onBackgroundRedraw = nullptr;
        // Only the step redrew the background; typing in the fields did not.
        EXPECT_EQ(preview.backgroundRedraws, 1);
        // Unticking Sichtbar hides the zero point and redraws once more.
        QTest::mouseClick(w.Sichtbar(), Qt::LeftButton);
        EXPECT_FALSE(values.nullPunktAnzeigen);
        EXPECT_EQ(preview.backgroundRedraws, 2);
        QTest::keyClick(w.Edit1(), Qt::Key_Return); // not taken here
        w.okButton()->click();
    };
    windows.openZeroPoint();
    MachineSettings ignored;
    // Reads back what OK stored; the machine settings it also fills are not needed here.
    const StartSettings stored = loadAllSettings(iniPath(), ignored);
    EXPECT_EQ(stored.zeroPoint.x, "12");
    EXPECT_EQ(stored.zeroPoint.y, "4");
    EXPECT_FALSE(stored.zeroPoint.visible);
    EXPECT_EQ(preview.passes, 1); // the button redraws afterwards

    // Reset is pressed at once after opening the window again.
    whileShown = [&](QDialog&) { w.resetButton()->click(); };
    windows.openZeroPoint();
    EXPECT_EQ(w.Edit1()->text(), "5");
    EXPECT_EQ(w.Edit2()->text(), "5");
    EXPECT_EQ(values.nullPunktX, 5);
    // Reset also resets the preview's view.
    EXPECT_EQ(preview.viewResets, 1);
    // Reset alone stores nothing; the file still has the 12 from OK.
    EXPECT_EQ(loadAllSettings(iniPath(), ignored).zeroPoint.x, "12"); // stored only by OK
}

TEST_F(CommandWindowsTest, WorkpieceSizeIsWholeMillimetres)
{
    TFormWerkstueck& w = windows.workpiece();
    whileShown = [&](QDialog&) {
        // 2,5 is not a whole number of millimetres, so the Return below is refused.
        type(w.EditLaenge(), "2,5");
        w.NichtAnzeigen()->setChecked(false);
        QTest::keyClick(w.EditLaenge(), Qt::Key_Return);
        // A refused workpiece size draws nothing.
        EXPECT_EQ(preview.passes, 0);
        type(w.EditLaenge(), "30");
        w.okButton()->click();
    };
    windows.openWorkpiece();
    EXPECT_EQ(messageTexts(prompter),
              std::vector<std::string>{"Bitte die Länge in ganzen Millimetern angeben!"});
    // The size is kept as the text typed.
    EXPECT_EQ(values.werkstueckLaenge, "30");
    EXPECT_FALSE(values.werkstueckNichtAnzeigen);
    // Only the accepted size redrew the preview.
    EXPECT_EQ(preview.passes, 1);
}

TEST_F(CommandWindowsTest, NothingOpensWhileAJobRuns)
{
    editor.replaceLines({"N000 G91", "N001 G04 H5"});
    editor.select(1);
    // With the job marked active, none of the four openers below shows a window.
    editor.setAktiv(true);
    openers.openNew(CommandDialog::Line);
    openers.openForEdit();
    windows.openWorkpiece();
    windows.openZeroPoint();
    EXPECT_TRUE(shownWindows.empty());
    // Nothing was inserted either.
    EXPECT_EQ(editor.count(), 2);
}

// Every command a window writes saves, loads back and edits back unchanged.
TEST_F(CommandWindowsTest, EveryWrittenCommandRoundTripsThroughAFileAndItsWindow)
{
    const struct {
        CommandDialog dialog;
        std::function<void()> enter;
    } commands[] = {
        {CommandDialog::Line, [this] { windows.line().EditX()->setText("2,5"); windows.line().EditY()->setText("-1"); }},
        {CommandDialog::Positionierung, [this] { windows.positioning().EditX()->setText("3"); windows.positioning().EditZ()->setText("5"); }},
        {CommandDialog::ZVorschub, [this] { windows.zInfeed().EditZ()->setText("-1,3"); }},
        {CommandDialog::KreisRechts, [this] { windows.arcClockwise().EditRadius()->setText("12,5"); windows.arcClockwise().preset(2)->click(); }},
        {CommandDialog::KreisLinks, [this] { windows.arcCounterClockwise().EditRadius()->setText("3"); }},
        {CommandDialog::Pause, [this] { windows.pause().EditPause()->setText("500"); }},
        {CommandDialog::REM, [this] { windows.remark().EditText()->setText("Bohrung  ÄÖÜ ß \"zwei\""); }},
        {CommandDialog::Text, [this] { windows.text().EditText()->setText("Tarvelo 1.0 = +-"); }},
        {CommandDialog::Wiederhol, [this] { windows.loop().EditZeileA()->setText("1"); windows.loop().EditZeileB()->setText("3"); }},
    };
    // Each command is written in turn, so they get N001 to N009.
    for (const auto& c : commands) {
        whileShown = [&](QDialog& w) {
            c.enter();
            w.findChild<QPushButton*>(c.dialog == CommandDialog::Text ? "ColorButton1" : "OK")->click();
        };
        openers.openNew(c.dialog);
    }
    // The streamed text is only read when the assertion fails, that is when there is a message to
    // show.
    ASSERT_TRUE(prompter.messages.empty()) << prompter.messages[0].text;
    const std::vector<std::string> written = editor.lines();
    // The header plus nine commands.
    ASSERT_EQ(written.size(), 10u);
    EXPECT_EQ(written[1], "N001 G01  X2,478  Y-1  Z0");
    EXPECT_EQ(written[3], "N003 G01  X0  Y0  Z-1,25");
    // -1,3 is snapped to whole pulses: -1,25 at four pulses per millimetre.
    EXPECT_EQ(written[4], "N004 G02  R12,478  AW180  EW270");

    const std::string path = dir.filePath("rund.cnc").toStdString();
    // Written in Windows-1252, the remark's umlauts, ß and quotes must come back unchanged.
    writeScriptFile(path, written, TextEncoding::Windows1252);
    EXPECT_EQ(readScriptFile(path).lines, written);

    // Each line opens in its window and OK writes it back as it was.
    editor.replaceLines(readScriptFile(path).lines);
    for (int i = 1; i < editor.count(); ++i) {
        editor.select(i);
        whileShown = [](QDialog& w) {
            // The text window writes with ColorButton1, every other with OK.
            w.findChild<QPushButton*>(w.findChild<QPushButton*>("ColorButton1") ? "ColorButton1" : "OK")->click();
        };
        openers.openForEdit();
        // OK on an unchanged window writes the line back exactly as read.
        EXPECT_EQ(editor.lines()[static_cast<std::size_t>(i)], written[static_cast<std::size_t>(i)]);
    }
    EXPECT_TRUE(prompter.messages.empty());
}

} // namespace
} // namespace tarvelo::testing
