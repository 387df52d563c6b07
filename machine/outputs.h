#pragma once
// The one place that knows how the output byte is made, how the registers are
// addressed and how every output is switched off.
//
// Output byte: the low eight bits of a direction value plus Sonder1 while the
// spindle is on plus Sonder2 while the coolant is on; 0 switches everything
// off. Status byte: the low eight bits read at PortAdresse + 1.
#include <optional>
#include <stdexcept>
#include <string>

#include "core/machine_settings.h"
#include "core/numbers.h"
#include "machine/port.h"

namespace tarvelo {

struct JobState;

// A machine setting whose text is no whole number, found when a loop converts
// it. what() is the German message for the user: it names the setting, quotes
// the text and says where to correct it.
class SettingError : public ConversionError {
public:
    SettingError(Setting setting, const std::string& text);
    // A whole number the machine cannot use: the message says why.
    SettingError(Setting setting, const std::string& text, const std::string& message);
    Setting setting() const { return setting_; }

private:
    Setting setting_;
};

// The setting as the settings window labels it: "Sensor Neutral", "X-Achse Motor Rechts".
const char* settingLabel(Setting s);

// The longest SignalPause: 10 s without a sensor signal is far beyond the
// slowest motor's pulse, and a motor never runs longer unwatched.
inline constexpr int kMaxSignalPauseMs = 10000;
// The largest backlash: 1000 sensor pulses is several centimetres on any axis.
inline constexpr int kMaxBacklashPulses = 1000;

// The values a machine loop accepts for an integer setting, and why (German,
// for the message); none for PortAdresse (see port_addresses.h) and the travels.
//   SensorNull, XSens, YSens, ZSens   0 to 255 (a status byte)
//   the six direction values          0 to 256 (a byte; 256 switches nothing)
//   Sonder1, Sonder2                  0 to 255
//   SignalPause                       1 to kMaxSignalPauseMs
//   XSpiel, YSpiel, ZSpiel            0 to kMaxBacklashPulses
struct SettingRange {
    long long lowest;
    long long highest;
    const char* why;
};
std::optional<SettingRange> settingRange(Setting s);

// The integer value of a setting, read now. Throws SettingError when the text is
// no whole number, lies outside the range of an int or outside settingRange,
// before any motor starts; the message names the setting and the range.
int settingValue(const MachineSettings& settings, Setting s);

// Checks every integer setting a job reads (all but the three travel values)
// in the order of the settings table, PortAdresse as dataAddress; throws
// SettingError for the first bad one.
void checkIntegerSettings(const MachineSettings& settings);

// The data register (PortAdresse) and the status register (PortAdresse + 1).
// Throws SettingError when PortAdresse is no port address (port_addresses.h).
int dataAddress(const MachineSettings& settings);
inline int statusAddress(int dataAddress) { return dataAddress + 1; }

// Sonder1 while spindleOn plus Sonder2 while coolantOn, 0 when neither; the
// settings are read (and converted) only for the outputs that are on, in that order.
int specialValue(const MachineSettings& settings, bool spindleOn, bool coolantOn);
int specialValue(const MachineSettings& settings, const JobState& state);

// The byte that runs a motor: low eight bits of the direction value plus the
// special value. A direction value of 256 adds nothing. Only the low bytes are
// added, so no setting can make the sum overflow.
constexpr int outputByte(int directionValue, int special)
{
    return static_cast<int>((static_cast<unsigned>(directionValue) + static_cast<unsigned>(special)) & 0xFFu);
}

// The status byte now: the low eight bits read at statusAddress(data).
inline int readStatus(Port& port, int dataAddress) { return port.read(statusAddress(dataAddress)) & 0xFF; }

// Writes the direction value alone (no spindle or coolant bits) to the data
// register: the settings window's hold buttons. Throws SettingError, PortError.
void runMotorAlone(Port& port, const MachineSettings& settings, Setting direction);

// Writes 0 to the data register: every motor, the spindle and the coolant off.
// Throws SettingError (PortAdresse no number) or PortError.
void switchOutputsOff(Port& port, const MachineSettings& settings);
// The last attempt on a way out after an error: writes 0 and swallows every
// failure. Returns whether the write went through.
bool trySwitchOutputsOff(Port& port, const MachineSettings& settings) noexcept;

} // namespace tarvelo
