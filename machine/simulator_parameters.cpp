/*
 * Reads the "Simulator" section of the settings file into a SimulatorParameters, starting from its
 * defaults and replacing a value only when the file holds a usable one. Per axis it reads speed,
 * backlash and fault, then the pulse fraction, then each simulator wire, then the flicker seed. A
 * non-empty value that is rejected keeps the default, and addProblem appends a German message when
 * a problem list is given. parseSensorFault matches words through sensorFaultWord, so both
 * directions use the same words.
 */
#include "machine/simulator_parameters.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "core/ini_file.h"
#include "core/numbers.h"

namespace tarvelo {

namespace {

// Fallback handed to readInteger: every accepted value is 0 or more, so this value can never be
// mistaken for one read from the file.
constexpr long long kMissing = LLONG_MIN;
// Inclusive bounds of Impulsanteil.
constexpr double kMinFraction = 0.01;
constexpr double kMaxFraction = 0.99;
// Limits that keep the simulator's pulse arithmetic far from overflow.
constexpr long long kMaxSpeed = 100000;
constexpr long long kMaxBacklash = 100000;

std::string lowered(std::string text)
{
    // Each byte goes through unsigned char so tolower stays defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A null problems pointer makes this a no-op, so callers may pass it through unchecked.
void addProblem(std::vector<std::string>* problems, const std::string& key,
                const std::string& value, const std::string& expected)
{
    if (problems)
        problems->push_back("Simulator: „" + key + "=" + value + "“ ist ungültig (erwartet: " +
                            expected + "); es gilt der Standardwert.");
}

// An integer key from 0 to maximum; a missing key keeps fallback silently.
long long readCount(const IniFile& ini, const std::string& key, long long fallback,
                    long long maximum, std::vector<std::string>* problems)
{
    const long long value = ini.readInteger(kSimulatorSection, key, kMissing);
    // The range is inclusive at both ends; for example, XSpiel=-1 fails the lower bound, so X
    // keeps its backlash of 1 and a problem is reported.
    if (value != kMissing && value >= 0 && value <= maximum)
        return value;
    // The key is read again as text, so a rejected value can be quoted in the message; an empty
    // text counts as missing and stays silent.
    const std::string text = ini.readString(kSimulatorSection, key, "");
    if (!text.empty())
        addProblem(problems, key, text,
                   "eine ganze Zahl von 0 bis " + std::to_string(maximum));
    return fallback;
}

double readFraction(const IniFile& ini, double fallback, std::vector<std::string>* problems)
{
    const std::string key = "Impulsanteil";
    const std::string text = ini.readString(kSimulatorSection, key, "");
    if (text.empty())
        return fallback;
    double value = 0;
    // For example, 1 fails the upper bound of 0.99, so the fallback 0.3 is kept.
    if (tryParseDecimal(text, value) && value >= kMinFraction && value <= kMaxFraction)
        return value;
    addProblem(problems, key, text, "eine Zahl von 0,01 bis 0,99");
    return fallback;
}

SensorFault readFault(const IniFile& ini, const std::string& key, SensorFault fallback,
                      std::vector<std::string>* problems)
{
    const std::string text = ini.readString(kSimulatorSection, key, "");
    if (text.empty())
        return fallback;
    // Starts at the fallback so that out already holds a value before the parse.
    SensorFault fault = fallback;
    if (parseSensorFault(text, fault))
        return fault;
    addProblem(problems, key, text, "keiner, tot, klemmt oder flackert");
    return fallback;
}

// A wire: the simulator's own key, else the machine setting in the file, else
// the factory text. Only the simulator's own key must hold an integer; a
// machine setting that holds none disconnects the wire, as it would today.
std::string readWire(const IniFile& ini, Setting s, std::vector<std::string>* problems)
{
    const SettingInfo& info = settingInfo(s);
    const std::string own = ini.readString(kSimulatorSection, info.key, "");
    long long value = 0;
    // Only a present own key is checked; a negative or non-integer one is reported and then
    // ignored, so the machine setting applies instead.
    if (!own.empty()) {
        if (tryParseInteger(own, value) && value >= 0)
            return own;
        addProblem(problems, info.key, own, "eine ganze Zahl ab 0");
    }
    // This text is returned unchecked; windowText applies only when the machine section also lacks
    // the key.
    return ini.readString(info.section, info.key, info.windowText);
}

} // namespace

bool isSimulatorWire(Setting s)
{
    // Exactly these twelve settings get a simulator wire; every other setting returns false.
    switch (s) {
    case Setting::XRe: case Setting::XLi: case Setting::YVor: case Setting::YZurueck:
    case Setting::ZAuf: case Setting::ZAb: case Setting::XSens: case Setting::YSens:
    case Setting::ZSens: case Setting::SensorNull: case Setting::Sonder1: case Setting::Sonder2:
        return true;
    default:
        return false;
    }
}

SimulatorParameters::SimulatorParameters()
{
    // These override AxisSimulation's default of 0 and are the fallbacks readCount keeps.
    axis(Axis::X).backlashPulses = 1;
    axis(Axis::Y).backlashPulses = 2;
    axis(Axis::Z).backlashPulses = 3;
}

const char* sensorFaultWord(SensorFault fault)
{
    switch (fault) {
    case SensorFault::Dead: return "tot";
    case SensorFault::Stuck: return "klemmt";
    case SensorFault::Flicker: return "flackert";
    // None breaks out of the switch to the shared "keiner" return.
    case SensorFault::None: break;
    }
    return "keiner";
}

bool parseSensorFault(const std::string& word, SensorFault& out)
{
    const std::string w = lowered(word);
    // The comparison runs on the lowered word, so "Klemmt" matches Stuck; on no match, out is left
    // unchanged.
    for (SensorFault f : {SensorFault::None, SensorFault::Dead, SensorFault::Stuck,
                          SensorFault::Flicker}) {
        if (w == sensorFaultWord(f)) {
            out = f;
            return true;
        }
    }
    return false;
}

SimulatorParameters loadSimulatorParameters(const IniFile& ini, std::vector<std::string>* problems)
{
    SimulatorParameters p;
    for (Axis a : kAllAxes) {
        const std::string letter = axisLetter(a);
        AxisSimulation& s = p.axis(a);
        // Each key is the axis letter followed by the key name, and the current value serves as
        // the fallback.
        s.pulsesPerSecond = readCount(ini, letter + "ImpulseProSekunde", s.pulsesPerSecond,
                                      kMaxSpeed, problems);
        s.backlashPulses = readCount(ini, letter + "Spiel", s.backlashPulses, kMaxBacklash,
                                     problems);
        s.fault = readFault(ini, letter + "Fehler", s.fault, problems);
    }
    p.pulseFraction = readFraction(ini, p.pulseFraction, problems);
    // Only settings for which isSimulatorWire holds get a wire; all other wiring slots stay unset.
    for (const SettingInfo& info : settingTable())
        if (isSimulatorWire(info.field))
            p.setWire(info.field, readWire(ini, info.field, problems));
    // Read as a count from 0 to LLONG_MAX, so the cast never meets a negative value.
    p.flickerSeed = static_cast<std::uint64_t>(
        readCount(ini, "Zufallsstartwert", static_cast<long long>(p.flickerSeed),
                  LLONG_MAX, problems));
    return p;
}

} // namespace tarvelo
