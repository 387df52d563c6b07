/*
 * Gives ArcWindow the counter-clockwise direction and caption; the fields, presets and OK handling
 * come from ArcWindow.
 */
#include "ui/command_windows/CounterClockwiseArcWindow.h"

namespace tarvelo {

TFormKreisLinks::TFormKreisLinks(const CommandWindowServices& services, QWidget* parent)
    : ArcWindow(services, ArcDirection::CounterClockwise,
                QStringLiteral(" Kreisbogen gegen Uhrzeigersinn"), parent)
{
    setObjectName(QStringLiteral("FormKreisLinks"));
}

} // namespace tarvelo
