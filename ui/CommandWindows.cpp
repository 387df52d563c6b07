/*
 * Owns one instance of each command window and routes the main window's requests to them. Every
 * window is built up front against the same editor, prompter, settings and preview, so its fields
 * carry over from one opening to the next unless prepareNew or fill sets them. openNew asks the
 * editor for a line, resets the window, shows it and lets the editor finish. editSelected fills
 * the window from the selected line between beginEdit and endEdit. showModal_ is the only place a
 * window is shown.
 */
#include "ui/CommandWindows.h"

#include "core/numbers.h"
#include "core/prompter.h"
#include "ui/KreisbogenLinks.h"
#include "ui/KreisbogenRechts.h"
#include "ui/Line.h"
#include "ui/Nullpunkt.h"
#include "ui/Pause.h"
#include "ui/Positionierung.h"
#include "ui/REM.h"
#include "ui/Schleife.h"
#include "ui/Text.h"
#include "ui/Werkstueck.h"
#include "ui/ZVerstellung.h"

namespace tarvelo {

CommandWindows::CommandWindows(const CommandWindowsSeams& seams)
    : seams_(seams), showModal_([](QDialog& window) { window.exec(); })
{
    // The workpiece and zero point windows take the shared zero-point model instead of these
    // services, and the zero point window also gets the ini path.
    const CommandWindowServices services{seams.editor, seams.prompter, seams.settings,
                                         seams.preview};
    QWidget* parent = seams.mainWindow;
    line_ = std::make_unique<TFormLine>(services, parent);
    pos_ = std::make_unique<TFormPos>(services, parent);
    zv_ = std::make_unique<TFormZV>(services, parent);
    kreisRechts_ = std::make_unique<TFormKreisRechts>(services, parent);
    kreisLinks_ = std::make_unique<TFormKreisLinks>(services, parent);
    pause_ = std::make_unique<TFormPause>(services, parent);
    rem_ = std::make_unique<TFormREM>(services, parent);
    wiederhol_ = std::make_unique<TFormWiederhol>(services, parent);
    werkstueck_ = std::make_unique<TFormWerkstueck>(seams.zeroPointAndWorkpiece, seams.prompter,
                                                    seams.preview, parent);
    nullpunkt_ = std::make_unique<TFormNullpunkt>(seams.zeroPointAndWorkpiece, seams.prompter,
                                                  seams.preview, seams.iniPath, parent);
    text_ = std::make_unique<TFormText>(services, parent);
}

CommandWindows::~CommandWindows() = default;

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

bool CommandWindows::prepareNew(CommandDialog which)
{
    switch (which) {
    case CommandDialog::Line: line_->resetForNew(); return true;
    case CommandDialog::Positionierung: pos_->resetForNew(); return true;
    // The Z infeed and both arc windows keep their last values for a new command and ask for a
    // redraw. Pause, REM, Text and Wiederhol are reset but return false, so finishNewCommand is
    // told not to redraw.
    case CommandDialog::ZVorschub:
    case CommandDialog::KreisRechts:
    case CommandDialog::KreisLinks: return true;
    case CommandDialog::Pause: pause_->resetForNew(); return false;
    case CommandDialog::REM: rem_->resetForNew(); return false;
    case CommandDialog::Text: text_->resetForNew(); return false;
    case CommandDialog::Wiederhol: wiederhol_->resetForNew(); return false;
    case CommandDialog::None: break;
    }
    return false;
}

void CommandWindows::openNew(CommandDialog which)
{
    QDialog* dialog = window(which);
    // The window check comes first, so for None no line is ever prepared. When NeueZeile refuses,
    // nothing is shown and finishNewCommand is not called.
    if (!dialog || !seams_.editor.NeueZeile())
        return;
    const bool redraw = prepareNew(which);
    showModal_(*dialog);
    // Runs once the modal window has closed, however it was closed, with the flag prepareNew
    // returned.
    seams_.editor.finishNewCommand(redraw);
}

void CommandWindows::fill(CommandDialog which, const std::string& line)
{
    switch (which) {
    case CommandDialog::Line: line_->fill(line); break;
    case CommandDialog::Positionierung: pos_->fill(line); break;
    case CommandDialog::ZVorschub: zv_->fill(line); break;
    case CommandDialog::KreisRechts: kreisRechts_->fill(line); break;
    case CommandDialog::KreisLinks: kreisLinks_->fill(line); break;
    case CommandDialog::Pause: pause_->fill(line); break;
    case CommandDialog::REM: rem_->fill(line); break;
    case CommandDialog::Text: text_->fill(line); break;
    case CommandDialog::Wiederhol: wiederhol_->fill(line); break;
    case CommandDialog::None: break;
    }
}

void CommandWindows::editSelected()
{
    const EditRequest request = seams_.editor.beginEdit();
    if (!request.started)
        return;
    if (QDialog* dialog = window(request.dialog)) {
        // A ConversionError from fill or from the shown window is reported in a message box
        // instead of propagating. endEdit below still runs in that case, and also when the request
        // names no window.
        try {
            fill(request.dialog, request.line);
            showModal_(*dialog);
        } catch (const ConversionError& e) {
            seams_.prompter.ask("Tarvelo", e.what(), PromptIcon::Error, PromptButtons::Ok);
        }
    }
    seams_.editor.endEdit();
}

void CommandWindows::openWorkpiece()
{
    // Both windows are refused while Aktiv is set, so neither the workpiece nor the zero point can
    // be changed while it is.
    if (seams_.editor.Aktiv())
        return;
    showModal_(*werkstueck_);
}

void CommandWindows::openZeroPoint()
{
    if (seams_.editor.Aktiv())
        return;
    showModal_(*nullpunkt_);
    seams_.preview.neuZeichnen();
}

} // namespace tarvelo
