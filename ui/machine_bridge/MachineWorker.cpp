#include "ui/machine_bridge/MachineWorker.h"

#include "machine/motor_guard.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QPointer>
#include <QThread>

#include <future>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tarvelo {

PromptAnswer WindowThreadPrompter::ask(const std::string& caption, const std::string& text, PromptIcon icon,
                                       PromptButtons buttons)
{
    if (QThread::currentThread() == object_->thread())
        return window_.ask(caption, text, icon, buttons);
    motorsOffForQuestion();
    PromptAnswer answer = PromptAnswer::Ok;
    QMetaObject::invokeMethod(
        object_, [&] { answer = window_.ask(caption, text, icon, buttons); }, Qt::BlockingQueuedConnection);
    return answer;
}

MachineWorker::MachineWorker(Clock& clock, Prompter& windowPrompter, RealtimeCalls realtime)
    : windowObject_(std::make_unique<QObject>()),
      prompter_(windowPrompter, windowObject_.get()),
      clock_(clock, gaps_)
{
    auto granted = std::make_shared<std::promise<RealtimeStatus>>();
    std::future<RealtimeStatus> status = granted->get_future();
    thread_ = std::make_unique<MachineThread>([granted, calls = std::move(realtime)] {
        granted->set_value(makeCurrentThreadRealtime(calls));
    });
    realtime_ = status.get();
}

MachineWorker::~MachineWorker() = default;

MachineContext MachineWorker::context(Port& port, MachineSettings& settings)
{
    return context(port, settings, thread_->events());
}

MachineContext MachineWorker::context(Port& port, MachineSettings& settings, EventPump& events)
{
    return MachineContext{port, clock_, events, settings, prompter_, display_};
}

void MachineWorker::startMeasuring()
{
    gaps_.reset();
    clock_.restart();
}

void MachineWorker::toWindow(std::function<void()> f)
{
    QMetaObject::invokeMethod(windowObject_.get(), std::move(f), Qt::QueuedConnection);
}

void MachineWorker::readLiveStatus(Port& port, std::string statusRegisterText, std::string sensorNullText,
                                   QObject* receiver, std::function<void(const LiveStatus&)> show)
{
    thread_->run([this, &port, statusRegisterText = std::move(statusRegisterText),
                  sensorNullText = std::move(sensorNullText), window = QPointer<QObject>(receiver),
                  show = std::move(show)] {
        const LiveStatus live = tarvelo::readLiveStatus(port, statusRegisterText, sensorNullText);
        toWindow([window, show, live] {
            if (window)
                show(live);
        });
    });
}

bool makeThreadRealtimeWithRealtimeKit(int priority)
{
    QDBusInterface kit(QStringLiteral("org.freedesktop.RealtimeKit1"), QStringLiteral("/org/freedesktop/RealtimeKit1"),
                       QStringLiteral("org.freedesktop.RealtimeKit1"), QDBusConnection::systemBus());
    if (!kit.isValid())
        return false;
    const int highest = kit.property("MaxRealtimePriority").toInt();
    if (highest > 0 && priority > highest)
        priority = highest;
    // The service grants real time only to a process whose RLIMIT_RTTIME it
    // can trust: a thread that never sleeps is stopped by the kernel.
    const qlonglong rttime = kit.property("RTTimeUSecMax").toLongLong();
    if (rttime > 0) {
        rlimit limit{static_cast<rlim_t>(rttime), static_cast<rlim_t>(rttime)};
        if (setrlimit(RLIMIT_RTTIME, &limit) != 0)
            return false;
    }
    const auto tid = static_cast<quint64>(syscall(SYS_gettid));
    const QDBusReply<void> reply = kit.call(QStringLiteral("MakeThreadRealtime"), tid, static_cast<quint32>(priority));
    return reply.isValid();
}

RealtimeCalls desktopRealtimeCalls()
{
    RealtimeCalls calls = systemRealtimeCalls();
    calls.realtimeKit = [](int priority) { return makeThreadRealtimeWithRealtimeKit(priority); };
    return calls;
}

} // namespace tarvelo
