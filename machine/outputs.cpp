#include "machine/outputs.h"

#include <limits>

#include "core/numbers.h"
#include "machine/job_state.h"

namespace tarvelo {
namespace {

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
    return "?";
}

int settingValue(const MachineSettings& settings, Setting s)
{
    long long value = 0;
    if (!tryParseInteger(settings.text(s), value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        throw SettingError(s, settings.text(s));
    return static_cast<int>(value);
}

int backlashValue(const MachineSettings& settings, Setting s)
{
    const int value = settingValue(settings, s);
    if (value < 0)
        throw SettingError(s, settings.text(s),
                           std::string("Die Einstellung \"") + settingLabel(s) + "\" enthält \"" + settings.text(s) +
                               "\", ein Spiel kann nicht kleiner als 0 sein.\nBitte korrigieren Sie den Wert unter "
                               "Extras / Einstellungen.");
    return value;
}

void checkIntegerSettings(const MachineSettings& settings)
{
    for (const SettingInfo& info : settingTable()) {
        if (info.field == Setting::XTakt || info.field == Setting::YTakt || info.field == Setting::ZTakt)
            continue;
        if (info.field == Setting::XSpiel || info.field == Setting::YSpiel || info.field == Setting::ZSpiel)
            backlashValue(settings, info.field);
        else
            settingValue(settings, info.field);
    }
}

int dataAddress(const MachineSettings& settings)
{
    const int address = settingValue(settings, Setting::PortAdresse);
    if (address == std::numeric_limits<int>::max())
        throw SettingError(Setting::PortAdresse, settings.text(Setting::PortAdresse));
    return address;
}

int specialValue(const MachineSettings& settings, bool spindleOn, bool coolantOn)
{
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

void switchOutputsOff(Port& port, const MachineSettings& settings)
{
    port.write(dataAddress(settings), 0);
}

bool trySwitchOutputsOff(Port& port, const MachineSettings& settings) noexcept
{
    try {
        switchOutputsOff(port, settings);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace tarvelo
