#pragma once
// Every window of the program, made once at start in the program's order and
// kept until it ends, with the script editor, the file commands and the dialog
// openers they share. app/ makes one of these; tests make their own with
// seams of their choosing.
#include "core/command_openers.h"
#include "core/file_commands.h"
#include "core/recent_files.h"
#include "core/script_editor.h"
#include "machine/port_lease.h"
#include "ui/main_window/CommandButtons.h"

#include <memory>
#include <string>

namespace tarvelo {

class Clock;
class MachineSettings;
class MachineWorker;
class Port;
class PreviewPanel;
class ProgramCommandWindows;
class Prompter;
class TForm1;
class TFormAnleitung;
class TFormEinstellungen;
class TFormManuell;
class TFormMotor;
class TFormToolbar;
class TFormUeber;
class RecentFilesMenu;

struct ProgramSeams {
    MachineSettings& settings; // shared with the settings window, edited live
    Port& port;                // the machine
    Clock& clock;              // time of the machine loops: the real clock, or a virtual one
    Prompter& prompter;        // every message box
    FileChooser& chooser;      // the open and save dialogs
    std::string iniPath;       // the settings file
    std::string workDir;       // folder of the executable
    std::string scriptFile;    // script named on the command line, empty for none
    MachineWorker* worker = nullptr; // the machine thread the loops run on; none: the
                                     // windows make their own on the given clock (tests
                                     // in virtual time), which takes reports at once
};

class ProgramWindows {
public:
    explicit ProgramWindows(ProgramSeams seams);
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    TForm1& mainWindow() { return *form1_; }
    ScriptEditor& editor() { return editor_; }
    FileCommands& files() { return files_; }
    CommandOpeners& openers() { return openers_; }
    CommandActions& actions() { return actions_; }
    RecentFiles& recentFiles() { return recent_; }
    PreviewPanel& panel();
    TFormEinstellungen& settingsWindow() { return *einstellungen_; }
    TFormMotor& motorWindow() { return *motor_; }
    TFormManuell& manualWindow() { return *manuell_; }
    // The setup windows, shown modally; the settings and manual windows only
    // while the machine is not active.
    void showSettingsWindow();
    void showMotorWindow();
    void showManualWindow();
    const ProgramSeams& seams() const { return seams_; }
    // The machine thread every loop runs on.
    MachineWorker& worker() { return *seams_.worker; }
    // Who drives the port: every loop and hold button takes it first.
    PortLease& lease() { return lease_; }

    // A command dialog plugs in here: opener runs for the dialog's command
    // button (a new command, after NeueZeile) and for a double click on a line
    // of its command (editing). Enables the dialog's button and its toolbar copy.
    void setOpener(CommandDialog dialog, Opener opener);

private:
    bool machineActive();
    void addFileMenuExtras();
    void exportieren();

    ProgramSeams seams_;
    std::unique_ptr<MachineWorker> ownWorker_; // when the seams bring none; ends last
    PortLease lease_;
    ScriptEditor editor_;
    FileCommands files_;
    CommandOpeners openers_;
    CommandActions actions_;
    RecentFiles recent_;
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<ProgramCommandWindows> dialogs_; // the command, workpiece and zero point windows
    TFormUeber* ueber_ = nullptr;
    TFormEinstellungen* einstellungen_ = nullptr;
    TFormMotor* motor_ = nullptr;
    TFormManuell* manuell_ = nullptr;
    TFormAnleitung* anleitung_ = nullptr;
    TFormToolbar* toolbar_ = nullptr;
    RecentFilesMenu* recentMenu_ = nullptr;
};

// The command button that opens dialog for a new command; empty for None.
QString dialogButtonName(CommandDialog dialog);

} // namespace tarvelo
