/*
 * Builds the floating toolbar from the shared command button table and a zoom bar. It centres
 * itself on the primary screen the first time it shows, and reports a close by the user as a
 * signal. Moves of its zoom bar go out as zoomMoved. setZoom moves the bar with its signals
 * blocked, so a follow from the main bar is never sent back to it.
 */
#include "ui/main_window/Toolbar.h"

#include "ui/main_window/CommandButtons.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

namespace tarvelo {

TFormToolbar::TFormToolbar(CommandActions& actions, QWidget* parent)
    // A tool window of the main window: it floats above the main window but not
    // above the program's modal windows (help, About, the dialogs).
    : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FormToolbar"));
    setWindowTitle(QStringLiteral("Toolbar"));
    setFont(windowFont());
    setFixedSize(321, 139);

    // Each entry of kCommandButtons becomes a button bound to the command action of the same name,
    // so both windows trigger one action.
    for (const auto& info : kCommandButtons)
        makeCommandButton(info, actions.action(QString::fromUtf8(info.name)), this);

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
    // Without the blocker, setValue would emit valueChanged and so zoomMoved, and that would set
    // the main bar again.
    const QSignalBlocker blocker(TrackBarZoom_);
    TrackBarZoom_->setValue(position);
}

void TFormToolbar::showEvent(QShowEvent* event)
{
    // Only the first show centres; later shows keep wherever the user moved the window.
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
    // Only a close of a shown window emits closedByUser; closing a window that is already hidden
    // sends nothing.
    if (isVisible())
        emit closedByUser();
}

} // namespace tarvelo
