/*
 * Tracks one hold in holding_: a left press starts it, and the release, leaving the button, losing
 * focus or a call to letGoNow end it, all through letGoNow, which clears the flag first so letGo()
 * follows each held() once.
 */
#include "ui/widgets/HoldButton.h"

#include <QMouseEvent>

namespace tarvelo {

HoldButton::HoldButton(const QString& caption, QWidget* parent) : QToolButton(parent)
{
    setText(caption);
    setAutoRaise(true); // flat, highlighted under the mouse
}

void HoldButton::letGoNow()
{
    if (!holding_)
        return;
    holding_ = false;
    setDown(false);
    emit letGo();
}

void HoldButton::mousePressEvent(QMouseEvent* event)
{
    // A press while already held is ignored, so held() never comes twice before letGo().
    if (event->button() != Qt::LeftButton || holding_) {
        event->ignore();
        return;
    }
    holding_ = true;
    setDown(true);
    emit held();
}

void HoldButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        letGoNow();
}

void HoldButton::mouseMoveEvent(QMouseEvent* event)
{
    if (holding_ && !rect().contains(event->position().toPoint()))
        letGoNow();
}

void HoldButton::leaveEvent(QEvent* event)
{
    letGoNow();
    QToolButton::leaveEvent(event);
}

void HoldButton::focusOutEvent(QFocusEvent* event)
{
    letGoNow();
    QToolButton::focusOutEvent(event);
}

} // namespace tarvelo
