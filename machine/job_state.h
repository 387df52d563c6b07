#pragma once
// The flags and values the machine loops share with the windows. The main
// window owns one (its state is a JobState plus the editing fields); every loop
// reads and writes it by reference. All start false, 0 or empty. The fields
// keep the order in which the main window has always listed them.
#include <string>

namespace tarvelo {

struct JobState {
    bool Abbruch = false;      // skip the next axis move (set by a declined or failed
                               // re-centring and by the time-outs)
    bool Aktiv = false;        // a job or a manual move runs; blocks a second start
    bool FraesVorgang = false; // a job runs: the preview draws one line at a time
    bool Einfaerben = false;   // the first preview pass of a job draws in yellow
    bool FraesAbbruch = false; // stop the job: the abort button or a time-out
    bool SpindelEin = false;   // spindle output on during a job
    bool KuehlungEin = false;  // coolant output on during a job
    int SollWert = 0;          // pulses of the current axis move, backlash added by the move
    int Zeile = 0;             // line of the expanded list being prepared and run, from 1
    int StartZeile = 1;        // first line of the expanded list the job runs, from 1;
                               // above 1 when run from the selected line
    bool PauseAngefordert = false; // the pause button: hold before the next buffer line
    bool Angehalten = false;   // the job holds: every output 0, waiting for
                               // "Fortsetzen" (PauseAngefordert cleared) or abort
    // Last completed direction per axis: "rechts"/"links", "vor"/"zurueck",
    // "auf"/"ab"; empty after start. Written by the moves and the manual control.
    std::string XWar, YWar, ZWar;
};

} // namespace tarvelo
