#pragma once
// The counter-clockwise arc window TFormKreisLinks: "G03".
#include "ui/command_windows/ArcWindow.h"

namespace tarvelo {

class TFormKreisLinks : public ArcWindow {
    Q_OBJECT
public:
    TFormKreisLinks(const CommandWindowServices& services, QWidget* parent);
};

} // namespace tarvelo
