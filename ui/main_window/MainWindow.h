#pragma once
// The main window: lays out the preview panel, the script list, the command
// buttons with the zoom bar and the menus, and wires them to the script
// editor, the file commands and the dialog openers it is handed. It owns the
// state the job and the setup windows share (MainState), and the window state
// it stores in the settings file at close.
#include "ui/state/MainState.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QActionGroup;
class QMenu;
class QSlider;
class QToolButton;

namespace tarvelo {

class Clock;
class CommandActions;
class CommandOpeners;
class JobControls;
class FileCommands;
class GcodeList;
class GcodeView;
class HandOverReceiver;
class MachineWorker;
class PortLease;
class MachineSettings;
class Port;
class PreviewPanel;
class Prompter;
class ScriptEditor;
class ScriptList;
class TFormAnleitung;
class TFormToolbar;
class TFormUeber;
class UnreadableLinesNote;
class ZoomControl;
struct StartSettings;

// What the main window is handed by the program's window set.
struct MainWindowParts {
    ScriptEditor& editor;     // the script and its editing flags
    FileCommands& files;      // new, open, append, save, the current file
    CommandOpeners& openers;  // the command dialogs, for the double click
    CommandActions& actions;  // one action per command button
    MachineSettings& settings; // shared with the settings window, edited live
    Port& port;               // the machine
    Clock& clock;             // time of the machine loops
    Prompter& prompter;       // every message box
    std::string iniPath;      // the settings file
    std::string workDir;      // folder of the executable
    PortLease* lease = nullptr;      // who drives the port
    MachineWorker* worker = nullptr; // the machine thread; none: loops run in the window's thread
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(MainWindowParts parts, QWidget* parent = nullptr);
    ~TForm1() override;

    // The floating toolbar and the help and About windows, made after this
    // window; before the window is shown.
    void attachWindows(TFormToolbar* toolbar, TFormAnleitung* help, TFormUeber* about);

    MainState& state() { return state_; }
    const MainState& state() const { return state_; }
    ScriptEditor& editor() { return parts_.editor; }
    FileCommands& files() { return parts_.files; }
    PreviewPanel* panel() const { return panel_; }
    // The job buttons and the machine context of the program's windows.
    JobControls& job() const { return *job_; }
    ScriptList* ListBox1() const { return ListBox1_; }
    // The G-code file open as a job, and its list (shown in the script list's place).
    GcodeView& gcode() const { return *gcode_; }
    GcodeList* gcodeList() const { return gcodeList_; }
    QSlider* TrackBarZoom() const { return TrackBarZoom_; }
    QToolButton* commandButton(const QString& name) const;
    // A menu item by its object name ("MenuEinstellungen", "MenuMotorTest", ...).
    QAction* menuItem(const QString& name) const;
    QAction* toolbarAction() const { return Toolbar1_; }
    TFormToolbar* toolbarWindow() const { return toolbar_; }
    QMenu* menuDatei() const { return Datei_; }
    QMenu* menuBearbeiten() const { return Bearbeiten_; }
    QMenu* menuWerkzeug() const { return Werkzeug_; }
    QMenu* menuExtras() const { return Extras_; }
    QMenu* menuHilfe() const { return Hilfe_; }

    // A second start handed over its parameters: load the file if one is named,
    // then bring this window to the front. A file that cannot be read is
    // reported once the handler has returned, so the second start is answered
    // without waiting for the user. During a job the hand-over waits until
    // the job has ended.
    void receiveHandOver(const QString& fileName);

    // Names the script lines the machine cannot read (and so skips) in a
    // message; nothing when there are none or a G-code file is open. Before a
    // job and an export.
    void warnUnreadableLines();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void makeControls();
    void makeMenus();
    void makeToolMenu(QMenu* menu);
    void makeGcodeView();
    void provideCommands();
    void showTitle();

    void FormShow();
    void applyStartSettings(const StartSettings& start);
    void switchOutputsOff();
    void layoutControls();
    void writeWindowState();

    void ToolbarClick();
    void toolbarClosedByUser();

    MainWindowParts parts_;
    MainState state_;
    bool shown_ = false;
    int listExtraWidth_ = 0; // 312 while the floating toolbar replaces the buttons

    QWidget* area_ = nullptr;
    PreviewPanel* panel_ = nullptr;
    JobControls* job_ = nullptr;
    HandOverReceiver* handOvers_ = nullptr;
    ScriptList* ListBox1_ = nullptr;
    GcodeList* gcodeList_ = nullptr;
    GcodeView* gcode_ = nullptr;
    std::function<void()> showHistory_; // undo and redo enabled as the script's history and the G-code job allow
    QSlider* TrackBarZoom_ = nullptr;
    ZoomControl* zoom_ = nullptr;
    std::unique_ptr<UnreadableLinesNote> unreadable_; // the status bar's note on the opened script's unreadable lines

    QMenu* Datei_ = nullptr;
    QMenu* Bearbeiten_ = nullptr;
    QMenu* Ansicht_ = nullptr;
    QMenu* Werkzeug_ = nullptr;
    QMenu* Extras_ = nullptr;
    QMenu* Hilfe_ = nullptr;
    QAction* Toolbar1_ = nullptr;
    QActionGroup* tools_ = nullptr;

    TFormToolbar* toolbar_ = nullptr;
    TFormAnleitung* anleitung_ = nullptr;
    TFormUeber* ueber_ = nullptr;
};

} // namespace tarvelo
