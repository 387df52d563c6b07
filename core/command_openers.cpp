/*
 * Holds one opener callback per command dialog, indexed by the dialog's enum value, and runs it
 * inside the editor's steps: openNew gets a new line first and finishes the command afterwards,
 * while openForEdit brackets the opener with beginEdit and endEdit.
 */
#include "core/command_openers.h"

namespace tarvelo {

CommandOpeners::CommandOpeners(ScriptEditor& editor) : editor_(editor) {}

void CommandOpeners::setOpener(CommandDialog dialog, Opener opener)
{
    openers_[static_cast<std::size_t>(dialog)] = std::move(opener);
}

bool CommandOpeners::hasOpener(CommandDialog dialog) const
{
    return dialog != CommandDialog::None && static_cast<bool>(openers_[static_cast<std::size_t>(dialog)]);
}

bool CommandOpeners::redrawsAfterAdding(CommandDialog dialog)
{
    switch (dialog) {
    case CommandDialog::Line:
    case CommandDialog::Positionierung:
    case CommandDialog::ZVorschub:
    case CommandDialog::KreisRechts:
    case CommandDialog::KreisLinks:
        return true;
    default:
        return false;
    }
}

void CommandOpeners::openNew(CommandDialog dialog)
{
    // Nothing opens while the editor is active, when no opener is set, or when no new line could
    // be made.
    if (editor_.Aktiv() || !hasOpener(dialog) || !editor_.NeueZeile())
        return;
    openers_[static_cast<std::size_t>(dialog)](OpenRequest{false, editor_.selectedLine()});
    editor_.finishNewCommand(redrawsAfterAdding(dialog));
}

void CommandOpeners::openForEdit()
{
    const EditRequest request = editor_.beginEdit();
    if (!request.started)
        return;
    if (hasOpener(request.dialog))
        openers_[static_cast<std::size_t>(request.dialog)](OpenRequest{true, request.line});
    // Runs even without an opener, so every started edit is ended.
    editor_.endEdit();
}

} // namespace tarvelo
