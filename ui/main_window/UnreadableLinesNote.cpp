/*
 * Keeps a status-bar note on the script's unreadable lines and gives a warning box before a job or
 * an export. note_ holds the text last put up. noteShown compares it with the status bar's current
 * message, so a message posted by something else meanwhile is neither cleared nor shown again.
 */
#include "ui/main_window/UnreadableLinesNote.h"

#include "core/prompter.h"
#include "core/script_editor.h"
#include "core/script_line.h"
#include "ui/main_window/GcodeView.h"
#include "ui/main_window/JobControls.h"

#include <QStatusBar>

#include <vector>

namespace tarvelo {

UnreadableLinesNote::UnreadableLinesNote(ScriptEditor& editor, QStatusBar& status, Prompter& prompter,
                                         const GcodeView& gcode, const JobControls& job)
    : editor_(editor), status_(status), prompter_(prompter), gcode_(gcode), job_(job)
{
    // The note goes once the lines it names are mended or deleted.
    editor_.addListener([this](const ScriptChange& change) {
        // Only a change of lines can mend them, and the note is cleared only while it is still the
        // message on show.
        if (change.lines && noteShown() && unreadableLines(editor_.lines()).empty())
            status_.clearMessage();
    });
}

bool UnreadableLinesNote::noteShown() const
{
    // An empty note_ means nothing was put up, so an empty status bar never counts as the note.
    return !note_.isEmpty() && status_.currentMessage() == note_;
}

void UnreadableLinesNote::showOnOpen()
{
    // Set anew on each open: a script without such lines leaves note_ empty, and a note left from
    // the script before stops counting as shown.
    note_ = QString::fromStdString(unreadableLinesNote(unreadableLines(editor_.lines())));
    if (!note_.isEmpty())
        status_.showMessage(note_);
}

void UnreadableLinesNote::showAgain()
{
    if (noteShown()) {
        status_.clearMessage();
        status_.showMessage(note_);
    }
}

void UnreadableLinesNote::warn()
{
    if (gcode_.active() || job_.running())
        return;
    const std::vector<UnreadableLine> lines = unreadableLines(editor_.lines());
    if (!lines.empty())
        prompter_.warn("Tarvelo!", unreadableLinesMessage(lines));
}

} // namespace tarvelo
