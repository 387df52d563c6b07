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

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace tarvelo {

// Carries every question of a loop on the machine thread to the window's
// thread and waits for the answer; on the window's thread it asks directly.
class WindowThreadPrompter final : public Prompter {
public:
    WindowThreadPrompter(Prompter& window, QObject* windowThreadObject)
        : window_(window), object_(windowThreadObject)
    {
    }
    PromptAnswer ask(const std::string& caption, const std::string& text, PromptIcon icon,
                     PromptButtons buttons) override;

private:
    Prompter& window_;
    QObject* object_;
};

class MachineWorker {
public:
    // Made on the window's thread. realtime: the scheduler calls the thread
    // makes first (the system's, with RealtimeKit over D-Bus, in the program).
    MachineWorker(Clock& clock, Prompter& windowPrompter, RealtimeCalls realtime);
    ~MachineWorker();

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

// The system's scheduler calls with RealtimeKit over the D-Bus system bus.
RealtimeCalls desktopRealtimeCalls();
// MakeThreadRealtime for the calling thread, at most at the service's highest
// priority; false when there is no service or it refuses.
bool makeThreadRealtimeWithRealtimeKit(int priority);

} // namespace tarvelo
