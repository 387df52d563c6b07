/*
 * Paints a borrowed image at the top left over a white fill, and turns mouse presses and releases
 * into signals that the panel pans with. Wheel events are taken here and do nothing.
 */
#include "ui/main_window/panels/PreviewImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace tarvelo {

PreviewImage::PreviewImage(QWidget* parent) : QWidget(parent)
{
    // Opaque: paintEvent covers every pixel itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewImage::setImage(const QImage* image)
{
    image_ = image;
    update();
}

void PreviewImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // A null pointer or a null image leaves the white fill alone.
    if (image_ && !image_->isNull())
        painter.drawImage(0, 0, *image_);
}

void PreviewImage::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit pressed();
}

void PreviewImage::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    emit released();
}

void PreviewImage::wheelEvent(QWheelEvent* event)
{
    // The wheel does not move the view.
    event->accept();
}

} // namespace tarvelo
