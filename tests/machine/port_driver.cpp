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
//
// Machine wiring as the example settings: neutral 120, X sensor 60, X left 4,
// spindle 8, 23 pulses per millimetre.
#include <cstdio>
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
        std::vector<std::string> buffer;
        end = FraesBtnClick(machine, state, view, buffer);
    }
    emergency::reraiseTermination();
    return end == JobEnd::Completed ? 0 : 1;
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
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        return 3;
    }
    return 2;
}
