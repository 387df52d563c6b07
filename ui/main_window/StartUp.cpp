/*
 * Start-up steps of the main window, each a free function that reports its own failure through the
 * Prompter and then returns normally, so the next step still runs. Reading the settings gives a
 * StartSettings that stays default-built when loading throws. The window size is clamped between
 * the design size and the desktop. The outputs are switched off only when the stored port address
 * parses. The zero point comes from stored texts with per-axis defaults, and the workpiece gets
 * fixed start values.
 */
#include "ui/main_window/StartUp.h"

#include <algorithm>
#include <exception>

#include <QScreen>

#include "core/prompter.h"
#include "core/settings_file_check.h"
#include "machine/outputs.h"
#include "machine/port.h"
#include "machine/port_addresses.h"
#include "preview/view_rules.h"

namespace tarvelo {
namespace {

// Caption of the boxes about the settings file; kCaption titles the boxes about the port.
const char* const kFileErrorCaption = "Tarvelo!";
const char* const kCaption = "Tarvelo";

} // namespace

StartSettings readSettingsAtStart(const std::string& iniPath, MachineSettings& settings, Prompter& prompter)
{
    // Default-built; returned as it is when loadAllSettings throws, so the caller goes on with the
    // defaults' start values.
    StartSettings start;
    // A folder or a device in the settings file's place reads as empty; say so.
    if (const auto problem = settingsFileProblem(iniPath))
        prompter.warn(kFileErrorCaption, *problem + "\nTarvelo startet mit den Standardeinstellungen.");
    // Loading runs even after the warning above; a failure of its own is reported in a second box.
    try {
        start = loadAllSettings(iniPath, settings);
    } catch (const std::exception& error) {
        prompter.warn(kFileErrorCaption, std::string(error.what()) + "\nTarvelo startet mit den Standardeinstellungen.");
    }
    return start;
}

QSize startWindowSize(const WindowSettings& window, QSize design, const QScreen* desktop)
{
    QSize limit = design;
    // expandedTo keeps the larger of each side, so a desktop smaller than the design never pulls
    // the limit below the design size, and std::clamp always gets lo <= hi.
    if (desktop)
        limit = limit.expandedTo(desktop->availableVirtualSize());
    // Compared as long long before the cast back to int. E.g. design 800x600 and desktop
    // 1920x1040: a stored width of 5000 gives 1920, and 100 gives 800.
    const int width = static_cast<int>(std::clamp<long long>(window.width, design.width(), limit.width()));
    const int height = static_cast<int>(std::clamp<long long>(window.height, design.height(), limit.height()));
    return {width, height};
}

void switchOutputsOffAtStart(Port& port, const MachineSettings& settings, Prompter& prompter)
{
    const std::string& address = settings.text(Setting::PortAdresse);
    // An address that does not parse skips switching off altogether, so the port is never driven
    // with it.
    if (!parsePortAddress(address)) {
        prompter.warn(kCaption, "In der Einstellungsdatei steht als Portadresse „" + address +
                                    "“; das ist keine Portadresse. Die Ausgänge der Maschine wurden "
                                    "deshalb beim Start nicht abgeschaltet. Tarvelo arbeitet weiter; "
                                    "bitte unter Extras/Einstellungen die Portadresse eintragen "
                                    "(z. B. 888).");
        return;
    }
    try {
        // A port that throws is reported; start-up goes on with the outputs as they were.
        switchOutputsOff(port, settings);
    } catch (const std::exception& error) {
        prompter.warn(kCaption, std::string("Die Ausgänge der Maschine konnten nicht abgeschaltet werden:\n") +
                                    error.what() + "\nBitte prüfen Sie die Portadresse in den Einstellungen.");
    }
}

void applyStartZeroPoint(ZeroPointAndWorkpiece& zeroPoint, const ZeroPointSettings& stored)
{
    // Each axis falls back on its own: a bad x text with a good y text keeps y.
    zeroPoint.nullPunktX = view::zeroXFromText(stored.x).value_or(view::kZeroDefault);
    zeroPoint.nullPunktY = view::zeroYFromText(stored.y).value_or(view::kZeroDefault);
    zeroPoint.nullPunktAnzeigen = stored.visible;
    // The workpiece values do not come from the stored settings; they are the same on every start.
    zeroPoint.werkstueckLaenge = "25";
    zeroPoint.werkstueckBreite = "50";
    zeroPoint.werkstueckNichtAnzeigen = true;
}

} // namespace tarvelo
