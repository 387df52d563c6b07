#pragma once
// The one place that knows how the output byte is made, how the registers are
// addressed and how every output is switched off.
//
// Output byte: the low eight bits of a direction value plus Sonder1 while the
// spindle is on plus Sonder2 while the coolant is on; 0 switches everything
// off. Status byte: the low eight bits read at PortAdresse + 1.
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

// The integer value of a setting, read now. Throws SettingError when the text is
// no whole number or lies outside the range of an int.
int settingValue(const MachineSettings& settings, Setting s);

// A backlash setting (XSpiel, YSpiel, ZSpiel): a whole number of at least 0.
// A negative one would leave a move counting towards a target it has passed,
// its motor running on; it throws SettingError naming the setting.
int backlashValue(const MachineSettings& settings, Setting s);

// Checks every integer setting a job reads (all but the three travel values)
// in the order of the settings table (backlash as backlashValue); throws
// SettingError for the first bad one.
void checkIntegerSettings(const MachineSettings& settings);

// The data register (PortAdresse) and the status register (PortAdresse + 1).
int dataAddress(const MachineSettings& settings);
inline int statusAddress(int dataAddress) { return dataAddress + 1; }

// Sonder1 while spindleOn plus Sonder2 while coolantOn, 0 when neither; the
// settings are read (and converted) only for the outputs that are on, in that order.
int specialValue(const MachineSettings& settings, bool spindleOn, bool coolantOn);
int specialValue(const MachineSettings& settings, const JobState& state);

// The byte that runs a motor: low eight bits of the direction value plus the
// special value. A direction value of 256 adds nothing.
constexpr int outputByte(int directionValue, int special) { return (directionValue + special) & 0xFF; }

// The status byte now: the low eight bits read at statusAddress(data).
inline int readStatus(Port& port, int dataAddress) { return port.read(statusAddress(dataAddress)) & 0xFF; }

// Writes 0 to the data register: every motor, the spindle and the coolant off.
// Throws SettingError (PortAdresse no number) or PortError.
void switchOutputsOff(Port& port, const MachineSettings& settings);
// The last attempt on a way out after an error: writes 0 and swallows every
// failure. Returns whether the write went through.
bool trySwitchOutputsOff(Port& port, const MachineSettings& settings) noexcept;

} // namespace tarvelo
