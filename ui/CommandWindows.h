#pragma once
// The command windows and their openers. A command button prepares a line,
// resets the window's fields as its command wants, shows the window modally and
// lets the script editor redraw afterwards; a double click on a line opens the
// window of its command filled from the line, in edit mode.
#include "core/script_editor.h"
#include "ui/CommandWindow.h"
#include "ui/MainState.h"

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

    // A command button. Does nothing while a job runs or when the script is full.
    void openNew(CommandDialog which);
    // A double click on the selected line.
    void editSelected();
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
    // Resets the fields its opener resets; says whether the opener redraws
    // afterwards when the command went into a placeholder.
    bool prepareNew(CommandDialog which);
    void fill(CommandDialog which, const std::string& line);

    CommandWindowsSeams seams_;
    ShowModal showModal_;
    std::unique_ptr<TFormLine> line_;
    std::unique_ptr<TFormPos> pos_;
    std::unique_ptr<TFormZV> zv_;
    std::unique_ptr<TFormKreisRechts> kreisRechts_;
    std::unique_ptr<TFormKreisLinks> kreisLinks_;
    std::unique_ptr<TFormPause> pause_;
    std::unique_ptr<TFormREM> rem_;
    std::unique_ptr<TFormWiederhol> wiederhol_;
    std::unique_ptr<TFormText> text_;
    std::unique_ptr<TFormWerkstueck> werkstueck_;
    std::unique_ptr<TFormNullpunkt> nullpunkt_;
};

} // namespace tarvelo
