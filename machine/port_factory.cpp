/*
 * Reads the port choice text, turns it into a PortChoice and back, and opens the backend it names.
 * The text overload of openPort parses first and then hands over to the PortChoice overload. Both
 * give back a SimulatedMachine with a warning instead of letting a PortError escape, so the caller
 * always gets a port. Only PortError is caught; any other exception from a backend constructor
 * passes through.
 */
#include "machine/port_factory.h"

#include "core/ini_file.h"
#include "machine/io_port.h"
#include "machine/ppdev_port.h"
#include "machine/simulated_machine.h"

namespace tarvelo {

namespace {

constexpr std::string_view kPpdevPrefix = "ppdev:";
constexpr const char* kFallbackNote = " Tarvelo arbeitet mit der simulierten Maschine weiter.";

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::unique_ptr<Port> openReal(const PortChoice& choice, const MachineSettings& settings)
{
    if (choice.kind == PortKind::Ppdev)
        return std::make_unique<PpdevPort>(choice.device, settings);
    return std::make_unique<IoPort>(settings);
}

OpenedPort simulated(const MachineSettings& settings, Clock& clock,
                     const SimulatorParameters& simulator, std::string warning)
{
    return {std::make_unique<SimulatedMachine>(settings, clock, simulator), std::move(warning)};
}

} // namespace

PortChoice parsePortChoice(std::string_view text)
{
    const std::string_view t = trimmed(text);
    if (t == "sim")
        return {PortKind::Simulated, {}};
    if (t == "io")
        return {PortKind::IoPorts, {}};
    if (t == "ppdev")
        return {PortKind::Ppdev, kDefaultParportDevice};
    // The size check sends a bare "ppdev:" on to the throw instead of yielding an empty device;
    // "ppdev:/dev/parport1" gives device "/dev/parport1".
    if (t.starts_with(kPpdevPrefix) && t.size() > kPpdevPrefix.size())
        return {PortKind::Ppdev, std::string(t.substr(kPpdevPrefix.size()))};
    throw PortError("Unbekannter Anschluss „" + std::string(text) +
                    "“. Erlaubt sind „sim“ (simulierte Maschine), „ppdev“ (" +
                    kDefaultParportDevice + "), „ppdev:GERÄT“ (z. B. ppdev:/dev/parport1) "
                    "und „io“ (direkte E/A-Ports, nur als root).");
}

std::string portChoiceText(const PortChoice& choice)
{
    switch (choice.kind) {
    // A Ppdev choice always comes out with the prefix, so "ppdev" parsed and printed back reads
    // "ppdev:/dev/parport0", which parses to the same choice.
    case PortKind::Ppdev: return std::string(kPpdevPrefix) + choice.device;
    case PortKind::IoPorts: return "io";
    case PortKind::Simulated: break;
    }
    // Simulated breaks out of the switch to reach this return.
    return "sim";
}

std::string portChoiceText(const IniFile& ini, const std::optional<std::string>& commandLine)
{
    if (commandLine)
        return *commandLine;
    // A given command line wins even when its text is invalid; the file is not read at all then.
    return ini.readString(kPortSection, kPortKey, kDefaultPortChoice);
}

OpenedPort openPort(const PortChoice& choice, const MachineSettings& settings, Clock& clock,
                    const SimulatorParameters& simulator)
{
    if (choice.kind == PortKind::Simulated)
        return simulated(settings, clock, simulator, {});
    try {
        return {openReal(choice, settings), {}};
    } catch (const PortError& e) {
        // The warning is the backend's own message followed by the fallback note, so the user
        // learns both why the port failed and that the simulator runs instead.
        return simulated(settings, clock, simulator, e.what() + std::string(kFallbackNote));
    }
}

OpenedPort openPort(std::string_view choiceText, const MachineSettings& settings, Clock& clock,
                    const SimulatorParameters& simulator)
{
    PortChoice choice;
    try {
        choice = parsePortChoice(choiceText);
    } catch (const PortError& e) {
        // A parse failure is caught here, so its message quoting the bad text gets the same
        // fallback note and the same simulated machine.
        return simulated(settings, clock, simulator, e.what() + std::string(kFallbackNote));
    }
    return openPort(choice, settings, clock, simulator);
}

} // namespace tarvelo
