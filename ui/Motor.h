#pragma once
// The motor test window: a bench for one motor and one sensor input with its
// own port address and values. The procedures and the window's state live in
// MotorTest (machine/); the window shows that state and forwards its clicks.
#include "machine/motor_test.h"
#include "ui/MachineLoops.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace tarvelo {

class HoldButton;

class TFormMotor : public QDialog {
    Q_OBJECT
public:
    explicit TFormMotor(const SetupSeams& seams, QWidget* parent = nullptr);

    MotorTest& bench() { return bench_; }
    // Shows the bench's state in the controls.
    void render();
    // The file name for "Save"; a file dialog unless a test sets another.
    std::function<std::optional<std::string>()> chooseSaveFile;

    QToolButton* button(const QString& objectName) const;
    QLabel* text(const QString& objectName) const;
    QLineEdit* edit(const QString& objectName) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void makeControls();
    template <typename F> void handle(F&& handler);
    template <typename F> void handleDriving(F&& handler);
    void SpeedButton10Click();

    SetupSeams seams_;
    MachineLoops loops_;
    MotorTest bench_;
    bool rendering_ = false;
    HoldButton* adjustL_ = nullptr;
    HoldButton* adjustR_ = nullptr;
    QLabel* lamps_[3] = {};
    QCheckBox* onlyOneWay_ = nullptr;
    QCheckBox* createList_ = nullptr;
    QCheckBox* motorSync_ = nullptr;
    QSpinBox* clocks_ = nullptr;
    QSpinBox* cycles_ = nullptr;
    QListWidget* list_ = nullptr;
};

} // namespace tarvelo
