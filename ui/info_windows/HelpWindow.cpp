/*
 * Builds a fixed-size help dialog holding a text browser and an OK button, then points the browser
 * at the first help page it finds on disk. Links inside the pages open in the desktop's external
 * handler.
 */
#include "ui/info_windows/HelpWindow.h"

#include "ui/widgets/Look.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

namespace tarvelo {

TFormAnleitung::TFormAnleitung(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormAnleitung"));
    setWindowTitle(QStringLiteral(" Kurzeinstieg"));
    setFont(windowFont());
    setFixedSize(633, 406);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("WebBrowser1"));
    browser_->setOpenExternalLinks(true);
    browser_->setGeometry(8, 8, 617, 352);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setGeometry(274, 368, 85, 28);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormAnleitung::openHelp(const QString& workDir)
{
    const QString page = workDir + QStringLiteral("/Doc/Index.htm");
    // Installed under a prefix, the pages live in share/tarvelo beside bin/.
    const QString installed = workDir + QStringLiteral("/../share/tarvelo/Doc/Index.htm");
    // Tries the page beside the program first and the one under the install prefix second; the
    // first that is a regular file wins, so a directory named Index.htm is skipped.
    for (const QString& candidate : {page, installed}) {
        if (QFileInfo(candidate).isFile()) {
            // cleanPath folds the "/../" of the installed path, so the browser gets a plain
            // absolute file URL.
            browser_->setSource(QUrl::fromLocalFile(QDir::cleanPath(candidate)));
            return;
        }
    }
    // Neither page exists: the history is cleared so back navigation cannot return to an earlier
    // page, and the note names only the first path tried.
    browser_->clearHistory();
    browser_->setPlainText(
        QStringLiteral("Die Hilfeseite wurde nicht gefunden:\n%1\n\n"
                       "Der Ordner \"Doc\" gehört neben das Programm. "
                       "Bitte installieren Sie Tarvelo vollständig neu.")
            .arg(page));
}

} // namespace tarvelo
