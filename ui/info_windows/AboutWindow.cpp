/*
 * Builds the fixed-size About dialog with an icon, the product name, the version, the terms of use
 * and an optional web link. webPageAddress reads the link from the settings file and accepts only
 * a valid http or https address that has a host. prepare fills in the version and the link before
 * the dialog is shown, and hides the link label when there is no page. Clicking the link opens
 * webPage_ through QDesktopServices rather than following the label's href.
 */
#include "ui/info_windows/AboutWindow.h"

#include "core/ini_file.h"
#include "ui/widgets/Look.h"

#include <QDesktopServices>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tarvelo {
namespace {

const char* const kTermsOfUse =
    "Tarvelo ist ein Werkzeug für Bastler. Sie benutzen es auf eigene Gefahr.\n\n"
    "Eine Fräsmaschine kann Menschen verletzen und Werkstücke, Werkzeuge und "
    "sich selbst beschädigen. Lassen Sie die Maschine während eines Fräsvorgangs "
    "nie unbeaufsichtigt, halten Sie Hände und Haare vom laufenden Werkzeug fern "
    "und prüfen Sie jedes Programm zuerst in der Vorschau und mit der "
    "simulierten Maschine.\n\n"
    "Das Programm wird ohne jede Gewähr weitergegeben. Für Schäden, die aus "
    "seiner Benutzung entstehen, wird keine Haftung übernommen. Sie dürfen das "
    "Programm für private Zwecke frei benutzen und unverändert weitergeben.";

} // namespace

QUrl webPageAddress(const std::string& iniPath)
{
    // Every refusal returns this empty QUrl, which prepare reads through isEmpty as no web page.
    const QUrl none;
    // Without a settings path there is nothing to read.
    if (iniPath.empty())
        return none;
    const std::string text = IniFile(iniPath).readString("Programm", "Webseite", "");
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
        return none;
    return url;
}

TFormUeber::TFormUeber(QWidget* parent) : QDialog(parent)
{
    ensureUiResources();
    setObjectName(QStringLiteral("FormUeber"));
    setWindowTitle(QStringLiteral("Über..."));
    setFont(windowFont());
    setFixedSize(360, 330);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    // The icon is loaded from the Qt resources, which relies on ensureUiResources having run at
    // the top of the constructor.
    icon->setPixmap(QIcon(QStringLiteral(":/icons/programm.svg")).pixmap(48, 48));
    icon->setGeometry(16, 16, 48, 48);

    auto* product = new QLabel(QStringLiteral("Tarvelo 2"), this);
    product->setObjectName(QStringLiteral("ProductName"));
    QFont big = font();
    big.setPixelSize(20);
    big.setBold(true);
    product->setFont(big);
    product->setGeometry(80, 14, 260, 28);

    // prepare replaces the whole text of this label, the "Version: " prefix included.
    Version_ = new QLabel(QStringLiteral("Version: "), this);
    Version_->setObjectName(QStringLiteral("Version"));
    Version_->setGeometry(80, 44, 120, 16);

    auto* date = new QLabel(QStringLiteral("Jul.  2021"), this);
    date->setObjectName(QStringLiteral("Datum"));
    date->setGeometry(200, 44, 140, 16);

    Link_ = new QLabel(this);
    Link_->setObjectName(QStringLiteral("Link"));
    Link_->setTextFormat(Qt::RichText);
    Link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With external opening off, linkActivated is the only path, and it opens the stored URL
    // rather than the href text.
    Link_->setOpenExternalLinks(false);
    Link_->setGeometry(80, 66, 260, 16);
    connect(Link_, &QLabel::linkActivated, this, [this] { QDesktopServices::openUrl(webPage_); });

    auto* terms = new QPlainTextEdit(this);
    terms->setObjectName(QStringLiteral("Nutzungsbedingungen"));
    terms->setReadOnly(true);
    terms->setPlainText(QString::fromUtf8(kTermsOfUse));
    terms->setGeometry(16, 92, 328, 190);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    ok->setGeometry(138, 292, 85, 28);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormUeber::prepare(const QString& version, const std::string& iniPath)
{
    Version_->setText(version);
    webPage_ = webPageAddress(iniPath);
    // Without a web page of the maker there is no link to show.
    Link_->setVisible(!webPage_.isEmpty());
    // Clearing removes a link left by an earlier call, so a dialog prepared again without a page
    // holds no old address.
    if (webPage_.isEmpty()) {
        Link_->clear();
        return;
    }
    // The label shows the display form and links the encoded form. Both are HTML-escaped, so a
    // quote or "<" in the address cannot break the anchor markup.
    const QString shown = webPage_.toDisplayString().toHtmlEscaped();
    Link_->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(QString::fromUtf8(webPage_.toEncoded()).toHtmlEscaped(), shown));
}

} // namespace tarvelo
