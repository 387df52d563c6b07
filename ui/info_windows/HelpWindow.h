#pragma once
// The help window: the local help pages beside the program in a text browser.
#include <QDialog>

class QTextBrowser;

namespace tarvelo {

class TFormAnleitung : public QDialog {
    Q_OBJECT
public:
    explicit TFormAnleitung(QWidget* parent = nullptr);
    // Points the browser at workDir/Doc/Index.htm; a missing page shows a note.
    void openHelp(const QString& workDir);
    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};

} // namespace tarvelo
