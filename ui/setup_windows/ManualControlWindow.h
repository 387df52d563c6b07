#pragma once
// The manual control window: jogging by keyboard, travel displays in
// millimetres, the live status byte. The jog itself and the window's state
// live in ManualControl (machine/); the window forwards keys and shows state.
#include "machine/manual_control.h"
#include "machine/port_lease.h"
#include "ui/machine_bridge/MachineLoops.h"

#include "machine/latest_display.h"
#include "machine/live_status.h"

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
    void jogEnded(const JobState& state, const std::string& error, const std::string& gaps);
    // The running jog ends at once: focus lost, window closed (either mode).
    void stopJog();
    void switchOutputsOff();
    void report(const std::string& text);
    void showLiveStatus(const LiveStatus& live);

    SetupSeams seams_;
    MachineLoops loops_;
    // On the machine thread the control works on its own copy of the job
    // flags, handed back when the jog ends; in the window's thread on the
    // main window's.
    JobState jogState_;
    // The machine thread's pump, which also leaves the travel displays for
    // the window's timer.
    class JogPump final : public EventPump {
    public:
        JogPump(TFormManuell& window) : window_(window) {}
        void processEvents() override;
        bool stopRequested() const noexcept override;
        void idle() override;

    private:
        TFormManuell& window_;
    };
    JogPump jogPump_{*this};
    MachineContext threadContext_;
    ManualControl control_;
    bool jogging_ = false;
    bool liveReading_ = false; // a live reading waits on the machine thread
    LatestDisplaySink jogDisplays_; // the travel displays while a jog runs
    QLabel* displays_[3] = {};
    QLabel* shape1_ = nullptr;
    QLabel* shape2_ = nullptr;
    QLabel* switchLabel_ = nullptr;
    QLabel* SensWert_ = nullptr;
    QTimer Timer1_;
};

} // namespace tarvelo
