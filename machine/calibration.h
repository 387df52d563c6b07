#pragma once
// Sensor calibration of the settings window: measuring SensorNull with the
// control unplugged, measuring an axis's sensor value by running its motor and
// watching the status register, and driving the machine to its neutral sensor
// position. Each writes its result into the live settings as decimal text; the
// window shows it and OK stores it.
//
// Settings are converted at each use; PortAdresse anew for every port access.
// A text that is no whole number throws SettingError, a port failure
// PortError; a motor switched on is switched off first (MotorGuard), so the
// caller shows the error with the outputs off.
#include <string>

#include "machine/axis.h"
#include "machine/axis_move.h"
#include "machine/job_state.h"
#include "machine/live_status.h"
#include "machine/machine_context.h"

namespace tarvelo {

inline constexpr const char* kCalibrationCaption = "Tarvelo";
inline constexpr const char* kUnplugRequest =
    "Um ein Fehllesen zu vermeiden, bitte jetzt die Fräsmaschinensteuerung vom LPT-Port trennen "
    "und dann OK drücken!";
inline constexpr const char* kReplugRequest =
    "Der Wert wurde ermittelt, bitte die Steuerung wieder mit LPT-Port verbinden.";
inline constexpr const char* kNeutralFirst = "Bitte zuerst \"Sensor Neutral\" angeben!";
inline constexpr const char* kNoCorrectionNeeded =
    "Aktuell gelesener Sensorwert entspricht \"Sensor Neutral\".\n\r\n\rKeine Korrektur nötig.";
inline constexpr const char* kNoSensorSignal =
    "Während der Messung hat sich der gelesene Wert nie geändert: der Sensor hat nicht "
    "geschaltet.\nBitte prüfen, ob der Motor läuft, ob der Sensor angeschlossen ist und ob "
    "die Portadresse stimmt, und die Messung wiederholen.";

// "Auto" of " Sensor Neutral ": asks to unplug the control (OK, Cancel), reads
// the status once into SensorNull, asks to plug it in again. Returns false on
// Cancel (nothing changed). live, when given, gets the reading.
bool AutoSensorNullBtnClick(MachineContext& machine, LiveStatusBoard* live = nullptr);

enum class SensorMeasurement {
    Measured,        // the sensor field holds the value
    NeutralMissing,  // SensorNull was "0": the warning, nothing else
    Skipped,         // re-centring declined or failed (or Abbruch left set): field "0", Abbruch cleared
    NoSecondValue,   // no reading differed from the first: motor off, field "0", error report shown
    Stopped,         // a stop request set FraesAbbruch: ended at the next poll, motor off, field "0"
};

// "Auto" of an axis's " Sensor " group: X runs with XRe, Y with YVor, Z with
// ZAuf for 500 readings 5 ms apart, and the rarer of the two readings seen
// becomes XSens, YSens or ZSens. The motor's run polls once a millisecond: a
// stop request that sets FraesAbbruch (the window closing, the end of the
// program) ends it at the next poll with the motor off; FraesAbbruch stays set
// for the caller. live, when given, gets every reading as it is taken, for the
// window's live display (one atomic store, nothing allocated).
SensorMeasurement measureSensorValue(MachineContext& machine, JobState& state, Axis axis,
                                     LiveStatusBoard* live = nullptr);

// "Fahre Neutral": liveCaption is the caption of the live display. Equal to
// the SensorNull text: only the information that nothing needs correcting,
// and false; otherwise the re-centring with the settings window as the caller
// (no question first), and true.
bool FahreNeutralBtnClick(MachineContext& machine, JobState& state, const std::string& liveCaption);

} // namespace tarvelo
