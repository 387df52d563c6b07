/*
 * Converts setting texts to checked integers with German messages that name the setting and the
 * allowed range, and writes output bytes to the data register. settingValue caches converted
 * values per thread until the settings revision changes, delegating the conversion to
 * checkedSettingValue, which rejects non-numbers, values outside int and values outside
 * settingRange. checkIntegerSettings walks the settings table through the same paths, so a job can
 * fail before any motor starts. specialValue, runMotorAlone and the switch-off functions build on
 * these to form and write the output byte.
 */
#include "machine/outputs.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/numbers.h"
#include "machine/job_state.h"
#include "machine/port_addresses.h"

namespace tarvelo {
namespace {

// The message for a text that is no whole number.
std::string settingMessage(Setting s, const std::string& text)
{
    return std::string("Die Einstellung \"") + settingLabel(s) + "\" enthält \"" + text +
           "\", das ist keine ganze Zahl.\nBitte korrigieren Sie den Wert unter Extras / "
           "Einstellungen.";
}

} // namespace

SettingError::SettingError(Setting setting, const std::string& text)
    : ConversionError(text, settingMessage(setting, text)), setting_(setting)
{
}

// Used for a whole number out of range or a refused port address, with a message naming the
// reason.
SettingError::SettingError(Setting setting, const std::string& text, const std::string& message)
    : ConversionError(text, message), setting_(setting)
{
}

const char* settingLabel(Setting s)
{
    switch (s) {
    case Setting::PortAdresse: return "PortAdresse (Ausgang/Datenregister)";
    case Setting::SensorNull: return "Sensor Neutral";
    case Setting::SignalPause: return "Maximale Sensorpause";
    case Setting::XRe: return "X-Achse Motor Rechts";
    case Setting::XLi: return "X-Achse Motor Links";
    case Setting::XSens: return "X-Achse Sensor";
    case Setting::XSpiel: return "X-Achse Spindelspiel";
    case Setting::XTakt: return "X Weg zwischen zwei Signalen";
    case Setting::ZAuf: return "Z-Achse Motor Auf";
    case Setting::ZAb: return "Z-Achse Motor Ab";
    case Setting::ZSens: return "Z-Achse Sensor";
    case Setting::ZSpiel: return "Z-Achse Spindelspiel";
    case Setting::ZTakt: return "Z Weg zwischen zwei Signalen";
    case Setting::YVor: return "Y-Achse Motor Vor";
    case Setting::YZurueck: return "Y-Achse Motor Zurück";
    case Setting::YSens: return "Y-Achse Sensor";
    case Setting::YSpiel: return "Y-Achse Spindelspiel";
    case Setting::YTakt: return "Y Weg zwischen zwei Signalen";
    case Setting::Sonder1: return "Spindel Ein";
    case Setting::Sonder2: return "Kühlung Ein";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

std::optional<SettingRange> settingRange(Setting s)
{
    switch (s) {
    case Setting::SensorNull:
    case Setting::XSens:
    case Setting::YSens:
    case Setting::ZSens:
        return SettingRange{0, 255, "ein Statusbyte liegt zwischen 0 und 255"};
    case Setting::XRe:
    case Setting::XLi:
    case Setting::YVor:
    case Setting::YZurueck:
    case Setting::ZAuf:
    case Setting::ZAb:
        // Direction values allow 256, whose low byte outputByte turns into 0.
        return SettingRange{0, 256, "das Datenregister ist ein Byte, 256 schaltet keinen Ausgang"};
    case Setting::Sonder1:
    case Setting::Sonder2:
        return SettingRange{0, 255, "das Datenregister ist ein Byte"};
    case Setting::SignalPause:
        return SettingRange{1, kMaxSignalPauseMs, "länger darf ein Motor nicht ohne Sensorsignal laufen"};
    case Setting::XSpiel:
    case Setting::YSpiel:
    case Setting::ZSpiel:
        return SettingRange{0, kMaxBacklashPulses, "mehr Spiel ist ein Fehler in der Einstellung"};
    // No range for PortAdresse and the travel settings.
    default:
        return std::nullopt;
    }
}

namespace {

// The values settingValue found for one revision of the settings, on the
// thread that asked: a move asks for half a dozen, and a dry run makes
// hundreds of thousands of moves with the same settings.
struct SettingValues {
    std::uint64_t revision = 0;
    bool valid = false;
    std::array<int, kSettingCount> value{};
    std::array<bool, kSettingCount> known{};
};
// thread_local gives each thread its own cache without locking.
thread_local SettingValues keptValues;

// The value of s, converted and checked now; throws SettingError.
int checkedSettingValue(const MachineSettings& settings, Setting s);

} // namespace

int settingValue(const MachineSettings& settings, Setting s)
{
    SettingValues& kept = keptValues;
    // A new revision clears the known flags; stale values stay in the array but are never
    // returned.
    if (!kept.valid || kept.revision != settings.revision()) {
        kept.revision = settings.revision();
        kept.valid = true;
        kept.known.fill(false);
    }
    const std::size_t index = static_cast<std::size_t>(s);
    if (kept.known[index])
        return kept.value[index];
    // A throw leaves known false, so a bad setting is converted and reported again at every call.
    const int value = checkedSettingValue(settings, s);
    kept.value[index] = value;
    kept.known[index] = true;
    return value;
}

namespace {

int checkedSettingValue(const MachineSettings& settings, Setting s)
{
    // Parsed as long long so a value beyond int is caught before narrowing.
    long long value = 0;
    const std::string& text = settings.text(s);
    if (!tryParseInteger(text, value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        throw SettingError(s, text);
    if (const std::optional<SettingRange> range = settingRange(s); range && (value < range->lowest || value > range->highest))
        throw SettingError(s, text,
                           std::string("Die Einstellung \"") + settingLabel(s) + "\" enthält \"" + text +
                               "\", erlaubt sind ganze Zahlen von " + std::to_string(range->lowest) + " bis " +
                               std::to_string(range->highest) + " (" + range->why +
                               ").\nBitte korrigieren Sie den Wert unter Extras / Einstellungen.");
    return static_cast<int>(value);
}

} // namespace

void checkIntegerSettings(const MachineSettings& settings)
{
    for (const SettingInfo& info : settingTable()) {
        // The three travel settings are not checked here.
        if (info.field == Setting::XTakt || info.field == Setting::YTakt || info.field == Setting::ZTakt)
            continue;
        // PortAdresse goes through dataAddress, which carries its own refusal message.
        if (info.field == Setting::PortAdresse)
            dataAddress(settings);
        else
            settingValue(settings, info.field);
    }
}

int dataAddress(const MachineSettings& settings)
{
    const std::string& text = settings.text(Setting::PortAdresse);
    const std::optional<int> address = parsePortAddress(text);
    if (!address)
        throw SettingError(Setting::PortAdresse, text, portAddressRefusal(text));
    return *address;
}

int specialValue(const MachineSettings& settings, bool spindleOn, bool coolantOn)
{
    // Summed as long long; with Sonder1 200 and Sonder2 100 the sum 300 yields 300 & 0xFF = 44.
    long long special = 0;
    if (spindleOn)
        special += settingValue(settings, Setting::Sonder1);
    if (coolantOn)
        special += settingValue(settings, Setting::Sonder2);
    // Only the low eight bits reach the register; keep the sum in range.
    return static_cast<int>(special & 0xFF);
}

int specialValue(const MachineSettings& settings, const JobState& state)
{
    return specialValue(settings, state.SpindelEin, state.KuehlungEin);
}

void runMotorAlone(Port& port, const MachineSettings& settings, Setting direction)
{
    const int value = settingValue(settings, direction);
    // outputByte with no special bits; a direction value of 256 writes 0.
    port.write(dataAddress(settings), outputByte(value, 0));
}

void switchOutputsOff(Port& port, const MachineSettings& settings)
{
    port.write(dataAddress(settings), 0);
}

bool trySwitchOutputsOff(Port& port, const MachineSettings& settings) noexcept
{
    // Every failure, from a setting or from the port, yields false instead of a throw.
    try {
        switchOutputsOff(port, settings);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace tarvelo
