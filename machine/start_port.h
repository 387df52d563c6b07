#pragma once
// The machine a run of the program drives, opened at start before the main
// window is made.
#include "core/machine_settings.h"
#include "machine/clock.h"
#include "machine/port_factory.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvelo {

// Opens the port named by portOption (--port), else by the settings file; a
// real port that cannot be opened gives the simulated machine and a warning.
// The port address is taken from the settings file first: the raw I/O-port
// backend claims the registers of that address when it opens, which is before
// the main window loads the other settings. Problems with the simulator's own
// keys are added to simulatorProblems.
OpenedPort openStartPort(const std::string& iniPath, const std::optional<std::string>& portOption,
                         MachineSettings& settings, Clock& clock,
                         std::vector<std::string>* simulatorProblems);

} // namespace tarvelo
