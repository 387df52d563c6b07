#pragma once
// The manual control window: jogging by keyboard, travel displays in
// millimetres, the live status byte. The jog itself and the window's state
// live in ManualControl (machine/); the window forwards keys and shows state.
#include "machine/manual_control.h"
#include "ui/MachineLoops.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <string>

class QLabel;
class QToolButton;

namespace tarvelo {

class TFormManuell : public QDialog {
    Q_OBJECT
public:
    explicit TFormManuell(const SetupSeams& seams, QWidget* parent = nullptr);

    // The text of the settings window's status register field, which the live
    // display reads; the port address plus one until the program connects it.
    std::function<std::string()> statusRegisterText;

    ManualControl& control() { return control_; }
    QLabel* SensWert() const { return SensWert_; }
    QLabel* display(Axis axis) const { return displays_[axisIndex(axis)]; }
    QLabel* Shape2() const { return shape2_; }
    QTimer& Timer1() { return Timer1_; }
    void Timer1Timer();
    void render();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeControls();
    void switchOutputsOff();
    void report(const std::string& text);

    SetupSeams seams_;
    MachineLoops loops_;
    ManualControl control_;
    QLabel* displays_[3] = {};
    QLabel* shape1_ = nullptr;
    QLabel* shape2_ = nullptr;
    QLabel* switchLabel_ = nullptr;
    QLabel* SensWert_ = nullptr;
    QTimer Timer1_;
};

} // namespace tarvelo
