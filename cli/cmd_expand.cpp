#include "cli_commands.h"

#include <iostream>

namespace tarvelo::cli {

int runExpand(const Args&)
{
    std::cerr << "tarvelo-cli expand: noch nicht verfügbar\n";
    return 2;
}

} // namespace tarvelo::cli
