#pragma once
// The main window's G-code view put together: the G-code list in the script
// list's place (with "Ab markierter Zeile fräsen" in its context menu), and
// the view that turns every command that edits the script off while a file
// is open; the job runs the open file, and "G-code öffnen" opens it there.
class QObject;
class QStatusBar;
class QWidget;

namespace tarvelo {

class CommandActions;
class FileCommands;
class GcodeList;
class GcodeView;
class JobControls;
class MachineSettings;
class PreviewPanel;
class Prompter;
class ScriptList;

struct GcodeViewPlace {
    QWidget& area;            // the window's area under the menu bar
    QWidget& menuBar;         // holds the menu items the view turns off
    CommandActions& actions;  // the command buttons' actions
    FileCommands& files;      // opens G-code files (converted with settings); the view follows them
    JobControls& job;         // runs the open file
    const MachineSettings& settings;
    PreviewPanel& panel;
    ScriptList& scriptList;
    QStatusBar& statusBar;
    Prompter& prompter;
};

struct GcodeViewMade {
    GcodeList* list = nullptr;
    GcodeView* view = nullptr;
};

GcodeViewMade setUpGcodeView(const GcodeViewPlace& place, QObject* parent);

} // namespace tarvelo
