#pragma once
// The command windows, the workpiece and the zero point window, made once and
// kept for the run of the program. Each command window plugs into the dialog
// openers: for a new command its opener resets the fields its command resets,
// for a double click it fills them from the line; then it shows the window
// modally. The openers run the protocol around that (preparing the line, the
// edit flag, the redraw afterwards).
#include "core/command_openers.h"
#include "core/script_editor.h"
#include "ui/command_windows/CommandWindow.h"
#include "ui/state/MainState.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class QDialog;
class QWidget;

namespace tarvelo {

class TFormLine;
class TFormPos;
class TFormZV;
class TFormKreisRechts;
class TFormKreisLinks;
class TFormPause;
class TFormREM;
class TFormWiederhol;
class TFormText;
class TFormWerkstueck;
class TFormNullpunkt;

// The commands that have a window.
inline constexpr std::array<CommandDialog, 9> kCommandWindowDialogs = {
    CommandDialog::Line,      CommandDialog::Positionierung, CommandDialog::ZVorschub,
    CommandDialog::KreisRechts, CommandDialog::KreisLinks, CommandDialog::Pause,
    CommandDialog::REM,       CommandDialog::Text,           CommandDialog::Wiederhol,
};

struct CommandWindowsSeams {
    ScriptEditor& editor;
    Prompter& prompter;
    const MachineSettings& settings;
    DialogPreview& preview;
    ZeroPointAndWorkpiece& zeroPointAndWorkpiece; // what the preview draws around the path
    std::string iniPath;                          // where " OK" stores the zero point
    QWidget* mainWindow;                          // the windows are centred on it
};

class CommandWindows {
public:
    explicit CommandWindows(const CommandWindowsSeams& seams);
    ~CommandWindows();

    // The opener of one command window: reset or fill, then show modally.
    Opener opener(CommandDialog which);

    // "Werkstückabmaße festlegen" and "Nullpunkt verschieben"; nothing while a
    // job runs. The zero point button redraws the preview afterwards.
    void openWorkpiece();
    void openZeroPoint();

    // How a window is shown modally; tests put in their own.
    using ShowModal = std::function<void(QDialog&)>;
    void setShowModal(ShowModal show) { showModal_ = std::move(show); }

    TFormLine& line() { return *line_; }
    TFormPos& positioning() { return *pos_; }
    TFormZV& zInfeed() { return *zv_; }
    TFormKreisRechts& arcClockwise() { return *kreisRechts_; }
    TFormKreisLinks& arcCounterClockwise() { return *kreisLinks_; }
    TFormPause& pause() { return *pause_; }
    TFormREM& remark() { return *rem_; }
    TFormWiederhol& loop() { return *wiederhol_; }
    TFormText& text() { return *text_; }
    TFormWerkstueck& workpiece() { return *werkstueck_; }
    TFormNullpunkt& zeroPoint() { return *nullpunkt_; }

    // The window that edits or adds a command, nullptr for None.
    QDialog* window(CommandDialog which);

private:
    void open(CommandDialog which, const OpenRequest& request);
    void resetForNew(CommandDialog which);
    void fill(CommandDialog which, const std::string& line);

    CommandWindowsSeams seams_;
    ShowModal showModal_;
    std::unique_ptr<TFormNullpunkt> nullpunkt_;
    std::unique_ptr<TFormLine> line_;
    std::unique_ptr<TFormKreisRechts> kreisRechts_;
    std::unique_ptr<TFormKreisLinks> kreisLinks_;
    std::unique_ptr<TFormPos> pos_;
    std::unique_ptr<TFormZV> zv_;
    std::unique_ptr<TFormWerkstueck> werkstueck_;
    std::unique_ptr<TFormPause> pause_;
    std::unique_ptr<TFormREM> rem_;
    std::unique_ptr<TFormWiederhol> wiederhol_;
    std::unique_ptr<TFormText> text_;
};

} // namespace tarvelo
