/*
 * Shows Prompter questions as modal QMessageBoxes. The prompt's icon and button set are mapped to
 * Qt values, the line ends are normalised, and the buttons get German captions. ask maps the
 * clicked button back to a PromptAnswer, and closing the box falls back to the set's escape
 * answer.
 */
#include "ui/platform/MessageBoxPrompter.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <memory>
#include <utility>

namespace tarvelo {
namespace {

QMessageBox::Icon toIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Question: return QMessageBox::Question;
    case PromptIcon::Error: return QMessageBox::Critical;
    case PromptIcon::None: return QMessageBox::NoIcon;
    }
    // This is reached only for a value outside the enum's cases.
    return QMessageBox::NoIcon;
}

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

std::unique_ptr<QMessageBox> makeMessageBox(const std::string& caption, const std::string& text,
                                           PromptIcon icon, PromptButtons buttons, QWidget* parent)
{
    // The texts end their lines the old way, line feed and carriage return, or
    // carriage return and line feed; the box would show each pair as two breaks.
    QString shown = QString::fromStdString(text);
    // The order matters: replacing lone carriage returns first would turn "\r\n" into two breaks.
    // "a\r\nb" and "a\n\rb" both end up as "a\nb".
    shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    auto box = std::make_unique<QMessageBox>(toIcon(icon), QString::fromStdString(caption), shown,
                                             toButtons(buttons), parent);
    // Plain text, so the box does not read characters in the text as markup.
    box->setTextFormat(Qt::PlainText);
    // The program speaks German whatever the desktop's language: the buttons too.
    const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
        {QMessageBox::Yes, "Ja"}, {QMessageBox::No, "Nein"},
        {QMessageBox::Cancel, "Abbrechen"}, {QMessageBox::Ok, "OK"}};
    // button() is null for buttons that are not part of this set, and those are skipped.
    for (const auto& [which, label] : captions)
        if (QAbstractButton* button = box->button(which))
            button->setText(QString::fromUtf8(label));
    return box;
}

PromptAnswer MessageBoxPrompter::ask(const std::string& caption, const std::string& text,
                                     PromptIcon icon, PromptButtons buttons)
{
    const auto box = makeMessageBox(caption, text, icon, buttons, parent_);
    // exec blocks until the box closes and returns the clicked standard button. Any other result
    // falls to escapeAnswer, for example No for a Yes/No box.
    switch (box->exec()) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    case QMessageBox::Cancel: return PromptAnswer::Cancel;
    default: return escapeAnswer(buttons);
    }
}

} // namespace tarvelo
