#include "ui/command_windows/CommandWindow.h"

#include "core/command_text.h"
#include "ui/widgets/Look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvelo {

QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string ss(const QString& text) { return text.toStdString(); }

ToolWindow::ToolWindow(const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Tool | kFixedWindowFlags)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && std::find(fields_.begin(), fields_.end(), now) != fields_.end())
            lastField_ = now;
    });
    setWindowTitle(caption);
    setModal(true);
    setFont(windowFont());
    auto* outer = new QVBoxLayout(this);
    body_ = new QWidget(this);
    outer->addWidget(body_);
    buttons_ = new QHBoxLayout;
    buttons_->addStretch(1);
    outer->addLayout(buttons_);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // The window is as wide as its caption needs, so the title bar shows it whole.
    const QMargins margins = outer->contentsMargins();
    body_->setMinimumWidth(titleBarWidth(caption) - margins.left() - margins.right());
}

QPushButton* ToolWindow::addButton(const QString& caption)
{
    auto* button = new QPushButton(caption, this);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setMinimumWidth(75);
    buttons_->addWidget(button);
    rowButtons_.push_back(button);
    return button;
}

void ToolWindow::orderFocus()
{
    std::vector<QWidget*> fields;
    std::vector<QWidget*> others;
    for (QWidget* w : body_->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        const auto* button = qobject_cast<QAbstractButton*>(w);
        if (button && !qobject_cast<const QCheckBox*>(button))
            others.push_back(w);
        else
            fields.push_back(w);
    }
    fields_ = fields;
    std::vector<QWidget*> chain = fields;
    chain.insert(chain.end(), rowButtons_.begin(), rowButtons_.end());
    chain.insert(chain.end(), others.begin(), others.end());
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    firstField_ = chain.empty() ? nullptr : chain.front();
}

bool ToolWindow::refused(Prompter& prompter, const Check& check)
{
    if (!refuse(prompter, check))
        return false;
    // The box belongs to the main window: closing it may leave that one active.
    QWidget* field = lastField_ ? lastField_.data() : firstField_;
    if (isVisible()) {
        activateWindow();
        if (field)
            field->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

void ToolWindow::setVisible(bool visible)
{
    if (visible) {
        if (!focusOrdered_) {
            orderFocus();
            focusOrdered_ = true;
        }
        if (firstField_)
            firstField_->setFocus(Qt::OtherFocusReason);
    }
    // Showing a dialog hands its focus widget the focus as by Tab.
    QDialog::setVisible(visible);
    if (visible && firstField_)
        focusedOnShowing(firstField_);
}

void ToolWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the main window, or on the screen without one.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = owner ? owner->frameGeometry()
                             : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid()) {
        QRect frame = frameGeometry();
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
}

CommandWindow::CommandWindow(const CommandWindowServices& services, const QString& caption,
                             QWidget* parent)
    : ToolWindow(caption, parent), services_(services)
{
    ok_ = addButton(QStringLiteral("OK"));
    ok_->setObjectName(QStringLiteral("OK"));
    cancel_ = addButton(QStringLiteral("Abbrechen"));
    cancel_->setObjectName(QStringLiteral("Abbrechen"));
    connect(ok_, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelClicked(); });
}

void CommandWindow::cancelClicked()
{
    services_.editor.cancelPrepared();
    done(QDialog::Rejected);
}

bool CommandWindow::write(const std::string& text)
{
    return services_.editor.appendCommand(text);
}

bool CommandWindow::refused(const Check& check)
{
    return refused(services_.prompter, check);
}

LengthField::LengthField(QLineEdit* edit, QLabel* pulses, Setting travel,
                         const MachineSettings& settings)
    : QObject(edit), edit_(edit), pulses_(pulses), travel_(travel), settings_(settings)
{
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textChanged, this, [this] { showPulses(); });
}

void LengthField::showPulses()
{
    if (const auto count = pulseCount(ss(edit_->text()), settings_.text(travel_)))
        pulses_->setText(QString::number(*count));
}

void LengthField::snap()
{
    // A number too large for a script line stays for OK to refuse; snapping it
    // would silently put the last pulse count's length in its place.
    if (isOverlongLength(ss(edit_->text()), settings_.text(travel_)))
        return;
    if (const auto snapped = snappedLength(settings_.text(travel_), ss(pulses_->text())))
        edit_->setText(qs(*snapped));
}

Check LengthField::checkFits(const char* name) const
{
    return checkLengthsFit({{name, ss(edit_->text()), settings_.text(travel_)}});
}

bool LengthField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && leavesField(watched, event))
        snap();
    return QObject::eventFilter(watched, event);
}

bool leavesField(const QObject* field, const QEvent* event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    // A field that has the focus while its window is destroyed loses it in
    // QWidget's destructor, when it is no longer a line edit: nothing to correct.
    if (!qobject_cast<const QLineEdit*>(field))
        return false;
    // A message box or a menu over the window takes the focus for a while only.
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

QLabel* makePulseLabel(QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("0"), parent);
    label->setStyleSheet(QStringLiteral("color: #c0c0c0;"));
    label->setMinimumWidth(40);
    return label;
}

} // namespace tarvelo
