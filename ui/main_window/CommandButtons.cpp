/*
 * Turns the button table into shared actions and widgets. CommandActions makes one disabled action
 * per table row, keyed by name. makeCommandButton wraps such an action in a tool button, and
 * placeCommandRows later finds the buttons and the zoom bar by objectName among the owner's direct
 * children and moves them into their rows. So buttons must be direct children of the owner with
 * their table names before they are placed.
 */
#include "ui/main_window/CommandButtons.h"

#include "ui/widgets/Look.h"

#include <QAction>
#include <QIcon>
#include <QSlider>
#include <QToolButton>
#include <QWidget>

namespace tarvelo {

CommandActions::CommandActions(QObject* parent) : QObject(parent)
{
    // Makes the icon resources available before any ":/icons" path is used.
    ensureUiResources();
    for (const auto& info : kCommandButtons) {
        const QString name = QString::fromUtf8(info.name);
        auto* action = new QAction(this);
        action->setObjectName(name);
        action->setToolTip(QString::fromUtf8(info.hint));
        const QString caption = QString::fromUtf8(info.caption);
        // Picture-only rows take their hint as text, so no action is left with an empty text.
        action->setText(caption.isEmpty() ? QString::fromUtf8(info.hint) : caption);
        action->setIconText(action->text()); // as written, blanks included
        action->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QString::fromUtf8(info.icon))));
        action->setEnabled(false);
        actions_[name] = action;
    }
}

QAction* CommandActions::action(const QString& name) const
{
    const auto found = actions_.find(name);
    return found == actions_.end() ? nullptr : found->second;
}

void CommandActions::provide(const QString& name, std::function<void()> handler)
{
    QAction* command = action(name);
    // The action is enabled only after the handler is connected, so a click never triggers an
    // action without one.
    connect(command, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    command->setEnabled(true);
}

QToolButton* makeCommandButton(const CommandButtonInfo& info, QAction* action, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setObjectName(QString::fromUtf8(info.name));
    if (QString::fromUtf8(info.caption).isEmpty()) {
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // The picture is 8 px smaller than the button: a 30×30 button gets a 22×22 icon, a 25×25
        // one gets 17×17.
        button->setIconSize(QSize(info.width - 8, info.height - 8));
    } else {
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Captioned buttons keep a 20×20 picture beside their text.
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
        // row is 1-based, so row 3 takes kRowOffsets[2] = 66 and ButtonPause lands at (left+96,
        // top+66); a name that is not a direct child is skipped.
        if (auto* button = owner->findChild<QToolButton*>(QString::fromUtf8(info.name),
                                                          Qt::FindDirectChildrenOnly))
            button->move(left + info.x, top + kRowOffsets[info.row - 1]);
    }
    // The zoom bar sits in row 4 at x 0, left of the file buttons that start at 207.
    if (auto* bar = owner->findChild<QSlider*>(QStringLiteral("TrackBarZoom"),
                                               Qt::FindDirectChildrenOnly))
        bar->move(left + kZoomBarX, top + kRowOffsets[3]);
}

} // namespace tarvelo
