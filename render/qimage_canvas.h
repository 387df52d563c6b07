#pragma once
// The preview canvas on a QImage, drawn with QPainter and antialiasing off, so
// every pixel lies where the preview pass puts it. Also keeps the background copy.
#include "preview/canvas.h"
#include "render/stroke_stamps.h"

#include <QImage>
#include <QPainter>

#include <memory>

namespace tarvelo {

class QImageCanvas : public Canvas {
public:
    QImageCanvas(int width, int height);
    ~QImageCanvas() override;

    // A new white picture of that size; the kept copy is dropped.
    void resize(int width, int height);
    // The picture as drawn so far (ends the current painting).
    const QImage& image();
    // The kept background copy (null until keepCopy, and after dropCopy).
    const QImage& keptCopy() const { return kept_; }
    void dropCopy() { kept_ = QImage(); }

    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    void setPenColor(Rgb color) override;
    void setPenWidth(int width) override;
    void setBrushColor(Rgb color) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void rectangle(int x1, int y1, int x2, int y2) override;
    void ellipse(int x1, int y1, int x2, int y2) override;
    void floodFill(int x, int y, Rgb border) override;
    void keepCopy() override;
    void restoreCopy() override;

private:
    QPainter& painter();
    // The painter with the pen as last set: a pen change only takes effect at
    // the next stroke, so a colour and a width set one after the other (or set
    // and set back between two strokes) cost one QPen at most.
    QPainter& strokingPainter();
    void endPainting();
    void applyPen();

    QImage image_;
    QImage kept_;
    std::unique_ptr<QPainter> painter_;
    Rgb penColor_ = colors::kBlack;
    int penWidth_ = 1;
    bool penPending_ = false; // the painter's pen differs from penColor_ / penWidth_
    QColor brushColor_{Qt::white};
    QPoint pen_{0, 0};
    StrokeStamps stamps_; // the wide strokes
};

} // namespace tarvelo
