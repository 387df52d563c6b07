#pragma once
// The look every window of the program shares: its pictures and its font.
#include <QFont>

namespace tarvelo {

// Makes the pictures, cursors and icon under :/ available; safe to call often.
void ensureUiResources();

// 11-pixel Tahoma, or the nearest sans-serif face where Tahoma is missing.
QFont windowFont();

} // namespace tarvelo
