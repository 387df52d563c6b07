#pragma once
// The clockwise arc window TFormKreisRechts: "G02".
#include "ui/command_windows/ArcWindow.h"

namespace tarvelo {

class TFormKreisRechts : public ArcWindow {
    Q_OBJECT
public:
    TFormKreisRechts(const CommandWindowServices& services, QWidget* parent);
};

} // namespace tarvelo
