#include "ui/widgets/StatusBar.h"

#include <QChildEvent>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>

namespace tarvelo {

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {}

void StatusBar::addWhole(QLabel* label)
{
    whole_.push_back(label);
    addPermanentWidget(label);
    // Never narrower than its text, however little room the others leave.
    label->setMinimumWidth(label->sizeHint().width());
    label->setSizePolicy(QSizePolicy::Fixed, label->sizePolicy().verticalPolicy());
}

// A label put into the bar without a width of its own (a note at the left
// end) may be cut when the window is narrow: its text's width is no minimum
// that would squeeze the texts that must stay whole.
void StatusBar::childEvent(QChildEvent* event)
{
    QStatusBar::childEvent(event);
    // Added when it was made elsewhere, polished before it first shows when it
    // was made in the bar (then it was no label yet when it was added).
    if (event->type() != QEvent::ChildAdded && event->type() != QEvent::ChildPolished)
        return;
    auto* label = qobject_cast<QLabel*>(event->child());
    if (label && label->minimumWidth() == 0 && std::find(whole_.begin(), whole_.end(), label) == whole_.end())
        label->setMinimumWidth(1);
}

// As QStatusBar draws itself, but the temporary message is elided to the room
// left of the permanent widgets instead of running under them.
void StatusBar::paintEvent(QPaintEvent* event)
{
    const QString message = currentMessage();
    if (message.isEmpty()) {
        QStatusBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOption panel;
    panel.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &panel, &painter, this);
    // While a message shows, only the permanent widgets are visible; the
    // message ends before the first of them, the text kept whole.
    for (QWidget* widget : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!widget->isVisible() || widget->isWindow())
            continue;
        QStyleOption frame;
        frame.rect = widget->geometry().adjusted(-2, -1, 2, 1);
        frame.palette = palette();
        frame.state = QStyle::State_None;
        style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &frame, &painter, widget);
    }
    int right = width() - 12;
    if (!whole_.empty() && whole_.front()->isVisible())
        right = whole_.front()->x() - 2;
    const QRect area(6, 0, std::max(0, right - 6), height());
    painter.setPen(palette().windowText().color());
    painter.drawText(area, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(message, Qt::ElideRight, area.width()));
}

} // namespace tarvelo
