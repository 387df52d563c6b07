/*
 * Runs machine loops on their own thread, while questions and reports cross to the window's thread
 * through its event queue. A question from the machine thread is posted to a QObject living on the
 * window's thread, and the caller blocks on a condition variable until the answer arrives or
 * answering ends. After shutdown, each question gets its no or cancel on stderr. The constructor
 * waits until the thread has tried to become real-time, and a live status reading reaches the
 * window only while its receiver still exists.
 */
#include "ui/machine_bridge/MachineWorker.h"

#include "machine/motor_guard.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <future>
#include <iostream>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tarvelo {

PromptAnswer WindowThreadPrompter::unattended(const std::string& caption, const std::string& text,
                                              PromptButtons buttons)
{
    // Ok-only questions get Ok, yes/no gets No, and both cancel sets get Cancel: the most cautious
    // answer each button set offers.
    PromptAnswer answer = PromptAnswer::Ok;
    const char* said = "";
    switch (buttons) {
    case PromptButtons::Ok: break;
    case PromptButtons::YesNo: answer = PromptAnswer::No; said = " [Nein]"; break;
    case PromptButtons::YesNoCancel:
    case PromptButtons::OkCancel: answer = PromptAnswer::Cancel; said = " [Abbrechen]"; break;
    }
    std::string line = caption + ": " + text;
    // Carriage returns are removed, so a CR-LF text prints as plain lines on stderr.
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    std::cerr << "tarvelo: " << line << said << std::endl;
    return answer;
}

PromptAnswer WindowThreadPrompter::ask(const std::string& caption, const std::string& text, PromptIcon icon,
                                       PromptButtons buttons)
{
    if (!answering())
        return unattended(caption, text, buttons);
    // Already on the window's thread, posting and waiting would deadlock, because the queued call
    // could only run after this wait returns.
    if (QThread::currentThread() == object_->thread())
        return window_.ask(caption, text, icon, buttons);
    motorsOffForQuestion();
    // The window answers when it comes to it; the wait ends also when the
    // program ends first (the window's part then asks nothing).
    struct Pending {
        bool done = false;
        PromptAnswer answer = PromptAnswer::Ok;
    };
    // The record is shared, so the queued call can still write to it after the waiting side has
    // returned unattended.
    auto pending = std::make_shared<Pending>();
    QMetaObject::invokeMethod(
        object_,
        [this, pending, caption, text, icon, buttons] {
            PromptAnswer answer = PromptAnswer::Ok;
            // If answering ended before the queued call ran, no box is shown and the Ok default is
            // stored.
            if (answering())
                answer = window_.ask(caption, text, icon, buttons);
            {
                // Written under mutex_, so the waiter's predicate sees done and answer together.
                std::lock_guard<std::mutex> lock(mutex_);
                pending->answer = answer;
                pending->done = true;
            }
            answered_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(mutex_);
    // Wakes on an answer or on endAnswering, whose notify_all releases a waiter whose window will
    // not answer.
    answered_.wait(lock, [&] { return pending->done || !answering(); });
    if (pending->done)
        return pending->answer;
    // The mutex is released before writing to stderr, so a late answer from the window thread is
    // not held up.
    lock.unlock();
    return unattended(caption, text, buttons);
}

void WindowThreadPrompter::endAnswering()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Storing under the mutex keeps a waiter from checking answering() and then missing the
        // notify.
        ended_.store(true, std::memory_order_release);
    }
    answered_.notify_all();
}

MachineWorker::MachineWorker(Clock& clock, Prompter& windowPrompter, RealtimeCalls realtime)
    : windowObject_(std::make_unique<QObject>()),
      prompter_(windowPrompter, windowObject_.get()),
      clock_(clock, gaps_)
{
    // The promise is shared into the thread's start function, and status.get() blocks the window
    // thread until the real-time calls have been tried, so realtime_ is set when the constructor
    // returns.
    auto granted = std::make_shared<std::promise<RealtimeStatus>>();
    std::future<RealtimeStatus> status = granted->get_future();
    thread_ = std::make_unique<MachineThread>([granted, calls = std::move(realtime)] {
        granted->set_value(makeCurrentThreadRealtime(calls));
    });
    realtime_ = status.get();
}

MachineWorker::~MachineWorker()
{
    shutdown();
}

MachineContext MachineWorker::context(Port& port, MachineSettings& settings)
{
    return context(port, settings, thread_->events());
}

MachineContext MachineWorker::context(Port& port, MachineSettings& settings, EventPump& events)
{
    return MachineContext{port, clock_, events, settings, prompter_, display_, &gaps_};
}

void MachineWorker::startMeasuring()
{
    // Drops the gaps collected so far, then restarts the measuring clock for the new run.
    gaps_.reset();
    clock_.restart();
}

void MachineWorker::toWindow(std::function<void()> f)
{
    // Queued, so f runs on windowObject_'s thread after the events already there, even when called
    // from that thread.
    QMetaObject::invokeMethod(windowObject_.get(), std::move(f), Qt::QueuedConnection);
}

void MachineWorker::readLiveStatus(Port& port, std::string statusRegisterText, std::string sensorNullText,
                                   QObject* receiver, std::function<void(const LiveStatus&)> show)
{
    // The texts are moved into the task, but port is captured by reference and must outlive the
    // queued reading.
    thread_->run([this, &port, statusRegisterText = std::move(statusRegisterText),
                  sensorNullText = std::move(sensorNullText), window = QPointer<QObject>(receiver),
                  show = std::move(show)] {
        const LiveStatus live = tarvelo::readLiveStatus(port, statusRegisterText, sensorNullText);
        // The QPointer becomes null when the receiver is destroyed, so a window closed before the
        // reading arrives gets no call.
        toWindow([window, show, live] {
            if (window)
                show(live);
        });
    });
}

void endProgramOnRequest(MachineWorker& worker, QWidget& mainWindow,
                         const std::function<void(std::function<void()> done)>& stopJob, std::function<void()> quit)
{
    // Shutdown comes first, so neither the windows closed next nor the job's stop can block on a
    // question.
    worker.shutdown();
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other != &mainWindow && other->isVisible())
            other->close();
    // quit is handed to stopJob as its completion, so the program quits only after the job has
    // ended.
    stopJob(std::move(quit));
}

bool makeThreadRealtimeWithRealtimeKit(int priority)
{
    QDBusInterface kit(QStringLiteral("org.freedesktop.RealtimeKit1"), QStringLiteral("/org/freedesktop/RealtimeKit1"),
                       QStringLiteral("org.freedesktop.RealtimeKit1"), QDBusConnection::systemBus());
    if (!kit.isValid())
        return false;
    // Caps the requested priority at the service's maximum when one is reported; for example, 99
    // with a maximum of 20 becomes 20, and a maximum of 0 leaves 99.
    const int highest = kit.property("MaxRealtimePriority").toInt();
    if (highest > 0 && priority > highest)
        priority = highest;
    // The service grants real time only to a process whose RLIMIT_RTTIME it
    // can trust: a thread that never sleeps is stopped by the kernel.
    const qlonglong rttime = kit.property("RTTimeUSecMax").toLongLong();
    // Sets both the soft and the hard RTTIME limit to the service's value; if that fails, no
    // request is made.
    if (rttime > 0) {
        rlimit limit{static_cast<rlim_t>(rttime), static_cast<rlim_t>(rttime)};
        if (setrlimit(RLIMIT_RTTIME, &limit) != 0)
            return false;
    }
    // The service addresses a single thread, so the kernel thread id from gettid is sent rather
    // than the process id.
    const auto tid = static_cast<quint64>(syscall(SYS_gettid));
    const QDBusReply<void> reply = kit.call(QStringLiteral("MakeThreadRealtime"), tid, static_cast<quint32>(priority));
    // A void reply is valid only when the call came back without an error.
    return reply.isValid();
}

RealtimeCalls desktopRealtimeCalls()
{
    RealtimeCalls calls = systemRealtimeCalls();
    // Only the realtimeKit hook differs from the system's calls.
    calls.realtimeKit = [](int priority) { return makeThreadRealtimeWithRealtimeKit(priority); };
    return calls;
}

} // namespace tarvelo
