#pragma once
// The text window TFormText: "GT0", a text engraved in standard lettering with
// its height, depth and character spacing in whole millimetres.
#include "ui/command_windows/CommandWindow.h"

namespace tarvelo {

class UpDown;

class TFormText : public CommandWindow {
    Q_OBJECT
public:
    TFormText(const CommandWindowServices& services, QWidget* parent);

    void resetForNew(); // text empty; the numbers keep their last values
    // A double click: the quoted text, and the three numbers set through the
    // up-down controls (held in their ranges), which write them into the fields.
    // Throws ConversionError when a number is no whole number.
    void fill(const std::string& line);

    QLineEdit* EditText() const { return text_; }
    QLineEdit* EditHoehe() const { return height_; }
    QLineEdit* EditZustellen() const { return depth_; }
    QLineEdit* EditAbstand() const { return spacing_; }
    UpDown* UpDown1() const { return upDown1_; }
    UpDown* UpDown2() const { return upDown2_; }
    UpDown* UpDown3() const { return upDown3_; }

protected:
    void focusedOnShowing(QWidget* field) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void okClicked() override;

private:
    void checkDepth();

    QLineEdit* text_;
    QLineEdit* height_;
    QLineEdit* depth_;
    QLineEdit* spacing_;
    UpDown* upDown1_;
    UpDown* upDown2_;
    UpDown* upDown3_;
};

} // namespace tarvelo
