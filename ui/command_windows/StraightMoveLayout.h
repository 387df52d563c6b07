#pragma once
// The shared look of the three straight-move windows: a heading, one row per
// length ("X:", field, "mm"), and the grey pulse labels side by side at the
// bottom left.
#include "ui/command_windows/CommandWindow.h"

#include <vector>

class QGridLayout;

namespace tarvelo {

struct LengthRow {
    const char* label;   // "X:"
    const char* field;   // objectName of the field, "EditX"
    const char* pulses;  // objectName of the pulse label, "XTakt"
    Setting travel;      // the axis's travel per pulse
    const char* heading; // a text over this row, or nullptr
};

// Builds the rows into body and returns one length field per row, in order.
// Enter in a field clicks ok; digits, comma and minus are typed.
std::vector<LengthField*> buildStraightMove(QWidget* body, const QString& heading,
                                            const std::vector<LengthRow>& rows,
                                            const MachineSettings& settings, QPushButton* ok);

} // namespace tarvelo
