#pragma once
// The main window's status bar at start: which machine the program drives,
// whether its loops run with real-time priority, and the job's progress bar
// and time left (hidden until a job runs).
class QLabel;
class QMainWindow;
class QProgressBar;

namespace tarvelo {

class MachineWorker;
class Port;

// The job's displays at the status bar's right end, for the job controls.
struct JobProgressDisplays {
    QProgressBar* bar = nullptr;
    QLabel* remaining = nullptr;
};

// Puts the status bar into window and returns the job's displays. No worker:
// the machine loops run in the window's thread and no real-time label shows.
JobProgressDisplays makeMainStatusBar(QMainWindow& window, const Port& port, const MachineWorker* worker);

} // namespace tarvelo
