#pragma once
// The start when the running Tarvelo cannot be reached: without the hand-over
// socket a second start could not tell that another one already drives the
// machine, so the real port is not opened without the user's word.
#include "core/prompter.h"

#include <optional>
#include <string>

namespace tarvelo {

// What the start goes on with. listening: this start is the one instance the
// others will find; then the port choice stays as it is. Otherwise the user is
// asked; "Ja" starts with the simulated machine ("sim"), "Nein" ends the
// start (nothing returned).
std::optional<std::optional<std::string>> portAfterInstanceCheck(
    bool listening, const std::optional<std::string>& portChoice, Prompter& prompter);

} // namespace tarvelo
