/*
 * Gives ArcWindow the clockwise direction and caption; the fields, presets and OK handling come
 * from ArcWindow.
 */
#include "ui/command_windows/ClockwiseArcWindow.h"

namespace tarvelo {

TFormKreisRechts::TFormKreisRechts(const CommandWindowServices& services, QWidget* parent)
    : ArcWindow(services, ArcDirection::Clockwise, QStringLiteral(" Kreisbogen im Uhrzeigersinn"),
                parent)
{
    setObjectName(QStringLiteral("FormKreisRechts"));
}

} // namespace tarvelo
