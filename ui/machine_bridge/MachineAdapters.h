#pragma once
// The Qt side of the machine loops' seams: the main window's job displays as
// the display sink. (The loops' event pump is the machine thread's command
// queue; no loop processes Qt's events.)
#include "machine/display_sink.h"

#include <QLabel>
#include <QWidget>

#include <array>

namespace tarvelo {

// The labels named "XWertSoll" ... "PauseIst" below root, looked up once.
class LabelDisplaySink final : public DisplaySink {
public:
    explicit LabelDisplaySink(QWidget* root)
    {
        for (Display d : kAllDisplays)
            labels_[displayIndex(d)] = root->findChild<QLabel*>(QString::fromUtf8(displayName(d)));
    }
    void show(Display display, const std::string& text) override
    {
        if (QLabel* label = labels_[displayIndex(display)])
            label->setText(QString::fromStdString(text));
    }

private:
    std::array<QLabel*, kDisplayCount> labels_{};
};

} // namespace tarvelo
