#pragma once
// The fields of the main window that every other window and the machine loops
// share, with their start values. Plain data; the window and its handlers give
// them meaning. The flags of the machine loops come from JobState, so the
// window hands its state to every loop as it is.
#include "machine/job_state.h"

#include <string>
#include <vector>

namespace tarvelo {

struct MainState : JobState {
    bool Aendern = false;          // a dialog edits the selected line instead of adding one
    bool NeuHinzugefuegt = false;  // the new command went into an existing placeholder line
    bool Geaendert = false;        // the script changed since it was loaded or saved
    bool SaveIO = false;           // the last save succeeded
    bool SpindelEinCheck = false;  // spindle on at the selected script line
    bool KuehlungEinCheck = false; // coolant on at the selected script line
    bool keineAnpassung = false;   // a resize does not redraw the preview
    int FindeElement = -1;         // script line the preview highlights, -1 for none
    int MausX = 0;                 // panning anchor, screen pixels
    int MausY = 0;
    int Fraeser = 0;               // tool diameter in mm for the preview, 0 for none
    std::string DateiName;         // full path of the current script file, empty for none
    std::string WorkDir;           // folder of the executable, no trailing separator
    std::string Ver = "2.4b";
};

// The hidden working lists of the main window. The expanded script lives in
// the preview pass, which keeps it while the script is unchanged (see
// TForm1::pufferBox); the lettering generator keeps its work list to itself.
struct WorkingLists {
    std::vector<std::string> ListBox2; // move buffer of one line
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
