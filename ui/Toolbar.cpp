/*
 * Builds the floating toolbar from the same button table as the main window and turns its clicks,
 * zoom moves and close box into signals; setZoom and setAbortEnabled take the main window's state
 * back in without echoing it.
 */
#include "ui/Toolbar.h"

#include "ui/CommandButtons.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

namespace tarvelo {

TFormToolbar::TFormToolbar(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormToolbar"));
    setWindowTitle(QStringLiteral("Toolbar"));
    setFont(windowFont());
    setFixedSize(321, 139);

    for (const auto& info : kCommandButtons) {
        auto* copy = makeCommandButton(info, this);
        const QString name = copy->objectName();
        connect(copy, &QToolButton::clicked, this, [this, name] { emit buttonClicked(name); });
    }
    // Starts disabled like the main window's abort button; setAbortEnabled keeps the two in step
    // after that.
    button(QStringLiteral("ButtonAbbruch"))->setEnabled(false);

    TrackBarZoom_ = makeZoomBar(this);
    connect(TrackBarZoom_, &QSlider::valueChanged, this, &TFormToolbar::zoomMoved);

    placeCommandRows(this, 5, 4);
}

QToolButton* TFormToolbar::button(const QString& name) const
{
    return findChild<QToolButton*>(name, Qt::FindDirectChildrenOnly);
}

void TFormToolbar::setZoom(int position)
{
    // Blocking the bar's signals keeps a follow-up from the main bar from coming back as zoomMoved
    // and starting a loop.
    const QSignalBlocker blocker(TrackBarZoom_);
    TrackBarZoom_->setValue(position);
}

void TFormToolbar::setAbortEnabled(bool enabled)
{
    button(QStringLiteral("ButtonAbbruch"))->setEnabled(enabled);
}

void TFormToolbar::showEvent(QShowEvent* event)
{
    // Centred on the first show only, so a place the user chose survives hiding and showing.
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}

void TFormToolbar::closeEvent(QCloseEvent* event)
{
    event->accept();
    // A close of an already hidden toolbar is not reported as a user close.
    if (isVisible())
        emit closedByUser();
}

} // namespace tarvelo
