#pragma once
// The parts of the program the setup windows (settings, manual control, motor
// test) work with. Their loops always run on a machine thread: the program's,
// or one a window makes for itself when it is made without it (a window test).
#include "core/machine_settings.h"
#include "core/prompter.h"
#include "machine/clock.h"
#include "machine/job_state.h"
#include "machine/port.h"

#include <memory>

namespace tarvelo {

class MachineWorker;
class PortLease;

struct SetupSeams {
    MachineSettings& settings; // the live settings
    Port& port;
    Clock& clock;
    Prompter& prompter;
    JobState& state;                 // the main window's flags and last directions
    PortLease* lease = nullptr;      // taken before a loop drives the port; none: no check
    MachineWorker* worker = nullptr; // the machine thread; none: each window makes its own
                                     // (on clock and prompter, its reports taken whenever idle)
};

// The machine thread a window made without seams.worker makes for itself:
// on seams.clock and seams.prompter, no real-time calls, its reports taken
// whenever the window's events are idle. None when seams.worker is there.
std::unique_ptr<MachineWorker> ownWorkerUnlessGiven(const SetupSeams& seams);

} // namespace tarvelo
