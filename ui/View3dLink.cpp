#include "ui/View3dLink.h"

#include "core/machine_settings.h"
#include "preview/path3d.h"
#include "ui/main_window/JobControls.h"
#include "ui/main_window/MainWindow.h"
#include "ui/main_window/panels/PreviewPanel.h"
#include "ui/view3d/View3dWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>
#include <memory>

namespace tarvelo {

View3dLink::View3dLink(TForm1& form, const MachineSettings& settings)
    : QObject(&form), form_(form), panel_(*form.panel()), state_(form.state()), settings_(settings)
{
    if (QMenu* ansicht = form.menuBar()->findChild<QMenu*>(QStringLiteral("MenuAnsicht"))) {
        item_ = ansicht->addAction(QStringLiteral("3D-Ansicht…"));
        item_->setObjectName(QStringLiteral("MenuAnsicht3D"));
        connect(item_, &QAction::triggered, this, &View3dLink::open);
    }
    connect(&panel_, &PreviewPanel::drawn, this, [this](PreviewPanel::Step step) {
        if (step == PreviewPanel::Step::Path)
            follow();
    });
    connect(&form.job(), &JobControls::jobEnded, this, &View3dLink::follow);
}

void View3dLink::open()
{
    if (!window_) {
        window_ = new View3dWindow(&form_);
        placeBesideMainWindow();
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    follow();
}

// First opening: right of the main window where the screen has room, else
// left of it, else over its right part.
void View3dLink::placeBesideMainWindow()
{
    const QRect main = form_.frameGeometry();
    const QScreen* screen = form_.screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    constexpr int kGap = 8;
    int x = main.right() + kGap;
    if (x + window_->width() > room.right())
        x = main.left() - kGap - window_->width();
    if (x < room.left())
        x = std::max(room.left(), room.right() - window_->width());
    window_->move(x, std::clamp(main.top(), room.top(), std::max(room.top(), room.bottom() - window_->height())));
}

// Builds the path anew only when the list or the travels changed; a scroll or
// pan of the preview, or a line run, costs a comparison.
void View3dLink::follow()
{
    if (!window_ || !window_->isVisible())
        return;
    const std::array<std::string, 3> travels{settings_.text(Setting::XTakt), settings_.text(Setting::YTakt),
                                             settings_.text(Setting::ZTakt)};
    const std::uint64_t version = panel_.pufferBoxVersion();
    if (!built_ || version != version_ || travels != travels_) {
        // A file opened, or the first path: all of it in view. An edited
        // script keeps the direction and the zoom the user chose.
        const bool frame = !built_ || panel_.showsExpandedList() || listShown_ != panel_.showsExpandedList();
        built_ = true;
        version_ = version;
        travels_ = travels;
        listShown_ = panel_.showsExpandedList();
        window_->setPath(std::make_shared<const Path3d>(buildPath3d(panel_.pufferBox(), settings_)), frame);
    }
    // While a job runs: the lines from its start line up to the one just run.
    if (state_.FraesVorgang && state_.Zeile >= state_.StartZeile)
        window_->setRunLines(static_cast<std::size_t>(std::max(state_.StartZeile - 1, 0)),
                             static_cast<std::size_t>(state_.Zeile));
    else
        window_->setRunLines(0, 0);
}

} // namespace tarvelo
