/*
 * Builds the command buttons and the zoom bar, then positions them by object name. The two makers
 * give each widget its fixed object name and size. placeCommandRows finds the widgets again among
 * the owner's direct children by those names and moves them, so a widget that was renamed or
 * parented elsewhere is left where it is. The resources are registered before any icon is loaded.
 */
#include "ui/CommandButtons.h"

#include <QIcon>
#include <QSlider>
#include <QToolButton>
#include <QWidget>

// The pictures are compiled into the static ui library; a static library's
// resources must be registered by hand or the linker drops them.
static void registerUiResources()
{
    Q_INIT_RESOURCE(ui_resources);
}

namespace tarvelo {

void ensureUiResources()
{
    // The function-local static is initialised only once, so the resources are registered on the
    // first call; later calls only touch the flag.
    static const bool registered = (registerUiResources(), true);
    (void)registered;
}

QFont windowFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

QToolButton* makeCommandButton(const CommandButtonInfo& info, QWidget* parent)
{
    ensureUiResources();
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromUtf8(info.name));
    button->setToolTip(QString::fromUtf8(info.hint));
    // The table's icon name selects an SVG under :/icons/; for example, icon "x" loads
    // :/icons/x.svg. The path resolves only after ensureUiResources above has run.
    button->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QString::fromUtf8(info.icon))));
    const QString caption = QString::fromUtf8(info.caption);
    if (caption.isEmpty()) {
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Icon-only buttons keep a 4-pixel margin on each side, so a 32 by 32 button gets a 24 by
        // 24 icon.
        button->setIconSize(QSize(info.width - 8, info.height - 8));
    } else {
        button->setText(caption);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(20, 20));
    }
    button->setFocusPolicy(Qt::TabFocus);
    button->resize(info.width, info.height);
    return button;
}

QSlider* makeZoomBar(QWidget* parent)
{
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(QStringLiteral("TrackBarZoom"));
    bar->setRange(2, 50);
    bar->setValue(5);
    bar->setTickInterval(10);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setPageStep(10);
    bar->setToolTip(QStringLiteral("Zoom"));
    bar->resize(kZoomBarWidth, kZoomBarHeight);
    return bar;
}

void placeCommandRows(QWidget* owner, int left, int top)
{
    for (const auto& info : kCommandButtons) {
        // Table rows are numbered from 1, hence row - 1 into kRowOffsets. The zoom bar always uses
        // index 3, the fourth row.
        if (auto* button = owner->findChild<QToolButton*>(QString::fromUtf8(info.name),
                                                          Qt::FindDirectChildrenOnly))
            button->move(left + info.x, top + kRowOffsets[info.row - 1]);
    }
    if (auto* bar = owner->findChild<QSlider*>(QStringLiteral("TrackBarZoom"),
                                               Qt::FindDirectChildrenOnly))
        bar->move(left + kZoomBarX, top + kRowOffsets[3]);
}

} // namespace tarvelo
