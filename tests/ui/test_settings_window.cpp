// The settings window: live fields, key filters, the status display, the
// hold-to-run motor buttons, OK and Abbrechen. The window's port work runs on
// its machine thread, in virtual time; settle() waits for it and shows what
// came back.
#include "core/ini_file.h"
#include "core/machine_settings.h"
#include "machine/clock.h"
#include "machine/simulated_machine.h"
#include "scripted_prompter.h"
#include "ui/setup_windows/SettingsWindow.h"
#include "ui/machine_bridge/MachineWorker.h"
#include "ui/widgets/HoldButton.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tarvelo::testing {
namespace {

// Records every write; reads give a settable status byte.
class BenchPort final : public Port {
public:
    // Writes are kept in order as address and value pairs, so tests compare whole sequences such
    // as a run value followed by 0.
    void write(int address, int value) override { writes.emplace_back(address, value); }
    // Each read logs its address and returns status, 120 unless a test sets it.
    int read(int address) override
    {
        reads.push_back(address);
        return status;
    }
    std::string describe() const override { return "Prüfstand"; }

    std::vector<std::pair<int, int>> writes;
    std::vector<int> reads;
    int status = 120;
};

class EinstellungenTest : public ::testing::Test {
protected:
    // form is declared last, so dir, settings, port, clock, prompter and state, all handed to it
    // or used by iniPath, are built before it and destroyed after it.
    EinstellungenTest() : form({settings, port, clock, prompter, state}, iniPath()) {}

    std::string iniPath() const { return dir.filePath("tarvelo.ini").toStdString(); }
    // Port work runs on the worker's thread; waiting until it is idle and then processing events
    // delivers its results to the widgets before the test reads them.
    void settle()
    {
        form.worker().thread().waitIdle();
        QCoreApplication::processEvents();
    }
    // A combo box field is edited through its line edit, any other field is cast directly, and a
    // field of neither kind gives null.
    QLineEdit* edit(Setting s) const
    {
        if (auto* combo = qobject_cast<QComboBox*>(form.field(s)))
            return combo->lineEdit();
        return qobject_cast<QLineEdit*>(form.field(s));
    }

    QTemporaryDir dir;
    MachineSettings settings;
    VirtualClock clock;
    JobState state;
    BenchPort port;
    ScriptedPrompter prompter;
    TFormEinstellungen form;
};

TEST_F(EinstellungenTest, TypedTextsAreTheLiveSettingsAndKeyFiltersDiscardTheRest)
{
    struct Row { Setting s; const char* typed; const char* result; };
    // Each row clears the field and types key by key; digit fields drop letters, blanks, the minus
    // and the point, while travel fields keep digits and the comma and turn a point into a comma,
    // so "0.04a" ends as "0,04".
    const Row rows[] = {
        {Setting::XRe, "1a6", "16"},          // combo box: letters discarded
        {Setting::PortAdresse, "6x32", "632"},
        {Setting::XSens, "6.0", "60"},        // the point too
        {Setting::SignalPause, "-300", "300"},
        {Setting::Sonder2, "4 ", "4"},
        {Setting::XTakt, "0.04a", "0,04"},    // travel: digits and the comma, a point is one
        {Setting::ZTakt, "0,25", "0,25"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(settingInfo(r.s).name);
        edit(r.s)->clear();
        QTest::keyClicks(edit(r.s), QString::fromLatin1(r.typed));
        EXPECT_EQ(settings.text(r.s), r.result);
        EXPECT_EQ(form.fieldText(r.s).toStdString(), r.result);
    }
    // Ctrl+V types nothing into a filtered field.
    QTest::keyClick(edit(Setting::YSens), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(settings.text(Setting::YSens), "88");
}

// Pasting (Shift+Insert here) must not slip past the key filter: a blank or a
// line break is refused whole, in the digits-only and in the travel fields.
TEST_F(EinstellungenTest, PastedTextKeepsToTheCharactersOfTheField)
{
    struct Row { Setting s; const char* before; const char* pasted; const char* result; };
    // A paste is taken whole or not at all: "12 34" is refused rather than filtered to "1234",
    // while "34" lands after "200" as "20034".
    const Row rows[] = {
        {Setting::SignalPause, "200", "12 34", "200"},
        {Setting::SignalPause, "200", "12\n34", "200"},
        {Setting::XTakt, "0", "0,25\n", "0"},
        {Setting::YTakt, "", "0.25", "0,25"}, // a pasted point is the comma
        {Setting::XRe, "1", "1b2", "1"},
        {Setting::SignalPause, "200", "34", "20034"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(settingInfo(r.s).name) + " " + r.pasted);
        form.setFieldText(r.s, QString::fromLatin1(r.before));
        QApplication::clipboard()->setText(QString::fromLatin1(r.pasted));
        QTest::keyClick(edit(r.s), Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(form.fieldText(r.s).toStdString(), r.result);
        EXPECT_EQ(settings.text(r.s), r.result);
    }
}

// Keys reach a combo box, not its line edit; what is pasted there or into a
// field must be digits too.
TEST_F(EinstellungenTest, PortAndDirectionBoxesTakeOnlyDigitsTypedOrPasted)
{
    // For each box, typed "1b2" loses the letter, pasted "63q2" is refused whole and a pasted "3"
    // is added, so the setting ends as "123".
    for (Setting s : {Setting::PortAdresse, Setting::XRe, Setting::ZAb}) {
        SCOPED_TRACE(settingInfo(s).name);
        auto* combo = qobject_cast<QComboBox*>(form.field(s));
        ASSERT_NE(combo, nullptr);
        combo->setEditText(QString());
        QTest::keyClicks(combo, "1b2");
        EXPECT_EQ(combo->currentText(), "12");
        QApplication::clipboard()->setText("63q2");
        QTest::keyClick(combo, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(combo->currentText(), "12");
        QApplication::clipboard()->setText("3");
        QTest::keyClick(combo, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(settings.text(s), "123");
    }
    QApplication::clipboard()->setText("12 34");
    edit(Setting::SignalPause)->setText("5");
    QTest::keyClick(edit(Setting::SignalPause), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(settings.text(Setting::SignalPause), "5");
}

TEST_F(EinstellungenTest, StatusRegisterFollowsThePortAddress)
{
    // The status field shows the port address plus one, "632" giving "633"; the first combo entry
    // sets "888", giving "889".
    edit(Setting::PortAdresse)->clear();
    EXPECT_EQ(form.Statusregister()->text(), "889"); // an empty text converts to nothing
    QTest::keyClicks(edit(Setting::PortAdresse), "632");
    EXPECT_EQ(form.Statusregister()->text(), "633");
    auto* combo = qobject_cast<QComboBox*>(form.field(Setting::PortAdresse));
    combo->setCurrentIndex(0);
    EXPECT_EQ(form.Statusregister()->text(), "889");
    EXPECT_EQ(settings.text(Setting::PortAdresse), "888");
    EXPECT_TRUE(form.Statusregister()->isReadOnly());
}

TEST_F(EinstellungenTest, LiveDisplayComparesTheReadingAsTextWithSensorNull)
{
    const auto colour = [&] { return form.SensWert()->palette().color(QPalette::WindowText); };
    struct Row { int status; const char* neutral; const char* caption; bool green; };
    // The reading is compared as text: 120 against "120" is green, 121 is not, and "0120" fails
    // though its number is equal; every mismatch is dark red.
    const Row rows[] = {{120, "120", "120", true}, {121, "120", "121", false},
                        {120, "0120", "120", false}};
    for (const Row& r : rows) {
        port.status = r.status;
        settings.setText(Setting::SensorNull, r.neutral);
        form.Timer1Timer();
        settle();
        EXPECT_EQ(form.SensWert()->text().toStdString(), r.caption);
        EXPECT_EQ(colour() == QColor(0, 128, 0), r.green) << r.status << " " << r.neutral;
        EXPECT_EQ(colour() == QColor(128, 0, 0), !r.green);
    }
    // Reads go to the address in the Statusregister field, not the port address; with that field
    // empty, the display shows "-".
    EXPECT_EQ(port.reads.back(), 889); // the address of the Statusregister field
    form.Statusregister()->clear();
    form.Timer1Timer();
    settle();
    EXPECT_EQ(form.SensWert()->text(), "-");

    // Showing the form starts the 25 ms timer; closing it stops the timer.
    form.show();
    EXPECT_TRUE(form.Timer1().isActive());
    EXPECT_EQ(form.Timer1().interval(), 25);
    form.close();
    EXPECT_FALSE(form.Timer1().isActive());
}

TEST_F(EinstellungenTest, MotorButtonsRunWhileHeldAndStopOnEveryWayOfLettingGo)
{
    settings.setText(Setting::SensorNull, "120");
    form.show();
    HoldButton* zurueck = form.motorButton(Setting::YZurueck);
    ASSERT_EQ(zurueck->text(), "Zurück");
    EXPECT_EQ(zurueck->toolTip(), "Hier drücken um zu testen");

    using W = std::vector<std::pair<int, int>>;
    // Pressing writes the YZurueck direction value once to port 888; releasing writes 0.
    QTest::mousePress(zurueck, Qt::LeftButton);
    settle();
    EXPECT_EQ(port.writes, (W{{888, 32}})); // exactly the direction value
    QTest::mouseRelease(zurueck, Qt::LeftButton);
    settle();
    EXPECT_EQ(port.writes, (W{{888, 32}, {888, 0}}));

    // Lost releases: the pointer leaves, the window is deactivated or hidden.
    port.writes.clear();
    HoldButton* rechts = form.motorButton(Setting::XRe);
    QTest::mousePress(rechts, Qt::LeftButton);
    // Three lost releases in turn: releasing outside the button, a Leave event while held, and
    // closing the window while held; each run value is followed by a 0.
    QTest::mouseMove(rechts, QPoint(-20, -20));
    QTest::mouseRelease(rechts, Qt::LeftButton, {}, QPoint(-20, -20));
    QTest::mousePress(form.motorButton(Setting::ZAb), Qt::LeftButton);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form.motorButton(Setting::ZAb), &leave);
    QTest::mousePress(form.motorButton(Setting::XLi), Qt::LeftButton);
    form.close();
    settle();
    EXPECT_EQ(port.writes, (W{{888, 8}, {888, 0}, {888, 2}, {888, 0}, {888, 4}, {888, 0}}));

    // A direction that is no number writes nothing and says why.
    port.writes.clear();
    // With an empty YVor, the press writes nothing and gives one message, but the release still
    // writes the stopping 0.
    settings.setText(Setting::YVor, "");
    form.show();
    QTest::mousePress(form.motorButton(Setting::YVor), Qt::LeftButton);
    settle();
    EXPECT_TRUE(port.writes.empty());
    ASSERT_EQ(prompter.messages.size(), 1u);
    QTest::mouseRelease(form.motorButton(Setting::YVor), Qt::LeftButton);
    settle();
    EXPECT_EQ(port.writes, (W{{888, 0}}));
}

TEST_F(EinstellungenTest, BacklashExplanation)
{
    form.button("SpindelspielZBtn")->click();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "Tarvelo");
    EXPECT_EQ(prompter.messages[0].icon, PromptIcon::Information);
    // The text uses "\n\r" pairs, which the message box shows as single breaks.
    EXPECT_EQ(prompter.messages[0].text,
              "Der hier anzugebende Wert entspricht der  Anzahl der Sensorimpulse\n\r"
              "welche bei einer Drehrichtungsänderung hinzugegeben werden sollen\n\r"
              "um das Spindelspiel zu kompensieren.");
}

TEST_F(EinstellungenTest, OkStoresCancelRereadsCloseDoesNeither)
{
    form.show();
    // SignalPause "0" is refused with a note, the window stays open and no ini file is written;
    // showSettings first copies the value into the fields.
    settings.setText(Setting::SignalPause, "0");
    form.showSettings();
    form.findChild<QPushButton*>("ColorButton1")->click();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "Sensorpause von \"0\" ist nicht zulässig!");
    EXPECT_EQ(prompter.messages[0].caption, "Hinweis!");
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(std::filesystem::exists(iniPath()));

    // The check goes by text, so "00" passes where "0" did not; OK then writes the ini file and
    // hides the window.
    QTest::keyClicks(edit(Setting::SignalPause), "0"); // "00" passes
    form.findChild<QPushButton*>("ColorButton1")->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(IniFile(iniPath()).readString("Portadresse", "SignalPause", ""), "00");
    EXPECT_EQ(IniFile(iniPath()).readString("X-Achse", "xTakt-Weg", ""), "0,04347826087");

    // Typed and closed by the title bar: still in effect, not stored.
    form.show();
    edit(Setting::XRe)->clear();
    QTest::keyClicks(edit(Setting::XRe), "64");
    // Closing by the title bar keeps the typed "64" live, while the ini file still holds "8".
    form.close();
    EXPECT_EQ(settings.text(Setting::XRe), "64");
    EXPECT_EQ(IniFile(iniPath()).readString("X-Achse", "xRechts", ""), "8");

    // Abbrechen brings the stored values back into settings and fields.
    form.show();
    // Abbrechen rereads the ini file, so setting and field both return to "8".
    form.findChild<QPushButton*>("ColorButton2")->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(settings.text(Setting::XRe), "8");
    EXPECT_EQ(form.fieldText(Setting::XRe), "8");
}

} // namespace
} // namespace tarvelo::testing
