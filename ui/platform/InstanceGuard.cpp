/*
 * Decides whether the start goes on, and with which port, when the hand-over socket is not
 * listening.
 */
#include "ui/platform/InstanceGuard.h"

namespace tarvelo {

std::optional<std::optional<std::string>> portAfterInstanceCheck(
    bool listening, const std::optional<std::string>& portChoice, Prompter& prompter)
{
    // The outer empty value ends the start, and the inner value is the port choice.
    if (listening)
        return portChoice;
    const PromptAnswer answer = prompter.ask(
        "Tarvelo",
        "Tarvelo kann nicht feststellen, ob es schon l\xC3\xA4uft: Die Verbindung zwischen den "
        "Programmstarts ist nicht m\xC3\xB6glich (kein privater Ordner daf\xC3\xBCr oder ein "
        "anderes Programm blockiert sie). Ein zweites Tarvelo k\xC3\xB6nnte dann dieselbe "
        "Maschine ansteuern.\n\n"
        "Ohne Maschine starten (mit der simulierten Maschine)? \xE2\x80\x9ENein\xE2\x80\x9C "
        "beendet Tarvelo.",
        PromptIcon::Warning, PromptButtons::YesNo);
    // Any answer but Yes ends the start, and closing the box counts as No.
    if (answer != PromptAnswer::Yes)
        return std::nullopt;
    return std::optional<std::string>("sim");
}

} // namespace tarvelo
