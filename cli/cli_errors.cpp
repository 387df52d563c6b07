/*
 * Reads a sub-command's arguments into one file plus option values and flags, and picks the
 * message shown for an exception that ends a command.
 */
#include "cli_commands.h"

#include "core/expansion.h"

namespace tarvelo::cli {

bool readArguments(const Args& args, std::string& file, const std::map<std::string, std::string*>& values,
                   const std::map<std::string, bool*>& flags)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (const auto value = values.find(arg); value != values.end()) {
            // The value is consumed by ++i so the loop skips it; a missing or empty value is a
            // usage error.
            if (i + 1 >= args.size() || args[i + 1].empty())
                return false;
            *value->second = args[++i];
        } else if (const auto flag = flags.find(arg); flag != flags.end()) {
            *flag->second = true;
        } else if ((!arg.empty() && arg[0] == '-') || !file.empty()) {
            return false;
        } else {
            file = arg;
        }
    }
    return !file.empty();
}

std::string errorText(const std::exception& error)
{
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return kOutOfMemoryMessage;
    return error.what();
}

} // namespace tarvelo::cli
