#pragma once
// An up-down control bound to a field: its arrows step the number in the field
// within the range, and its position follows the field's text whenever that is
// a whole number (held within the range). Setting the position writes it into
// the field.
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace tarvelo {

class UpDown : public QWidget {
    Q_OBJECT
public:
    UpDown(QLineEdit* buddy, int minimum, int maximum, int position, QWidget* parent);

    int position() const { return position_; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    // Held within the range, then written into the field.
    void setPosition(int position);

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    // An arrow was let go, after its last step.
    void released();

private:
    void step(int by);
    void followField();

    QLineEdit* buddy_;
    QToolButton* up_;
    QToolButton* down_;
    int minimum_;
    int maximum_;
    int position_;
};

} // namespace tarvelo
