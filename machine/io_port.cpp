#include "machine/io_port.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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
// ioperm reaches the first 0x400 ports only.
constexpr long long kHighestBase = 0x400 - kRegisterCount;

std::string hexAddress(int address)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(address));
    return text;
}

} // namespace

IoPort::IoPort(const MachineSettings& settings)
{
#if TARVELO_HAS_IO_PORTS
    const long long base = registerAddresses(settings).data;
    if (base <= 0 || base > kHighestBase)
        throw PortError("Die Portadresse " + std::to_string(base) +
                        " liegt außerhalb der E/A-Ports, die Tarvelo direkt ansprechen kann "
                        "(1 bis " + std::to_string(kHighestBase) +
                        "). Bitte in den Einstellungen 888 oder 632 eintragen.");
    base_ = static_cast<int>(base);
    if (::ioperm(static_cast<unsigned long>(base_), kRegisterCount, 1) != 0) {
        const int error = errno;
        const std::string head = "Direkter Zugriff auf den E/A-Port " + hexAddress(base_) +
                                 " nicht möglich: ";
        if (error == EPERM || error == EACCES)
            throw PortError(head + "dafür sind Administratorrechte (root) nötig. Empfohlen ist "
                                   "stattdessen der Anschluss „ppdev“, der nur die Gruppe "
                                   "„lp“ braucht.");
        throw PortError(head + std::strerror(error) + ".");
    }
    open_ = true;
#else
    (void)settings;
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
    ::ioperm(static_cast<unsigned long>(base_), kRegisterCount, 0);
#endif
}

void IoPort::requireServed(int address, const char* access) const
{
    if (address >= base_ && address < base_ + kRegisterCount)
        return;
    throw PortError(std::string(access) + " auf Adresse " + std::to_string(address) +
                    " nicht möglich: geöffnet sind nur die Register " + std::to_string(base_) +
                    " bis " + std::to_string(base_ + kRegisterCount - 1) +
                    ". Nach einer Änderung der Portadresse bitte Tarvelo neu starten.");
}

void IoPort::write(int address, int value)
{
    requireServed(address, "Schreibzugriff");
#if TARVELO_HAS_IO_PORTS
    ::outb(static_cast<unsigned char>(value & 0xFF), static_cast<unsigned short>(address));
#else
    (void)value;
#endif
}

int IoPort::read(int address)
{
    requireServed(address, "Lesezugriff");
#if TARVELO_HAS_IO_PORTS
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
