/*
 * Opens the Qt open and save dialogs behind the file commands, each with its own title and file
 * filter. All four turn a cancelled dialog, which returns an empty path, into no answer at all,
 * and otherwise return the chosen path as a std::string.
 */
#include "ui/platform/FileDialogs.h"

#include <QFileDialog>

namespace tarvelo {
namespace {

// This filter is shared by the dialogs that open and save scripts.
const QString kFilter = QStringLiteral("CNC-Script (*.cnc)");

std::optional<std::string> chosen(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    // toStdString encodes the path as UTF-8.
    return path.toStdString();
}

} // namespace

std::optional<std::string> QtFileChooser::openFileName()
{
    return chosen(QFileDialog::getOpenFileName(parent_, QStringLiteral("Öffnen"), QString(), kFilter));
}

// The save dialog does not ask before replacing a file.
std::optional<std::string> QtFileChooser::saveFileName()
{
    return chosen(QFileDialog::getSaveFileName(parent_, QStringLiteral("Speichern unter"), QString(), kFilter,
                                               nullptr, QFileDialog::DontConfirmOverwrite));
}

std::optional<std::string> QtFileChooser::exportFileName()
{
    // This dialog asks before overwriting, unlike saveFileName.
    return chosen(QFileDialog::getSaveFileName(parent_, QStringLiteral("Exportieren"), QString(),
                                               QStringLiteral("G-Code (*.ngc)")));
}

std::optional<std::string> QtFileChooser::openGcodeFileName()
{
    return chosen(QFileDialog::getOpenFileName(parent_, QStringLiteral("G-Code öffnen"), QString(),
                                               QStringLiteral("G-Code (*.ngc *.nc *.gcode *.tap)")));
}

} // namespace tarvelo
