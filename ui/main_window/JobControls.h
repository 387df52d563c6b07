#pragma once
// The main window's part of running a job: the start, abort and pause buttons,
// the run from the selected line, the spindle and coolant buttons, and what the
// window shows while a job runs. The job itself is machine/job; this class
// builds the list it runs (core/job_list) at the start click, forwards the
// buttons to it and shows what it reports (JobView): the menus
// "Datei", "Werkzeug", "Extras", "Hilfe", both zoom bars and the preview's
// scroll bars disabled, the abort and pause buttons and their toolbar copies
// enabled, the job displays shown, each executed line drawn over the yellow
// path, the progress and the time left in the status bar. While the job holds,
// the zoom bars and the scroll bars are enabled again for viewing.
//
// Before every start the estimate's seeds and the spindle's spin-up time are
// read from the settings file; after the job the measured pulse times are
// stored there for the next one.
//
// The job runs on the machine thread and owns its flags there; the window
// sends the buttons as commands and draws the flags of the last report it has
// taken (each report carries them), never a copy of its own.
#include "machine/job.h"
#include "machine/job_reports.h"
#include "machine/machine_context.h"
#include "machine/port_lease.h"
#include "ui/machine_bridge/MachineAdapters.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QSlider;

namespace tarvelo {

class CommandActions;
class GcodeView;
class MachineWorker;
class PreviewPanel;
class ScriptEditor;
struct MainState;

struct JobControlsParts {
    MainState& state;       // the job's flags: the window's state
    ScriptEditor& editor;   // the script; its editing guard follows Aktiv
    PreviewPanel& panel;    // preview, scroll bars, job displays
    CommandActions& actions; // FraesBtn, ButtonAbbruch, ButtonPause, ColorButton16, ColorButton17
    Port& port;
    Clock& clock;
    MachineSettings& settings;
    Prompter& prompter;
    std::string iniPath;    // the settings file: the job's own section
    PortLease* lease = nullptr;     // taken by the job before it writes; none: no check
    MachineWorker* worker = nullptr; // the machine thread the job runs on (required)
};

class JobControls final : public QObject {
    Q_OBJECT
public:
    JobControls(JobControlsParts parts, QObject* parent = nullptr);
    ~JobControls() override;

    // The menus and the zoom bars to disable while a job runs.
    void setLockedControls(std::vector<QMenu*> menus, std::vector<QSlider*> zoomBars);
    // The status bar's progress bar and time-left label, shown while a job runs.
    void setProgressDisplays(QProgressBar* bar, QLabel* remaining);
    // The item "Ab markierter Zeile fräsen" (menu "Extras" and the script
    // list's context menu share it): runs the job from the selected line;
    // enabled while no job runs and a line is selected.
    void setRunFromLineItem(QAction* item);

    // The G-code file open as a job, when one is: the job then runs its
    // program and runs from the line selected in its list.
    void setGcodeView(GcodeView* gcode);

    // The handlers of the five buttons (the toolbar copies share them).
    // "Fräsen" (FraesBtnClick): runs the script or the open G-code job.
    void startJob();
    void ButtonAbbruchClick();
    void ButtonPauseClick();
    // The spindle button (ColorButton16Click): writes M03 or M05 into the script.
    void toggleSpindle();
    // The coolant button (ColorButton17Click): writes M07 or M09 into the script.
    void toggleCoolant();
    // The job from the selected script line; nothing without a selection.
    void runFromSelectedLine();

    // Every report of the job has been shown (a test clock paces the machine
    // thread by it).
    bool reportsShown() const;
    // A job runs (from the start click until its closing steps are done).
    bool running() const { return running_; }
    // The poll-gap report of the last job on the machine thread, empty when
    // every poll came in time.
    const std::string& lastPollGapReport() const { return lastGapReport_; }
    // Closing the window during a job: ends the job by the abort path; when it
    // has wound down, every output is switched off and closeNow runs.
    void stopForClose(std::function<void()> closeNow);

    // The editing guard of the script follows the job's Aktiv.
    void syncEditingGuard();
    // The face colours of the spindle and coolant buttons from the editing
    // state at the selected line: red for spindle on, green for coolant on.
    void showButtonColours();

signals:
    // The job has ended and the window is idle again.
    void jobEnded(JobEnd end);
    // The job holds (true) or goes on (false): the window locks (unlocks) what
    // JobControls does not reach, such as dragging lines of the script list.
    void heldChanged(bool held);
    // A program stop or tool change holds the job: the message to show while
    // it holds; empty when it goes on.
    void holdMessage(const QString& message);
    // The figures of the job's poll gaps when no pulse can have been missed,
    // for the status bar (no box).
    void statusReported(const QString& text);

private:
    // What the job reports (JobView, through ThreadView).
    void setControlsEnabled(bool enabled);
    void setAbortEnabled(bool enabled);
    void setJobDisplaysVisible(bool visible);
    void drawZeroPoint();
    void showProgress(const JobProgress& progress);
    void setHeld(bool held);
    void showHoldMessage(const std::string& message);
    bool gcodeActive() const;
    std::shared_ptr<const JobList> jobList();

    class ThreadView;
    struct Session;
    void runJob(JobOptions& options);
    void runOnMachineThread(JobOptions& options, PortLease::Hold hold);
    void finishThreadJob(Session& session);
    void finishJob(JobEnd end, JobOptions& options);
    void takeReports();
    void showReport(const JobReport& report);
    void postToJob(void (*change)(JobState&), bool urgent);
    void setViewingEnabled(bool enabled);
    void showPauseCaption(bool resume);
    void showRunFromLineEnabled();
    void toggleLine(bool (ScriptEditor::*isOn)() const, const char* onCode, const char* offCode);

    JobControlsParts parts_;
    LabelDisplaySink display_;
    std::vector<QMenu*> menus_;
    std::vector<QSlider*> zoomBars_;
    QProgressBar* progressBar_ = nullptr;
    QLabel* remaining_ = nullptr;
    QAction* runFromLine_ = nullptr;
    bool running_ = false;
    std::function<void()> closeAfterJob_;
    GcodeView* gcode_ = nullptr;
    std::shared_ptr<Session> session_; // the job on the machine thread
    QTimer reportTimer_;
    bool takingReports_ = false;
    std::string lastGapReport_;
};

} // namespace tarvelo
