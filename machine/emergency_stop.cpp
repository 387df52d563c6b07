#include "machine/emergency_stop.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/mman.h>
#include <sys/ioctl.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define TARVELO_HAS_IO_PORTS 1
#else
#define TARVELO_HAS_IO_PORTS 0
#endif

namespace tarvelo::emergency {
namespace {

// What is registered, in one word so a signal handler never sees half of it:
// the kind in the high half, the descriptor or base in the low half.
enum Kind : std::int64_t { kNone = 0, kPpdev = 1, kIoPort = 2 };
std::atomic<std::int64_t> gTarget{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

constexpr std::int64_t pack(Kind kind, std::int64_t value) { return (std::int64_t(kind) << 32) | (value & 0xFFFFFFFF); }

std::atomic<bool> gStopped{false};
std::atomic<bool> gLatched{false};
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<int> gTerminationSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
int gNotify[2] = {-1, -1};

void release(std::int64_t expected)
{
    gTarget.compare_exchange_strong(expected, 0);
}

// The one stop write of a crash: the terminate handler and the SIGABRT it
// raises write only once between them.
void stopOnce() noexcept
{
    if (!gStopped.exchange(true))
        stopNow();
}

[[noreturn]] void endTheDefaultWay(int sig) noexcept
{
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig); // only if the default action did not end the process
}

void crashHandler(int sig)
{
    stopOnce();
    endTheDefaultWay(sig);
}

std::terminate_handler gPreviousTerminate = nullptr;

[[noreturn]] void terminateHandler()
{
    stopOnce();
    // The standard library's handler names the exception, then aborts.
    if (gPreviousTerminate)
        gPreviousTerminate();
    std::abort();
}

void terminationHandler(int sig)
{
    const int savedErrno = errno;
    int expected = 0;
    if (!gTerminationSignal.compare_exchange_strong(expected, sig)) {
        // Asked again while the first request is still on its way: the user
        // wants out now.
        stopOnce();
        endTheDefaultWay(sig);
    }
    const char byte = static_cast<char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(gNotify[1], &byte, 1);
    errno = savedErrno;
}

// Room for the crash handler when the fault was a stack overflow.
constexpr std::size_t kSignalStackSize = 64 * 1024;
alignas(16) char gAltStack[kSignalStackSize];

void installCrashHandler(int sig)
{
    struct sigaction action{};
    action.sa_handler = crashHandler;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND is the top bit: the field is an int, the kernel reads its bits.
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER | SA_ONSTACK);
    ::sigaction(sig, &action, nullptr);
}

} // namespace

void registerPpdev(int fd)
{
    gTarget.store(pack(kPpdev, fd));
}

void releasePpdev(int fd)
{
    release(pack(kPpdev, fd));
}

void registerIoPort(std::uint16_t base)
{
    gTarget.store(pack(kIoPort, base));
}

void releaseIoPort(std::uint16_t base)
{
    release(pack(kIoPort, base));
}

bool stopNow() noexcept
{
    const int savedErrno = errno;
    // First the latch, then the write: a backend that writes after this sees
    // the latch and puts the stop value out again (see admits()).
    gLatched.store(true);
    const std::int64_t target = gTarget.load();
    const auto kind = static_cast<Kind>(target >> 32);
    const auto value = static_cast<std::int32_t>(target & 0xFFFFFFFF);
    bool registered = true;
    switch (kind) {
    case kPpdev: {
        unsigned char byte = kStopByte;
        ::ioctl(value, PPWDATA, &byte);
        break;
    }
    case kIoPort:
#if TARVELO_HAS_IO_PORTS
        ::outb(kStopByte, static_cast<unsigned short>(value));
#endif
        break;
    default:
        registered = false;
        break;
    }
    errno = savedErrno;
    return registered;
}

bool latched() noexcept
{
    return gLatched.load();
}

void installCrashStop()
{
    static std::atomic<bool> installed{false};
    if (installed.exchange(true))
        return;
    stack_t stack{};
    stack.ss_sp = gAltStack;
    stack.ss_size = sizeof gAltStack;
    ::sigaltstack(&stack, nullptr);

    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        installCrashHandler(sig);
    installCpuLimitStop();
    gPreviousTerminate = std::set_terminate(terminateHandler);
}

void installCpuLimitStop()
{
    static std::atomic<bool> installed{false};
    if (installed.exchange(true))
        return;
    installCrashHandler(SIGXCPU);
}

ThreadSignalStack::ThreadSignalStack()
{
    void* memory = ::mmap(nullptr, kSignalStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                          -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kSignalStackSize;
    stack_t previous{};
    if (::sigaltstack(&stack, &previous) != 0) {
        ::munmap(memory, kSignalStackSize);
        return;
    }
    memory_ = memory;
    previousSp_ = previous.ss_sp;
    previousSize_ = previous.ss_size;
    previousFlags_ = previous.ss_flags;
}

ThreadSignalStack::~ThreadSignalStack()
{
    if (!memory_)
        return;
    // What the thread had before (a sanitizer's own, or none) comes back.
    stack_t previous{};
    previous.ss_sp = previousSp_;
    previous.ss_size = previousSize_;
    previous.ss_flags = previousFlags_ & SS_DISABLE;
    if (previous.ss_sp == nullptr)
        previous.ss_flags = SS_DISABLE;
    ::sigaltstack(&previous, nullptr);
    ::munmap(memory_, kSignalStackSize);
}

void installTerminationRequest()
{
    static std::atomic<bool> installed{false};
    if (installed.exchange(true))
        return;
    if (::pipe2(gNotify, O_CLOEXEC | O_NONBLOCK) != 0)
        gNotify[0] = gNotify[1] = -1;

    struct sigaction action{};
    action.sa_handler = terminationHandler;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaddset(&action.sa_mask, sig);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        ::sigaction(sig, &action, nullptr);
}

int terminationSignal() noexcept
{
    return gTerminationSignal.load();
}

int terminationNotifyFd() noexcept
{
    return gNotify[0];
}

void drainTerminationNotify() noexcept
{
    char buffer[16];
    while (gNotify[0] >= 0 && ::read(gNotify[0], buffer, sizeof buffer) > 0) {
    }
}

void reraiseTermination()
{
    if (const int sig = gTerminationSignal.load())
        endTheDefaultWay(sig);
}

} // namespace tarvelo::emergency
