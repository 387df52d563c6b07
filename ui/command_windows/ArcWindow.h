#pragma once
// What the two arc windows share: four quarter presets, the radius with its
// X-axis pulses, the start and end angle, and the arc drawn at once on OK.
#include "ui/command_windows/CommandWindow.h"

#include <array>

class QToolButton;

namespace tarvelo {

class ArcWindow : public CommandWindow {
    Q_OBJECT
public:
    ArcWindow(const CommandWindowServices& services, ArcDirection direction,
              const QString& caption, QWidget* parent);

    // A double click: radius, start angle and end angle of the line.
    void fill(const std::string& line);

    QLineEdit* EditRadius() const { return radius_->edit(); }
    QLabel* RadiusTakt() const { return radius_->pulses(); }
    QLineEdit* EditAW() const { return aw_; }
    QLineEdit* EditEW() const { return ew_; }
    // ColorButton3 to ColorButton6, left to right.
    QToolButton* preset(int i) const { return presets_[static_cast<std::size_t>(i)]; }

protected:
    void okClicked() override;

private:
    ArcDirection direction_;
    LengthField* radius_;
    QLineEdit* aw_;
    QLineEdit* ew_;
    std::array<QToolButton*, 4> presets_{};
};

} // namespace tarvelo
