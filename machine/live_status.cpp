#include "machine/live_status.h"

#include "core/numbers.h"

namespace tarvelo {

LiveStatus readLiveStatus(Port& port, const std::string& statusRegisterText,
                          const std::string& sensorNullText)
{
    long long address = 0;
    if (statusRegisterText.empty() || !tryParseInteger(statusRegisterText, address))
        return {"-", false};
    std::string caption;
    try {
        caption = std::to_string(port.read(static_cast<int>(address)) & 0xFF);
    } catch (const PortError&) {
        return {"-", false};
    }
    return {caption, caption == sensorNullText};
}

} // namespace tarvelo
