#include "machine/job.h"

#include <limits>

#include "core/job_preparation.h"
#include "core/numbers.h"
#include "machine/outputs.h"

namespace tarvelo {
namespace {

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The count of a move-buffer line from position `from` on, as SollWert holds it.
int pulseCount(const std::string& line, std::size_t from)
{
    const std::string text = line.substr(std::min(from, line.size()));
    const long long count = parseInteger(text);
    if (count < std::numeric_limits<int>::min() || count > std::numeric_limits<int>::max())
        throw ConversionError(text, "Die Impulszahl \"" + text + "\" ist zu groß.");
    return static_cast<int>(count);
}

AxisMove moveOf(char axis, bool negative)
{
    switch (axis) {
    case 'X': return negative ? AxisMove::XRe : AxisMove::XLi;
    case 'Y': return negative ? AxisMove::YVor : AxisMove::YZurueck;
    default: return negative ? AxisMove::ZAb : AxisMove::ZAuf;
    }
}

// Returns false when the abort request stopped the pause (0 written).
bool runPause(MachineContext& machine, JobState& state, const std::string& text, int address)
{
    machine.display.show(Display::PauseSoll, text);
    const long long repetitions = pauseRepetitions(parseInteger(text));
    // Every repetition stands for 2 ms and waits until 2 ms times its number
    // have passed since the start, so the pause lasts what the script says:
    // time the window spent on its events counts towards the pause and is
    // made up by the following repetitions, which then wait no longer.
    const std::int64_t startUs = machine.clock.nowUs();
    for (long long r = 1; r <= repetitions; ++r) {
        machine.clock.sleepUntilUs(startUs + r * 2000);
        machine.display.show(Display::PauseIst, std::to_string((machine.clock.nowUs() - startUs) / 1000));
        machine.events.processEvents();
        if (state.FraesAbbruch) {
            machine.port.write(address, 0);
            return false;
        }
    }
    machine.display.show(Display::PauseSoll, "0");
    machine.display.show(Display::PauseIst, "0");
    return true;
}

void abortPath(MachineContext& machine, JobState& state, JobView& view)
{
    state.FraesAbbruch = false;
    view.setAbortEnabled(false);
    state.FraesVorgang = false;
    for (Display d : kAllDisplays)
        machine.display.show(d, "0");
    view.setJobDisplaysVisible(false);
    view.setControlsEnabled(true);
    state.Aktiv = false;
}

std::string failureMessage(const std::exception& error, const std::string& line, bool outputsOff)
{
    std::string text = line.empty() ? std::string("Der Fräsvorgang wurde abgebrochen:\n")
                                    : "Der Fräsvorgang wurde in der Zeile \"" + line + "\" abgebrochen:\n";
    text += error.what();
    if (dynamic_cast<const PortError*>(&error))
        text += "\nBitte den Anschluss der Maschine und die Portadresse in den Einstellungen prüfen.";
    if (!outputsOff)
        text += "\nDie Ausgänge konnten nicht abgeschaltet werden: bitte die Maschine sofort von Hand "
                "ausschalten!";
    return text;
}

} // namespace

long long pauseRepetitions(long long ms)
{
    if (ms <= 0)
        return 0;
    const long long half = ms / 2;
    // ms odd: exactly half-way between half and half + 1; take the even one.
    if (ms % 2 == 1 && half % 2 == 1)
        return half + 1;
    return half;
}

void FraesenClick(MachineContext& machine, JobState& state, const std::vector<std::string>& ListBox2)
{
    const int address = dataAddress(machine.settings);
    const std::size_t count = ListBox2.size();
    for (std::size_t n = 0; n < count; ++n) {
        const std::string& line = ListBox2[n];
        if (state.FraesAbbruch) {
            machine.port.write(address, 0);
            return;
        }
        if (startsWith(line, "M03"))
            state.SpindelEin = true;
        else if (startsWith(line, "M05"))
            state.SpindelEin = false;
        else if (startsWith(line, "M07"))
            state.KuehlungEin = true;
        else if (startsWith(line, "M09"))
            state.KuehlungEin = false;
        machine.port.write(address, specialValue(machine.settings, state));

        const char first = line.empty() ? '\0' : line[0];
        if (first == 'X' || first == 'Y' || first == 'Z') {
            const bool negative = line.size() > 1 && line[1] == '-';
            state.SollWert = pulseCount(line, negative ? 2 : 1);
            runAxisMove(machine, state, moveOf(first, negative));
        } else if (first == 'H') {
            if (!runPause(machine, state, line.substr(1), address))
                return;
        }
    }
    machine.port.write(address, 0);
}

void ButtonAbbruchClick(MachineContext& machine, JobState& state)
{
    state.FraesAbbruch = true;
    machine.events.processEvents();
}

JobEnd FraesBtnClick(MachineContext& machine, JobState& state, JobView& view, std::vector<std::string>& ListBox2)
{
    // A time-out or abort clears Aktiv inside a move while the job still winds
    // down its line; FraesVorgang keeps a start click in that gap out as well.
    if (state.Aktiv || state.FraesVorgang)
        return JobEnd::NotStarted;
    try {
        checkIntegerSettings(machine.settings);
    } catch (const SettingError& error) {
        machine.prompter.warn(kJobCaption, error.what());
        return JobEnd::Refused;
    }

    std::string line; // the line being run, for the message of an error
    try {
        state.Abbruch = false; // a time-out of the last job must not skip this one's first move
        state.SpindelEin = false;
        state.KuehlungEin = false;
        view.setControlsEnabled(false);
        view.expandLoops();
        state.Aktiv = true;
        view.setAbortEnabled(true);
        state.Einfaerben = true;
        try {
            view.redraw();
        } catch (...) {
            state.Einfaerben = false;
            throw;
        }
        state.Einfaerben = false;
        state.FraesAbbruch = false;
        state.FraesVorgang = true;
        view.setJobDisplaysVisible(true);
        view.drawZeroPoint();

        const std::size_t lines = view.expandedList().size();
        for (std::size_t z = 1; z <= lines; ++z) {
            // Editing during the job may have shortened the list: the job ends there.
            if (z > view.expandedList().size())
                break;
            state.Zeile = static_cast<int>(z);
            line = view.expandedList()[z - 1];
            prepareLine(line, machine.settings, ListBox2);
            FraesenClick(machine, state, ListBox2);
            view.redraw();
            line.clear();
            machine.events.processEvents();
            if (state.FraesAbbruch) {
                abortPath(machine, state, view);
                return JobEnd::Aborted;
            }
        }
    } catch (const std::exception& error) {
        const bool off = trySwitchOutputsOff(machine.port, machine.settings);
        machine.prompter.warn(kJobCaption, failureMessage(error, line, off));
        abortPath(machine, state, view);
        return JobEnd::Failed;
    }

    state.FraesVorgang = false;
    state.Aktiv = false;
    view.setControlsEnabled(true);
    view.setAbortEnabled(false);
    view.setJobDisplaysVisible(false);
    return JobEnd::Completed;
}

} // namespace tarvelo
