/*
 * An event filter that discards a key press when its text contains a character outside the allowed
 * set. Navigation and deletion keys are let through. install hooks a field and, for an editable
 * combo box, its inner line edit too, and disables the context menu on both.
 */
#include "ui/KeyFilter.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace tarvelo {

KeyFilter::KeyFilter(QString allowed, QObject* parent) : QObject(parent), allowed_(std::move(allowed))
{
}

const QString& KeyFilter::digits()
{
    static const QString d = QStringLiteral("0123456789");
    return d;
}

void KeyFilter::install(QWidget* field)
{
    field->installEventFilter(this);
    field->setContextMenuPolicy(Qt::PreventContextMenu);
    if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit()) {
        combo->lineEdit()->installEventFilter(this);
        combo->lineEdit()->setContextMenuPolicy(Qt::PreventContextMenu);
    }
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Escape: case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // These keys pass even though their text is not in the allowed set, so focus changes,
        // Escape and deletion still work.
        return false;
    default:
        break;
    }
    const QString text = key->text();
    // Keys with no text, such as arrows and function keys, pass through.
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!allowed_.contains(c))
            return true; // discarded
    return false;
}

} // namespace tarvelo
