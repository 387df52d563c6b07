#include "ui/widgets/KeyFilter.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

namespace tarvelo {

namespace {

// The same character set for everything that reaches the field without a key
// press: pasting (Ctrl+V, Shift+Insert, the edit menu, the middle button),
// dropping and input methods. Such a text is taken whole or not at all, so a
// pasted "12 34" or a line break never ends up in a digits-only field.
class CharacterValidator : public QValidator {
public:
    CharacterValidator(KeyFilter::Accepts accepts, QLineEdit* field)
        : QValidator(field), field_(field), accepts_(std::move(accepts)),
          pointIsComma_(takesPointAsComma(accepts_))
    {
    }
    State validate(QString& input, int&) const override
    {
        // Only what the user put there is modified: a text set by the program
        // (from a script line, the settings file) is shown as it stands, so a
        // point in it is seen, not silently taken for a comma.
        if (pointIsComma_ && field_->isModified())
            input.replace(QLatin1Char('.'), QLatin1Char(','));
        for (const char32_t c : input.toUcs4())
            if (!accepts_(c))
                return Invalid;
        return Acceptable;
    }

private:
    QLineEdit* field_;
    KeyFilter::Accepts accepts_;
    bool pointIsComma_;
};

} // namespace

KeyFilter::KeyFilter(QAbstractButton* enterClicks, Accepts accepts, QObject* parent)
    : QObject(parent), enterClicks_(enterClicks), accepts_(std::move(accepts)),
      pointIsComma_(takesPointAsComma(accepts_))
{
}

void KeyFilter::install(QLineEdit* field, QAbstractButton* enterClicks, Accepts accepts)
{
    if (accepts)
        field->setValidator(new CharacterValidator(accepts, field));
    field->installEventFilter(new KeyFilter(enterClicks, std::move(accepts), field));
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!enterClicks_)
            return static_cast<bool>(accepts_); // a filtered field does not take Enter
        enterClicks_->click();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        break;
    }
    if (!accepts_)
        return false;
    const QString text = key->text();
    if (text.isEmpty())
        return false; // a key that types nothing: cursor movement, modifiers
    if (pointIsComma_ && text == QStringLiteral(".")) {
        // The point of the keyboard or the keypad, typed as the comma it means.
        QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier),
                        QStringLiteral(","), key->isAutoRepeat(), static_cast<quint16>(key->count()));
        QCoreApplication::sendEvent(watched, &comma);
        return true;
    }
    for (const char32_t c : text.toUcs4())
        if (!accepts_(c))
            return true; // also control characters such as Ctrl+V
    return false;
}

namespace keys {

bool digits(char32_t c) { return c >= U'0' && c <= U'9'; }
bool digitsComma(char32_t c) { return digits(c) || c == U','; }
bool digitsCommaMinus(char32_t c) { return digitsComma(c) || c == U'-'; }

} // namespace keys

bool takesPointAsComma(const KeyFilter::Accepts& accepts)
{
    return accepts && accepts(U',') && !accepts(U'.');
}

} // namespace tarvelo
