#include "machine/ppdev_port.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "machine/emergency_stop.h"
#include "machine/port_addresses.h"

namespace tarvelo {

std::string ppdevOpenFailure(const std::string& device, int error)
{
    const std::string head = "Der Parallelport " + device + " kann nicht geöffnet werden: ";
    switch (error) {
    case EACCES:
    case EPERM:
        return head + "keine Berechtigung. Der Zugriff ist der Gruppe „lp“ vorbehalten. "
                      "Bitte mit „sudo usermod -aG lp BENUTZER“ (BENUTZER durch den eigenen "
                      "Benutzernamen ersetzen) in die Gruppe aufnehmen und danach neu anmelden.";
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return head + "das Gerät fehlt. Bitte prüfen, ob ein Parallelport vorhanden ist, und "
                      "die Kernelmodule laden: „sudo modprobe -a parport_pc ppdev“.";
    case EBUSY:
        return head + "ein anderes Programm belegt den Port (z. B. der Druckertreiber lp). "
                      "Bitte das andere Programm beenden und es erneut versuchen.";
    default:
        break;
    }
    return head + std::strerror(error) + ".";
}

std::string ppdevClaimFailure(const std::string& device, int error)
{
    if (error == ENOTTY || error == EINVAL)
        return "Der Parallelport " + device + " kann nicht geöffnet werden: „" + device +
               "“ ist kein Parallelport-Gerät (ppdev). Bitte ein Gerät wie /dev/parport0 angeben.";
    // The device node opened, so the port exists: a refused claim means that
    // someone else holds it, most often the printer driver.
    if (error == ENXIO || error == EBUSY)
        return "Der Parallelport " + device + " kann nicht belegt werden: er ist von einem anderen Treiber "
                                              "belegt (lp?) oder ein anderes Programm benutzt ihn. Bitte das "
                                              "andere Programm beenden oder den Druckertreiber entladen "
                                              "(„sudo modprobe -r lp“) und es erneut versuchen.";
    return ppdevOpenFailure(device, error);
}

namespace {

std::string accessFailure(const std::string& device, const char* what, int error)
{
    return "Zugriff auf den Parallelport " + device + " fehlgeschlagen (" + what +
           "): " + std::strerror(error) + ". Bitte Verbindung und Einstellungen prüfen.";
}

} // namespace

PpdevPort::PpdevPort(const std::string& device, const MachineSettings& settings)
    : device_(device), settings_(settings)
{
    fd_ = ::open(device.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0)
        throw PortError(ppdevOpenFailure(device, errno));
    // Exclusive, so no printer driver shares the lines with our motors.
    if (::ioctl(fd_, PPEXCL) != 0 || ::ioctl(fd_, PPCLAIM) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        throw PortError(ppdevClaimFailure(device, error));
    }
    emergency::registerPpdev(fd_);
}

PpdevPort::~PpdevPort()
{
    if (fd_ < 0)
        return;
    unsigned char off = 0;
    ::ioctl(fd_, PPWDATA, &off);
    emergency::releasePpdev(fd_);
    ::ioctl(fd_, PPRELEASE);
    ::close(fd_);
}

void PpdevPort::write(int address, int value)
{
    // The register last written stays served, so a motor started there can be
    // stopped there even after the port address setting was changed.
    if (address != lastData_)
        requireDataRegister(address, registerAddresses(settings_), "der Parallelport " + device_);
    if (!emergency::admits(value))
        return; // the emergency stop has written: nothing switches on again
    unsigned char byte = static_cast<unsigned char>(value & 0xFF);
    if (::ioctl(fd_, PPWDATA, &byte) != 0)
        throw PortError(accessFailure(device_, "Datenregister schreiben", errno));
    lastData_ = address;
    // The stop came from another thread between the check and the write:
    // its write may be the earlier one, so put the stop value out again.
    if (!emergency::admits(value)) {
        unsigned char stop = emergency::kStopByte;
        ::ioctl(fd_, PPWDATA, &stop);
    }
}

int PpdevPort::read(int address)
{
    requireStatusRegister(address, registerAddresses(settings_), "der Parallelport " + device_);
    unsigned char byte = 0;
    if (::ioctl(fd_, PPRSTATUS, &byte) != 0)
        throw PortError(accessFailure(device_, "Statusregister lesen", errno));
    return byte;
}

} // namespace tarvelo
