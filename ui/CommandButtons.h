#pragma once
// Widgets that the main window and the floating toolbar make alike.
#include "ui/ButtonTable.h"

#include <QFont>

class QToolButton;
class QSlider;
class QWidget;

namespace tarvelo {

// Makes the pictures, cursors and icon under :/ available; safe to call often.
void ensureUiResources();

// 11-pixel Tahoma, or the nearest sans-serif face where Tahoma is missing.
QFont windowFont();

// One command button: objectName, tool tip, caption and picture from the table.
QToolButton* makeCommandButton(const CommandButtonInfo& info, QWidget* parent);

// The zoom bar: 2 to 50, position 5, a tick every 10, hint "Zoom".
QSlider* makeZoomBar(QWidget* parent);

// Places the buttons and the zoom bar of the four rows with the area's top
// left corner at (left, top).
void placeCommandRows(QWidget* owner, int left, int top);

} // namespace tarvelo
