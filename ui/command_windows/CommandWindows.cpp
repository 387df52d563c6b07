/*
 * Makes every command window once and opens them on request. Each window is built with the same
 * services: the editor, the prompter, the settings and the preview. The workpiece and zero point
 * windows are the exception and get the zero-point state instead. An opener chosen by
 * CommandDialog either resets a window for a new command or fills it from a double-clicked line.
 * It then shows the window through showModal_, which by default is exec() and blocks until the
 * window closes.
 */
#include "ui/command_windows/CommandWindows.h"

#include "core/numbers.h"
#include "core/prompter.h"
#include "ui/command_windows/CounterClockwiseArcWindow.h"
#include "ui/command_windows/ClockwiseArcWindow.h"
#include "ui/command_windows/LineWindow.h"
#include "ui/command_windows/ZeroPointWindow.h"
#include "ui/command_windows/PauseWindow.h"
#include "ui/command_windows/RapidMoveWindow.h"
#include "ui/command_windows/RemarkWindow.h"
#include "ui/command_windows/LoopWindow.h"
#include "ui/command_windows/TextWindow.h"
#include "ui/command_windows/WorkpieceWindow.h"
#include "ui/command_windows/ZInfeedWindow.h"

namespace tarvelo {

// The default exec() keeps the opener waiting until the window is done; setShowModal swaps this
// out.
CommandWindows::CommandWindows(const CommandWindowsSeams& seams)
    : seams_(seams), showModal_([](QDialog& window) { window.exec(); })
{
    // The struct holds references, so every window reaches the same editor, prompter, settings and
    // preview objects that the seams name.
    const CommandWindowServices services{seams.editor, seams.prompter, seams.settings,
                                         seams.preview};
    // ToolWindow centres each window on this parent's window, or on the screen when it is null.
    QWidget* parent = seams.mainWindow;
    // In the program's order of windows.
    nullpunkt_ = std::make_unique<TFormNullpunkt>(seams.zeroPointAndWorkpiece, seams.prompter,
                                                  seams.preview, seams.iniPath, parent);
    line_ = std::make_unique<TFormLine>(services, parent);
    kreisRechts_ = std::make_unique<TFormKreisRechts>(services, parent);
    kreisLinks_ = std::make_unique<TFormKreisLinks>(services, parent);
    pos_ = std::make_unique<TFormPos>(services, parent);
    zv_ = std::make_unique<TFormZV>(services, parent);
    // Like the zero point window, it reads and writes the shared zero-point state rather than a
    // script line.
    werkstueck_ = std::make_unique<TFormWerkstueck>(seams.zeroPointAndWorkpiece, seams.prompter,
                                                    seams.preview, parent);
    pause_ = std::make_unique<TFormPause>(services, parent);
    rem_ = std::make_unique<TFormREM>(services, parent);
    wiederhol_ = std::make_unique<TFormWiederhol>(services, parent);
    text_ = std::make_unique<TFormText>(services, parent);
}

CommandWindows::~CommandWindows() = default;

// The workpiece and zero point windows have no CommandDialog and are opened only through their own
// methods.
QDialog* CommandWindows::window(CommandDialog which)
{
    switch (which) {
    case CommandDialog::Line: return line_.get();
    case CommandDialog::Positionierung: return pos_.get();
    case CommandDialog::ZVorschub: return zv_.get();
    case CommandDialog::KreisRechts: return kreisRechts_.get();
    case CommandDialog::KreisLinks: return kreisLinks_.get();
    case CommandDialog::Pause: return pause_.get();
    case CommandDialog::REM: return rem_.get();
    case CommandDialog::Text: return text_.get();
    case CommandDialog::Wiederhol: return wiederhol_.get();
    case CommandDialog::None: break;
    }
    return nullptr;
}

Opener CommandWindows::opener(CommandDialog which)
{
    // The lambda captures this, so an opener must not be called after CommandWindows is destroyed.
    return [this, which](const OpenRequest& request) { open(which, request); };
}

void CommandWindows::resetForNew(CommandDialog which)
{
    // The arcs and the Z infeed keep what they held when last closed.
    switch (which) {
    case CommandDialog::Line: line_->resetForNew(); break;
    case CommandDialog::Positionierung: pos_->resetForNew(); break;
    case CommandDialog::Pause: pause_->resetForNew(); break;
    case CommandDialog::REM: rem_->resetForNew(); break;
    case CommandDialog::Text: text_->resetForNew(); break;
    case CommandDialog::Wiederhol: wiederhol_->resetForNew(); break;
    // ZVorschub, both arcs and None fall through here unchanged.
    default: break;
    }
}

void CommandWindows::fill(CommandDialog which, const std::string& line)
{
    switch (which) {
    case CommandDialog::Line:
    case CommandDialog::ZVorschub:
        // A "G01" line fills both: X and Y the line window, Z the Z infeed window.
        line_->fill(line);
        // Whichever of the two dialogs was asked for, both windows are refreshed from the same
        // line.
        zv_->fill(line);
        break;
    case CommandDialog::Positionierung: pos_->fill(line); break;
    case CommandDialog::KreisRechts: kreisRechts_->fill(line); break;
    case CommandDialog::KreisLinks: kreisLinks_->fill(line); break;
    case CommandDialog::Pause: pause_->fill(line); break;
    case CommandDialog::REM: rem_->fill(line); break;
    case CommandDialog::Text: text_->fill(line); break;
    case CommandDialog::Wiederhol: wiederhol_->fill(line); break;
    case CommandDialog::None: break;
    }
}

void CommandWindows::open(CommandDialog which, const OpenRequest& request)
{
    QDialog* dialog = window(which);
    // None yields no window, so nothing is reset, filled or shown.
    if (!dialog)
        return;
    if (!request.editing) {
        resetForNew(which);
    } else {
        try {
            fill(which, request.line);
        } catch (const ConversionError& e) {
            // A text line whose size is no whole number cannot be shown.
            seams_.prompter.ask("Tarvelo", e.what(), PromptIcon::Error, PromptButtons::Ok);
            // The window is not shown after a failed fill; the user sees only the error box.
            return;
        }
    }
    showModal_(*dialog);
}

void CommandWindows::openWorkpiece()
{
    // While the editor reports Aktiv(), the call returns without showing anything.
    if (seams_.editor.Aktiv())
        return;
    showModal_(*werkstueck_);
}

void CommandWindows::openZeroPoint()
{
    if (seams_.editor.Aktiv())
        return;
    showModal_(*nullpunkt_);
    // Runs once the modal window has returned, whether it was left with OK or not.
    seams_.preview.neuZeichnen();
}

} // namespace tarvelo
