#include "cli_commands.h"

#include <iostream>

namespace tarvelo::cli {

int runRender(const Args&)
{
    std::cerr << "tarvelo-cli render: noch nicht verfügbar\n";
    return 2;
}

} // namespace tarvelo::cli
