#include "machine/realtime.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tarvelo {

RealtimeCalls systemRealtimeCalls()
{
    RealtimeCalls calls;
    calls.rtprioLimit = [] {
        rlimit limit{};
        if (getrlimit(RLIMIT_RTPRIO, &limit) != 0)
            return 0LL;
        return limit.rlim_cur == RLIM_INFINITY ? 99LL : static_cast<long long>(limit.rlim_cur);
    };
    calls.privileged = [] { return geteuid() == 0; };
    calls.setFifo = [](int priority) {
        sched_param param{};
        param.sched_priority = priority;
        return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    };
    // Only without a limit: under a locked-memory limit, MCL_FUTURE would make
    // every allocation beyond it fail later, anywhere in the program.
    calls.lockMemory = [] {
        rlimit limit{};
        const bool unlimited = getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
        return (unlimited || geteuid() == 0) && mlockall(MCL_CURRENT | MCL_FUTURE) == 0;
    };
    return calls;
}

std::string RealtimeStatus::text() const
{
    switch (grant) {
    case RealtimeGrant::Fifo: return "Echtzeit: ja (SCHED_FIFO)";
    case RealtimeGrant::RealtimeKit: return "Echtzeit: ja (rtkit)";
    case RealtimeGrant::None: break;
    }
    return "Echtzeit: nein";
}

RealtimeStatus makeCurrentThreadRealtime(const RealtimeCalls& calls, int priority)
{
    RealtimeStatus status;
    const bool allowed = (calls.privileged && calls.privileged()) ||
                         (calls.rtprioLimit && calls.rtprioLimit() >= priority);
    if (allowed && calls.setFifo && calls.setFifo(priority))
        status.grant = RealtimeGrant::Fifo;
    else if (calls.realtimeKit && calls.realtimeKit(priority))
        status.grant = RealtimeGrant::RealtimeKit;
    if (calls.lockMemory)
        status.memoryLocked = calls.lockMemory();
    return status;
}

} // namespace tarvelo
