#pragma once
// The fields of the main window that every other window and the machine loops
// share, with their start values. Plain data; the window and its handlers give
// them meaning. The flags of the machine loops come from JobState, so the
// window hands its state to every loop as it is.
#include "machine/job_state.h"
#include "tarvelo_version.h"

#include <string>

namespace tarvelo {

// The editing flags (Aendern, NeuHinzugefuegt, Geaendert and the spindle and
// coolant state at the selected line) live in the script editor, the current
// file and the outcome of the last save in the file commands.
struct MainState : JobState {
    bool keineAnpassung = false;   // a resize does not redraw the preview
    int FindeElement = -1;         // script line the preview highlights, -1 for none
    int MausX = 0;                 // panning anchor, screen pixels
    int MausY = 0;
    int Fraeser = 0;               // tool diameter in mm for the preview, 0 for none
    std::string WorkDir;           // folder of the executable, no trailing separator
    std::string Ver = std::string(kVersion);
};

// Zero point and workpiece outline as the preview draws them. The zero-point
// and workpiece windows edit these values in place.
struct ZeroPointAndWorkpiece {
    int nullPunktX = 5;                    // mm
    int nullPunktY = 5;                    // mm
    bool nullPunktAnzeigen = true;
    std::string werkstueckLaenge = "25";   // mm, as typed
    std::string werkstueckBreite = "50";   // mm, as typed
    bool werkstueckNichtAnzeigen = true;
};

} // namespace tarvelo
