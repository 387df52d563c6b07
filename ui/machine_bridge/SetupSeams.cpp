/*
 * Gives a setup window its own machine thread when the seams bring none, with no real-time calls
 * and reports taken whenever the window is idle.
 */
#include "ui/machine_bridge/SetupSeams.h"

#include "ui/machine_bridge/MachineWorker.h"

namespace tarvelo {

std::unique_ptr<MachineWorker> ownWorkerUnlessGiven(const SetupSeams& seams)
{
    if (seams.worker)
        return nullptr;
    auto worker = std::make_unique<MachineWorker>(seams.clock, seams.prompter, RealtimeCalls{});
    worker->setReportIntervalMs(0);
    return worker;
}

} // namespace tarvelo
