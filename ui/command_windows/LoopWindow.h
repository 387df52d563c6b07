#pragma once
// The loop window TFormWiederhol: "L00" repeats the lines "Von" to "Bis"
// "Wie Oft" times.
#include "ui/command_windows/CommandWindow.h"

namespace tarvelo {

class UpDown;

class TFormWiederhol : public CommandWindow {
    Q_OBJECT
public:
    TFormWiederhol(const CommandWindowServices& services, QWidget* parent);

    void resetForNew(); // count "1"
    void fill(const std::string& line);

    QLineEdit* EditZeileA() const { return von_; }
    QLineEdit* EditZeileB() const { return bis_; }
    QLineEdit* EditWieOft() const { return count_; }
    UpDown* UpDownWieOft() const { return upDown_; }

protected:
    void okClicked() override;

private:
    QLineEdit* von_;
    QLineEdit* bis_;
    QLineEdit* count_;
    UpDown* upDown_;
};

} // namespace tarvelo
