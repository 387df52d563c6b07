/*
 * Builds the loops' context from the seams; events_ and display_ are declared before context_, so
 * they exist when it binds to them.
 */
#include "ui/machine_bridge/MachineLoops.h"


namespace tarvelo {

MachineLoops::MachineLoops(const SetupSeams& seams, std::function<void()> show)
    : events_(std::move(show)),
      context_{seams.port, seams.clock, events_, seams.settings, seams.prompter, display_}
{
}

} // namespace tarvelo
