#pragma once
// Which port the program drives, and opening it.
//
// The choice is a short text:
//   "sim"           the simulated machine (the default)
//   "ppdev"         the kernel's ppdev driver on /dev/parport0
//   "ppdev:DEVICE"  the same on another device node, e.g. "ppdev:/dev/parport1"
//   "io"            raw I/O ports (root and x86 only)
// It is kept in the settings file, section "Maschine", key "Anschluss". The
// program's own operations never write that key (the user edits the file) and,
// like every key they do not know, keep it when they write the file. On the
// command line "--port CHOICE" overrides the file.
//
// Typical use (main window, cli):
//   const std::string text = portChoiceText(IniFile(iniPath), portOption);
//   OpenedPort opened = openPort(text, settings, clock, loadSimulatorParameters(IniFile(iniPath)));
//   if (!opened.warning.empty()) show it;   // the program goes on with the simulator
//   opened.port->write(...);
// The cli refuses a bad --port outright instead: parsePortChoice throws.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/machine_settings.h"
#include "machine/clock.h"
#include "machine/port.h"
#include "machine/simulator_parameters.h"

namespace tarvelo {

class IniFile;

enum class PortKind { Simulated, Ppdev, IoPorts };

struct PortChoice {
    PortKind kind = PortKind::Simulated;
    std::string device; // for Ppdev: the device node; empty otherwise

    friend bool operator==(const PortChoice&, const PortChoice&) = default;
};

inline constexpr const char* kPortSection = "Maschine";
inline constexpr const char* kPortKey = "Anschluss";
inline constexpr const char* kDefaultPortChoice = "sim";

// Parses the choice (blanks around it are ignored). Anything else, including
// "ppdev:" without a device, throws PortError with a German message that
// quotes the text and lists the accepted forms.
PortChoice parsePortChoice(std::string_view text);
// The text form: "sim", "ppdev:/dev/parport0", "io".
std::string portChoiceText(const PortChoice& choice);

// The choice in force: commandLine when given (--port), else the settings
// file's Maschine/Anschluss, else "sim". Only reads the file.
std::string portChoiceText(const IniFile& ini, const std::optional<std::string>& commandLine);

struct OpenedPort {
    std::unique_ptr<Port> port; // never null
    // Empty when the chosen port was opened; otherwise German text saying which
    // port failed, why, and that the program goes on with the simulated machine.
    std::string warning;
};

// Opens the chosen backend. A real port that cannot be opened yields a
// SimulatedMachine and the warning instead. settings and clock must outlive the
// port (the simulator and ppdev read the live settings at every access; the
// simulator takes its time from clock).
OpenedPort openPort(const PortChoice& choice, const MachineSettings& settings, Clock& clock,
                    const SimulatorParameters& simulator);
// The same from the text form; a text that is no valid choice also falls back
// to the simulated machine, with a warning that quotes it.
OpenedPort openPort(std::string_view choiceText, const MachineSettings& settings, Clock& clock,
                    const SimulatorParameters& simulator);

} // namespace tarvelo
