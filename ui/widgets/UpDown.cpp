/*
 * Keeps position_ within [minimum_, maximum_] and in step with the buddy field: typing updates it
 * through followField, and each arrow click steps from the field's number and writes the result
 * back through setPosition.
 */
#include "ui/widgets/UpDown.h"

#include "core/numbers.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvelo {

UpDown::UpDown(QLineEdit* buddy, int minimum, int maximum, int position, QWidget* parent)
    : QWidget(parent), buddy_(buddy), minimum_(minimum), maximum_(maximum),
      position_(std::clamp(position, minimum, maximum))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setFixedSize(17, 11);
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, b] {
            step(b == up_ ? 1 : -1);
            // Auto-repeat steps while the arrow is held; the let-go comes after the last step.
            if (!b->isDown())
                emit released();
        });
    }
    connect(buddy_, &QLineEdit::textChanged, this, [this] { followField(); });
}

void UpDown::setPosition(int position)
{
    position_ = std::clamp(position, minimum_, maximum_);
    buddy_->setText(QString::number(position_));
}

void UpDown::step(int by)
{
    // Rereads the field first; at 10 in range 0..10, up writes 10 again.
    followField();
    setPosition(position_ + by);
}

void UpDown::followField()
{
    long long value = 0;
    // When parsing fails position_ keeps its value; a parsed 99 with maximum 10 becomes 10 without
    // rewriting the field, clamped as long long before narrowing to int.
    if (tryParseInteger(buddy_->text().toStdString(), value))
        position_ = static_cast<int>(std::clamp<long long>(value, minimum_, maximum_));
}

} // namespace tarvelo
