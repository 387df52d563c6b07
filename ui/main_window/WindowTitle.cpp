/*
 * Builds the title from the version, then a file name without its folder. An active G-code view
 * takes precedence over the script's file and names its job's path with a read-only mark.
 */
#include "ui/main_window/WindowTitle.h"

#include "ui/main_window/GcodeView.h"

#include <QFileInfo>

namespace tarvelo {

QString mainWindowTitle(const std::string& version, const std::string& file, const GcodeView* gcode)
{
    QString title = QStringLiteral("Tarvelo ") + QString::fromStdString(version);
    // gcode is null before the view is made; an inactive view falls through to the script's name.
    if (gcode && gcode->active())
        title += QStringLiteral(" - ") + QFileInfo(QString::fromStdString(gcode->job().path())).fileName() +
                 QStringLiteral(" (G-Code, schreibgeschützt)");
    else if (!file.empty())
        title += QStringLiteral(" - ") + QFileInfo(QString::fromStdString(file)).fileName();
    return title;
}

} // namespace tarvelo
