// The machine loops against a port whose status register shows whatever the
// input says, on a virtual clock: an axis move (with its re-centring) or a
// small job. Every loop must end, and its last write must switch off what it
// drove: the move leaves the spindle and coolant bits alone, the job 0.
//
// Input: byte 0 picks the loop and the move, byte 1 the pulse count of a
// move, byte 2 spindle, coolant and the answers to questions; every further
// byte is one status read, and once they are used up the register shows
// "Sensor Neutral".
#include "core/machine_settings.h"
#include "core/prompter.h"
#include "machine/axis_move.h"
#include "machine/clock.h"
#include "machine/display_sink.h"
#include "machine/event_pump.h"
#include "machine/job.h"
#include "machine/machine_context.h"
#include "machine/outputs.h"
#include "../tests/support/script_job_view.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace tarvelo;

// Far more reads than any loop needs with these settings (SignalPause 20,
// at most 255 pulses, ten re-centring passes): more means it does not end.
constexpr std::size_t kReadLimit = 2'000'000;

class FuzzPort final : public Port {
public:
    FuzzPort(const std::uint8_t* status, std::size_t size) : status_(status), size_(size) {}
    void write(int, int value) override
    {
        last = value & 0xFF;
        ++writes;
    }
    int read(int) override
    {
        if (++reads > kReadLimit) {
            std::fprintf(stderr, "a machine loop does not end\n");
            std::abort();
        }
        return next_ < size_ ? status_[next_++] : 120;
    }
    std::string describe() const override { return "fuzz"; }

    int last = -1;
    std::size_t writes = 0;
    std::size_t reads = 0;

private:
    const std::uint8_t* status_;
    std::size_t size_;
    std::size_t next_ = 0;
};

class AnswerPrompter final : public Prompter {
public:
    explicit AnswerPrompter(bool yes) : yes_(yes) {}
    PromptAnswer ask(const std::string&, const std::string&, PromptIcon, PromptButtons buttons) override
    {
        if (buttons == PromptButtons::Ok)
            return PromptAnswer::Ok;
        return yes_ ? PromptAnswer::Yes : PromptAnswer::No;
    }

private:
    bool yes_;
};

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const int choice = data[0];
    const int count = data[1];
    const int flags = data[2];

    MachineSettings settings; // the window texts: neutral 120, X 60, Y 88, Z 248
    settings.setText(Setting::SignalPause, "20");
    for (Setting travel : {Setting::XTakt, Setting::YTakt, Setting::ZTakt})
        settings.setText(travel, "0,25");
    settings.setText(Setting::Sonder2, "64");
    VirtualClock clock;
    FuzzPort port(data + 3, size - 3);
    FunctionEventPump events;
    AnswerPrompter prompter((flags & 4) != 0);
    TextDisplaySink display;
    MachineContext machine{port, clock, events, settings, prompter, display};
    JobState state;

    if (choice & 0x80) {
        testing::ScriptJobView view({"N000 G91", "N001 M03", "N002 G01 X2 Y1 Z0", "N003 G04 H3", "N004 M07",
                                     "N005 G01 X-1 Y0 Z-1", "N006 G01 X0 Y-1 Z1", "N007 M09", "N008 M05"});
        MoveBuffer buffer;
        startJob(machine, state, view, buffer, view.list());
        require(port.writes > 0 && port.last == 0, "the job did not end with every output off");
        require(!state.Aktiv && !state.FraesVorgang, "the job left the machine busy");
        return 0;
    }

    state.SpindelEin = (flags & 1) != 0;
    state.KuehlungEin = (flags & 2) != 0;
    state.SollWert = count;
    if (flags & 8)
        state.XWar = state.YWar = state.ZWar = "links"; // backlash on X right
    const auto move = static_cast<AxisMove>(choice % 6);
    const MoveEnd end = runAxisMove(machine, state, move);
    if (port.writes == 0)
        return 0; // nothing to do, or skipped before any nudge
    // A move stops with the special bits; a re-centring that skipped the move
    // ends its nudges with 0.
    const int special = specialValue(settings, state);
    require(port.last == special || (end == MoveEnd::Skipped && port.last == 0),
            "the move did not switch its motor off");
    return 0;
}
