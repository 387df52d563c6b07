/*
 * Sets the workpiece length and width and whether the outline is hidden. Every change is written
 * straight into the shared ZeroPointAndWorkpiece values as it is typed. OK only checks the two
 * sizes, asks for a preview redraw and accepts the dialog. Because the values were stored before
 * the click, a refused check or a closed window still leaves the typed texts in the shared values.
 */
#include "ui/command_windows/WorkpieceWindow.h"

#include "ui/widgets/KeyFilter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarvelo {

TFormWerkstueck::TFormWerkstueck(ZeroPointAndWorkpiece& values, Prompter& prompter,
                                 DialogPreview& preview, QWidget* parent)
    : ToolWindow(QStringLiteral(" Werkstückmaße"), parent), values_(values), prompter_(prompter),
      preview_(preview)
{
    setObjectName(QStringLiteral("FormWerkstueck"));
    ok_ = addButton(QStringLiteral("OK"));
    ok_->setObjectName(QStringLiteral("OK"));
    auto* grid = new QGridLayout(body());
    grid->setContentsMargins(0, 0, 0, 0);
    // The fields start from the shared values as they stand when the window is built.
    laenge_ = new QLineEdit(qs(values.werkstueckLaenge), body());
    laenge_->setObjectName(QStringLiteral("EditLaenge"));
    breite_ = new QLineEdit(qs(values.werkstueckBreite), body());
    breite_->setObjectName(QStringLiteral("EditBreite"));
    int r = 0;
    // Both rows get the same width, key filter and layout. Enter in either field clicks OK, and
    // the allowed keys are digits and comma, with no minus.
    for (const auto& [label, edit] : {std::pair{"Länge:", laenge_}, std::pair{"Breite:", breite_}}) {
        edit->setFixedWidth(70);
        KeyFilter::install(edit, ok_, keys::digitsComma);
        grid->addWidget(new QLabel(QString::fromUtf8(label), body()), r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(new QLabel(QStringLiteral("mm"), body()), r, 2);
        ++r;
    }
    hidden_ = new QCheckBox(QStringLiteral("Nicht anzeigen"), body());
    hidden_->setObjectName(QStringLiteral("NichtAnzeigen"));
    hidden_->setChecked(values.werkstueckNichtAnzeigen);
    grid->addWidget(hidden_, r, 0, 1, 3);

    // The text is stored without a check; checkWorkpiece runs only at OK.
    connect(laenge_, &QLineEdit::textChanged, this,
            [this](const QString& t) { values_.werkstueckLaenge = ss(t); });
    connect(breite_, &QLineEdit::textChanged, this,
            [this](const QString& t) { values_.werkstueckBreite = ss(t); });
    connect(hidden_, &QCheckBox::toggled, this,
            [this](bool on) { values_.werkstueckNichtAnzeigen = on; });
    connect(ok_, &QPushButton::clicked, this, [this] { okClicked(); });
}

void TFormWerkstueck::okClicked()
{
    // The preview outlines the workpiece in whole millimetres.
    if (refused(prompter_, checkWorkpiece(ss(laenge_->text()), ss(breite_->text()))))
        return;
    // The redraw reads the shared values, which by now hold the checked texts.
    preview_.neuZeichnen();
    done(QDialog::Accepted);
}

} // namespace tarvelo
