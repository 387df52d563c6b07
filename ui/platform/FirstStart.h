#pragma once
// A first start: no settings file yet. Instead of a machine whose every value
// is "0", Tarvelo starts from the example machine's settings, which name the
// simulated machine as their port.
#include <optional>
#include <string>

class QMainWindow;

namespace tarvelo {

// When nothing at all is at iniPath, writes the example settings there and
// returns the note for the status bar; otherwise leaves everything as it is
// and returns nothing. The file is written at once rather than when the
// program ends: the simulated machine reads its section from it before the
// window exists, and the settings window's "Abbrechen" reads the machine
// values back from it. Throws FileError when it cannot be written.
std::optional<std::string> startFromExampleSettings(const std::string& iniPath);

// The note beside the machine's name at the status bar's left end; the
// settings file's path as its tool tip.
void showStartNote(QMainWindow& window, const std::string& note, const std::string& iniPath);

} // namespace tarvelo
