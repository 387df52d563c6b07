#pragma once
// The key filters of the command windows' fields. A typed character that the
// field does not take is discarded; Enter clicks the window's OK button (and is
// discarded too). Keys that type nothing (arrows, Home, Delete, Tab) pass, as
// do Backspace and, where allowed, every key. A field that takes the decimal
// comma but not the point takes a typed or pasted point as a comma: "-0.5"
// becomes "-0,5", never "-05".
#include <QObject>

#include <functional>

class QAbstractButton;
class QLineEdit;

namespace tarvelo {

class KeyFilter : public QObject {
public:
    using Accepts = std::function<bool(char32_t)>;

    // enterClicks: the button Enter clicks, nullptr when Enter is just a key
    // the field does not take. accepts: nullptr for every key.
    KeyFilter(QAbstractButton* enterClicks, Accepts accepts, QObject* parent);

    // Installs a new filter on field, owned by the field. With a character set,
    // also a validator that refuses a pasted or dropped text with any other
    // character (it replaces a validator the field had); in a decimal field it
    // turns the points of what the user pasted or dropped into commas, while a
    // text the program sets is shown as it is.
    static void install(QLineEdit* field, QAbstractButton* enterClicks, Accepts accepts);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* enterClicks_;
    Accepts accepts_;
    bool pointIsComma_;
};

// The character sets of the fields.
namespace keys {
bool digits(char32_t c);
bool digitsComma(char32_t c);
bool digitsCommaMinus(char32_t c);
} // namespace keys

// A field of this character set takes a decimal comma, and a point for one.
bool takesPointAsComma(const KeyFilter::Accepts& accepts);

} // namespace tarvelo
