#include "machine/calibration.h"

#include <vector>

#include "machine/motor_guard.h"
#include "machine/outputs.h"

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

bool AutoSensorNullBtnClick(MachineContext& machine)
{
    if (machine.prompter.ask(kCalibrationCaption, kUnplugRequest, PromptIcon::Warning,
                             PromptButtons::OkCancel) == PromptAnswer::Cancel)
        return false;
    machine.settings.setText(Setting::SensorNull, std::to_string(status(machine)));
    machine.prompter.ask(kCalibrationCaption, kReplugRequest, PromptIcon::Information,
                         PromptButtons::OkCancel);
    return true;
}

SensorMeasurement measureSensorValue(MachineContext& machine, JobState& state, Axis axis)
{
    MachineSettings& settings = machine.settings;
    const SensorRow row = sensorRow(axis);
    if (settings.text(Setting::SensorNull) == "0") {
        machine.prompter.warn(kCalibrationCaption, kNeutralFirst);
        return SensorMeasurement::NeutralMissing;
    }
    settings.setText(row.sensor, "0");
    if (status(machine) != settingValue(settings, Setting::SensorNull))
        SensorAutoJustierungClick(machine, state, RecentringSender::Other);
    if (state.Abbruch) {
        state.Abbruch = false;
        return SensorMeasurement::Skipped;
    }

    std::vector<std::string> first{std::to_string(status(machine))};
    std::vector<std::string> second;
    {
        const int drive = settingValue(settings, row.drive) & 0xFF;
        MotorGuard motor(machine.port, dataAddress(settings), drive, 0);
        for (int i = 0; i < kReadings; ++i) {
            machine.clock.sleepMs(kReadingWaitMs);
            machine.events.processEvents();
            std::string reading = std::to_string(status(machine));
            (reading == first.front() ? first : second).push_back(std::move(reading));
        }
        motor.stop();
    }
    if (second.empty()) {
        machine.prompter.ask(kCalibrationCaption, kNoSensorSignal, PromptIcon::Error,
                             PromptButtons::Ok);
        return SensorMeasurement::NoSecondValue;
    }
    // The rarer state is the sensor: a pulse is shorter than the gap between two.
    settings.setText(row.sensor, first.size() < second.size() ? first.front() : second.front());
    return SensorMeasurement::Measured;
}

bool FahreNeutralBtnClick(MachineContext& machine, JobState& state, const std::string& liveCaption)
{
    if (liveCaption == machine.settings.text(Setting::SensorNull)) {
        machine.prompter.inform(kCalibrationCaption, kNoCorrectionNeeded);
        return false;
    }
    SensorAutoJustierungClick(machine, state, RecentringSender::SettingsWindow);
    return true;
}

} // namespace tarvelo
