#pragma once
// The last stop write on the ways out of the process that no destructor sees.
//
// A real port registers itself here while it is open: the ppdev backend its
// file descriptor, the raw I/O backend its base address. Then
//
//  * a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) and std::terminate do
//    one stop write (every output off) with nothing but a system call, give
//    the signal its default action back and raise it again, so the process
//    still ends as it would have and leaves its core dump;
//  * a request to end (SIGTERM, SIGINT, SIGHUP, SIGQUIT) only sets a flag and
//    wakes a pipe: the program sees it where it handles its events, aborts the
//    running loop (whose guards switch the motors off) and ends in order. A
//    second request while the first is still being handled does the stop write
//    at once and ends the process the signal's default way.
//
// Once the stop write has been made, the port layer latches: every backend
// (the simulated machine too) refuses any later byte but the stop value, so a
// thread still running in the microseconds before the process goes cannot
// switch a motor on again.
//
// A thread that drives the port keeps an alternate signal stack
// (ThreadSignalStack), so a stack overflow there still gets its stop write.
//
// Nothing here can catch SIGKILL or a power cut: a real machine needs a
// hardware emergency stop as well.
//
// Every function is safe to call from any thread; stopNow() also from a
// signal handler.
#include <cstddef>
#include <cstdint>

namespace tarvelo::emergency {

// The byte the stop write puts on the data register: every motor, the spindle
// and the coolant off.
inline constexpr unsigned char kStopByte = 0;

// The open port. Registering replaces whatever was registered; releasing
// forgets the registration only when it is still this one.
void registerPpdev(int fd);
void releasePpdev(int fd);
void registerIoPort(std::uint16_t base);
void releaseIoPort(std::uint16_t base);

// Latches the port layer, then writes kStopByte to the registered port, if
// any (async-signal-safe). Returns whether a port was registered.
bool stopNow() noexcept;

// True once stopNow() has run: from then on every port write but kStopByte is
// refused.
bool latched() noexcept;
// Whether a backend may put value on its data register: the stop value
// always, any other byte only until the latch.
inline bool admits(int value) noexcept
{
    return (value & 0xFF) == kStopByte || !latched();
}

// Installs the crash handlers (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGXCPU) and std::terminate's stop, with an alternate signal stack for the
// calling thread. Once per process; later calls do nothing.
void installCrashStop();

// The stop write for SIGXCPU alone: the kernel sends it when a real-time
// thread has run past the soft RLIMIT_RTTIME without sleeping (the hard limit
// sends SIGKILL, which nothing can catch). Once per process.
void installCpuLimitStop();

// An alternate signal stack for the calling thread while the object lives,
// so a stack overflow on a thread that drives the port can still run the
// crash handler. Make one at the start of every such thread (the machine
// thread; the main thread has one from installCrashStop).
class ThreadSignalStack {
public:
    ThreadSignalStack();
    ~ThreadSignalStack();
    ThreadSignalStack(const ThreadSignalStack&) = delete;
    ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;
    bool active() const { return memory_ != nullptr; }

private:
    void* memory_ = nullptr;
    void* previousSp_ = nullptr;
    std::size_t previousSize_ = 0;
    int previousFlags_ = 0;
};

// Installs the handlers of SIGTERM, SIGINT, SIGHUP and SIGQUIT. Once per
// process; later calls do nothing.
void installTerminationRequest();

// The signal that asked the process to end, 0 while none has.
int terminationSignal() noexcept;
// The read end of a non-blocking pipe that becomes readable when a
// termination request arrives (for a QSocketNotifier); -1 before
// installTerminationRequest().
int terminationNotifyFd() noexcept;
// Drains the pipe after it woke the reader.
void drainTerminationNotify() noexcept;

// At the very end of main, after every port is closed: when a termination
// signal ended the program, gives the signal its default action and raises it,
// so the parent sees the process ended by that signal. Returns only when none
// did.
void reraiseTermination();

} // namespace tarvelo::emergency
