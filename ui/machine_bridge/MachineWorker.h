#pragma once
// The machine thread of the program's windows and what goes with it: the
// clock that measures every poll gap, the job displays the window takes on
// its timer, the prompter that carries a question to the window (and waits
// for the answer there, the only wait for the window) and the real-time
// status for the status bar.
//
// Reports to the window go through its event queue (toWindow); the window's
// commands through the thread's command queue (commands()).
#include "core/prompter.h"
#include "machine/clock.h"
#include "machine/latest_display.h"
#include "machine/live_status.h"
#include "machine/machine_context.h"
#include "machine/job_state.h"
#include "machine/machine_thread.h"
#include "machine/poll_gaps.h"
#include "machine/realtime.h"

#include <QObject>

class QWidget;

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tarvelo {

// Carries every question of a loop on the machine thread to the window's
// thread and waits for the answer; on the window's thread it asks directly.
// Once the program ends (a termination request, the window's end), nobody
// is there to answer: a question is answered with its no or cancel at once,
// without a box, and its text goes to stderr; a question already waiting for
// the window is answered so too, so the machine thread never waits for a
// window that will not answer.
class WindowThreadPrompter final : public Prompter {
public:
    WindowThreadPrompter(Prompter& window, QObject* windowThreadObject)
        : window_(window), object_(windowThreadObject)
    {
    }
    PromptAnswer ask(const std::string& caption, const std::string& text, PromptIcon icon,
                     PromptButtons buttons) override;
    // From now on no question waits for the window.
    void endAnswering();
    bool answering() const noexcept { return !ended_.load(std::memory_order_acquire); }

private:
    // What an unattended question gets: Ok, No or Cancel, told on stderr.
    static PromptAnswer unattended(const std::string& caption, const std::string& text, PromptButtons buttons);

    Prompter& window_;
    QObject* object_;
    std::atomic<bool> ended_{false};
    std::mutex mutex_;
    std::condition_variable answered_;
};

class MachineWorker {
public:
    // Made on the window's thread. realtime: the scheduler calls the thread
    // makes first (the system's, with RealtimeKit over D-Bus, in the program).
    MachineWorker(Clock& clock, Prompter& windowPrompter, RealtimeCalls realtime);
    // Ends the answering of questions first, so the machine thread it joins
    // waits for no window.
    ~MachineWorker();

    // The prompter for the window's own messages and the loops' questions
    // alike: it asks the window's prompter until the program ends (shutdown()).
    Prompter& prompter() { return prompter_; }
    // The program ends: no question waits for the window from now on (each
    // is answered with its no or cancel and told on stderr). Every loop still
    // gets its stop through its window's closing or the job's abort.
    void shutdown() { prompter_.endAnswering(); }
    bool shuttingDown() const noexcept { return !prompter_.answering(); }

    MachineThread& thread() { return *thread_; }
    CommandQueue& commands() { return thread_->commands(); }
    // The context of a loop on the machine thread over port and settings.
    MachineContext context(Port& port, MachineSettings& settings);
    // The same with a pump of the caller's (one that passes on to events()).
    MachineContext context(Port& port, MachineSettings& settings, EventPump& events);
    PollGapMeter& gaps() { return gaps_; }
    // Starts the gap measurement of a new job, jog or calibration (machine thread).
    void startMeasuring();
    LatestDisplaySink& display() { return display_; }
    const RealtimeStatus& realtime() const { return realtime_; }
    // The machine's state that outlives one loop: the job's flags and the
    // last direction of every axis. Only the machine thread touches it (its
    // tasks and the commands it applies); the windows see it in reports.
    JobState& machineState() { return state_; }
    // How often a window takes the machine thread's reports, in ms: 40 in
    // the program; 0 in tests (whenever the window's events are idle).
    int reportIntervalMs() const { return reportIntervalMs_; }
    void setReportIntervalMs(int ms) { reportIntervalMs_ = ms; }
    // Reports queued for a window and not yet shown: a loop counts each it
    // queues, the window each it has shown (a test clock waits for none).
    void reportQueued() noexcept { untakenReports_.fetch_add(1, std::memory_order_release); }
    void reportShown() noexcept { untakenReports_.fetch_sub(1, std::memory_order_release); }
    bool reportsShown() const noexcept { return untakenReports_.load(std::memory_order_acquire) <= 0; }
    // Runs f on the window's thread, after what is queued there.
    void toWindow(std::function<void()> f);
    // One reading of a live status display, on the machine thread after what
    // is queued there; show gets it on the window's thread unless receiver is
    // gone by then.
    void readLiveStatus(Port& port, std::string statusRegisterText, std::string sensorNullText, QObject* receiver,
                        std::function<void(const LiveStatus&)> show);

private:
    std::unique_ptr<QObject> windowObject_; // lives on the window's thread
    WindowThreadPrompter prompter_;
    PollGapMeter gaps_;
    GapMeasuringClock clock_;
    LatestDisplaySink display_;
    RealtimeStatus realtime_;
    JobState state_;
    int reportIntervalMs_ = 40;
    std::atomic<long> untakenReports_{0};
    std::unique_ptr<MachineThread> thread_;
};

// A request to end the program (TERM, INT, HUP, QUIT): from now on no
// question waits for the window; every other visible window of the program
// closes, each stopping what it drives at the next poll of its loop; then
// stopJob ends a running job by its abort path and calls its argument when
// the job has ended (at once when none runs), which quits.
void endProgramOnRequest(MachineWorker& worker, QWidget& mainWindow,
                         const std::function<void(std::function<void()> done)>& stopJob, std::function<void()> quit);

// The system's scheduler calls with RealtimeKit over the D-Bus system bus.
RealtimeCalls desktopRealtimeCalls();
// MakeThreadRealtime for the calling thread, at most at the service's highest
// priority; false when there is no service or it refuses.
bool makeThreadRealtimeWithRealtimeKit(int priority);

} // namespace tarvelo
