#pragma once
// Real-time scheduling for the machine thread, the way Linux desktop programs
// get it: SCHED_FIFO directly when RLIMIT_RTPRIO (or root) allows it, else
// through the RealtimeKit service of the desktop (org.freedesktop.RealtimeKit1
// on the system bus), and the memory locked when allowed, so no page fault
// delays a poll. Without either the thread runs at normal priority and the
// poll-gap report tells what that cost.
//
// The system calls come through RealtimeCalls, so the fallbacks run in tests.
#include <functional>
#include <string>

namespace tarvelo {

struct RealtimeCalls {
    // The soft limit of RLIMIT_RTPRIO; true when the caller may raise its
    // priority anyway (root, CAP_SYS_NICE).
    std::function<long long()> rtprioLimit;
    std::function<bool()> privileged;
    // pthread_setschedparam(SCHED_FIFO, priority) on the calling thread; true on success.
    std::function<bool(int priority)> setFifo;
    // MakeThreadRealtime over D-Bus for the calling thread's tid; empty where
    // the program has no D-Bus (then the fallback is skipped). True on success.
    std::function<bool(int priority)> realtimeKit;
    // mlockall(MCL_CURRENT | MCL_FUTURE); true on success.
    std::function<bool()> lockMemory;
    // RLIMIT_RTTIME of the process in microseconds (kNoCpuLimit: unlimited):
    // read into soft and hard (true on success), and set.
    std::function<bool(long long& soft, long long& hard)> cpuLimit;
    std::function<bool(long long soft, long long hard)> setCpuLimit;
    // Makes the stop write when SIGXCPU comes (emergency::installCpuLimitStop).
    std::function<void()> stopOnCpuLimit;
};

inline constexpr long long kNoCpuLimit = -1;

// The soft RLIMIT_RTTIME for a hard one: a quarter below it, so a real-time
// thread that stops sleeping gets SIGXCPU (and the stop write) before the
// hard limit's SIGKILL. RealtimeKit asks for soft = hard, which would give
// the SIGKILL alone.
long long softCpuLimitBelow(long long hardUs);

// The real system calls; realtimeKit left empty (the Qt layer supplies it).
RealtimeCalls systemRealtimeCalls();

enum class RealtimeGrant { Fifo, RealtimeKit, None };

struct RealtimeStatus {
    RealtimeGrant grant = RealtimeGrant::None;
    bool memoryLocked = false;
    bool granted() const { return grant != RealtimeGrant::None; }
    // For the status bar: "Echtzeit: ja (SCHED_FIFO)", "Echtzeit: ja (rtkit)",
    // "Echtzeit: nein".
    std::string text() const;
};

inline constexpr int kMachineThreadPriority = 20;

// Asks for real-time priority for the calling thread, in the order above.
// Once granted, the soft RLIMIT_RTTIME is put below a finite hard limit and
// SIGXCPU makes the stop write.
RealtimeStatus makeCurrentThreadRealtime(const RealtimeCalls& calls, int priority = kMachineThreadPriority);

} // namespace tarvelo
