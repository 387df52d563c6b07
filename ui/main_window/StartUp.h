#pragma once
// What the main window does once, at its first showing, before the user works:
// read the settings file, size the window from it, and switch the machine's
// outputs off. Each step tells the user what went wrong and goes on.
#include <string>

#include <QSize>

#include "core/machine_settings.h"
#include "ui/state/MainState.h"

class QScreen;

namespace tarvelo {

class Port;
class Prompter;

// The settings file read into settings; a missing, unreadable or misplaced
// file is reported and the defaults are used.
StartSettings readSettingsAtStart(const std::string& iniPath, MachineSettings& settings, Prompter& prompter);

// The stored zero point (a text that is no place gives the default place) and
// the workpiece's start values: 25 by 50, not shown.
void applyStartZeroPoint(ZeroPointAndWorkpiece& zeroPoint, const ZeroPointSettings& stored);

// The stored window size, at least the design size and at most the desktop
// (a hand-edited or damaged file would give a window nobody can see).
QSize startWindowSize(const WindowSettings& window, QSize design, const QScreen* desktop);

// Every output of the machine off, as the settings' port address says; an
// address that is none or a port that refuses is reported.
void switchOutputsOffAtStart(Port& port, const MachineSettings& settings, Prompter& prompter);

} // namespace tarvelo
