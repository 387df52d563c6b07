#pragma once
// A simulated machine on the virtual clock with everything a machine loop
// needs: the recording port, a scripted prompter, a display sink, and an event
// pump that lets a little time pass (handling events takes time) and runs the
// test's own step, which can press a stop button or release a key.
#include <functional>

#include "core/machine_settings.h"
#include "machine/clock.h"
#include "machine/display_sink.h"
#include "machine/event_pump.h"
#include "machine/machine_context.h"
#include "machine/simulated_machine.h"
#include "machine_fakes.h"

namespace tarvelo::testing {

struct SimulatedBench {
    explicit SimulatedBench(SimulatorParameters parameters = {})
        : machine(settings, clock, parameters)
    {
    }

    void pumped()
    {
        ++pumps;
        clock.advanceUs(100);
        if (onEvents)
            onEvents();
    }

    MachineSettings settings; // window texts: port 888, XRe 8, ZAuf 16, ZSens 248, neutral 120
    VirtualClock clock;
    SimulatedMachine machine;
    RecordingPort port{machine, clock};
    ScriptedPrompter prompter;
    TextDisplaySink display;
    std::function<void()> onEvents;
    long long pumps = 0;
    FunctionEventPump events{[this] { pumped(); }};
    MachineContext context{port, clock, events, settings, prompter, display};
};

} // namespace tarvelo::testing
