#pragma once
// How the simulated machine behaves: speed, sensor mark, backlash and injected
// faults per axis. They live in the settings file's section "Simulator", which
// the program's own operations read but never write.
//
//   [Simulator]
//   XImpulseProSekunde=200   ; motor speed in sensor pulses per second, 0 to 100000
//   YImpulseProSekunde=200
//   ZImpulseProSekunde=200
//   Impulsanteil=0,3         ; part of each pulse period the sensor is actuated,
//                            ; decimal comma, 0,01 to 0,99; shorter than the gap,
//                            ; as with a reed contact, so the sensor calibration
//                            ; (which takes the rarer reading) finds the sensor
//   XSpiel=1                 ; backlash between motor and table in pulses, 0 to 100000
//   YSpiel=2                 ;   (defaults equal the settings window's texts,
//   ZSpiel=3                 ;   so the compensation takes up exactly the slack)
//   XFehler=keiner           ; keiner | tot | klemmt | flackert
//   YFehler=keiner
//   ZFehler=keiner
//   Zufallsstartwert=1       ; seed of the flickering sensor's pattern
//
// The simulator's own wiring, under the keys the machine settings use:
//   xRechts, xLinks, yVor, yZurueck, zAuf, zAb  ; relay of each motor direction
//   xSens, ySens, zSens                         ; status byte of each sensor
//   SensorNull                                  ; status byte with no sensor actuated
//   SpindelEin, KuehlungEin                     ; relays of spindle and coolant
// A wire whose key is absent takes the machine setting's value from the same
// file as it stands at start; when the file lacks that too, the settings
// window's factory text (XRe 8, XSens 60, SensorNull 120, ...), so a first start
// without a settings file still finds a working machine to measure. Once
// loaded, the wiring no longer follows the settings: a wrong setting then
// behaves on the simulator as on a real machine.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <optional>

#include "core/machine_settings.h"
#include "machine/axis.h"

namespace tarvelo {

class IniFile;

enum class SensorFault {
    None,    // "keiner"
    Dead,    // "tot": never actuated
    Stuck,   // "klemmt": always actuated
    Flicker, // "flackert": extra short pulses while the motor runs
};

struct AxisSimulation {
    long long pulsesPerSecond = 200;
    long long backlashPulses = 0;
    SensorFault fault = SensorFault::None;
};

// The settings a wire of the simulator stands for: the six directions, the
// three sensors, SensorNull, Sonder1 and Sonder2.
bool isSimulatorWire(Setting s);

struct SimulatorParameters {
    SimulatorParameters();
    AxisSimulation& axis(Axis a) { return axes[axisIndex(a)]; }
    const AxisSimulation& axis(Axis a) const { return axes[axisIndex(a)]; }

    // The wiring as text, converted at every access like a setting (a text that
    // is no integer is a disconnected wire). An unset wire follows the live
    // machine setting of the same name; loadSimulatorParameters sets them all.
    void setWire(Setting s, std::string text) { wiring[static_cast<std::size_t>(s)] = std::move(text); }
    const std::optional<std::string>& wire(Setting s) const
    {
        return wiring[static_cast<std::size_t>(s)];
    }
    std::array<std::optional<std::string>, kSettingCount> wiring;

    std::array<AxisSimulation, 3> axes; // X, Y, Z; backlash 1, 2, 3
    double pulseFraction = 0.3;
    std::uint64_t flickerSeed = 1;
};

inline constexpr const char* kSimulatorSection = "Simulator";

// The words of the "Fehler" keys, and back. parseSensorFault is case-blind and
// returns false for an unknown word.
const char* sensorFaultWord(SensorFault fault);
bool parseSensorFault(const std::string& word, SensorFault& out);

// Reads the section "Simulator"; a missing file, section or key gives the
// default above. A value that is present but unusable also gives the default,
// and when problems is given a German line naming key and value is added to it
// (for the command line tool and the main window to show). Never writes.
SimulatorParameters loadSimulatorParameters(const IniFile& ini,
                                            std::vector<std::string>* problems = nullptr);

} // namespace tarvelo
