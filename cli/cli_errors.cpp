#include "cli_commands.h"

#include "core/expansion.h"

namespace tarvelo::cli {

std::string errorText(const std::exception& error)
{
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return kOutOfMemoryMessage;
    return error.what();
}

} // namespace tarvelo::cli
