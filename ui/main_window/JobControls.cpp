#include "ui/main_window/JobControls.h"

#include "core/job_list.h"
#include "core/script_editor.h"
#include "machine/job_estimate.h"
#include "machine/outputs.h"
#include "machine/port_lease.h"
#include "ui/main_window/CommandButtons.h"
#include "ui/main_window/GcodeView.h"
#include "machine/job_progress_text.h"
#include "ui/machine_bridge/MachineWorker.h"
#include "ui/state/MainState.h"
#include "ui/main_window/panels/PreviewPanel.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <exception>

namespace tarvelo {
namespace {

const QString kFraesBtn = QStringLiteral("FraesBtn");
const QString kButtonAbbruch = QStringLiteral("ButtonAbbruch");
const QString kButtonPause = QStringLiteral("ButtonPause");
const QString kSpindle = QStringLiteral("ColorButton16");
const QString kCoolant = QStringLiteral("ColorButton17");

// The progress bar as a screen reader sees it: its name, the progress text
// ("12 von 40 Zeilen (30 %)") as its value text, and the lines as its value.
// Qt's own interface for a progress bar gives no value text.
class ProgressAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressAccessible(QProgressBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return bar()->text();
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QVariant currentValue() const override { return bar()->value(); }
    void setCurrentValue(const QVariant&) override {} // shown, not set by the user
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return 0; }

private:
    QProgressBar* bar() const { return static_cast<QProgressBar*>(widget()); }
};

// Every button that shows the action: the main window's and the toolbar's.
void setFaceColour(QAction* action, const QColor& colour)
{
    for (QObject* user : action->associatedObjects()) {
        auto* button = qobject_cast<QToolButton*>(user);
        if (!button)
            continue;
        if (colour.isValid()) {
            QPalette palette = button->palette();
            palette.setColor(QPalette::Button, colour);
            button->setPalette(palette);
            button->setAutoFillBackground(true);
        } else {
            button->setPalette(QPalette());
            button->setAutoFillBackground(false);
        }
    }
}

} // namespace

// A job on the machine thread: its options (with the list it runs), which
// only that thread touches while it runs, and the queue of its reports to the
// window. Its flags are the machine's (MachineWorker::machineState()).
struct JobControls::Session {
    JobOptions options;
    // The list as the window expanded it after the script was edited during
    // the job: handed over by a command, taken up between two lines.
    std::shared_ptr<const JobList> editedList;
    MoveBuffer buffer; // ListBox2
    PortLease::Hold hold;
    JobEnd end = JobEnd::NotStarted;
    std::string gapReport; // a pulse may have been missed: for a box
    std::string gapStatus; // the poll gaps' figures: for the status bar
    bool running = false; // machine thread only: the task runs; a late command finds it over
    JobReportRing reports;
};

namespace {

// Queues one report for the window (with the machine's flags as they stand
// now, unless it carries them already).
void queue(MachineWorker& worker, JobReportRing& reports, const JobReport& r)
{
    if (reports.push(r))
        worker.reportQueued();
}

void report(MachineWorker& worker, JobReportRing& reports, const JobState& state, JobReportKind kind,
            bool on = false)
{
    JobReport r;
    r.kind = kind;
    r.on = on;
    r.flags = flagsOf(state);
    queue(worker, reports, r);
}

} // namespace

// What the job reports to the window, from the machine thread: every report
// goes into the session's report queue, which the window takes on its timer,
// and the job goes on at once; the window draws the job's list with the flags
// each report carries.
class JobControls::ThreadView final : public JobView {
public:
    ThreadView(Session& session, const JobState& state, MachineWorker& worker)
        : session_(session), state_(state), worker_(worker)
    {
    }
    void setControlsEnabled(bool enabled) override { push(JobReportKind::ControlsEnabled, enabled); }
    void setAbortEnabled(bool enabled) override { push(JobReportKind::AbortEnabled, enabled); }
    void setJobDisplaysVisible(bool visible) override { push(JobReportKind::DisplaysVisible, visible); }
    void markPath() override { push(JobReportKind::PathMarked); }
    void lineRun() override { push(JobReportKind::LineRun); }
    void drawZeroPoint() override { push(JobReportKind::ZeroPoint); }
    std::shared_ptr<const JobList> takeEditedList() override { return std::move(session_.editedList); }
    void showHoldMessage(const std::string& message) override
    {
        JobReport r;
        r.kind = JobReportKind::HoldMessage;
        r.flags = flagsOf(state_);
        r.setText(message);
        queue(worker_, session_.reports, r);
    }
    void showProgress(const JobProgress& progress) override
    {
        JobReport r;
        r.kind = JobReportKind::Progress;
        r.flags = flagsOf(state_);
        r.progress = progress;
        queue(worker_, session_.reports, r);
    }
    void setHeld(bool held) override { push(JobReportKind::Held, held); }

private:
    void push(JobReportKind kind, bool on = false) { report(worker_, session_.reports, state_, kind, on); }

    Session& session_;
    const JobState& state_;
    MachineWorker& worker_;
};

JobControls::JobControls(JobControlsParts parts, QObject* parent)
    : QObject(parent), parts_(parts), display_(&parts.panel)
{
    CommandActions& actions = parts_.actions;
    actions.provide(kFraesBtn, [this] { startJob(); });
    actions.provide(kButtonAbbruch, [this] { ButtonAbbruchClick(); });
    actions.action(kButtonAbbruch)->setEnabled(false);
    actions.provide(kButtonPause, [this] { ButtonPauseClick(); });
    actions.action(kButtonPause)->setEnabled(false);
    actions.provide(kSpindle, [this] { toggleSpindle(); });
    actions.provide(kCoolant, [this] { toggleCoolant(); });
    parts_.editor.addListener([this](const ScriptChange& change) {
        if (change.selection || change.lines) {
            showButtonColours();
            showRunFromLineEnabled();
        }
        // The script changed while the job runs on the machine thread: the job
        // goes on with the list as the preview expanded it, handed over here
        // and taken up by the job between two lines.
        if (change.lines && session_ && !gcodeActive()) {
            parts_.worker->commands().post([session = session_, list = jobList()]() mutable {
                session->editedList = std::move(list);
            });
        }
    });
    reportTimer_.setInterval(parts_.worker->reportIntervalMs());
    connect(&reportTimer_, &QTimer::timeout, this, [this] { takeReports(); });
}

JobControls::~JobControls() = default;

void JobControls::setLockedControls(std::vector<QMenu*> menus, std::vector<QSlider*> zoomBars)
{
    menus_ = std::move(menus);
    zoomBars_ = std::move(zoomBars);
}

void JobControls::setProgressDisplays(QProgressBar* bar, QLabel* remaining)
{
    progressBar_ = bar;
    remaining_ = remaining;
    // A screen reader names the bar and reads the progress text as its value.
    progressBar_->setAccessibleName(QStringLiteral("Fortschritt des Fräsvorgangs"));
    QAccessible::registerAccessibleInterface(new ProgressAccessible(progressBar_));
    progressBar_->hide();
    remaining_->hide();
}

void JobControls::setRunFromLineItem(QAction* item)
{
    runFromLine_ = item;
    connect(runFromLine_, &QAction::triggered, this, [this] { runFromSelectedLine(); });
    showRunFromLineEnabled();
}

void JobControls::setGcodeView(GcodeView* gcode)
{
    gcode_ = gcode;
    connect(gcode_, &GcodeView::changed, this, [this] { showRunFromLineEnabled(); });
}

bool JobControls::gcodeActive() const { return gcode_ && gcode_->active(); }

void JobControls::showRunFromLineEnabled()
{
    if (runFromLine_)
        runFromLine_->setEnabled(!running_ && (gcodeActive() ? gcode_->selectedLine() : parts_.editor.selected()) >= 0);
}

void JobControls::syncEditingGuard()
{
    parts_.editor.setAktiv(parts_.state.Aktiv);
}

void JobControls::startJob()
{
    JobOptions options;
    runJob(options);
}

void JobControls::runFromSelectedLine()
{
    JobOptions options;
    const bool gcode = gcodeActive();
    const LineView lines = gcode ? LineView(gcode_->job().fileLines()) : LineView(parts_.editor.lines());
    options.fromScriptLine = gcode ? gcode_->selectedLine() : parts_.editor.selected();
    if (options.fromScriptLine < 0 || options.fromScriptLine >= static_cast<int>(lines.size()))
        return;
    options.fromScriptLineText = std::string(lines[static_cast<std::size_t>(options.fromScriptLine)]);
    runJob(options);
}

void JobControls::runJob(JobOptions& options)
{
    if (running_)
        return; // a second click while the job winds down after a time-out
    PortLease::Hold hold;
    if (!takeLease(parts_.lease, kLeaseJob, parts_.prompter, hold))
        return;
    runOnMachineThread(options, std::move(hold));
}

void JobControls::runOnMachineThread(JobOptions& options, PortLease::Hold hold)
{
    running_ = true;
    showRunFromLineEnabled();
    options.pulseTimes = readPulseTimes(parts_.iniPath);
    options.spinUpMs = readSpinUpMs(parts_.iniPath);
    auto session = std::make_shared<Session>();
    session->options = options;
    session->options.list = jobList();
    session->hold = std::move(hold);
    session_ = session;
    lastGapReport_.clear();
    reportTimer_.start();
    MachineWorker& worker = *parts_.worker;
    Port& port = parts_.port;
    MachineSettings& settings = parts_.settings;
    worker.thread().run([session, &worker, &port, &settings, window = QPointer<JobControls>(this)] {
        worker.startMeasuring();
        MachineContext machine = worker.context(port, settings);
        JobState& state = worker.machineState();
        ThreadView view(*session, state, worker);
        session->running = true;
        try {
            session->end = tarvelo::startJob(machine, state, view, session->buffer, session->options);
        } catch (...) {
            // Only what is no std::exception gets here (the job reports those
            // itself); the motor guards have stopped the motors on the way.
            trySwitchOutputsOff(port, settings);
            session->end = JobEnd::Failed;
        }
        session->running = false;
        report(worker, session->reports, state, JobReportKind::Flags); // the flags the job leaves
        session->gapReport = worker.gaps().report();
        session->gapStatus = worker.gaps().statusText();
        session->hold.release();
        worker.toWindow([window, session] {
            if (window)
                window->finishThreadJob(*session);
        });
    });
}

void JobControls::finishThreadJob(Session& session)
{
    reportTimer_.stop();
    takeReports();
    session_.reset();
    lastGapReport_ = session.gapReport;
    if (!lastGapReport_.empty())
        parts_.prompter.warn(kJobCaption, "Der Fräsvorgang ist beendet. " + lastGapReport_);
    else if (!session.gapStatus.empty())
        emit statusReported(QString::fromStdString("Der Fräsvorgang ist beendet. " + session.gapStatus));
    finishJob(session.end, session.options);
}

// The reports the job has queued since the last look, in order: each puts
// the job's flags into the window's picture and shows what it reports.
void JobControls::takeReports()
{
    if (!session_ || takingReports_)
        return;
    takingReports_ = true;
    std::shared_ptr<Session> session = session_; // a report may end in the job's finish
    JobReportRing& reports = session->reports;
    while (const JobReport* r = reports.front()) {
        showReport(*r);
        reports.pop();
        parts_.worker->reportShown();
    }
    // The window was held up so long that reports were lost: the picture
    // anew from the flags of the last one.
    if (reports.takeDropped() > 0)
        parts_.panel.redrawAll();
    std::string text;
    for (Display d : kAllDisplays)
        if (parts_.worker->display().take(d, text))
            display_.show(d, text);
    takingReports_ = false;
}

bool JobControls::reportsShown() const { return parts_.worker->reportsShown(); }

void JobControls::showReport(const JobReport& r)
{
    showFlags(parts_.state, r.flags);
    syncEditingGuard();
    switch (r.kind) {
    case JobReportKind::Flags: break;
    case JobReportKind::ControlsEnabled: setControlsEnabled(r.on); break;
    case JobReportKind::AbortEnabled: setAbortEnabled(r.on); break;
    case JobReportKind::DisplaysVisible: setJobDisplaysVisible(r.on); break;
    case JobReportKind::PathMarked: parts_.panel.NeuZeichnen(); break;
    case JobReportKind::LineRun: parts_.panel.drawJobLine(); break;
    case JobReportKind::ZeroPoint: drawZeroPoint(); break;
    case JobReportKind::Progress: showProgress(r.progress); break;
    case JobReportKind::Held: setHeld(r.on); break;
    case JobReportKind::HoldMessage: showHoldMessage(std::string(r.textView())); break;
    }
    if (running_)
        showPauseCaption(parts_.state.Angehalten || parts_.state.PauseAngefordert);
}

void JobControls::finishJob(JobEnd end, JobOptions& options)
{
    syncEditingGuard();
    running_ = false;
    // Every way out: the status bar shows the machine again, the pause button
    // waits for the next job.
    if (progressBar_) {
        progressBar_->hide();
        remaining_->hide();
    }
    showPauseCaption(false);
    showRunFromLineEnabled();
    if (end == JobEnd::Completed || end == JobEnd::Aborted || end == JobEnd::Failed)
        (void)storePulseTimes(parts_.iniPath, options.pulseTimes); // a failed write only loses the seeds
    if (end == JobEnd::NotStarted)
        return;
    if (closeAfterJob_) {
        trySwitchOutputsOff(parts_.port, parts_.settings);
        auto closeNow = std::move(closeAfterJob_);
        closeAfterJob_ = nullptr;
        closeNow();
    }
    emit jobEnded(end);
}

// A command to the running job, applied on the machine thread at its next
// poll (urgent) or where it processes events; the window learns the outcome
// from the job's next report, which the command sends at once.
void JobControls::postToJob(void (*change)(JobState&), bool urgent)
{
    if (!session_)
        return;
    MachineWorker& worker = *parts_.worker;
    worker.commands().post(
        [session = session_, &worker, change] {
            if (!session->running)
                return; // the job has ended: this one is not the next one's
            JobState& state = worker.machineState();
            change(state);
            report(worker, session->reports, state, JobReportKind::Flags);
        },
        urgent);
}

void JobControls::ButtonAbbruchClick()
{
    // Reaches the running move at its next poll.
    postToJob([](JobState& state) { state.FraesAbbruch = true; }, true);
}

// "Pause" / "Fortsetzen": the caption follows the flags the job reports.
void JobControls::ButtonPauseClick()
{
    postToJob([](JobState& state) { tarvelo::ButtonPauseClick(state); }, false);
}

void JobControls::stopForClose(std::function<void()> closeNow)
{
    closeAfterJob_ = std::move(closeNow);
    ButtonAbbruchClick();
}

void JobControls::toggleLine(bool (ScriptEditor::*isOn)() const, const char* onCode, const char* offCode)
{
    if (parts_.state.Aktiv)
        return;
    ScriptEditor& editor = parts_.editor;
    if (!editor.NeueZeile())
        return;
    // The state at the line the command goes into: NeueZeile may have
    // selected a new last line, whose state differs from the old selection's.
    const bool on = (editor.*isOn)();
    editor.appendCommand(on ? offCode : onCode); // sets Geaendert
    showButtonColours();
}

// The button toggles the state at the line it writes to.
void JobControls::toggleSpindle()
{
    toggleLine(&ScriptEditor::SpindelEinCheck, "M03", "M05");
}

void JobControls::toggleCoolant()
{
    toggleLine(&ScriptEditor::KuehlungEinCheck, "M07", "M09");
}

void JobControls::showButtonColours()
{
    setFaceColour(parts_.actions.action(kSpindle), parts_.editor.SpindelEinCheck() ? QColor(Qt::red) : QColor());
    setFaceColour(parts_.actions.action(kCoolant), parts_.editor.KuehlungEinCheck() ? QColor(Qt::green) : QColor());
}

// ---- what the window shows of the job ---------------------------------------

void JobControls::setControlsEnabled(bool enabled)
{
    for (QMenu* menu : menus_)
        menu->menuAction()->setEnabled(enabled);
    setViewingEnabled(enabled);
}

// The zoom bars and the preview's scroll bars.
void JobControls::setViewingEnabled(bool enabled)
{
    for (QSlider* zoom : zoomBars_)
        zoom->setEnabled(enabled);
    parts_.panel.ScrollBarX()->setEnabled(enabled);
    parts_.panel.ScrollBarY()->setEnabled(enabled);
}

void JobControls::setAbortEnabled(bool enabled)
{
    parts_.actions.action(kButtonAbbruch)->setEnabled(enabled);
    parts_.actions.action(kButtonPause)->setEnabled(enabled);
    syncEditingGuard();
}

// The caption of the pause button and its toolbar copy: "Fortsetzen" while a
// hold is asked for or in force, "Pause" otherwise.
void JobControls::showPauseCaption(bool resume)
{
    QAction* pause = parts_.actions.action(kButtonPause);
    const QString caption = resume ? QStringLiteral("Fortsetzen") : QStringLiteral("Pause");
    pause->setText(caption);
    pause->setIconText(caption);
}

// While the job holds the user may zoom and scroll; the menus stay disabled and
// editing stays blocked, as Aktiv stays set. Going on locks the view again,
// unless the job has ended on its way out of the hold (Aktiv clear).
void JobControls::setHeld(bool held)
{
    setViewingEnabled(held || !parts_.state.Aktiv);
    showPauseCaption(held || parts_.state.PauseAngefordert);
    emit heldChanged(held);
}

void JobControls::showProgress(const JobProgress& progress)
{
    if (!progressBar_)
        return;
    // QProgressBar takes int; a list that long is far beyond any script.
    const auto clamp = [](std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, INT_MAX)); };
    progressBar_->setMaximum(std::max(1, clamp(progress.linesTotal))); // 0 would make it a busy indicator
    // The text first: the value's change tells a screen reader to read it.
    progressBar_->setFormat(QString::fromStdString(progressText(progress.linesDone, progress.linesTotal)));
    progressBar_->setValue(clamp(std::min(progress.linesDone, progress.linesTotal)));
    remaining_->setText(QString::fromStdString(remainingTimeText(progress.remainingMs)));
    progressBar_->show();
    remaining_->show();
}

void JobControls::setJobDisplaysVisible(bool visible)
{
    parts_.panel.showJobDisplays(visible);
}

void JobControls::drawZeroPoint()
{
    parts_.panel.MachNullPunkt();
}

// The list of the open G-code file (converted again first when the travel
// per pulse changed; a file that cannot run is refused by the job), or of the
// script as the preview expanded it: the object the preview draws.
std::shared_ptr<const JobList> JobControls::jobList()
{
    if (gcodeActive()) {
        try {
            return gcodeJobList(gcode_->runnable());
        } catch (...) {
            return refusedJobList(std::current_exception());
        }
    }
    return scriptJobList(parts_.editor.lines(), parts_.panel.expandedScript());
}

void JobControls::showHoldMessage(const std::string& message)
{
    emit holdMessage(QString::fromStdString(message));
}

} // namespace tarvelo
