// A stand-in for a parallel port device node, loaded with LD_PRELOAD into a
// test's child process, so the real ppdev backend runs without a port.
//
//   FAKE_PARPORT_DEVICE  the path it answers for (e.g. /tmp/x/parport0)
//   FAKE_PARPORT_LOG     file every call is appended to, one line each:
//                        "open", "PPEXCL", "PPCLAIM", "PPWDATA 12",
//                        "PPRSTATUS 120", "PPRELEASE", "close"
//   FAKE_PARPORT_STATUS  status bytes the reads cycle through, "120,120,60"
//                        (default 0)
//   FAKE_PARPORT_FAIL    one ioctl that fails, with its errno: "PPEXCL=6"
//
// Every other path and descriptor goes to the C library. The ioctl is called
// from signal handlers too, so its path uses nothing but system calls.
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ioctl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<int> gFakeFd{-1};
std::atomic<int> gLogFd{-1};
std::atomic<unsigned> gReads{0};
unsigned char gLastData = 0;

constexpr int kMaxStatus = 64;
unsigned char gStatus[kMaxStatus];
int gStatusCount = 0;
unsigned long gFailRequest = 0;
int gFailErrno = 0;
bool gConfigured = false;

const char* device() { return std::getenv("FAKE_PARPORT_DEVICE"); }

struct Request {
    unsigned long code;
    const char* name;
};
const Request kRequests[] = {
    {PPCLAIM, "PPCLAIM"},     {PPEXCL, "PPEXCL"},         {PPRELEASE, "PPRELEASE"},
    {PPWDATA, "PPWDATA"},     {PPRDATA, "PPRDATA"},       {PPRSTATUS, "PPRSTATUS"},
    {PPWCONTROL, "PPWCONTROL"}, {PPRCONTROL, "PPRCONTROL"}, {PPSETMODE, "PPSETMODE"},
    {PPDATADIR, "PPDATADIR"},
};

const Request* findRequest(unsigned long code)
{
    for (const Request& r : kRequests)
        if (r.code == code)
            return &r;
    return nullptr;
}

// Read once, before the first call is answered (never in a signal handler:
// the port is opened long before any signal can come).
void configure()
{
    if (gConfigured)
        return;
    gConfigured = true;
    if (const char* status = std::getenv("FAKE_PARPORT_STATUS")) {
        const char* p = status;
        while (*p && gStatusCount < kMaxStatus) {
            char* end = nullptr;
            const long value = std::strtol(p, &end, 10);
            if (end == p)
                break;
            gStatus[gStatusCount++] = static_cast<unsigned char>(value);
            p = *end == ',' ? end + 1 : end;
        }
    }
    if (const char* fail = std::getenv("FAKE_PARPORT_FAIL")) {
        const char* eq = std::strchr(fail, '=');
        if (eq) {
            for (const Request& r : kRequests)
                if (std::strlen(r.name) == static_cast<std::size_t>(eq - fail) &&
                    std::strncmp(r.name, fail, static_cast<std::size_t>(eq - fail)) == 0)
                    gFailRequest = r.code;
            gFailErrno = std::atoi(eq + 1);
        }
    }
    if (const char* log = std::getenv("FAKE_PARPORT_LOG"))
        gLogFd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
}

// "NAME" or "NAME 123" and a line feed, in one write so lines never mix.
void logLine(const char* name, int value = -1)
{
    const int fd = gLogFd.load();
    if (fd < 0)
        return;
    char line[64];
    std::size_t n = 0;
    for (const char* p = name; *p && n < 40; ++p)
        line[n++] = *p;
    if (value >= 0) {
        line[n++] = ' ';
        char digits[12];
        int d = 0;
        do {
            digits[d++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        while (d > 0)
            line[n++] = digits[--d];
    }
    line[n++] = '\n';
    [[maybe_unused]] const ssize_t written = ::write(fd, line, n);
}

bool isDevice(const char* path)
{
    const char* fake = device();
    return path && fake && std::strcmp(path, fake) == 0;
}

int openFake(int flags)
{
    configure();
    const int fd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDWR | (flags & O_CLOEXEC)));
    if (fd >= 0) {
        gFakeFd = fd;
        logLine("open");
    }
    return fd;
}

template <typename F> F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

int modeOf(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int mode = modeOf(flags, args);
    va_end(args);
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    return isDevice(path) ? openFake(flags) : real(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int mode = modeOf(flags, args);
    va_end(args);
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    return isDevice(path) ? openFake(flags) : real(path, flags, mode);
}

int __open_2(const char* path, int flags)
{
    if (isDevice(path))
        return openFake(flags);
    static const auto real = next<int (*)(const char*, int)>("__open_2");
    return real(path, flags);
}

int __open64_2(const char* path, int flags)
{
    if (isDevice(path))
        return openFake(flags);
    static const auto real = next<int (*)(const char*, int)>("__open64_2");
    return real(path, flags);
}

int close(int fd)
{
    int expected = fd;
    if (fd >= 0 && gFakeFd.compare_exchange_strong(expected, -1))
        logLine("close");
    return static_cast<int>(::syscall(SYS_close, fd));
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (fd < 0 || fd != gFakeFd.load())
        return static_cast<int>(::syscall(SYS_ioctl, fd, request, arg));

    const Request* known = findRequest(request);
    if (!known) {
        logLine("unknown ioctl");
        errno = ENOTTY;
        return -1;
    }
    if (request == gFailRequest && gFailErrno != 0) {
        logLine(known->name);
        errno = gFailErrno;
        return -1;
    }
    auto* byte = static_cast<unsigned char*>(arg);
    if (request == PPWDATA) {
        gLastData = *byte;
        logLine(known->name, *byte);
    } else if (request == PPRDATA) {
        *byte = gLastData;
        logLine(known->name, *byte);
    } else if (request == PPRSTATUS) {
        const unsigned n = gReads.fetch_add(1);
        *byte = gStatusCount > 0 ? gStatus[n % static_cast<unsigned>(gStatusCount)] : 0;
        logLine(known->name, *byte);
    } else {
        logLine(known->name);
    }
    return 0;
}

} // extern "C"
