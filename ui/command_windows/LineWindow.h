#pragma once
// The line window TFormLine: a cutting move "G01" in X and Y.
#include "ui/command_windows/CommandWindow.h"

namespace tarvelo {

class TFormLine : public CommandWindow {
    Q_OBJECT
public:
    TFormLine(const CommandWindowServices& services, QWidget* parent);

    // The opener of a new line starts from X and Y "0".
    void resetForNew();
    // A double click: the X and Y texts of the line.
    void fill(const std::string& line);

    QLineEdit* EditX() const { return x_->edit(); }
    QLineEdit* EditY() const { return y_->edit(); }
    QLabel* XTakt() const { return x_->pulses(); }
    QLabel* YTakt() const { return y_->pulses(); }

protected:
    void okClicked() override;

private:
    LengthField* x_;
    LengthField* y_;
};

} // namespace tarvelo
