#pragma once
// The zero point window TFormNullpunkt: where the workpiece zero point lies on
// the table and whether its marker is drawn. " OK" stores it in the settings
// file; until then it takes effect at the next redraw only.
#include "core/machine_settings.h"
#include "ui/command_windows/CommandWindow.h"
#include "ui/state/MainState.h"

class QCheckBox;

namespace tarvelo {

class UpDown;

class TFormNullpunkt : public ToolWindow {
    Q_OBJECT
public:
    TFormNullpunkt(ZeroPointAndWorkpiece& values, Prompter& prompter, DialogPreview& preview,
                   std::string iniPath, QWidget* parent);

    // The values read from the settings file at start.
    void load(const ZeroPointSettings& stored);

    QLineEdit* Edit1() const { return x_; }
    QLineEdit* Edit2() const { return y_; }
    UpDown* UpDown1() const { return upDownX_; }
    UpDown* UpDown2() const { return upDownY_; }
    QCheckBox* Sichtbar() const { return visible_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* resetButton() const { return reset_; }

protected:
    // Shows what the preview draws, when it was set from elsewhere (the
    // settings file at start).
    void showEvent(QShowEvent* event) override;

private:
    void okClicked();
    void resetClicked();

    ZeroPointAndWorkpiece& values_;
    Prompter& prompter_;
    DialogPreview& preview_;
    std::string iniPath_;
    QLineEdit* x_;
    QLineEdit* y_;
    UpDown* upDownX_;
    UpDown* upDownY_;
    QCheckBox* visible_;
    QPushButton* ok_;
    QPushButton* reset_;
};

} // namespace tarvelo
