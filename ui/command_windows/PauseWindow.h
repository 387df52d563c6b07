#pragma once
// The pause window TFormPause: "G04" with a time in milliseconds.
#include "ui/command_windows/CommandWindow.h"

namespace tarvelo {

class TFormPause : public CommandWindow {
    Q_OBJECT
public:
    TFormPause(const CommandWindowServices& services, QWidget* parent);

    void resetForNew(); // time "0"
    void fill(const std::string& line);
    QLineEdit* EditPause() const { return pause_; }

protected:
    void okClicked() override;

private:
    QLineEdit* pause_;
};

} // namespace tarvelo
