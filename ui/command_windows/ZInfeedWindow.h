#pragma once
// The Z infeed window TFormZV: a "G01" line that moves Z alone. While it edits a
// line, the Z read-out shows the height before that line.
#include "ui/command_windows/CommandWindow.h"

namespace tarvelo {

class TFormZV : public CommandWindow {
    Q_OBJECT
public:
    TFormZV(const CommandWindowServices& services, QWidget* parent);

    void fill(const std::string& line);

    QLineEdit* EditZ() const { return z_->edit(); }
    QLabel* ZTakt() const { return z_->pulses(); }

protected:
    void showEvent(QShowEvent* event) override;
    void okClicked() override;
    void cancelClicked() override;

private:
    LengthField* z_;
    std::string remembered_; // ZPosmm when an edit began
};

} // namespace tarvelo
