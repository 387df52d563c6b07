#pragma once
// What the setup windows hand to the machine loops: the machine context with
// an event pump that first lets the window show the loop's state and then runs
// Qt's pending events, so the stop buttons, key releases and the live display
// reach a running loop.
#include "core/machine_settings.h"
#include "core/prompter.h"
#include "machine/clock.h"
#include "machine/display_sink.h"
#include "machine/event_pump.h"
#include "machine/job_state.h"
#include "machine/machine_context.h"
#include "machine/port.h"
#include "ui/machine_bridge/MachineAdapters.h"

#include <functional>

namespace tarvelo {

class MachineWorker;
class PortLease;

// The parts of the program the setup windows work with.
struct SetupSeams {
    MachineSettings& settings; // the live settings
    Port& port;
    Clock& clock;
    Prompter& prompter;
    JobState& state;           // the main window's flags and last directions
    PortLease* lease = nullptr;      // taken before a loop drives the port; none: no check
    MachineWorker* worker = nullptr; // the machine thread; none: the settings window makes its own,
                                     // the manual and motor-test windows still run their loops here
};

class MachineLoops {
public:
    // show runs before every pass of the event queue (may be empty).
    MachineLoops(const SetupSeams& seams, std::function<void()> show);
    MachineContext& context() { return context_; }

private:
    QtEventPump events_;
    TextDisplaySink display_;
    MachineContext context_;
};

} // namespace tarvelo
