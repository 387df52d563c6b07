#include "ui/MessageBoxPrompter.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace tarvelo {
namespace {

QStringList buttonTexts(const QMessageBox& box)
{
    QStringList texts;
    for (QAbstractButton* button : box.buttons())
        texts << button->text();
    texts.sort();
    return texts;
}

TEST(MessageBoxTest, ButtonsSpeakGermanWithCaptionTextAndIcon)
{
    const struct {
        PromptButtons buttons;
        QStringList texts;
    } rows[] = {
        {PromptButtons::Ok, {"OK"}},
        {PromptButtons::YesNo, {"Ja", "Nein"}},
        {PromptButtons::YesNoCancel, {"Abbrechen", "Ja", "Nein"}},
        {PromptButtons::OkCancel, {"Abbrechen", "OK"}},
    };
    for (const auto& row : rows) {
        const auto box = makeMessageBox("Tarvelo", "Änderungen am Programm übernehmen?", PromptIcon::Warning,
                                        row.buttons, nullptr);
        QStringList expected = row.texts;
        expected.sort();
        EXPECT_EQ(buttonTexts(*box), expected);
        EXPECT_EQ(box->windowTitle(), QString("Tarvelo"));
        EXPECT_EQ(box->text(), QString::fromUtf8("Änderungen am Programm übernehmen?"));
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
    }
}

} // namespace
} // namespace tarvelo
