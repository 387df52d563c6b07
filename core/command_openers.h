#pragma once
// The plug-in point of the command dialogs. Each dialog registers one opener;
// the command buttons and the double click go through here, which runs the
// protocol around the opener (preparing the line, the edit flag, the redraw
// afterwards) on the script editor. A command without an opener does nothing.
#include "core/script_editor.h"

#include <array>
#include <functional>
#include <string>

namespace tarvelo {

struct OpenRequest {
    bool editing = false; // false: a new command goes into the prepared line
    std::string line;     // the line the dialog works on, as it stands
};

// Resets (adding) or fills (editing) the dialog's fields from the request,
// then shows the dialog modally and returns when it has closed. OK calls
// ScriptEditor::appendCommand, Cancel ScriptEditor::cancelPrepared.
using Opener = std::function<void(const OpenRequest&)>;

class CommandOpeners {
public:
    explicit CommandOpeners(ScriptEditor& editor);

    void setOpener(CommandDialog dialog, Opener opener);
    bool hasOpener(CommandDialog dialog) const;

    // A command button: nothing while Aktiv or without an opener; otherwise
    // NeueZeile, the opener, and afterwards the redraw of a reused placeholder
    // for the dialogs that draw a path (line, positioning, Z infeed, arcs).
    void openNew(CommandDialog dialog);
    // A double click on the selected line: the dialog for the line's command
    // in edit mode; afterwards Aendern is cleared and the preview redrawn.
    void openForEdit();

    // Whether the opener of dialog redraws when the command went into a reused
    // placeholder.
    static bool redrawsAfterAdding(CommandDialog dialog);

private:
    ScriptEditor& editor_;
    std::array<Opener, 10> openers_;
};

} // namespace tarvelo
