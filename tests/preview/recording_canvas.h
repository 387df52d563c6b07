#pragma once
// A canvas that keeps every drawing call, with the pen as it stood, so tests can
// ask where the preview put its lines and in which colour and width.
#include "preview/canvas.h"

#include <algorithm>
#include <vector>

namespace tarvelo::test {

enum class Op { Line, Rectangle, Ellipse, FloodFill, KeepCopy, RestoreCopy };

struct Call {
    Op op;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0; // a line runs from (x1, y1) to (x2, y2)
    Rgb pen{};
    int width = 0;
    Rgb brush{};
    Rgb border{}; // flood fill only
};

class RecordingCanvas : public Canvas {
public:
    RecordingCanvas(int w = 594, int h = 232) : w_(w), h_(h) {}

    int width() const override { return w_; }
    int height() const override { return h_; }
    void setPenColor(Rgb c) override { pen_ = c; }
    void setPenWidth(int w) override { width_ = w; }
    void setBrushColor(Rgb c) override { brush_ = c; }
    void moveTo(int x, int y) override { x_ = x; y_ = y; }
    void lineTo(int x, int y) override
    {
        record(Op::Line, x_, y_, x, y);
        x_ = x;
        y_ = y;
    }
    void rectangle(int x1, int y1, int x2, int y2) override { record(Op::Rectangle, x1, y1, x2, y2); }
    void ellipse(int x1, int y1, int x2, int y2) override { record(Op::Ellipse, x1, y1, x2, y2); }
    void floodFill(int x, int y, Rgb border) override
    {
        record(Op::FloodFill, x, y, x, y);
        calls.back().border = border;
    }
    void keepCopy() override { record(Op::KeepCopy, 0, 0, 0, 0); }
    void restoreCopy() override { record(Op::RestoreCopy, 0, 0, 0, 0); }

    int penX() const { return x_; }
    int penY() const { return y_; }

    std::vector<Call> lines() const
    {
        std::vector<Call> out;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
                     [](const Call& c) { return c.op == Op::Line; });
        return out;
    }

    std::vector<Call> calls;

private:
    void record(Op op, int x1, int y1, int x2, int y2)
    {
        calls.push_back(Call{op, x1, y1, x2, y2, pen_, width_, brush_, {}});
    }

    int w_, h_;
    int x_ = 0, y_ = 0;
    Rgb pen_{};
    int width_ = 1;
    Rgb brush_{255, 255, 255};
};

} // namespace tarvelo::test
