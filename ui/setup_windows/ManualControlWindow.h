#pragma once
// The manual control window: jogging by keyboard, travel displays in
// millimetres, the live status byte. The jog and its state (busy, Fertig, the
// latched mode, the displays) live on the machine side in ManualJog; the
// window sends its keys and clicks there as commands, in the order they came,
// and draws the snapshot the machine side publishes.
#include "machine/manual_control.h"
#include "machine/port_lease.h"
#include "ui/machine_bridge/SetupSeams.h"

#include "machine/live_status.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QToolButton;

namespace tarvelo {

class MachineWorker;

class TFormManuell : public QDialog {
    Q_OBJECT
public:
    // The jog runs on seams.worker; a window made without one makes its own.
    explicit TFormManuell(const SetupSeams& seams, QWidget* parent = nullptr);
    // A jog still running ends with the window.
    ~TFormManuell() override;

    // The machine thread the jog and the live readings run on.
    MachineWorker& worker() { return worker_; }

    // The status register address the live display reads: the settings' port
    // address plus one (a test may put another in its place).
    std::function<std::string()> statusRegisterText;

    // What the machine side last published.
    ManualSnapshot snapshot() const { return jog_->snapshot(); }
    QLabel* SensWert() const { return SensWert_; }
    QLabel* display(Axis axis) const { return displays_[axisIndex(axis)]; }
    QLabel* Shape2() const { return shape2_; }
    QTimer& Timer1() { return Timer1_; }
    void Timer1Timer();
    void render();
    // A jog runs on the machine thread (from the key press until its end has
    // been reported back).
    bool jogging() const { return jogging_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeControls();
    void keyOnMachineThread(ManualKey key, QKeyEvent* event);
    // Runs command on the jog where it lives, after every command sent before
    // it; urgent: a running motor must see it at its next poll.
    void toJog(std::function<void(ManualJog&)> command, bool urgent = false);
    void jogEnded(const std::string& error, const std::string& gaps);
    // The running jog ends at once: focus lost, window closed (either mode).
    void stopJog();
    void switchOutputsOff();
    void report(const std::string& text);
    void showLiveStatus(const LiveStatus& live);

    SetupSeams seams_;
    std::unique_ptr<MachineWorker> ownWorker_; // only without seams.worker
    MachineWorker& worker_;
    // The jog on the machine thread, on the machine's own flags. Shared with
    // the commands and tasks on their way there.
    std::shared_ptr<ManualJog> jog_;
    bool jogging_ = false;     // a press was sent and its end has not come back
    bool liveReading_ = false; // a live reading waits on the machine thread
    QLabel* displays_[3] = {};
    QLabel* shape1_ = nullptr;
    QLabel* shape2_ = nullptr;
    QLabel* switchLabel_ = nullptr;
    QLabel* SensWert_ = nullptr;
    QTimer Timer1_;
};

} // namespace tarvelo
