#pragma once
// The floating toolbar: a small window that stays on top and carries a copy of
// the main window's four button rows and of its zoom bar. It only reports what
// the user does; the main window acts on it.
#include <QWidget>

class QSlider;
class QToolButton;

namespace tarvelo {

class TFormToolbar : public QWidget {
    Q_OBJECT
public:
    explicit TFormToolbar(QWidget* parent = nullptr);

    QToolButton* button(const QString& name) const;
    QSlider* zoomBar() const { return TrackBarZoom_; }

public slots:
    // Follows the main zoom bar; emits nothing back.
    void setZoom(int position);
    // Follows the enabled state of the main window's stop button.
    void setAbortEnabled(bool enabled);

signals:
    // A copy was clicked: the main window clicks its own button of that name.
    void buttonClicked(const QString& name);
    // The user moved this zoom bar.
    void zoomMoved(int position);
    // The user closed the window with its close box.
    void closedByUser();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QSlider* TrackBarZoom_ = nullptr;
    bool centred_ = false;
};

} // namespace tarvelo
