#pragma once
// The floating toolbar: a small window that stays on top and carries a copy of
// the main window's four button rows and of its zoom bar. The buttons share the
// main window's command actions; the zoom bar only reports what the user does.
#include <QWidget>

class QSlider;
class QToolButton;

namespace tarvelo {

class CommandActions;

class TFormToolbar : public QWidget {
    Q_OBJECT
public:
    TFormToolbar(CommandActions& actions, QWidget* parent = nullptr);

    QToolButton* button(const QString& name) const;
    QSlider* zoomBar() const { return TrackBarZoom_; }

public slots:
    // Follows the main zoom bar; emits nothing back.
    void setZoom(int position);

signals:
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
