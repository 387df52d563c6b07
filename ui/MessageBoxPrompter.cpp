/*
 * Answers prompts with a QMessageBox. The icon and button set are translated to Qt values, the box
 * runs modally over parent_ as plain text, and the pressed button comes back as a PromptAnswer.
 */
#include "ui/MessageBoxPrompter.h"

#include <QMessageBox>

namespace tarvelo {
namespace {

// An icon value outside the listed cases gets no icon.
QMessageBox::Icon toIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Question: return QMessageBox::Question;
    case PromptIcon::Error: return QMessageBox::Critical;
    case PromptIcon::None: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// A button value outside the listed cases gets a single Ok button.
QMessageBox::StandardButtons toButtons(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok: return QMessageBox::Ok;
    case PromptButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case PromptButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// Closing the box without a button counts as the most cautious answer offered.
PromptAnswer escapeAnswer(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok: return PromptAnswer::Ok;
    case PromptButtons::YesNo: return PromptAnswer::No;
    case PromptButtons::YesNoCancel:
    case PromptButtons::OkCancel: return PromptAnswer::Cancel;
    }
    return PromptAnswer::Cancel;
}

} // namespace

PromptAnswer MessageBoxPrompter::ask(const std::string& caption, const std::string& text,
                                     PromptIcon icon, PromptButtons buttons)
{
    QMessageBox box(toIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    toButtons(buttons), parent_);
    // Plain text shows a message containing '<' or '&', such as a path or an exception text,
    // literally instead of as markup.
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    case QMessageBox::Cancel: return PromptAnswer::Cancel;
    // Any result other than the four buttons falls back to escapeAnswer for the button set; for
    // example, a YesNo box gives No and an Ok box gives Ok.
    default: return escapeAnswer(buttons);
    }
}

} // namespace tarvelo
