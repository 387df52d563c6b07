#pragma once
// The simulated machine in virtual time with every seam a loop needs: a
// recording port over it, a scripted prompter, a lambda event pump and a
// recording display sink. Settings are the window texts with the X motor's
// right direction moved to 128, so the spindle value 8 is a line of its own.
#include <gtest/gtest.h>

#include <memory>

#include "core/machine_settings.h"
#include "machine/clock.h"
#include "machine/event_pump.h"
#include "machine/job_state.h"
#include "machine/machine_context.h"
#include "machine/simulated_machine.h"
#include "machine_fakes.h"

namespace tarvelo::testing {

class MachineFixture : public ::testing::Test {
protected:
    MachineFixture()
    {
        settings.setText(Setting::XRe, "128");
        use(SimulatorParameters{});
    }

    // A fresh simulated machine with these parameters (positions at 0).
    void use(const SimulatorParameters& parameters)
    {
        simulator = std::make_unique<SimulatedMachine>(settings, clock, parameters);
        usePort(*simulator);
    }
    // Any other port under the recording one.
    void usePort(Port& inner)
    {
        port = std::make_unique<RecordingPort>(inner, clock);
        machine = std::make_unique<MachineContext>(
            MachineContext{*port, clock, events, settings, prompter, display});
    }

    std::vector<std::string> messageTexts() const
    {
        std::vector<std::string> out;
        for (const auto& m : prompter.messages)
            out.push_back(m.text);
        return out;
    }

    MachineSettings settings;
    VirtualClock clock;
    ScriptedPrompter prompter;
    FunctionEventPump events;
    RecordingDisplaySink display;
    JobState state;
    std::unique_ptr<SimulatedMachine> simulator;
    std::unique_ptr<RecordingPort> port;
    std::unique_ptr<MachineContext> machine;
};

} // namespace tarvelo::testing
