/*
 * Checks that makeMessageBox builds a QMessageBox with the given caption, text, icon and German
 * button labels. It also checks that line feed and carriage return pairs become single breaks.
 * Each case builds a box with no parent and reads it back through QMessageBox's own getters.
 */
#include "ui/platform/MessageBoxPrompter.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace tarvelo {
namespace {

// Sorted so the comparison does not depend on the order in which the box returns its buttons.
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
        // The expected labels are sorted the same way, so each row may list them in any order.
        QStringList expected = row.texts;
        expected.sort();
        EXPECT_EQ(buttonTexts(*box), expected);
        EXPECT_EQ(box->windowTitle(), QString("Tarvelo"));
        EXPECT_EQ(box->text(), QString::fromUtf8("Änderungen am Programm übernehmen?"));
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
    }
}

// A line feed with a carriage return is one line break on the screen, in
// either order; two of them leave one empty line.
TEST(MessageBoxTest, LineEndPairsAreOneBreak)
{
    const auto box = makeMessageBox("Tarvelo", "eins \n\rzwei \n\r\n\rdrei\r\nvier", PromptIcon::Information,
                                    PromptButtons::Ok, nullptr);
    // Trace: "\n\r" after "eins " becomes one "\n"; the doubled "\n\r\n\r" becomes "\n\n", one
    // empty line; "\r\n" before "vier" becomes "\n"; the blanks before each break stay.
    EXPECT_EQ(box->text(), QString("eins \nzwei \n\ndrei\nvier"));
}

} // namespace
} // namespace tarvelo
