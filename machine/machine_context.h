#pragma once
// Everything a machine loop talks to, handed to it as one small object. The
// loops (axis move, re-centring, job, calibration, manual move, motor test)
// reach the hardware, time, the user and the windows only through these.
#include "core/machine_settings.h"
#include "core/prompter.h"
#include "machine/clock.h"
#include "machine/display_sink.h"
#include "machine/event_pump.h"
#include "machine/port.h"

namespace tarvelo {

class PollGapMeter;

struct MachineContext {
    Port& port;                // data register written, status register read
    Clock& clock;              // every sleep and every time a loop measures
    EventPump& events;         // pending events of the user interface, run where a loop allows
    MachineSettings& settings; // the live texts; converted at the moment of use, and
                               // written by the calibration that measures a value
    Prompter& prompter;        // every message and question of a loop
    DisplaySink& display;      // the target, count and pause texts
    PollGapMeter* gaps = nullptr; // told of each move's sensor, to judge its late polls; none: not judged
};

} // namespace tarvelo
