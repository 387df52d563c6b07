#include "ui/command_windows/RemarkWindow.h"

#include "core/script_line.h"
#include "ui/widgets/KeyFilter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace tarvelo {

TFormREM::TFormREM(const CommandWindowServices& services, QWidget* parent)
    : CommandWindow(services, QStringLiteral(" Bemerkung"), parent)
{
    setObjectName(QStringLiteral("FormREM"));
    auto* row = new QHBoxLayout(body());
    row->setContentsMargins(0, 0, 0, 0);
    text_ = new QLineEdit(body());
    text_->setObjectName(QStringLiteral("EditText"));
    text_->setMinimumWidth(360);
    row->addWidget(new QLabel(QStringLiteral("Text:"), body()));
    row->addWidget(text_);
    // A pasted line break would split the script line in the file.
    text_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[^\\r\\n]*")), text_));
    // Every key is typed; Enter does nothing here.
    KeyFilter::install(text_, nullptr, nullptr);
}

void TFormREM::resetForNew() { text_->clear(); }

void TFormREM::fill(const std::string& line) { text_->setText(qs(remarkText(line))); }

void TFormREM::focusedOnShowing(QWidget* field)
{
    // The caret at the end of the text, nothing selected: typing adds to it.
    if (field == text_) {
        text_->deselect();
        text_->end(false);
    }
}

void TFormREM::okClicked()
{
    const std::string text = ss(text_->text());
    if (refused(checkRemark(text)))
        return;
    write(remarkCommand(text));
    close();
}

} // namespace tarvelo
