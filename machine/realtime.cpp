/*
 * Applies real-time scheduling to the calling thread through a set of replaceable system calls.
 * systemRealtimeCalls wraps the Linux calls as lambdas and leaves realtimeKit empty.
 * makeCurrentThreadRealtime tries SCHED_FIFO first, then realtimeKit. Once either is granted, it
 * installs the SIGXCPU stop and moves the soft RLIMIT_RTTIME below a finite hard limit. It then
 * tries to lock memory. Every call is checked for emptiness before use.
 */
#include "machine/realtime.h"

#include "machine/emergency_stop.h"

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
        // A failed read counts as a limit of 0, so SCHED_FIFO is then tried only when privileged()
        // holds.
        if (getrlimit(RLIMIT_RTPRIO, &limit) != 0)
            return 0LL;
        // An unlimited RTPRIO is reported as 99, the top of Linux's SCHED_FIFO range, so any valid
        // priority passes the comparison.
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
    calls.cpuLimit = [](long long& soft, long long& hard) {
        rlimit limit{};
        if (getrlimit(RLIMIT_RTTIME, &limit) != 0)
            return false;
        // RLIM_INFINITY and kNoCpuLimit are mapped onto each other here and in setCpuLimit, so -1
        // never reaches setrlimit as a number.
        const auto us = [](rlim_t v) { return v == RLIM_INFINITY ? kNoCpuLimit : static_cast<long long>(v); };
        soft = us(limit.rlim_cur);
        hard = us(limit.rlim_max);
        return true;
    };
    calls.setCpuLimit = [](long long soft, long long hard) {
        const auto value = [](long long us) { return us == kNoCpuLimit ? RLIM_INFINITY : static_cast<rlim_t>(us); };
        const rlimit limit{value(soft), value(hard)};
        return setrlimit(RLIMIT_RTTIME, &limit) == 0;
    };
    calls.stopOnCpuLimit = [] { emergency::installCpuLimitStop(); };
    return calls;
}

long long softCpuLimitBelow(long long hardUs)
{
    // A hard limit of 0 or 1 us is returned unchanged. Otherwise a quarter is taken off, at least
    // 1: hard 200000 gives 150000, and hard 3 gives 2.
    if (hardUs < 2)
        return hardUs;
    return hardUs - (hardUs / 4 > 0 ? hardUs / 4 : 1);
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
    if (status.granted()) {
        if (calls.stopOnCpuLimit)
            calls.stopOnCpuLimit();
        long long soft = kNoCpuLimit, hard = kNoCpuLimit;
        // Only an unlimited soft limit, or one not below the hard limit, is changed. A soft limit
        // already below the hard one is kept; soft = hard = 200000 becomes 150000.
        if (calls.cpuLimit && calls.setCpuLimit && calls.cpuLimit(soft, hard) && hard != kNoCpuLimit &&
            (soft == kNoCpuLimit || soft >= hard))
            calls.setCpuLimit(softCpuLimitBelow(hard), hard);
    }
    // Memory locking is tried whether or not real-time priority was granted.
    if (calls.lockMemory)
        status.memoryLocked = calls.lockMemory();
    return status;
}

} // namespace tarvelo
