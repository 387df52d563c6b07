// The floating toolbar and how it stands in for the main window's buttons.
#include "main_window_fixture.h"

#include "ui/main_window/ButtonTable.h"
#include "ui/main_window/Toolbar.h"

#include <QAction>
#include <QListWidget>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>

namespace tarvelo::testing {
namespace {

using ToolbarTest = MainWindowTest;

// Every entry of kCommandButtons needs both a toolbar copy and the main window's own button. The
// two must match in tooltip, text and size, and the copy must lie inside the toolbar.
TEST_F(ToolbarTest, IsASmallToolWindowOnTopWithACopyOfEveryButton)
{
    auto window = start();
    TFormToolbar* toolbar = window->toolbarWindow();
    EXPECT_EQ(toolbar->windowTitle(), "Toolbar");
    EXPECT_EQ(toolbar->size(), QSize(321, 139));
    EXPECT_EQ(toolbar->windowType(), Qt::Tool);
    // Above the main window (its parent), but not above the modal help and About windows.
    EXPECT_EQ(toolbar->parentWidget(), &*window);
    // The toolbar is not set to stay on top. It is kept above the main window only because it is
    // that window's child, so modal windows can still cover it.
    EXPECT_FALSE(toolbar->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(toolbar->zoomBar()->toolTip(), "Zoom");

    for (const auto& info : kCommandButtons) {
        const QString name = QString::fromUtf8(info.name);
        QToolButton* copy = toolbar->button(name);
        QToolButton* own = window->commandButton(name);
        ASSERT_NE(copy, nullptr) << info.name;
        ASSERT_NE(own, nullptr) << info.name;
        EXPECT_EQ(copy->toolTip(), own->toolTip());
        EXPECT_EQ(copy->text(), own->text());
        EXPECT_EQ(copy->size(), own->size());
        EXPECT_TRUE(toolbar->rect().contains(copy->geometry())) << info.name;
    }
    EXPECT_TRUE(toolbar->rect().contains(toolbar->zoomBar()->geometry()));
}

TEST_F(ToolbarTest, MenuItemShowsAndHidesTheToolbarAndResizesTheList)
{
    auto window = start();
    // narrow is the list's width with the toolbar hidden. Showing the toolbar widens the list by
    // 312, the room the buttons and zoom bar took.
    const int narrow = window->ListBox1()->width();

    window->toolbarAction()->trigger();
    EXPECT_TRUE(window->toolbarAction()->isChecked());
    EXPECT_TRUE(window->toolbarWindow()->isVisible());
    EXPECT_EQ(window->ListBox1()->width(), narrow + 312);
    // The toolbar stands in for the buttons: none of them peeks out beside the list.
    for (const auto& info : kCommandButtons)
        EXPECT_TRUE(window->commandButton(info.name)->isHidden()) << info.name;
    EXPECT_TRUE(window->TrackBarZoom()->isHidden());

    // The resize adds 60 to the list's width. That width stays added after the toolbar is hidden
    // again, as the last check shows: narrow + 60.
    window->resize(700, 460); // the list keeps stretching with the window
    EXPECT_EQ(window->ListBox1()->width(), narrow + 312 + 60);

    window->toolbarAction()->trigger();
    EXPECT_FALSE(window->toolbarAction()->isChecked());
    EXPECT_FALSE(window->toolbarWindow()->isVisible());
    EXPECT_EQ(window->ListBox1()->width(), narrow + 60);
    EXPECT_FALSE(window->commandButton("ColorButton6")->isHidden());
}

TEST_F(ToolbarTest, CloseBoxClearsTheCheckAndNarrowsTheList)
{
    auto window = start();
    const int narrow = window->ListBox1()->width();
    window->toolbarAction()->trigger();

    // Closing through the close box acts like the menu item: the check mark is cleared and the
    // list is narrowed back.
    EXPECT_TRUE(window->toolbarWindow()->close());
    EXPECT_FALSE(window->toolbarWindow()->isVisible());
    EXPECT_FALSE(window->toolbarAction()->isChecked());
    EXPECT_EQ(window->ListBox1()->width(), narrow);

    // Showing it again works as before.
    window->toolbarAction()->trigger();
    EXPECT_TRUE(window->toolbarWindow()->isVisible());
    EXPECT_EQ(window->ListBox1()->width(), narrow + 312);
}

TEST_F(ToolbarTest, ZoomBarsFollowEachOther)
{
    auto window = start();
    QSlider* own = window->TrackBarZoom();
    QSlider* copy = window->toolbarWindow()->zoomBar();

    // A change to either slider is copied to the other.
    own->setValue(30);
    EXPECT_EQ(copy->value(), 30);

    // The counts are reset so that gitter() sees only the zoom change below.
    window.resetCounts();
    copy->setValue(12);
    EXPECT_EQ(own->value(), 12);
    EXPECT_EQ(copy->value(), 12);
    // At zoom 12 the X scroll bar's maximum is 6 × 12 + 120 = 192.
    EXPECT_EQ(window.panel().ScrollBarX()->maximum(), 6 * 12 + 120);
    EXPECT_EQ(window.gitter(), 1); // one zoom change, no echo back and forth
}

TEST_F(ToolbarTest, ButtonsShareTheMainWindowsCommandsAndTheirEnabledState)
{
    auto window = start();
    window.panel().ScrollBarX()->setValue(40);
    window.panel().ScrollBarY()->setValue(-20);
    // Reframe brings both scroll bars back to 0, from 40 and from -20.
    window->toolbarWindow()->button("ColorButton1")->click(); // Reframe
    EXPECT_EQ(window.panel().ScrollBarX()->value(), 0);
    EXPECT_EQ(window.panel().ScrollBarY()->value(), 0);

    QToolButton* stop = window->toolbarWindow()->button("ButtonAbbruch");
    EXPECT_EQ(stop->text(), " Abbrechen");
    EXPECT_FALSE(stop->isEnabled());
    // The enabled state belongs to the shared QAction, so toggling it switches the toolbar copy
    // and the main window's button together.
    QAction* abort = window.windows().actions().action("ButtonAbbruch");
    abort->setEnabled(true);
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_TRUE(window->commandButton("ButtonAbbruch")->isEnabled());
    abort->setEnabled(false);
    EXPECT_FALSE(stop->isEnabled());

    // A command whose feature is given counts clicks of either copy once.
    int clicks = 0;
    // provide attaches the handler to the command. One click on each copy gives 2, so no click is
    // counted twice.
    window.windows().actions().provide("ColorButton16", [&] { ++clicks; });
    window->toolbarWindow()->button("ColorButton16")->click();
    window->commandButton("ColorButton16")->click();
    EXPECT_EQ(clicks, 2);
}

} // namespace
} // namespace tarvelo::testing
