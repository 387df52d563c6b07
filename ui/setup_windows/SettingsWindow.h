#pragma once
// The settings window: the machine settings as live fields, the live status
// register, a hold-to-run button per motor direction, and the calibration
// buttons. Every field writes its text into the MachineSettings as it is typed,
// so the next move uses it whether or not the window is confirmed; OK stores
// the settings in the settings file, Abbrechen re-reads them from it, and the
// title-bar close button does neither.
#include "core/machine_settings.h"
#include "machine/axis.h"
#include "machine/live_status.h"
#include "machine/port_lease.h"
#include "ui/machine_bridge/MachineLoops.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tarvelo {

class HoldButton;
class Port;
class Prompter;


class TFormEinstellungen : public QDialog {
    Q_OBJECT
public:
    // seams.settings are the live settings every consumer reads; iniPath the
    // settings file OK writes and Abbrechen reads.
    TFormEinstellungen(const SetupSeams& seams, std::string iniPath, QWidget* parent = nullptr);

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
    // measured: the field the measurement fills, shown "0" while it runs.
    template <typename F> void calibrate(F&& procedure, const Setting* measured = nullptr);
    void calibrateOnMachineThread(std::function<void(MachineContext&, JobState&)> procedure,
                                  PortLease::Hold hold);
    void calibrationEnded(const JobState& state, const std::string& error, const std::string& gaps);
    void enableDrivers(bool enabled);
    void enableFields(bool enabled);
    void AutoSensorNullBtnClick();
    void SensAutoBtnClick(Axis axis);
    void FahreNeutralBtnClick();

    SetupSeams seams_;
    std::string iniPath_;
    MachineLoops loops_;
    std::array<QWidget*, kSettingCount> fields_{};
    std::array<HoldButton*, 6> motorButtons_{};
    QLineEdit* Statusregister_ = nullptr;
    QLabel* SensWert_ = nullptr;
    QTimer Timer1_;
    bool showing_ = false; // fields are being filled from the settings
    PortLease::Hold held_;     // a hold button drives the port
    bool calibrating_ = false; // a calibration drives the port
    bool liveReading_ = false; // a live reading waits on the machine thread
};

} // namespace tarvelo
