#pragma once
// Machine settings with only the travel per pulse of each axis set, in the
// settings file's own notation (decimal comma).
#include "core/machine_settings.h"

#include <string>

namespace tarvelo::testing {

inline MachineSettings travelSettings(const std::string& x = "0,25", const std::string& y = "0,25",
                                      const std::string& z = "0,25")
{
    MachineSettings settings;
    settings.setText(Setting::XTakt, x);
    settings.setText(Setting::YTakt, y);
    settings.setText(Setting::ZTakt, z);
    return settings;
}

} // namespace tarvelo::testing
