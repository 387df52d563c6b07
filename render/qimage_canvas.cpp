#include "render/qimage_canvas.h"

#include <QPen>

#include <cstdlib>
#include <cstring>

#include <vector>

namespace tarvelo {

namespace {

QColor toQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

// Right and bottom edge excluded: the box covers x1..x2-1, y1..y2-1. A QRect
// stroked with a 1-pixel pen covers one pixel more than its width and height,
// so the stroked QRect is one pixel smaller than the box.
QRect strokeBox(int x1, int y1, int x2, int y2)
{
    return QRect(QPoint(x1, y1), QPoint(x2 - 2, y2 - 2)).normalized();
}

} // namespace

QImageCanvas::QImageCanvas(int width, int height)
{
    resize(width, height);
}

QImageCanvas::~QImageCanvas() = default;

void QImageCanvas::resize(int width, int height)
{
    endPainting();
    image_ = QImage(width, height, QImage::Format_RGB32);
    image_.fill(Qt::white);
    kept_ = QImage();
}

const QImage& QImageCanvas::image()
{
    endPainting();
    return image_;
}

QPainter& QImageCanvas::painter()
{
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&image_);
        painter_->setRenderHint(QPainter::Antialiasing, false);
        applyPen();
        painter_->setBrush(brushColor_);
    }
    return *painter_;
}

QPainter& QImageCanvas::strokingPainter()
{
    QPainter& p = painter();
    if (penPending_)
        applyPen();
    return p;
}

void QImageCanvas::endPainting()
{
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

void QImageCanvas::applyPen()
{
    penPending_ = false;
    if (!painter_)
        return;
    // Wide pens have round ends and joins, so a chain of short segments (an arc)
    // draws as one smooth stroke.
    QPen pen(toQColor(penColor_), penWidth_, Qt::SolidLine,
             penWidth_ > 1 ? Qt::RoundCap : Qt::SquareCap, Qt::RoundJoin);
    painter_->setPen(pen);
}

void QImageCanvas::setPenColor(Rgb color)
{
    if (color == penColor_)
        return;
    penColor_ = color;
    penPending_ = true;
}

void QImageCanvas::setPenWidth(int width)
{
    width = std::max(width, 1);
    if (width == penWidth_)
        return;
    penWidth_ = width;
    penPending_ = true;
}

void QImageCanvas::setBrushColor(Rgb color)
{
    brushColor_ = toQColor(color);
    if (painter_)
        painter_->setBrush(brushColor_);
}

void QImageCanvas::moveTo(int x, int y) { pen_ = QPoint(x, y); }

void QImageCanvas::lineTo(int x, int y)
{
    const QPoint to(x, y);
    // A wide stroke of a few hundred pixels at most (every segment of a
    // traced arc, every side of a pocket) from its stamp once it comes again;
    // a thin one, a new one, and a long one whose stamp would be as large as
    // itself, by QPainter (into the same pixels: the painter writes at once).
    constexpr int kStampedReach = 512;
    const bool stampable =
        penWidth_ > 1 && std::abs(x - pen_.x()) <= kStampedReach && std::abs(y - pen_.y()) <= kStampedReach;
    if (!stampable ||
        !stamps_.stroke(image_, pen_.x(), pen_.y(), x, y, penWidth_, qRgb(penColor_.r, penColor_.g, penColor_.b)))
        strokingPainter().drawLine(pen_, to);
    pen_ = to;
}

void QImageCanvas::rectangle(int x1, int y1, int x2, int y2)
{
    QPainter& p = strokingPainter();
    p.fillRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)).normalized(), brushColor_);
    p.setBrush(Qt::NoBrush);
    p.drawRect(strokeBox(x1, y1, x2, y2));
    p.setBrush(brushColor_);
}

void QImageCanvas::ellipse(int x1, int y1, int x2, int y2)
{
    strokingPainter().drawEllipse(strokeBox(x1, y1, x2, y2));
}

// QPainter has no flood fill, so this one works on the pixels: a scanline fill
// with an explicit stack (no recursion, so a large area cannot overflow the call
// stack) and a visited map, since the brush may have any colour.
void QImageCanvas::floodFill(int x, int y, Rgb border)
{
    endPainting();
    const int w = image_.width();
    const int h = image_.height();
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    const QRgb borderPixel = qRgb(border.r, border.g, border.b);
    const QRgb fillPixel = brushColor_.rgb();
    auto row = [this](int yy) { return reinterpret_cast<QRgb*>(image_.scanLine(yy)); };
    const auto isBorder = [&](const QRgb* line, int xx) { return (line[xx] & 0xFFFFFF) == (borderPixel & 0xFFFFFF); };
    if (isBorder(row(y), x))
        return;

    // Every point looked at lies inside the image: its coordinates are not negative.
    const auto index = [w](int xx, int yy) {
        return static_cast<std::size_t>(yy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(xx);
    };
    std::vector<bool> visited(index(0, h), false);
    const auto seen = [&](int xx, int yy) { return visited[index(xx, yy)]; };
    std::vector<QPoint> stack{QPoint(x, y)};
    while (!stack.empty()) {
        const QPoint seed = stack.back();
        stack.pop_back();
        QRgb* line = row(seed.y());
        if (seen(seed.x(), seed.y()) || isBorder(line, seed.x()))
            continue;
        int left = seed.x();
        while (left > 0 && !isBorder(line, left - 1) && !seen(left - 1, seed.y()))
            --left;
        int right = seed.x();
        while (right < w - 1 && !isBorder(line, right + 1) && !seen(right + 1, seed.y()))
            ++right;
        for (int xx = left; xx <= right; ++xx) {
            line[xx] = fillPixel;
            visited[index(xx, seed.y())] = true;
        }
        for (const int ny : {seed.y() - 1, seed.y() + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            const QRgb* next = row(ny);
            // One seed per run of open pixels next to this span.
            bool inRun = false;
            for (int xx = left; xx <= right; ++xx) {
                const bool open = !isBorder(next, xx) && !seen(xx, ny);
                if (open && !inRun)
                    stack.emplace_back(xx, ny);
                inRun = open;
            }
        }
    }
}

void QImageCanvas::keepCopy()
{
    endPainting();
    kept_ = image_.copy();
}

void QImageCanvas::restoreCopy()
{
    if (kept_.isNull())
        return;
    endPainting();
    if (image_.size() == kept_.size() && image_.format() == kept_.format() &&
        image_.bytesPerLine() == kept_.bytesPerLine()) {
        // Into the picture's own pixels: a full pass allocates no new picture.
        std::memcpy(image_.bits(), kept_.constBits(), static_cast<std::size_t>(kept_.sizeInBytes()));
        return;
    }
    image_ = kept_.copy();
}

} // namespace tarvelo
