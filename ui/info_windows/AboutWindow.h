#pragma once
// The About window: icon, product name, version, release date, the maker's web
// page and the terms of use.
#include <QDialog>
#include <QUrl>

#include <string>

class QLabel;

namespace tarvelo {

// The maker's web page from the settings file (section "Programm", key
// "Webseite"). The address ends up in the desktop's URL opener, so only an
// absolute http or https address is taken; anything else, or no key, gives an
// empty address and the window shows no link.
QUrl webPageAddress(const std::string& iniPath);

class TFormUeber : public QDialog {
    Q_OBJECT
public:
    explicit TFormUeber(QWidget* parent = nullptr);
    // Fills the version label and the link before the window is shown.
    void prepare(const QString& version, const std::string& iniPath);
    QUrl webPage() const { return webPage_; }

private:
    QLabel* Version_;
    QLabel* Link_;
    QUrl webPage_;
};

} // namespace tarvelo
