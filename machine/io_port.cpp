/*
 * Opens raw x86 I/O-port access to a parallel port, but only at a base that the text of
 * /proc/ioports lists inside a range named "parport…" covering all three registers. parseLine and
 * forEachRange split that text into hex ranges with names. listedAsParallelPort and showsAddresses
 * answer the two questions the constructor needs to refuse an address and pick its message. The
 * constructor then gets the rights with ioperm or iopl and registers the base with the emergency
 * stop. The destructor writes 0, unregisters the base and gives the rights back; write and read
 * check the address first.
 */
#include "machine/io_port.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "machine/emergency_stop.h"
#include "machine/port_addresses.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define TARVELO_HAS_IO_PORTS 1
#else
#define TARVELO_HAS_IO_PORTS 0
#endif

namespace tarvelo {

namespace {

constexpr int kRegisterCount = 3; // data, status, control
// ioperm grants single ports only below 0x400; above, iopl opens the whole space.
constexpr int kIopermLimit = 0x400;

std::string hexAddress(int address)
{
    char text[16];
    // Prints the address as uppercase hex, so 888 becomes "0x378".
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(address));
    return text;
}

std::string bothForms(int address)
{
    return std::to_string(address) + " (" + hexAddress(address) + ")";
}

struct Range {
    unsigned long first = 0;
    unsigned long last = 0;
    std::string name;
};

// "  0378-037a : parport0" -> {0x378, 0x37a, "parport0"}; false for other lines.
bool parseLine(const std::string& line, Range& range)
{
    // An empty or all-space line has no range.
    std::size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos)
        return false;
    char* end = nullptr;
    // If no hex digits follow, end stays at the start and the dash test fails, which drops header
    // lines and other text.
    range.first = std::strtoul(line.c_str() + i, &end, 16);
    if (*end != '-')
        return false;
    const char* lastText = end + 1;
    range.last = std::strtoul(lastText, &end, 16);
    // A dash with no number after it is not a range either.
    if (end == lastText)
        return false;
    // The name is searched for only after the second number, so "0378-037a : parport0" gives
    // "parport0".
    const std::size_t colon = line.find(" : ", static_cast<std::size_t>(end - line.c_str()));
    if (colon == std::string::npos)
        return false;
    range.name = line.substr(colon + 3);
    return true;
}

template <typename F> void forEachRange(const std::string& ioports, F&& f)
{
    std::istringstream in(ioports);
    Range range;
    for (std::string line; std::getline(in, line);)
        if (parseLine(line, range))
            f(range);
}

} // namespace

bool listedAsParallelPort(const std::string& ioports, int base)
{
    bool listed = false;
    forEachRange(ioports, [&](const Range& r) {
        // The range must hold base through base + 2: for base 0x378, "0378-037a" passes, but
        // "0378-0379" does not.
        if (r.name.rfind("parport", 0) == 0 && r.first <= static_cast<unsigned long>(base) &&
            static_cast<unsigned long>(base) + kRegisterCount - 1 <= r.last)
            listed = true;
    });
    return listed;
}

bool showsAddresses(const std::string& ioports)
{
    bool shown = false;
    // Empty text, or text whose every range ends at 0000, gives false.
    forEachRange(ioports, [&](const Range& r) { shown = shown || r.last != 0; });
    return shown;
}

std::string readProcIoports()
{
    std::ifstream in("/proc/ioports");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

IoPort::IoPort(const MachineSettings& settings, const std::function<std::string()>& readIoports)
{
#if TARVELO_HAS_IO_PORTS
    const int base = static_cast<int>(registerAddresses(settings).data);
    const std::string head = "Direkter Zugriff auf den E/A-Port " + bothForms(base) + " nicht möglich: ";
    const std::string rights = "dafür sind Administratorrechte (root) oder die Berechtigung CAP_SYS_RAWIO nötig. "
                               "Empfohlen ist stattdessen der Anschluss „ppdev“, der nur die Gruppe „lp“ braucht.";
    // Never touch an address the kernel does not know as a parallel port: it
    // may belong to a disk controller or the keyboard.
    const std::string ioports = readIoports();
    // When the base is not listed, showsAddresses decides which message is thrown: hidden
    // addresses mean the check was impossible without root, while visible ones mean there is no
    // parallel port at that address.
    if (!listedAsParallelPort(ioports, base)) {
        if (!showsAddresses(ioports))
            throw PortError(head + "ohne Administratorrechte lässt sich in /proc/ioports nicht prüfen, ob dort "
                                   "ein Parallelport liegt; " + rights);
        throw PortError(head + "der Kernel führt dort keinen Parallelport (/proc/ioports). Bitte die Adresse "
                               "des Ports in den Einstellungen eintragen (meist 888, also 0x378) und das "
                               "Modul laden: „sudo modprobe -a parport_pc ppdev“.");
    }
    base_ = base;
    // Example: 0x378 + 3 = 0x37B is not above 0x400, so ioperm opens the three ports; a base such
    // as 0xD000 needs iopl(3).
    wholeSpace_ = base_ + kRegisterCount > kIopermLimit;
    const int result = wholeSpace_ ? ::iopl(3) : ::ioperm(static_cast<unsigned long>(base_), kRegisterCount, 1);
    if (result != 0) {
        // errno is saved before the message strings are built.
        const int error = errno;
        if (error == EPERM || error == EACCES)
            throw PortError(head + rights);
        throw PortError(head + std::strerror(error) + ".");
    }
    open_ = true;
    // Registration comes only after the rights are granted, so the emergency stop is told only of
    // a base that can be written.
    emergency::registerIoPort(static_cast<std::uint16_t>(base_));
#else
    (void)settings;
    (void)readIoports;
    throw PortError("Direkter Zugriff auf E/A-Ports („io“) gibt es nur auf x86-Rechnern. "
                    "Bitte den Anschluss „ppdev“ verwenden.");
#endif
}

IoPort::~IoPort()
{
#if TARVELO_HAS_IO_PORTS
    if (!open_)
        return;
    ::outb(0, static_cast<unsigned short>(base_));
    emergency::releaseIoPort(static_cast<std::uint16_t>(base_));
    if (wholeSpace_)
        ::iopl(0);
    else
        ::ioperm(static_cast<unsigned long>(base_), kRegisterCount, 0);
#endif
}

void IoPort::write(int address, int value)
{
    requireDataRegister(address, {base_, base_ + 1}, "der E/A-Port " + hexAddress(base_));
#if TARVELO_HAS_IO_PORTS
    if (!emergency::admits(value))
        return; // the emergency stop has written: nothing switches on again
    ::outb(static_cast<unsigned char>(value & 0xFF), static_cast<unsigned short>(address));
    // The stop came from another thread between the check and the write.
    if (!emergency::admits(value))
        ::outb(emergency::kStopByte, static_cast<unsigned short>(address));
#else
    (void)value;
#endif
}

int IoPort::read(int address)
{
    requireStatusRegister(address, {base_, base_ + 1}, "der E/A-Port " + hexAddress(base_));
#if TARVELO_HAS_IO_PORTS
    // inb yields the status byte, 0 to 255.
    return ::inb(static_cast<unsigned short>(address));
#else
    return 0;
#endif
}

std::string IoPort::describe() const
{
    return "E/A-Port " + hexAddress(base_);
}

} // namespace tarvelo
