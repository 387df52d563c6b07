#include "cli_commands.h"

#include <iostream>

namespace tarvelo::cli {

int runBuffer(const Args&)
{
    std::cerr << "tarvelo-cli buffer: noch nicht verfügbar\n";
    return 2;
}

} // namespace tarvelo::cli
