#pragma once
// The positioning window TFormPos: a rapid move "G00" in X and Y with a lift of
// the tool by Z.
#include "ui/command_windows/CommandWindow.h"

namespace tarvelo {

class TFormPos : public CommandWindow {
    Q_OBJECT
public:
    TFormPos(const CommandWindowServices& services, QWidget* parent);

    // The opener of a new line starts from X and Y "0"; Z keeps its last value.
    void resetForNew();
    void fill(const std::string& line);

    QLineEdit* EditX() const { return x_->edit(); }
    QLineEdit* EditY() const { return y_->edit(); }
    QLineEdit* EditZ() const { return z_->edit(); }
    QLabel* XTakt() const { return x_->pulses(); }
    QLabel* YTakt() const { return y_->pulses(); }
    QLabel* ZTakt() const { return z_->pulses(); }

protected:
    void okClicked() override;

private:
    LengthField* x_;
    LengthField* y_;
    LengthField* z_;
};

} // namespace tarvelo
