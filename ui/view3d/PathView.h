#pragma once
// The tool path in 3-D, drawn with OpenGL: cuts coloured by their depth,
// rapids and positioning moves thin and red, the lines a running job has done
// paled towards white and the tool where the last of them ended. The mouse
// turns the view (left button), shifts it (right or middle button) and zooms
// (wheel, about the pointer); fit() and the presets frame the whole path.
//
// The segments go to the graphics card once per path, in one vertex buffer
// per kind, so a frame is three draw calls whatever the path's length.
#include "preview/path3d.h"

#include <QColor>
#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <QPoint>
#include <QVector3D>

#include <array>
#include <cstddef>
#include <memory>
#include <utility>

namespace tarvelo {

class PathView final : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT
public:
    enum class Preset { Top, Front, Side, Iso };

    explicit PathView(QWidget* parent = nullptr);
    ~PathView() override;

    // A new path; the view keeps its direction and frames the path when it is
    // the first one or when frame is set.
    void setPath(std::shared_ptr<const Path3d> path, bool frame);
    const std::shared_ptr<const Path3d>& path() const { return path_; }
    // The lines [first, end) of the expanded list have run; the tool stands
    // where line end - 1 ended. An empty range shows no tool.
    void setRunLines(std::size_t first, std::size_t end);
    std::pair<std::size_t, std::size_t> runLines() const { return {runFirst_, runEnd_}; }

    void showPreset(Preset preset);
    // The whole path in view, in the current direction.
    void fit();

    // While the view is being turned or shifted with the mouse, a long path is
    // drawn from a coarse copy: runs of contiguous segments joined into one
    // chord, at most kTurningSegments in all, so the view follows the mouse.
    // The whole path again when the button is let go.
    void setTurning(bool turning);
    static constexpr std::size_t kTurningSegments = 150'000;

    // Where a point in millimetres lands in the widget, in pixels.
    QPointF project(const QVector3D& point) const;

    // The colour of a cut at depth t, 0 the deepest and 1 the highest depth
    // cut across (Path3d::depthBox); a plunge from above keeps the top colour.
    static QColor depthColor(float t);
    static QColor rapidColor() { return QColor(235, 40, 40); }
    static QColor backgroundColor() { return QColor(34, 36, 42); }
    static QColor toolColor() { return QColor(255, 0, 255); }
    // How far a run line is paled towards white.
    static constexpr float kRunPaling = 0.7f;
    static constexpr float kCutWidth = 2.0f;
    static constexpr float kRapidWidth = 1.0f;

signals:
    // The shaders did not build on this system's OpenGL: nothing is drawn.
    void unavailable(const QString& why);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Vertex {
        float x, y, z;
        float line; // the expanded line, for the run range; -1 for the tool
    };
    void upload();
    void drawBuffer(QOpenGLBuffer& buffer, int first, int vertices, GLenum mode);
    void drawTool();
    QMatrix4x4 rotation() const;
    QMatrix4x4 viewProjection() const;
    float halfWidth() const;

    std::shared_ptr<const Path3d> path_;
    bool uploadPending_ = false;
    bool framed_ = false;
    std::size_t runFirst_ = 0;
    std::size_t runEnd_ = 0;

    // The camera: looks at centre_ from the direction given by yaw (about Z,
    // degrees) and pitch (90 from above), orthographic, halfHeight_ mm from
    // the middle to the top edge.
    float yaw_ = 45.0f;
    float pitch_ = 35.264f;
    QVector3D centre_;
    float halfHeight_ = 50.0f;
    QPoint lastMouse_;

    bool glReady_ = false;
    QOpenGLShaderProgram program_;
    std::array<QOpenGLBuffer, 3> buffers_; // cut, rapid, positioning
    std::array<int, 3> counts_{};
    std::array<QOpenGLBuffer, 3> coarseBuffers_; // the same, joined while turning
    std::array<int, 3> coarseCounts_{};
    bool turning_ = false;
    QOpenGLBuffer toolBuffer_;
};

} // namespace tarvelo
