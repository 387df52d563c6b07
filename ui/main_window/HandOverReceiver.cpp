/*
 * Takes file names handed over by a second start, loads each through the file commands and raises
 * the main window; names that arrive during a job wait in waiting_ until jobEnded replays them in
 * arrival order.
 */
#include "ui/main_window/HandOverReceiver.h"

#include "core/file_commands.h"
#include "core/prompter.h"
#include "ui/main_window/JobControls.h"
#include "ui/platform/SingleInstance.h"

#include <QTimer>
#include <QWidget>

#include <string>
#include <utility>

namespace tarvelo {

HandOverReceiver::HandOverReceiver(QWidget& window, JobControls& job, FileCommands& files, Prompter& prompter)
    : QObject(&window), window_(window), job_(job), files_(files), prompter_(prompter)
{
    connect(&job_, &JobControls::jobEnded, this, [this] {
        // Emptied before the replay, so a name queued again because a new job already runs lands
        // in a fresh list, not the one being walked.
        const QStringList waiting = std::exchange(waiting_, {});
        for (const QString& fileName : waiting)
            receive(fileName);
    });
}

void HandOverReceiver::receive(const QString& fileName)
{
    if (job_.running()) {
        waiting_ << fileName;
        return;
    }
    const QString name = fileName.trimmed();
    std::string failure;
    if (!name.isEmpty() && !files_.loadFile(fileNameBytes(name).toStdString(), &failure)) {
        // The second start waits for this handler to return: tell it at once,
        // and show the message afterwards.
        QTimer::singleShot(0, &window_, [this, failure] { prompter_.warn("Tarvelo!", failure); });
    }
    if (window_.isMinimized())
        window_.showNormal();
    window_.raise();
    window_.activateWindow();
}

} // namespace tarvelo
