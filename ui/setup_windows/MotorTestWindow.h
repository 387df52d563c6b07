#pragma once
// The motor test window: a bench for one motor and one sensor input with its
// own port address and values. The procedures and the window's state live in
// MotorTest (machine/); the window shows that state and forwards its clicks.
//
// The bench is the machine thread's (the program's, or the window's own when
// it is made without one): every click and every field edit goes there as a
// command, which a running test applies at its next pass (the stop buttons at
// once); the input test, the cycle test and the measurement run there as
// tasks. The thread publishes a copy of the bench at every pass, and the
// window shows the latest copy on its timer.
//
// The window holds the port lease as long as it is open: nothing else drives
// the port meanwhile, and it does not open while something else does. Of its
// own three tests only one runs at a time; a second start is ignored.
#include "machine/motor_test.h"
#include "machine/port_lease.h"
#include "ui/machine_bridge/SetupSeams.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>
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
class MachineWorker;

class TFormMotor : public QDialog {
    Q_OBJECT
public:
    explicit TFormMotor(const SetupSeams& seams, QWidget* parent = nullptr);
    ~TFormMotor() override;

    // The machine thread the bench lives on.
    MachineWorker& worker() { return worker_; }
    // The bench. It is the machine thread's: touch it only while the thread
    // is idle.
    MotorTest& bench();
    // What the window shows: the bench as of its last copy.
    const MotorTestView& shown() const { return shown_; }
    // Takes the bench's latest state and shows it in the controls.
    void render();
    // The file name for "Save"; a file dialog unless a test sets another.
    std::function<std::optional<std::string>()> chooseSaveFile;

    QToolButton* button(const QString& objectName) const;
    QLabel* text(const QString& objectName) const;
    QLineEdit* edit(const QString& objectName) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void makeControls();
    struct Shared;
    // A handler that only sets or writes, sent to the machine thread.
    void handle(std::function<void(MotorTest&)> handler, bool urgent = false);
    // A test that loops (input test, cycle test, measurement); ignored while one runs.
    void handleDriving(std::function<void(MotorTest&)> handler);
    void loopEnded();
    void paint();
    void SpeedButton10Click();

    SetupSeams seams_;
    std::unique_ptr<MachineWorker> ownWorker_; // only without seams.worker
    MachineWorker& worker_;
    std::shared_ptr<Shared> shared_; // the bench, shared with the tasks on the machine thread
    MotorTestView shown_;
    int paintedTextsSet_ = -1;
    int paintedListClears_ = 0;
    bool loopRunning_ = false;
    PortLease::Hold lease_;
    QTimer showTimer_;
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
