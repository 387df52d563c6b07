#pragma once
// The main window's status bar. A text that must always be read (which
// machine the program drives) stands whole at the left of the right-hand
// group, beside the job's displays; every other text gives way to it: a
// temporary message (a G-code file's notes, a hold) is shortened with "…" to
// the room left of that group, and the notes at the left end are cut at need.
#include <QStatusBar>

#include <vector>

class QLabel;

namespace tarvelo {

class StatusBar final : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    // A text shown whole at all times, also while a temporary message shows;
    // the first of the permanent widgets. Add it before the others.
    void addWhole(QLabel* label);

protected:
    void paintEvent(QPaintEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    std::vector<QLabel*> whole_;
};

} // namespace tarvelo
