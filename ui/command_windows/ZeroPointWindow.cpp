/*
 * Edits where the zero point lies on the table and whether its marker shows. Each text field
 * drives an UpDown, and the up-down's position goes into the shared values on every text change.
 * Letting go of an arrow or the check box asks the preview to redraw with background. OK checks
 * both coordinates against the view limits and saves them with the visibility to the settings
 * file; Reset sets both to 5 and resets the view. load and showEvent bring the controls in line
 * with the stored or shared values.
 */
#include "ui/command_windows/ZeroPointWindow.h"

#include "core/file_error.h"
#include "core/prompter.h"
#include "preview/view_rules.h"
#include "ui/widgets/KeyFilter.h"
#include "ui/widgets/UpDown.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvelo {

TFormNullpunkt::TFormNullpunkt(ZeroPointAndWorkpiece& values, Prompter& prompter,
                               DialogPreview& preview, std::string iniPath, QWidget* parent)
    : ToolWindow(QStringLiteral(" Werkstücknullpunkt"), parent), values_(values),
      prompter_(prompter), preview_(preview), iniPath_(std::move(iniPath))
{
    setObjectName(QStringLiteral("FormNullpunkt"));
    ok_ = addButton(QStringLiteral(" OK"));
    ok_->setObjectName(QStringLiteral("OK"));
    reset_ = addButton(QStringLiteral("Reset"));
    reset_->setObjectName(QStringLiteral("Reset"));

    auto* outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(QStringLiteral(" Tischkoordinaten "), body());
    group->setStyleSheet(QStringLiteral("QGroupBox { color: #0000ff; }"));
    auto* grid = new QGridLayout(group);
    // Each field starts from the shared value, and its up-down has a fixed range: X 0 to 500, Y
    // -100 to 250.
    x_ = new QLineEdit(QString::number(values.nullPunktX), group);
    x_->setObjectName(QStringLiteral("Edit1"));
    y_ = new QLineEdit(QString::number(values.nullPunktY), group);
    y_->setObjectName(QStringLiteral("Edit2"));
    upDownX_ = new UpDown(x_, 0, 500, values.nullPunktX, group);
    upDownX_->setObjectName(QStringLiteral("UpDown1"));
    upDownY_ = new UpDown(y_, -100, 250, values.nullPunktY, group);
    upDownY_->setObjectName(QStringLiteral("UpDown2"));
    int r = 0;
    // Both rows get the same width and layout. Since only digits can be typed, a negative Y is
    // never typed and comes through the up-down.
    for (const auto& [label, edit, upDown] :
         {std::tuple{"X =", x_, upDownX_}, std::tuple{"Y =", y_, upDownY_}}) {
        edit->setFixedWidth(50);
        // Digits only; Enter is not taken.
        KeyFilter::install(edit, nullptr, keys::digits);
        grid->addWidget(new QLabel(QString::fromUtf8(label), group), r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(upDown, r, 2);
        ++r;
    }
    outer->addWidget(group);
    visible_ = new QCheckBox(QStringLiteral("Sichtbar"), body());
    visible_->setObjectName(QStringLiteral("Sichtbar"));
    visible_->setChecked(values.nullPunktAnzeigen);
    outer->addWidget(visible_);

    // The preview reads the up-down positions whenever it draws.
    connect(x_, &QLineEdit::textChanged, this, [this] { values_.nullPunktX = upDownX_->position(); });
    connect(y_, &QLineEdit::textChanged, this, [this] { values_.nullPunktY = upDownY_->position(); });
    connect(visible_, &QCheckBox::toggled, this, [this](bool on) { values_.nullPunktAnzeigen = on; });
    // Letting go of an arrow or the check box shows the new place at once.
    for (UpDown* u : {upDownX_, upDownY_})
        connect(u, &UpDown::released, this, [this] { preview_.redrawWithBackground(); });
    // setChecked in load or showEvent raises toggled but not released, so it stores the visibility
    // without a redraw.
    connect(visible_, &QCheckBox::released, this, [this] { preview_.redrawWithBackground(); });
    connect(ok_, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(reset_, &QPushButton::clicked, this, [this] { resetClicked(); });
}

// Setting the texts raises textChanged, so the shared values follow the up-down positions, and the
// check box's toggled stores the visibility.
void TFormNullpunkt::load(const ZeroPointSettings& stored)
{
    x_->setText(qs(stored.x));
    y_->setText(qs(stored.y));
    visible_->setChecked(stored.visible);
}

void TFormNullpunkt::showEvent(QShowEvent* event)
{
    ToolWindow::showEvent(event);
    if (upDownX_->position() != values_.nullPunktX)
        upDownX_->setPosition(values_.nullPunktX);
    if (upDownY_->position() != values_.nullPunktY)
        upDownY_->setPosition(values_.nullPunktY);
    visible_->setChecked(values_.nullPunktAnzeigen);
}

void TFormNullpunkt::okClicked()
{
    // What the next start could not read back is refused rather than stored.
    if (refused(prompter_, checkZeroCoordinate("X", ss(x_->text()), view::kZeroXMin, view::kZeroXMax)) ||
        refused(prompter_, checkZeroCoordinate("Y", ss(y_->text()), view::kZeroYMin, view::kZeroYMax)))
        return;
    try {
        // The field texts are saved as they stand, not the up-down positions.
        saveZeroPoint(iniPath_, {ss(x_->text()), ss(y_->text()), visible_->isChecked()});
    } catch (const FileError& e) {
        // Stays open: the user may close it by its close box and keep the place unsaved.
        prompter_.ask("Tarvelo!", e.what(), PromptIcon::Error, PromptButtons::Ok);
        return;
    }
    done(QDialog::Accepted);
}

void TFormNullpunkt::resetClicked()
{
    // Setting the texts raises textChanged, so the shared values follow before resetView. The
    // settings file keeps its old values until OK.
    x_->setText(QStringLiteral("5"));
    y_->setText(QStringLiteral("5"));
    preview_.resetView();
}

} // namespace tarvelo
