/*
 * On a first start, copies the example settings out of the program's resources to the settings
 * path and shows a note about it in the status bar. startFromExampleSettings acts only when
 * nothing exists at that path, and it writes the file atomically.
 */
#include "ui/platform/FirstStart.h"

#include "core/atomic_file.h"
#include "core/file_error.h"
#include "ui/widgets/Look.h"

#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include <filesystem>
#include <system_error>

namespace tarvelo {

namespace fs = std::filesystem;

std::optional<std::string> startFromExampleSettings(const std::string& iniPath)
{
    // symlink_status: a dangling link, a folder or a device is the user's
    // and stays; only an empty place is a first start.
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(iniPath, ec);
    // When the status cannot be read for another reason, the type is not not_found, so the
    // settings are left alone as well.
    if (status.type() != fs::file_type::not_found)
        return std::nullopt;

    // Run before the resource path is opened.
    ensureUiResources();
    QFile example(QStringLiteral(":/examples/tarvelo.ini"));
    if (!example.open(QIODevice::ReadOnly))
        throw FileError(iniPath, "Die Beispiel-Einstellungen fehlen im Programm.");
    const QByteArray text = example.readAll();
    const fs::path folder = fs::path(iniPath).parent_path();
    if (!folder.empty())
        fs::create_directories(folder, ec); // a failure shows in the write below
    // The size comes from the byte array, so the text is written in full.
    writeFileAtomically(iniPath, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    return std::string("Erster Start: Einstellungen der Beispielmaschine übernommen");
}

void showStartNote(QMainWindow& window, const std::string& note, const std::string& iniPath)
{
    // The label is owned by the window. addWidget puts it at the left end of the status bar.
    auto* label = new QLabel(QString::fromStdString(note), &window);
    label->setObjectName(QStringLiteral("StartHinweis"));
    label->setToolTip(QStringLiteral("Gespeichert in %1; ändern unter „Extras / Einstellungen...“")
                          .arg(QFile::decodeName(QByteArray::fromStdString(iniPath))));
    window.statusBar()->addWidget(label);
}

} // namespace tarvelo
