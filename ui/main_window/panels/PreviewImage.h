#pragma once
// The preview picture Image1: shows an image that the main window owns and
// draws into, and reports presses and releases of any mouse button.
#include <QImage>
#include <QWidget>

namespace tarvelo {

class PreviewImage : public QWidget {
    Q_OBJECT
public:
    explicit PreviewImage(QWidget* parent = nullptr);
    // The image shown; owned by the caller, nullptr shows nothing.
    void setImage(const QImage* image);

signals:
    void pressed();
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    const QImage* image_ = nullptr;
};

} // namespace tarvelo
