#pragma once
// The Qt side of the machine loops' seams: Qt's event processing as the event
// pump, and the main window's job displays as the display sink.
#include "machine/display_sink.h"
#include "machine/event_pump.h"

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

#include <array>
#include <functional>
#include <utility>

namespace tarvelo {

// Handles the pending events once. `before` runs first (the main window brings
// the editing guards up to the job's flags there, since only inside the event
// processing can another handler see them).
class QtEventPump final : public EventPump {
public:
    explicit QtEventPump(std::function<void()> before = {}) : before_(std::move(before)) {}
    void processEvents() override
    {
        if (before_)
            before_();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

private:
    std::function<void()> before_;
};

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
