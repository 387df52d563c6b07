#pragma once
// The remark window TFormREM: "REM" with free text.
#include "ui/command_windows/CommandWindow.h"

namespace tarvelo {

class TFormREM : public CommandWindow {
    Q_OBJECT
public:
    TFormREM(const CommandWindowServices& services, QWidget* parent);

    void resetForNew(); // text empty
    void fill(const std::string& line);
    QLineEdit* EditText() const { return text_; }

protected:
    void focusedOnShowing(QWidget* field) override;
    void okClicked() override;

private:
    QLineEdit* text_;
};

} // namespace tarvelo
