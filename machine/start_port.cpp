/*
 * Opens the start port: it takes the port address from the settings file into settings, loads the
 * simulator parameters, and passes both to openPort with the chosen port text.
 */
#include "machine/start_port.h"

#include "core/ini_file.h"

namespace tarvelo {

OpenedPort openStartPort(const std::string& iniPath, const std::optional<std::string>& portOption,
                         MachineSettings& settings, Clock& clock,
                         std::vector<std::string>* simulatorProblems)
{
    const IniFile ini(iniPath);
    const SettingInfo& address = settingInfo(Setting::PortAdresse);
    // Must precede openPort; startDefault applies when the file lacks the key.
    settings.setText(Setting::PortAdresse, ini.readString(address.section, address.key, address.startDefault));
    const SimulatorParameters simulator = loadSimulatorParameters(ini, simulatorProblems);
    return openPort(portChoiceText(ini, portOption), settings, clock, simulator);
}

} // namespace tarvelo
