/*
 * Ties the window's zoom bar to the preview. Each valueChanged of the bar zooms the panel and,
 * once a toolbar is attached, moves the toolbar's bar silently. The toolbar's moves and the
 * context menu's factors both go through this bar's setValue, so every change reaches the panel by
 * the one path, zoomChanged. The wheel is filtered out.
 */
#include "ui/main_window/ZoomControl.h"

#include "preview/view_rules.h"
#include "ui/main_window/Toolbar.h"
#include "ui/main_window/panels/PreviewPanel.h"

#include <QAction>
#include <QEvent>
#include <QSlider>

namespace tarvelo {

ZoomControl::ZoomControl(QSlider& bar, PreviewPanel& panel, QObject* parent)
    : QObject(parent), bar_(bar), panel_(panel)
{
    bar_.installEventFilter(this);
    makeMenu();
    connect(&bar_, &QSlider::valueChanged, this, &ZoomControl::zoomChanged);
}

void ZoomControl::attachToolbar(TFormToolbar* toolbar)
{
    toolbar_ = toolbar;
    // The toolbar's bar drives this one; the loop ends there because setZoom blocks the toolbar
    // bar's signals.
    connect(toolbar_, &TFormToolbar::zoomMoved, &bar_, &QSlider::setValue);
    // Brings the new toolbar to the current zoom, which may have changed before it was made.
    toolbar_->setZoom(bar_.value());
}

void ZoomControl::makeMenu()
{
    // With ActionsContextMenu, the bar's own actions form its right-click menu; the disabled first
    // action serves as a title.
    bar_.setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* title = new QAction(QStringLiteral("Zoomfaktor"), &bar_);
    title->setObjectName(QStringLiteral("Zoomfaktor"));
    title->setEnabled(false);
    bar_.addAction(title);
    for (int factor : view::kZoomFactors) {
        auto* item = new QAction(QStringLiteral("%1x").arg(factor), &bar_);
        item->setObjectName(QStringLiteral("Zoom%1").arg(factor));
        // Only setValue: valueChanged then zooms as for a drag. A factor equal to the current
        // position emits nothing and changes nothing.
        connect(item, &QAction::triggered, this, [this, factor] { bar_.setValue(factor); });
        bar_.addAction(item);
    }
}

void ZoomControl::zoomChanged(int zoom)
{
    panel_.setZoom(zoom);
    if (toolbar_)
        toolbar_->setZoom(zoom);
}

bool ZoomControl::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel does not change the zoom.
    if (event->type() == QEvent::Wheel && watched == &bar_)
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace tarvelo
