#pragma once
// The prompter of the running program: a modal QMessageBox.
#include "core/prompter.h"

#include <memory>
#include <string>

class QMessageBox;
class QWidget;

namespace tarvelo {

// The box ask() shows, not yet shown: caption, text, icon and the buttons with
// their German captions ("Ja", "Nein", "Abbrechen", "OK").
std::unique_ptr<QMessageBox> makeMessageBox(const std::string& caption, const std::string& text,
                                           PromptIcon icon, PromptButtons buttons, QWidget* parent);

class MessageBoxPrompter final : public Prompter {
public:
    explicit MessageBoxPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    // The window the boxes are centred on; nullptr centres them on the screen.
    void setParent(QWidget* parent) { parent_ = parent; }
    PromptAnswer ask(const std::string& caption, const std::string& text, PromptIcon icon,
                     PromptButtons buttons) override;

private:
    QWidget* parent_;
};

} // namespace tarvelo
