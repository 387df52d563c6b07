#pragma once
// The live sensor display of the settings and manual control windows: one read
// of the status register at the address its field names, compared as text
// with the text of SensorNull.
#include <string>

#include "machine/port.h"

namespace tarvelo {

struct LiveStatus {
    std::string caption; // the decimal reading, or "-" when there is none
    bool neutral;        // caption equals the SensorNull text, character for character
};

// statusRegisterText is the text of the window's status register field. An
// empty text, or one that is no address the port serves, shows "-" (and is not
// neutral): the display runs every 25 ms and reports nothing itself.
LiveStatus readLiveStatus(Port& port, const std::string& statusRegisterText,
                          const std::string& sensorNullText);

} // namespace tarvelo
