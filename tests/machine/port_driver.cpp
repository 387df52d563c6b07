// A small program the port tests start as a child, with the fake parallel
// port preloaded: it drives the real ppdev backend the way the program does.
//
//   port_driver DEVICE access     claim, two writes, two status reads, release;
//                                 prints the status bytes read
//   port_driver DEVICE open       only opens; prints the refusal and exits 3
//   port_driver DEVICE job        a job on the real clock (spindle on, a long
//                                 X move) with the stop on every way out
//                                 installed; a termination signal aborts it
//   port_driver DEVICE terminate  the same job, std::terminate after 5 pulses
//   port_driver DEVICE latch      X left on, the emergency stop, X left again
//   port_driver DEVICE overflow   X left on from the machine thread, then a
//                                 stack overflow there
//   port_driver DEVICE spin       X left on from a thread at real-time
//                                 priority under RealtimeKit's limit (soft =
//                                 hard RLIMIT_RTTIME), which then never
//                                 sleeps; exits 4 where no real time is granted
//
// Machine wiring as the example settings: neutral 120, X sensor 60, X left 4,
// spindle 8, 23 pulses per millimetre.
#include <cstdio>
#include <sys/resource.h>
#include <exception>
#include <string>
#include <vector>

#include "core/machine_settings.h"
#include "core/prompter.h"
#include "machine/clock.h"
#include "machine/display_sink.h"
#include "machine/emergency_stop.h"
#include "machine/event_pump.h"
#include "machine/job.h"
#include "machine/machine_context.h"
#include "machine/machine_thread.h"
#include "machine/realtime.h"
#include "machine/ppdev_port.h"
#include "script_job_view.h"

namespace {

using namespace tarvelo;

class StderrPrompter final : public Prompter {
public:
    PromptAnswer ask(const std::string& caption, const std::string& text, PromptIcon, PromptButtons) override
    {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return PromptAnswer::Ok;
    }
};

MachineSettings exampleWiring()
{
    MachineSettings settings;
    const std::pair<Setting, const char*> values[] = {
        {Setting::PortAdresse, "888"}, {Setting::SensorNull, "120"}, {Setting::SignalPause, "200"},
        {Setting::XRe, "8"},           {Setting::XLi, "4"},          {Setting::XSens, "60"},
        {Setting::XSpiel, "1"},        {Setting::XTakt, "0,04347826087"},
        {Setting::YVor, "1"},          {Setting::YZurueck, "32"},    {Setting::YSens, "88"},
        {Setting::YSpiel, "2"},        {Setting::YTakt, "0,04347826087"},
        {Setting::ZAuf, "16"},         {Setting::ZAb, "2"},          {Setting::ZSens, "248"},
        {Setting::ZSpiel, "3"},        {Setting::ZTakt, "0,25"},
        {Setting::Sonder1, "8"},       {Setting::Sonder2, "64"},
    };
    for (const auto& [setting, text] : values)
        settings.setText(setting, text);
    return settings;
}

int runJob(const std::string& device, bool terminateDuringMove)
{
    emergency::installCrashStop();
    emergency::installTerminationRequest();
    MachineSettings settings = exampleWiring();
    JobEnd end = JobEnd::NotStarted;
    {
        PpdevPort port(device, settings);
        RealClock clock;
        JobState state;
        int pulses = 0;
        // Where the window would handle its events: a termination request
        // takes the abort button's path.
        FunctionEventPump events([&] {
            if (emergency::terminationSignal() != 0)
                state.FraesAbbruch = true;
            if (terminateDuringMove && ++pulses == 5)
                std::terminate();
        });
        StderrPrompter prompter;
        TextDisplaySink display;
        MachineContext machine{port, clock, events, settings, prompter, display};
        testing::ScriptJobView view({"N000 G91", "N001 M03", "N002 G01  X100  Y0  Z0", "N003 M05"});
        MoveBuffer buffer;
        end = startJob(machine, state, view, buffer, view.list());
    }
    emergency::reraiseTermination();
    return end == JobEnd::Completed ? 0 : 1;
}

// Deep enough to overflow any stack; the volatile frame keeps the compiler
// from turning the recursion into a loop.
volatile int gDepthLimit = 1 << 30;

int overflow(int depth)
{
    if (depth >= gDepthLimit)
        return 0;
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    return overflow(depth + 1) + frame[0];
}

int overflowOnMachineThread(const std::string& device)
{
    emergency::installCrashStop();
    MachineSettings settings = exampleWiring();
    PpdevPort port(device, settings);
    MachineThread thread;
    thread.run([&] {
        port.write(888, 4);
        std::printf("%d\n", overflow(0));
    });
    thread.waitIdle();
    return 0;
}

int spinAtRealtime(const std::string& device)
{
    emergency::installCrashStop();
    MachineSettings settings = exampleWiring();
    PpdevPort port(device, settings);
    // What RealtimeKit asks of a process before it grants real time.
    const rlimit kit{200'000, 200'000};
    if (setrlimit(RLIMIT_RTTIME, &kit) != 0)
        return 4;
    int result = 0;
    MachineThread thread;
    thread.run([&] {
        RealtimeCalls calls = systemRealtimeCalls();
        calls.lockMemory = {};
        if (!makeCurrentThreadRealtime(calls).granted()) {
            result = 4;
            return;
        }
        port.write(888, 4);
        volatile unsigned long spins = 0;
        for (;;)
            spins = spins + 1;
    });
    thread.waitIdle();
    return result;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3)
        return 2;
    const std::string device = argv[1];
    const std::string mode = argv[2];
    try {
        if (mode == "access") {
            MachineSettings settings = exampleWiring();
            PpdevPort port(device, settings);
            port.write(888, 12);
            const int first = port.read(889);
            const int second = port.read(889);
            port.write(888, 8);
            std::printf("%d %d\n", first, second);
            return 0;
        }
        if (mode == "open") {
            MachineSettings settings = exampleWiring();
            PpdevPort port(device, settings);
            return 0;
        }
        if (mode == "job" || mode == "terminate")
            return runJob(device, mode == "terminate");
        if (mode == "latch") {
            MachineSettings settings = exampleWiring();
            PpdevPort port(device, settings);
            port.write(888, 4);
            emergency::stopNow();
            port.write(888, 4);
            port.write(888, 0);
            port.write(888, 12);
            return 0;
        }
        if (mode == "overflow")
            return overflowOnMachineThread(device);
        if (mode == "spin")
            return spinAtRealtime(device);
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        return 3;
    }
    return 2;
}
