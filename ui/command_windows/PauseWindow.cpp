/*
 * Builds the pause window, a single time field in milliseconds between two labels. OK checks the
 * text, writes it as a pause command and closes.
 */
#include "ui/command_windows/PauseWindow.h"

#include "core/script_line.h"
#include "ui/widgets/KeyFilter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarvelo {

TFormPause::TFormPause(const CommandWindowServices& services, QWidget* parent)
    : CommandWindow(services, QStringLiteral(" Programmpause"), parent)
{
    setObjectName(QStringLiteral("FormPause"));
    auto* row = new QHBoxLayout(body());
    row->setContentsMargins(0, 0, 0, 0);
    pause_ = new QLineEdit(QStringLiteral("0"), body());
    pause_->setObjectName(QStringLiteral("EditPause"));
    pause_->setFixedWidth(90);
    row->addWidget(new QLabel(QStringLiteral("Zeit:"), body()));
    row->addWidget(pause_);
    row->addWidget(new QLabel(QStringLiteral("ms"), body()));
    row->addStretch(1);
    KeyFilter::install(pause_, okButton(), keys::digitsCommaMinus);
}

void TFormPause::resetForNew() { pause_->setText(QStringLiteral("0")); }

// A double click shows the line's H operand as the time.
void TFormPause::fill(const std::string& line) { pause_->setText(qs(operandText(line, 'H'))); }

void TFormPause::okClicked()
{
    const std::string time = ss(pause_->text());
    // On a refusal the window stays open with the typed time.
    if (refused(checkPause(time)))
        return;
    // The window closes after the write whatever the write returns.
    write(pauseCommand(time));
    close();
}

} // namespace tarvelo
