#pragma once
// What the windows of fixed size share: a title bar with the caption and the
// close button only (no minimise or maximise they could not use), and the
// width a title bar needs to show a caption whole.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>

namespace tarvelo {

inline constexpr Qt::WindowFlags kFixedWindowFlags =
    Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
    Qt::MSWindowsFixedSizeDialogHint;

// The caption in the bold face window managers use, beside the window icon,
// the close button and the frame's paddings.
inline int titleBarWidth(const QString& caption)
{
    QFont font = QGuiApplication::font();
    font.setBold(true);
    constexpr int kBesideCaption = 72;
    return QFontMetrics(font).horizontalAdvance(caption) + kBesideCaption;
}

} // namespace tarvelo
