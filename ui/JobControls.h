#pragma once
// The main window's part of running a job: the start and abort buttons, the
// spindle and coolant buttons, and what the window shows while a job runs.
// The job itself is machine/job; this class forwards the buttons to it and
// shows what it reports (JobView): the menus "Datei", "Werkzeug", "Extras",
// "Hilfe", both zoom bars and the preview's scroll bars disabled, the abort
// button and its toolbar copy enabled, the job displays shown, each executed
// line drawn over the yellow path.
//
// It also holds the machine context of the program's windows: the port, the
// clock, Qt's event processing, the live settings, the prompter and the job
// displays; the setup windows run their loops on it too.
#include "machine/job.h"
#include "machine/machine_context.h"
#include "ui/MachineAdapters.h"

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QSlider;

namespace tarvelo {

class CommandActions;
class PreviewPanel;
class ScriptEditor;
struct MainState;

struct JobControlsParts {
    MainState& state;       // the job's flags: the window's state
    ScriptEditor& editor;   // the script; its editing guard follows Aktiv
    PreviewPanel& panel;    // preview, scroll bars, job displays
    CommandActions& actions; // FraesBtn, ButtonAbbruch, ColorButton16, ColorButton17
    Port& port;
    Clock& clock;
    MachineSettings& settings;
    Prompter& prompter;
};

class JobControls final : public QObject, private JobView {
    Q_OBJECT
public:
    JobControls(JobControlsParts parts, QObject* parent = nullptr);
    ~JobControls() override;

    // The menus and the zoom bars to disable while a job runs.
    void setLockedControls(std::vector<QMenu*> menus, std::vector<QSlider*> zoomBars);

    MachineContext& machine() { return machine_; }

    // The handlers of the four buttons (the toolbar copies share them).
    void FraesBtnClick();
    void ButtonAbbruchClick();
    void ColorButton16Click();
    void ColorButton17Click();

    // A job runs (from the start click until its closing steps are done).
    bool running() const { return running_; }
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

private:
    // JobView
    void setControlsEnabled(bool enabled) override;
    void setAbortEnabled(bool enabled) override;
    void setJobDisplaysVisible(bool visible) override;
    void expandLoops() override;
    void redraw() override;
    void drawZeroPoint() override;
    const std::vector<std::string>& expandedList() const override;

    void toggleLine(bool (ScriptEditor::*isOn)() const, const char* onCode, const char* offCode);

    JobControlsParts parts_;
    QtEventPump events_;
    LabelDisplaySink display_;
    MachineContext machine_;
    std::vector<QMenu*> menus_;
    std::vector<QSlider*> zoomBars_;
    std::vector<std::string> buffer_; // ListBox2
    bool running_ = false;
    std::function<void()> closeAfterJob_;
};

} // namespace tarvelo
