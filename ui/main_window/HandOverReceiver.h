#pragma once
// A second start of the program hands its file name to the running one: the
// file is loaded and the main window comes to the front. During a job the
// hand-overs wait, in the order they came, until the job has ended.
#include <QObject>
#include <QStringList>

class QWidget;

namespace tarvelo {

class FileCommands;
class JobControls;
class Prompter;

class HandOverReceiver final : public QObject {
    Q_OBJECT
public:
    // window: the main window, raised by each hand-over; also the parent.
    HandOverReceiver(QWidget& window, JobControls& job, FileCommands& files, Prompter& prompter);

    // Loads the named file (none when the name is blank), then brings the
    // window to the front. A file that cannot be read is reported once the
    // handler has returned, so the second start is answered without waiting
    // for the user.
    void receive(const QString& fileName);

private:
    QWidget& window_;
    JobControls& job_;
    FileCommands& files_;
    Prompter& prompter_;
    QStringList waiting_; // arrived during a job
};

} // namespace tarvelo
