#pragma once
// The open and save dialogs of the file commands, as Qt file dialogs.
#include "core/file_commands.h"

class QWidget;

namespace tarvelo {

class QtFileChooser final : public FileChooser {
public:
    explicit QtFileChooser(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    std::optional<std::string> openFileName() override;
    std::optional<std::string> saveFileName() override;
    std::optional<std::string> exportFileName() override;
    std::optional<std::string> openGcodeFileName() override;

private:
    QWidget* parent_;
};

} // namespace tarvelo
