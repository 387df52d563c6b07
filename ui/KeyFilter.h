#pragma once
// Key filters of the settings fields: only the characters a field accepts get
// through; everything else a key would type (Ctrl+V included, so nothing is
// pasted by keyboard) is discarded. Keys that type nothing (cursor keys,
// Delete) and Tab, Backtab and Escape pass.
#include <QObject>
#include <QString>

class QWidget;

namespace tarvelo {

class KeyFilter final : public QObject {
    Q_OBJECT
public:
    // allowed: the characters besides backspace that may be typed.
    KeyFilter(QString allowed, QObject* parent);
    // Filters the widget's keys; a combo box is filtered in its line edit too.
    // The standard edit menu is replaced by none.
    void install(QWidget* field);
    static const QString& digits();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString allowed_;
};

} // namespace tarvelo
