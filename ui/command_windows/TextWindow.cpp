/*
 * Adds or edits a text engraving line. The window has a text field and three whole-number fields
 * for height, depth and spacing, each paired with an UpDown that has its own range. fill parses
 * the numbers from the line and sets them through the up-downs. The height is corrected when it
 * loses the field, and the depth is corrected whenever the depth or spacing text changes.
 * okClicked checks all four values together, writes them as typed and asks for a full preview
 * redraw.
 */
#include "ui/command_windows/TextWindow.h"

#include "core/numbers.h"
#include "core/script_line.h"
#include "ui/widgets/KeyFilter.h"
#include "ui/widgets/UpDown.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>

namespace tarvelo {

namespace {

// Clamps values outside the int range to INT_MIN or INT_MAX before narrowing; 5000000000 becomes
// 2147483647.
int wholeNumber(const std::string& text)
{
    const long long value = parseInteger(text);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace

TFormText::TFormText(const CommandWindowServices& services, QWidget* parent)
    : CommandWindow(services, QStringLiteral("Text  (Normschrift ~ DIN 6776)"), parent)
{
    setObjectName(QStringLiteral("FormText"));
    okButton()->setObjectName(QStringLiteral("ColorButton1"));
    cancelButton()->setObjectName(QStringLiteral("ColorButton2"));
    auto* outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);

    auto* group = new QGroupBox(QStringLiteral(" Text "), body());
    auto* groupLayout = new QVBoxLayout(group);
    text_ = new QLineEdit(QStringLiteral("Test"), group);
    text_->setObjectName(QStringLiteral("EditText"));
    text_->setMinimumWidth(320);
    // Only the text field gets the larger bold font; the number fields keep the window font.
    QFont large = text_->font();
    large.setPixelSize(18);
    large.setBold(true);
    text_->setFont(large);
    // Typed and pasted text keep to the characters of the lettering; a double
    // quote would end the text inside the line.
    KeyFilter::install(text_, okButton(), isTextCharacter);
    groupLayout->addWidget(text_);
    outer->addWidget(group);

    auto* grid = new QGridLayout;
    // Each row gives the field's start text and its up-down's range. std::stoi also turns the
    // start text into the up-down's first position, so it has to be a number inside the range; the
    // height starts at 10 within 8 to 100.
    const struct {
        const char* label;
        const char* field;
        const char* upDown;
        const char* text;
        int low, high;
    } rows[] = {
        {"Schrifthöhe:", "EditHoehe", "UpDown1", "10", 8, 100},
        {"Zustellen (Tiefe):", "EditZustellen", "UpDown2", "1", 1, 100},
        {"Zeichenabstand:", "EditAbstand", "UpDown3", "2", 0, 100},
    };
    QLineEdit* edits[3];
    UpDown* upDowns[3];
    for (int i = 0; i < 3; ++i) {
        const auto& row = rows[i];
        auto* edit = new QLineEdit(QString::fromUtf8(row.text), body());
        edit->setObjectName(QString::fromUtf8(row.field));
        edit->setFixedWidth(50);
        KeyFilter::install(edit, okButton(), keys::digits);
        auto* upDown = new UpDown(edit, row.low, row.high, std::stoi(row.text), body());
        upDown->setObjectName(QString::fromUtf8(row.upDown));
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), body()), i, 0);
        grid->addWidget(edit, i, 1);
        grid->addWidget(upDown, i, 2);
        grid->addWidget(new QLabel(QStringLiteral("mm"), body()), i, 3);
        edits[i] = edit;
        upDowns[i] = upDown;
    }
    // Column 4 takes the spare width, so the label, field, arrows and "mm" columns stay packed at
    // the left.
    grid->setColumnStretch(4, 1);
    outer->addLayout(grid);
    height_ = edits[0];
    depth_ = edits[1];
    spacing_ = edits[2];
    upDown1_ = upDowns[0];
    upDown2_ = upDowns[1];
    upDown3_ = upDowns[2];

    // Only the height field goes through this window's event filter; depth and spacing are checked
    // through textChanged instead.
    height_->installEventFilter(this);
    // A change of the depth or of the spacing checks the depth.
    connect(depth_, &QLineEdit::textChanged, this, [this] { checkDepth(); });
    connect(spacing_, &QLineEdit::textChanged, this, [this] { checkDepth(); });
}

void TFormText::resetForNew() { text_->clear(); }

void TFormText::fill(const std::string& line)
{
    // All three numbers are parsed before any field changes, so a parse that throws leaves the
    // window as it was.
    const int height = wholeNumber(operandText(line, 'H'));
    const int depth = wholeNumber(operandText(line, 'Z'));
    const int spacing = wholeNumber(operandText(line, 'A'));
    text_->setText(qs(quotedText(line)));
    upDown1_->setPosition(height);
    upDown2_->setPosition(depth);
    upDown3_->setPosition(spacing);
}

void TFormText::focusedOnShowing(QWidget* field)
{
    // The caret at the end of the text, nothing selected: typing adds to it.
    if (field == text_) {
        text_->deselect();
        text_->end(false);
    }
}

bool TFormText::eventFilter(QObject* watched, QEvent* event)
{
    // The height is corrected only when the field is left, so a partly typed value such as "1" on
    // the way to "12" is not corrected at each key.
    if (watched == height_ && leavesField(watched, event)) {
        // correctedTextHeight returns a value only when the text needs a change, and the caret is
        // then put at the end of the new text.
        if (const auto corrected = correctedTextHeight(ss(height_->text()))) {
            height_->setText(qs(*corrected));
            height_->end(false);
        }
    }
    // The event is always passed on, so the base window's own filtering still sees it.
    return CommandWindow::eventFilter(watched, event);
}

// setText on the depth field raises textChanged again, so this method runs once more with the
// corrected text.
void TFormText::checkDepth()
{
    if (const auto corrected = correctedTextDepth(ss(depth_->text()))) {
        depth_->setText(qs(*corrected));
        depth_->end(false);
    }
}

void TFormText::okClicked()
{
    const std::string text = ss(text_->text());
    const std::string height = ss(height_->text());
    const std::string depth = ss(depth_->text());
    const std::string spacing = ss(spacing_->text());
    // The four texts are checked together against the machine settings; a refusal returns and
    // keeps the window open.
    if (refused(checkText(services_.settings, text, height, depth, spacing)))
        return;
    // The numbers are written as they stand in their fields.
    write(textCommand(text, height, depth, spacing));
    // A text line is not drawn at once as the moves are; the whole preview is redrawn, for added
    // and edited lines alike.
    services_.preview.neuZeichnen();
    close();
}

} // namespace tarvelo
