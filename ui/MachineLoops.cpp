/*
 * Builds the context the machine loops run in; its events callback redraws through show_, when
 * set, then lets Qt process pending events.
 */
#include "ui/MachineLoops.h"

#include <QCoreApplication>

namespace tarvelo {

MachineLoops::MachineLoops(const SetupSeams& seams, std::function<void()> show)
    : show_(std::move(show)),
      events_([this] {
          if (show_)
              show_();
          QCoreApplication::processEvents();
      }),
      context_{seams.port, seams.clock, events_, seams.settings, seams.prompter, display_}
{
}

} // namespace tarvelo
