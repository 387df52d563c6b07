#include "machine/calibration.h"

#include "machine/motor_guard.h"
#include "machine/outputs.h"
#include "machine/poll_gaps.h"

namespace tarvelo {

namespace {

constexpr int kReadings = 500;
constexpr int kReadingWaitMs = 5;

struct SensorRow {
    Setting drive;
    Setting sensor;
};

SensorRow sensorRow(Axis axis)
{
    switch (axis) {
    case Axis::X: return {Setting::XRe, Setting::XSens};
    case Axis::Y: return {Setting::YVor, Setting::YSens};
    case Axis::Z: break;
    }
    return {Setting::ZAuf, Setting::ZSens};
}

// The status now, at the PortAdresse the settings hold now.
int status(MachineContext& machine)
{
    return readStatus(machine.port, dataAddress(machine.settings));
}

} // namespace

bool AutoSensorNullBtnClick(MachineContext& machine, LiveStatusBoard* live)
{
    if (machine.prompter.ask(kCalibrationCaption, kUnplugRequest, PromptIcon::Warning,
                             PromptButtons::OkCancel) == PromptAnswer::Cancel)
        return false;
    const int reading = status(machine);
    machine.settings.setText(Setting::SensorNull, std::to_string(reading));
    if (live)
        live->publish(reading, true);
    machine.prompter.ask(kCalibrationCaption, kReplugRequest, PromptIcon::Information,
                         PromptButtons::OkCancel);
    return true;
}

SensorMeasurement measureSensorValue(MachineContext& machine, JobState& state, Axis axis, LiveStatusBoard* live)
{
    MachineSettings& settings = machine.settings;
    const SensorRow row = sensorRow(axis);
    if (settings.text(Setting::SensorNull) == "0") {
        machine.prompter.warn(kCalibrationCaption, kNeutralFirst);
        return SensorMeasurement::NeutralMissing;
    }
    settings.setText(row.sensor, "0");
    if (status(machine) != settingValue(settings, Setting::SensorNull) &&
        SensorAutoJustierungClick(machine, state, RecentringSender::Other) == RecentringEnd::Aborted) {
        state.Abbruch = false;
        return SensorMeasurement::Stopped;
    }
    if (state.Abbruch) {
        state.Abbruch = false;
        return SensorMeasurement::Skipped;
    }

    // The two lists of readings, kept as what they come to: a reading's
    // decimal text equals the first one's exactly when the numbers are equal,
    // so the first list is a count and the second a count and its first
    // entry. Nothing is allocated while the motor runs.
    const int first = status(machine);
    int firstCount = 1;
    int secondCount = 0;
    int secondFirst = 0;
    const std::string& neutralText = settings.text(Setting::SensorNull);
    if (live)
        live->publish(first, readingEquals(first, neutralText));
    {
        const int drive = settingValue(settings, row.drive) & 0xFF;
        PollWatch watch(machine.gaps, "Sensormessung", false);
        MotorGuard motor(machine.port, dataAddress(settings), drive, 0);
        // Each reading after a wait of kReadingWaitMs from the end of the
        // last pass (so the readings drift against the pulses as before,
        // rather than seeing one phase of them), polled once a millisecond
        // so that a stop request ends the run at once.
        for (int i = 0; i < kReadings; ++i) {
            const std::int64_t waitFromUs = machine.clock.nowUs();
            for (int ms = 1; ms <= kReadingWaitMs; ++ms) {
                machine.clock.sleepUntilUs(waitFromUs + std::int64_t(ms) * 1000);
                if (machine.events.stopRequested()) {
                    machine.events.processEvents();
                    if (state.FraesAbbruch)
                        return SensorMeasurement::Stopped; // the guard writes the stop
                }
            }
            machine.events.processEvents();
            if (state.FraesAbbruch)
                return SensorMeasurement::Stopped;
            const int reading = status(machine);
            if (reading == first) {
                ++firstCount;
            } else if (secondCount++ == 0) {
                secondFirst = reading;
            }
            if (live)
                live->publish(reading, readingEquals(reading, neutralText));
        }
        motor.stop();
    }
    if (secondCount == 0) {
        machine.prompter.ask(kCalibrationCaption, kNoSensorSignal, PromptIcon::Error,
                             PromptButtons::Ok);
        return SensorMeasurement::NoSecondValue;
    }
    // The rarer state is the sensor: a pulse is shorter than the gap between two.
    settings.setText(row.sensor, std::to_string(firstCount < secondCount ? first : secondFirst));
    return SensorMeasurement::Measured;
}

bool FahreNeutralBtnClick(MachineContext& machine, JobState& state, const std::string& liveCaption)
{
    if (liveCaption == machine.settings.text(Setting::SensorNull)) {
        machine.prompter.inform(kCalibrationCaption, kNoCorrectionNeeded);
        return false;
    }
    // A stop (the window closing) is no failure: it leaves no Abbruch behind.
    if (SensorAutoJustierungClick(machine, state, RecentringSender::SettingsWindow) == RecentringEnd::Aborted)
        state.Abbruch = false;
    return true;
}

} // namespace tarvelo
