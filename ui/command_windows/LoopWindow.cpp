/*
 * Builds the loop window: two line-number fields, "Von" and "Bis", in one group, and a count field
 * with an up-down control in another. Typing in the count field is corrected as it happens. OK has
 * checkLoop validate all three against the editor's line count and hand back padded line numbers.
 * Those numbers are written back into the fields and into the loop command. After the write the
 * window triggers a full preview pass and closes.
 */
#include "ui/command_windows/LoopWindow.h"

#include "core/script_line.h"
#include "ui/widgets/KeyFilter.h"
#include "ui/widgets/UpDown.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarvelo {

namespace {

QLabel* maroonN(QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("N"), parent);
    label->setStyleSheet(QStringLiteral("color: #800000;"));
    return label;
}

QGroupBox* blueGroup(const QString& caption, QWidget* parent)
{
    auto* group = new QGroupBox(caption, parent);
    group->setStyleSheet(QStringLiteral("QGroupBox { color: #0000ff; }"));
    return group;
}

} // namespace

TFormWiederhol::TFormWiederhol(const CommandWindowServices& services, QWidget* parent)
    : CommandWindow(services, QStringLiteral(" Programmschleife"), parent)
{
    setObjectName(QStringLiteral("FormWiederhol"));
    auto* row = new QHBoxLayout(body());
    row->setContentsMargins(0, 0, 0, 0);

    QGroupBox* lines = blueGroup(QStringLiteral(" Zeile "), body());
    auto* grid = new QGridLayout(lines);
    von_ = new QLineEdit(QStringLiteral("001"), lines);
    von_->setObjectName(QStringLiteral("EditZeileA"));
    bis_ = new QLineEdit(QStringLiteral("000"), lines);
    bis_->setObjectName(QStringLiteral("EditZeileB"));
    int r = 0;
    // Both line fields get the same fixed width, bold maroon text, a caption and a maroon "N" in
    // front.
    for (const auto& [label, edit] : {std::pair{"Von:", von_}, std::pair{"Bis:", bis_}}) {
        edit->setFixedWidth(50);
        QFont bold = edit->font();
        bold.setBold(true);
        edit->setFont(bold);
        edit->setStyleSheet(QStringLiteral("color: #800000;"));
        grid->addWidget(new QLabel(QString::fromUtf8(label), lines), r, 0);
        grid->addWidget(maroonN(lines), r, 1);
        grid->addWidget(edit, r, 2);
        ++r;
    }
    row->addWidget(lines);

    QGroupBox* times = blueGroup(QStringLiteral(" Wie Oft "), body());
    auto* timesRow = new QHBoxLayout(times);
    count_ = new QLineEdit(QStringLiteral("1"), times);
    count_->setObjectName(QStringLiteral("EditWieOft"));
    count_->setFixedWidth(40);
    upDown_ = new UpDown(count_, 1, 99, 1, times);
    upDown_->setObjectName(QStringLiteral("UpDownWieOft"));
    timesRow->addWidget(count_);
    timesRow->addWidget(upDown_);
    row->addWidget(times, 0, Qt::AlignTop);

    // The two line fields and the count field share one key filter, which is given the OK button.
    for (QLineEdit* edit : {von_, bis_, count_})
        KeyFilter::install(edit, okButton(), keys::digitsCommaMinus);
    // When a correction is returned, setText fires this handler again, this time with the
    // corrected text.
    connect(count_, &QLineEdit::textChanged, this, [this] {
        if (const auto corrected = correctedLoopCount(ss(count_->text())))
            count_->setText(qs(*corrected));
    });
}

// Only the count goes back to "1"; the line numbers keep what they last held.
void TFormWiederhol::resetForNew() { count_->setText(QStringLiteral("1")); }

void TFormWiederhol::fill(const std::string& line)
{
    von_->setText(qs(operandText(line, 'A', 3)));
    bis_->setText(qs(operandText(line, 'B', 3)));
    count_->setText(qs(operandText(line, 'W')));
}

void TFormWiederhol::okClicked()
{
    // checkLoop fills padded only as an output; it is read just when there was no refusal.
    LoopLines padded;
    if (refused(checkLoop(ss(von_->text()), ss(bis_->text()), ss(count_->text()),
                          static_cast<std::size_t>(services_.editor.count()), padded)))
        return;
    // The padded numbers are shown in the fields, so the next opening starts from them.
    von_->setText(qs(padded.von));
    bis_->setText(qs(padded.bis));
    write(loopCommand(padded.von, padded.bis, ss(count_->text())));
    // A whole preview pass runs rather than drawing a single element, for a new or an edited loop
    // alike.
    services_.preview.neuZeichnen();
    close();
}

} // namespace tarvelo
