#pragma once
// A script line that the machine cannot read is passed over by the preview,
// the job and the export. The main window names such lines in the status bar
// when a script is opened, until they are mended or deleted, and in a message
// before a job or an export of the script.
#include <QString>

class QStatusBar;

namespace tarvelo {

class GcodeView;
class JobControls;
class Prompter;
class ScriptEditor;

class UnreadableLinesNote {
public:
    UnreadableLinesNote(ScriptEditor& editor, QStatusBar& status, Prompter& prompter, const GcodeView& gcode,
                        const JobControls& job);

    // A script has been opened: the note, when it has lines to name.
    void showOnOpen();
    // The window shows for the first time: a note put up before did not hide
    // the texts under it (they were not shown yet), so once more now.
    void showAgain();
    // Before a job or an export: the message; nothing when there are no such
    // lines, a G-code file is open or a job runs.
    void warn();

private:
    bool noteShown() const;

    ScriptEditor& editor_;
    QStatusBar& status_;
    Prompter& prompter_;
    const GcodeView& gcode_;
    const JobControls& job_;
    QString note_; // the note on the opened script's unreadable lines
};

} // namespace tarvelo
