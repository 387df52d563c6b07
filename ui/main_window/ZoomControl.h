#pragma once
// The preview's zoom: the zoom bar under the command buttons, its context
// menu of factors, and the floating toolbar's copy of the bar kept in step.
// The mouse wheel does not move the bar.
#include <QObject>

class QSlider;

namespace tarvelo {

class PreviewPanel;
class TFormToolbar;

class ZoomControl final : public QObject {
    Q_OBJECT
public:
    // bar: the window's zoom bar ("TrackBarZoom"); a move of it zooms panel.
    ZoomControl(QSlider& bar, PreviewPanel& panel, QObject* parent);

    // The floating toolbar, made after the window: its bar moves this one,
    // and this one's moves show on it.
    void attachToolbar(TFormToolbar* toolbar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeMenu();
    void zoomChanged(int zoom);

    QSlider& bar_;
    PreviewPanel& panel_;
    TFormToolbar* toolbar_ = nullptr;
};

} // namespace tarvelo
