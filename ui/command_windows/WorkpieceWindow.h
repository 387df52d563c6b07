#pragma once
// The workpiece window TFormWerkstueck: the size of the workpiece that the
// preview outlines, kept for the run of the program. It writes no script line.
#include "ui/command_windows/CommandWindow.h"
#include "ui/state/MainState.h"

class QCheckBox;

namespace tarvelo {

class TFormWerkstueck : public ToolWindow {
    Q_OBJECT
public:
    // Every change of the fields goes into values at once, which the preview reads.
    TFormWerkstueck(ZeroPointAndWorkpiece& values, Prompter& prompter, DialogPreview& preview,
                    QWidget* parent);

    QLineEdit* EditLaenge() const { return laenge_; }
    QLineEdit* EditBreite() const { return breite_; }
    QCheckBox* NichtAnzeigen() const { return hidden_; }
    QPushButton* okButton() const { return ok_; }

private:
    void okClicked();

    ZeroPointAndWorkpiece& values_;
    Prompter& prompter_;
    DialogPreview& preview_;
    QLineEdit* laenge_;
    QLineEdit* breite_;
    QCheckBox* hidden_;
    QPushButton* ok_;
};

} // namespace tarvelo
