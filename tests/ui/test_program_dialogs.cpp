// The command windows plugged into the running program: the buttons and the
// double click on the list open the real windows, modally, over the main window.
#include "main_window_fixture.h"

#include "ui/command_windows/LineWindow.h"
#include "ui/command_windows/ZeroPointWindow.h"
#include "ui/command_windows/WorkpieceWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace tarvelo::testing {
namespace {

class ProgramDialogsTest : public MainWindowTest {
protected:
    // After the start, which loads the settings file.
    void configure()
    {
        settings.setText(Setting::XTakt, "0,04347826087");
        settings.setText(Setting::YTakt, "0,04347826087");
        settings.setText(Setting::ZTakt, "0,25");
    }

    // Runs act on the modal window that start opens, then returns what was open.
    QWidget* whileModal(const std::function<void()>& start, const std::function<void(QWidget*)>& act)
    {
        QWidget* seen = nullptr;
        QTimer timer; // gone with this call, so it never fires into a later one
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            seen = QApplication::activeModalWidget();
            if (seen)
                act(seen);
            // Whatever happened, no window may stay open and block the test.
            if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                open->reject();
        });
        timer.start(0);
        start();
        return seen;
    }
};

TEST_F(ProgramDialogsTest, ButtonAddsALineAndDoubleClickEditsIt)
{
    Window w = start();
    configure();
    w.resetCounts();
    QWidget* shown = whileModal([&] { w->commandButton("ColorButton12")->click(); },
                                [](QWidget* dialog) {
                                    auto* line = qobject_cast<TFormLine*>(dialog);
                                    ASSERT_TRUE(line);
                                    EXPECT_EQ(line->windowTitle(), " Linie");
                                    line->EditX()->setText("10");
                                    QTest::keyClick(line->EditY(), Qt::Key_Return);
                                });
    ASSERT_TRUE(qobject_cast<TFormLine*>(shown));
    EXPECT_EQ(shown->parentWidget(), &*w);
    EXPECT_EQ(w.editor().lines(), (std::vector<std::string>{"N000 G91", "N001 G01  X10  Y0  Z0"}));
    EXPECT_EQ(w.neuZeichnen(), 1); // the first element is drawn by a whole pass

    w.editor().select(1);
    QString xSeen;
    whileModal(
        [&] {
            const QRect item = w->ListBox1()->visualItemRect(w->ListBox1()->item(1));
            QTest::mouseDClick(w->ListBox1()->viewport(), Qt::LeftButton, {}, item.center());
        },
        [&](QWidget* dialog) {
            auto* line = qobject_cast<TFormLine*>(dialog);
            ASSERT_TRUE(line);
            xSeen = line->EditX()->text();
            line->cancelButton()->click();
        });
    EXPECT_EQ(xSeen, "10");
    EXPECT_FALSE(w.editor().Aendern());
    EXPECT_EQ(w.editor().count(), 2);
}

TEST_F(ProgramDialogsTest, WorkpieceAndZeroPointButtonsOpenTheirWindows)
{
    Window w = start();
    QWidget* workpiece = whileModal([&] { w->commandButton("ColorButton4")->click(); },
                                    [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    EXPECT_TRUE(qobject_cast<TFormWerkstueck*>(workpiece));

    w.panel().zeroPointAndWorkpiece().nullPunktX = 40; // as read from the settings file
    QString xSeen;
    QWidget* zeroPoint = whileModal([&] { w->commandButton("ColorButton13")->click(); },
                                    [&](QWidget* dialog) {
                                        auto* z = qobject_cast<TFormNullpunkt*>(dialog);
                                        ASSERT_TRUE(z);
                                        xSeen = z->Edit1()->text();
                                        z->reject();
                                    });
    EXPECT_TRUE(qobject_cast<TFormNullpunkt*>(zeroPoint));
    EXPECT_EQ(xSeen, "40");
}

} // namespace
} // namespace tarvelo::testing
