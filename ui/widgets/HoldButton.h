#pragma once
// A flat button that runs something while the mouse button is held on it:
// held() on the press, letGo() once on the release, and also when the pointer
// leaves it or the window loses focus before the release, so a lost release
// never leaves a motor running.
#include <QToolButton>

namespace tarvelo {

class HoldButton final : public QToolButton {
    Q_OBJECT
public:
    explicit HoldButton(const QString& caption, QWidget* parent = nullptr);
    bool holding() const { return holding_; }
    // Ends a hold as a release would (the window calls it when it loses focus
    // or is hidden); does nothing when not held.
    void letGoNow();

signals:
    void held();
    void letGo();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool holding_ = false;
};

} // namespace tarvelo
