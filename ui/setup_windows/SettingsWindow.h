#pragma once
// The settings window: the machine settings as live fields, the live status
// register, a hold-to-run button per motor direction, and the calibration
// buttons. Every field writes its text into the MachineSettings as it is typed,
// so the next move uses it whether or not the window is confirmed; OK stores
// the settings in the settings file, Abbrechen re-reads them from it, and the
// title-bar close button does neither.
#include "core/machine_settings.h"
#include "machine/axis.h"
#include "machine/job_state.h"
#include "machine/live_status.h"
#include "machine/machine_context.h"
#include "machine/port_lease.h"
#include "ui/machine_bridge/SetupSeams.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tarvelo {

class HoldButton;
class MachineWorker;
class Port;
class Prompter;


class TFormEinstellungen : public QDialog {
    Q_OBJECT
public:
    // seams.settings are the live settings every consumer reads; iniPath the
    // settings file OK writes and Abbrechen reads.
    // The loops run on seams.worker; a window made without one makes its own.
    TFormEinstellungen(const SetupSeams& seams, std::string iniPath, QWidget* parent = nullptr);
    ~TFormEinstellungen() override;

    // The fields show the settings' texts again (after a load at start, a
    // re-read or a calibration that wrote a value).
    void showSettings();

    // The field of a setting (a QLineEdit or an editable QComboBox).
    QWidget* field(Setting s) const { return fields_[static_cast<std::size_t>(s)]; }
    QString fieldText(Setting s) const;
    void setFieldText(Setting s, const QString& text);

    QLineEdit* Statusregister() const { return Statusregister_; }
    QLabel* SensWert() const { return SensWert_; }
    QTimer& Timer1() { return Timer1_; }
    HoldButton* motorButton(Setting direction) const;
    QToolButton* button(const QString& objectName) const;

    // One pass of the live display (Timer1).
    void Timer1Timer();
    // A calibration drives the port (on the machine thread: until its end
    // has been reported back).
    bool calibrating() const { return calibrating_; }
    // The figures of the last calibration's poll gaps for the status bar
    // ("Die Messung ist beendet. ..."), empty when no motor ran.
    const std::string& statusReport() const { return statusReport_; }
    // The machine thread the window's loops run on.
    MachineWorker& worker();

signals:
    // A calibration ended with figures for the status bar (statusReport()).
    void statusReported(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override; // Escape: like the title-bar close button

private:
    void makeControls();
    QLineEdit* makeEdit(Setting s, QWidget* parent, bool travel = false);
    QComboBox* makeDirectionBox(Setting s, QWidget* parent);
    void bindField(Setting s, QWidget* field);
    QWidget* makeAxisGroup(const QString& caption, const QString& motorCaption, Setting first,
                           const QString& firstCaption, Setting second, const QString& secondCaption,
                           Setting sensor, Setting backlash, Setting travel,
                           const QString& travelLabel, const QString& axisLetter);

    void PortAdresseChange(const QString& text);
    void motorDown(Setting direction);
    void motorUp();
    void stopHeldMotors();
    void SpindelspielXBtnClick();
    void ColorButton1Click();
    void ColorButton2Click();
    void stopLiveDisplay();
    void showLiveStatus(const LiveStatus& live);
    // A hold button's write on the machine thread; the lease given back
    // afterwards when release is set.
    void holdOnMachineThread(std::function<void(Port&, const MachineSettings&)> write, bool release);
    void reportError(const std::string& text);
    // The calibration buttons.
    using Procedure = std::function<void(MachineContext&, JobState&, LiveStatusBoard*)>;
    // measured: the field the measurement fills, shown "0" while it runs.
    void calibrate(Procedure procedure, const Setting* measured = nullptr);
    void stopCalibration();
    void calibrationEnded(const std::string& error, const std::string& status);
    void enableDrivers(bool enabled);
    void enableFields(bool enabled);
    void AutoSensorNullBtnClick();
    void SensAutoBtnClick(Axis axis);
    void FahreNeutralBtnClick();

    // What the calibrations keep on the machine side, touched only by the
    // machine thread (the window hands it to tasks and commands and never
    // reads it): whether one runs, and the live board its measurement
    // publishes to, which the window's timer reads. Their flags are the
    // machine's (MachineWorker::machineState(); FraesAbbruch is a stop's
    // request).
    struct MachineSide {
        bool running = false;
        LiveStatusBoard live;
    };

    SetupSeams seams_;
    std::string iniPath_;
    std::unique_ptr<MachineWorker> ownWorker_; // only without seams.worker
    std::shared_ptr<MachineSide> machine_;
    std::array<QWidget*, kSettingCount> fields_{};
    std::array<HoldButton*, 6> motorButtons_{};
    QLineEdit* Statusregister_ = nullptr;
    QLabel* SensWert_ = nullptr;
    QTimer Timer1_;
    bool showing_ = false; // fields are being filled from the settings
    PortLease::Hold held_;     // a hold button drives the port
    bool calibrating_ = false; // a calibration drives the port
    bool liveReading_ = false; // a live reading waits on the machine thread
    std::string statusReport_;
};

} // namespace tarvelo
