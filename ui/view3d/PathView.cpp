/*
 * Draws a shared, read-only Path3d with one shader program. setPath and initializeGL only set
 * uploadPending_, and paintGL, where the context is current, refills the vertex buffers through
 * upload before it draws cuts, then rapids and positioning moves, then the tool. The camera is
 * yaw_, pitch_, centre_ and halfHeight_, and rotation and viewProjection rebuild the matrices from
 * them on every frame, so fit, the presets and the mouse handlers only change these fields and ask
 * for a repaint. While a mouse button is held, setTurning makes painting use the coarse buffers
 * filled in the same upload.
 */
#include "ui/view3d/PathView.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarvelo {
namespace {

// The depth colour is worked out per pixel from the depth between the
// shallowest and the deepest cut, so an infeed runs through the whole scale;
// rapids and the tool take a fixed colour. A line of the run range
// [run.x, run.y) is paled towards white.
const char* const kVertexShader = R"(
#version 120
attribute vec3 position;
attribute float line;
uniform mat4 viewProjection;
uniform vec2 run;
uniform float zLow;
uniform float zRange;
varying float depth;
varying float ran;
void main()
{
    gl_Position = viewProjection * vec4(position, 1.0);
    depth = zRange > 0.0 ? (position.z - zLow) / zRange : 1.0;
    ran = (line >= run.x && line < run.y) ? 1.0 : 0.0;
}
)";

// Below depth 0.5 the colour runs from deep to middle, and above it from middle to high, so depth
// 0.25 gives the halfway mix of deep and middle. useFixed 1 replaces this with fixedColor, and a
// fragment of a run line moves kRunPaling of the way to white. With zRange 0 the vertex shader
// gives depth 1, the top colour. The tool's line of -1 is never in the run range.
const char* const kFragmentShader = R"(
#version 120
uniform vec3 deep;
uniform vec3 middle;
uniform vec3 high;
uniform vec3 fixedColor;
uniform float useFixed;
uniform float paling;
varying float depth;
varying float ran;
void main()
{
    float t = clamp(depth, 0.0, 1.0);
    vec3 c = t < 0.5 ? mix(deep, middle, t * 2.0) : mix(middle, high, (t - 0.5) * 2.0);
    c = mix(c, fixedColor, useFixed);
    if (ran > 0.5)
        c = mix(c, vec3(1.0), paling);
    gl_FragColor = vec4(c, 1.0);
}
)";

// The depth scale: deep blue through green to yellow at the top.
const QColor kDeep(30, 90, 255);
const QColor kMiddle(30, 200, 90);
const QColor kHigh(255, 215, 30);

// The colour as the 0..1 floats that the shader's vec3 uniforms take.
QVector3D rgb(const QColor& c) { return QVector3D(c.redF(), c.greenF(), c.blueF()); }

constexpr std::size_t kKinds = 3;
static_assert(kKinds == 3, "cut, rapid, positioning");

// The buffer slot of a kind, in the order of buffers_ and of the draws in paintGL. A value outside
// the three cases falls to slot 0.
std::size_t kindIndex(PathKind kind)
{
    switch (kind) {
    case PathKind::Cut: return 0;
    case PathKind::Rapid: return 1;
    case PathKind::Positioning: return 2;
    }
    return 0;
}

// A linear blend on the 0..255 scale: a=30, b=255, t=0.5 gives 142.5.
float mixChannel(int a, int b, float t) { return static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t; }

QColor mixColor(const QColor& a, const QColor& b, float t)
{
    return QColor::fromRgbF(mixChannel(a.red(), b.red(), t) / 255.0f, mixChannel(a.green(), b.green(), t) / 255.0f,
                            mixChannel(a.blue(), b.blue(), t) / 255.0f);
}

} // namespace

// StrongFocus lets the widget take keyboard focus by click or tab. The buffers are only typed here
// and get their GL objects in initializeGL.
PathView::PathView(QWidget* parent)
    : QOpenGLWidget(parent),
      buffers_{QOpenGLBuffer(QOpenGLBuffer::VertexBuffer), QOpenGLBuffer(QOpenGLBuffer::VertexBuffer),
               QOpenGLBuffer(QOpenGLBuffer::VertexBuffer)},
      coarseBuffers_{QOpenGLBuffer(QOpenGLBuffer::VertexBuffer), QOpenGLBuffer(QOpenGLBuffer::VertexBuffer),
                     QOpenGLBuffer(QOpenGLBuffer::VertexBuffer)},
      toolBuffer_(QOpenGLBuffer::VertexBuffer)
{
    setObjectName(QStringLiteral("PfadAnsicht3D"));
    setMinimumSize(200, 150);
    setFocusPolicy(Qt::StrongFocus);
}

PathView::~PathView()
{
    // Without a linked program nothing is destroyed. Otherwise the buffers belong to the widget's
    // context, which must be current to delete them.
    if (!glReady_)
        return;
    makeCurrent();
    for (QOpenGLBuffer& buffer : buffers_)
        buffer.destroy();
    for (QOpenGLBuffer& buffer : coarseBuffers_)
        buffer.destroy();
    toolBuffer_.destroy();
    doneCurrent();
}

// The same two-part scale as the fragment shader, worked out on the CPU. t=0.75 mixes middle and
// high halfway, giving (142.5, 207.5, 60) on the 0..255 scale.
QColor PathView::depthColor(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t < 0.5f ? mixColor(kDeep, kMiddle, t * 2.0f) : mixColor(kMiddle, kHigh, (t - 0.5f) * 2.0f);
}

void PathView::setPath(std::shared_ptr<const Path3d> path, bool frame)
{
    path_ = std::move(path);
    // The buffers are refilled on the next paint, where the GL context is current.
    uploadPending_ = true;
    // The first path is always framed, and later ones only on request, so a reload keeps the
    // current zoom and pan.
    if (frame || !framed_) {
        framed_ = true;
        fit();
    }
    update();
}

void PathView::setRunLines(std::size_t first, std::size_t end)
{
    runFirst_ = first;
    // end is raised to first so the range is never inverted. first == end means nothing has run,
    // and drawTool then shows no tool.
    runEnd_ = std::max(first, end);
    update();
}

void PathView::showPreset(Preset preset)
{
    switch (preset) {
    case Preset::Top: yaw_ = 0.0f; pitch_ = 90.0f; break;
    case Preset::Front: yaw_ = 0.0f; pitch_ = 0.0f; break;
    case Preset::Side: yaw_ = 90.0f; pitch_ = 0.0f; break;
    // 35.264 degrees is the isometric elevation, at which the three axes appear equally shortened.
    // Each preset then reframes the path for its new direction.
    case Preset::Iso: yaw_ = 45.0f; pitch_ = 35.264f; break;
    }
    fit();
}

void PathView::fit()
{
    // With no path or an empty box, the view looks at the origin, 100 mm tall.
    if (!path_ || path_->box.empty) {
        centre_ = QVector3D();
        halfHeight_ = 50.0f;
        update();
        return;
    }
    const PathBox& box = path_->box;
    const QVector3D low(box.min.x, box.min.y, box.min.z);
    const QVector3D high(box.max.x, box.max.y, box.max.z);
    centre_ = (low + high) / 2.0f;
    // The box's corners seen in the current direction.
    const QMatrix4x4 turn = rotation();
    float ex = 0.0f;
    float ey = 0.0f;
    // The three low bits of corner pick min or max for x, y and z, which gives all 8 corners.
    for (int corner = 0; corner < 8; ++corner) {
        const QVector3D p((corner & 1) ? high.x() : low.x(), (corner & 2) ? high.y() : low.y(),
                          (corner & 4) ? high.z() : low.z());
        const QVector3D seen = turn.map(p - centre_);
        ex = std::max(ex, std::fabs(seen.x()));
        ey = std::max(ey, std::fabs(seen.y()));
    }
    const float aspect = height() > 0 ? static_cast<float>(width()) / static_cast<float>(height()) : 1.0f;
    // This takes the larger of the vertical extent and the horizontal extent scaled to the
    // window's shape, at least 0.5 mm, plus an 8% margin. Example: ex 100 and ey 30 in an 800x400
    // view give max(30, 50, 0.5) x 1.08 = 54 mm.
    halfHeight_ = std::max({ey, ex / aspect, 0.5f}) * 1.08f;
    update();
}

// A point is turned about Z by -yaw first, then tipped about X by -(90 - pitch). Pitch 90 looks
// straight down Z, and pitch 0 puts Z up the screen.
QMatrix4x4 PathView::rotation() const
{
    QMatrix4x4 m;
    m.rotate(-(90.0f - pitch_), 1.0f, 0.0f, 0.0f);
    m.rotate(-yaw_, 0.0f, 0.0f, 1.0f);
    return m;
}

float PathView::halfWidth() const
{
    // A zero height, as before the first layout, falls back to an aspect of 1.
    const float aspect = height() > 0 ? static_cast<float>(width()) / static_cast<float>(height()) : 1.0f;
    return halfHeight_ * aspect;
}

QMatrix4x4 PathView::viewProjection() const
{
    float depth = 1000.0f;
    if (path_ && !path_->box.empty) {
        const PathBox& box = path_->box;
        const QVector3D low(box.min.x, box.min.y, box.min.z);
        const QVector3D high(box.max.x, box.max.y, box.max.z);
        // The clip depth covers the box diagonal, plus how far centre_ has been panned from the
        // box middle, plus 10 mm. So no part of the path crosses the near or far plane, however
        // the view turns.
        depth = (high - low).length() + ((low + high) / 2.0f - centre_).length() + 10.0f;
    }
    QMatrix4x4 projection;
    projection.ortho(-halfWidth(), halfWidth(), -halfHeight_, halfHeight_, -depth, depth);
    QMatrix4x4 view = rotation();
    // centre_ is moved to the origin first and then turned, so the product maps world millimetres
    // to clip space.
    view.translate(-centre_);
    return projection * view;
}

QPointF PathView::project(const QVector3D& point) const
{
    const QVector3D ndc = viewProjection().map(point);
    // Clip x and y run from -1 to 1, bottom to top, while pixels count from the top-left, so y is
    // flipped. NDC (0, 0) lands in the middle of the widget.
    return {(ndc.x() + 1.0f) / 2.0f * static_cast<float>(width()), (1.0f - ndc.y()) / 2.0f * static_cast<float>(height())};
}

// ---- OpenGL --------------------------------------------------------------------

void PathView::initializeGL()
{
    initializeOpenGLFunctions();
    program_.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader);
    program_.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader);
    // Attribute locations must be bound before link, and drawBuffer relies on 0 and 1.
    program_.bindAttributeLocation("position", 0);
    program_.bindAttributeLocation("line", 1);
    glReady_ = program_.link();
    for (QOpenGLBuffer& buffer : buffers_)
        buffer.create();
    for (QOpenGLBuffer& buffer : coarseBuffers_)
        buffer.create();
    toolBuffer_.create();
    // A new context has empty buffers, so the path is uploaded again on the next paint.
    uploadPending_ = true;
    if (!glReady_)
        emit unavailable(program_.log());
}

// Nothing to do here, because halfWidth and the projection read the widget size on every frame.
void PathView::resizeGL(int, int) {}

void PathView::upload()
{
    uploadPending_ = false;
    std::array<std::vector<Vertex>, kKinds> vertices;
    if (path_) {
        // Two vertices per segment are counted first, so each list is allocated once.
        std::array<std::size_t, kKinds> sizes{};
        for (const PathSegment& s : path_->segments)
            sizes[kindIndex(s.kind)] += 2;
        for (std::size_t k = 0; k < kKinds; ++k)
            vertices[k].reserve(sizes[k]);
        const auto vertex = [](const PathPoint& p, const PathSegment& s) {
            // Each vertex carries its segment's line as a float, for the shader's run test.
            return Vertex{p.x, p.y, p.z, static_cast<float>(s.line)};
        };
        for (const PathSegment& s : path_->segments) {
            std::vector<Vertex>& list = vertices[kindIndex(s.kind)];
            list.push_back(vertex(s.from, s));
            list.push_back(vertex(s.to, s));
        }
    }
    // Replaces the buffer's whole contents and records its vertex count for glDrawArrays.
    const auto fill = [](QOpenGLBuffer& buffer, const std::vector<Vertex>& list, int& count) {
        buffer.bind();
        buffer.allocate(list.data(), static_cast<int>(list.size() * sizeof(Vertex)));
        buffer.release();
        count = static_cast<int>(list.size());
    };
    for (std::size_t k = 0; k < kKinds; ++k)
        fill(buffers_[k], vertices[k], counts_[k]);
    // The coarse copy: up to `stride` contiguous segments of a kind joined
    // into one chord from the first one's start to the last one's end.
    const std::size_t total = path_ ? path_->segments.size() : 0;
    // The stride is the total over all kinds divided by kTurningSegments, rounded up. 400,000
    // segments give 3, so up to three segments become one chord, and 150,000 or fewer keep the
    // full copy.
    const std::size_t stride = total > kTurningSegments ? (total + kTurningSegments - 1) / kTurningSegments : 1;
    for (std::size_t k = 0; k < kKinds; ++k) {
        if (stride == 1) {
            fill(coarseBuffers_[k], vertices[k], coarseCounts_[k]);
            continue;
        }
        std::vector<Vertex> coarse;
        coarse.reserve(vertices[k].size() / stride + 2);
        const std::vector<Vertex>& list = vertices[k];
        std::size_t i = 0;
        // i is the start vertex of a run's first segment. The run grows only while the next
        // segment starts exactly where the current one ends, so a gap is never bridged.
        while (i < list.size()) {
            std::size_t j = i; // the last segment of the run starts at vertex j
            for (std::size_t n = 1; n < stride && j + 2 < list.size(); ++n) {
                const Vertex& end = list[j + 1];
                const Vertex& next = list[j + 2];
                if (end.x != next.x || end.y != next.y || end.z != next.z)
                    break;
                j += 2;
            }
            // Example with stride 3: the segments 0→1, 1→2 and 5→6 give the chords 0→2 and 5→6.
            coarse.push_back(list[i]);
            coarse.push_back(list[j + 1]);
            i = j + 2;
        }
        fill(coarseBuffers_[k], coarse, coarseCounts_[k]);
    }
}

void PathView::drawBuffer(QOpenGLBuffer& buffer, int first, int vertices, GLenum mode)
{
    // An empty list is skipped without binding anything.
    if (vertices == 0)
        return;
    buffer.bind();
    program_.enableAttributeArray(0);
    program_.enableAttributeArray(1);
    // position (three floats) and line (one float) are read from each interleaved Vertex,
    // sizeof(Vertex) apart.
    program_.setAttributeBuffer(0, GL_FLOAT, offsetof(Vertex, x), 3, sizeof(Vertex));
    program_.setAttributeBuffer(1, GL_FLOAT, offsetof(Vertex, line), 1, sizeof(Vertex));
    glDrawArrays(mode, first, vertices);
    buffer.release();
}

// A cross through the tool's point, a fortieth of the view high, and the point.
void PathView::drawTool()
{
    // There is no tool until a line has run.
    if (runEnd_ <= runFirst_ || !path_)
        return;
    const PathPoint at = toolPositionAfter(path_->segments, runEnd_);
    const float arm = halfHeight_ / 20.0f;
    const auto v = [&](float dx, float dy, float dz) { return Vertex{at.x + dx, at.y + dy, at.z + dz, -1.0f}; };
    // Vertices 0 to 5 make three lines: the X arm, the Y arm and a stalk three arms up Z. Vertex 6
    // is the point itself.
    const Vertex cross[] = {v(-arm, 0, 0), v(arm, 0, 0), v(0, -arm, 0), v(0, arm, 0),
                            v(0, 0, 0),    v(0, 0, arm * 3), v(0, 0, 0)};
    // The cross scales with the zoom, so it is rebuilt on every frame.
    toolBuffer_.bind();
    toolBuffer_.allocate(cross, static_cast<int>(sizeof cross));
    toolBuffer_.release();
    // The tool shows over any cut in front of it, and paintGL turns depth testing back on for the
    // next frame.
    glDisable(GL_DEPTH_TEST);
    program_.setUniformValue("fixedColor", rgb(toolColor()));
    program_.setUniformValue("useFixed", 1.0f);
    glLineWidth(2.0f);
    drawBuffer(toolBuffer_, 0, 6, GL_LINES);
    glPointSize(9.0f);
    drawBuffer(toolBuffer_, 6, 1, GL_POINTS);
}

void PathView::paintGL()
{
    if (!glReady_)
        return; // no context, or the shaders did not build: nothing to draw with
    const QColor bg = backgroundColor();
    glClearColor(bg.redF(), bg.greenF(), bg.blueF(), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The background is cleared even when there is no path.
    if (!path_)
        return;
    // The context is current only here, so stale buffers are refilled here.
    if (uploadPending_)
        upload();
    glEnable(GL_DEPTH_TEST);
    // LEQUAL lets a line at the same depth as an earlier one still draw.
    glDepthFunc(GL_LEQUAL);
    program_.bind();
    program_.setUniformValue("viewProjection", viewProjection());
    program_.setUniformValue("run", QVector2D(static_cast<float>(runFirst_), static_cast<float>(runEnd_)));
    program_.setUniformValue("paling", kRunPaling);
    // This is the same box the window's legend prints. With no cut at all, zRange is 0 and every
    // cut takes the top colour.
    const PathBox& cuts = path_->depthBox.empty ? path_->cutBox : path_->depthBox;
    program_.setUniformValue("zLow", cuts.empty ? 0.0f : cuts.min.z);
    program_.setUniformValue("zRange", cuts.empty ? 0.0f : cuts.max.z - cuts.min.z);
    program_.setUniformValue("deep", rgb(kDeep));
    program_.setUniformValue("middle", rgb(kMiddle));
    program_.setUniformValue("high", rgb(kHigh));
    program_.setUniformValue("useFixed", 0.0f);
    // While turning, the joined copy stands in for all three kinds.
    std::array<QOpenGLBuffer, kKinds>& buffers = turning_ ? coarseBuffers_ : buffers_;
    const std::array<int, kKinds>& counts = turning_ ? coarseCounts_ : counts_;
    glLineWidth(kCutWidth);
    drawBuffer(buffers[0], 0, counts[0], GL_LINES);
    program_.setUniformValue("fixedColor", rgb(rapidColor()));
    program_.setUniformValue("useFixed", 1.0f);
    glLineWidth(kRapidWidth);
    // Rapids and positioning moves share the fixed colour and width. The tool comes last because
    // it turns depth testing off.
    drawBuffer(buffers[1], 0, counts[1], GL_LINES);
    drawBuffer(buffers[2], 0, counts[2], GL_LINES);
    drawTool();
    program_.release();
}

// ---- mouse ---------------------------------------------------------------------

void PathView::setTurning(bool turning)
{
    // An unchanged state asks for no repaint.
    if (turning == turning_)
        return;
    turning_ = turning;
    update();
}

void PathView::mousePressEvent(QMouseEvent* event)
{
    // The press position is the anchor for the first move's delta, and any button starts the
    // coarse drawing.
    lastMouse_ = event->position().toPoint();
    setTurning(true);
    event->accept();
}

void PathView::mouseReleaseEvent(QMouseEvent* event)
{
    // buttons() still lists the buttons held after this release, so the full path returns only
    // when the last one is let go.
    if (event->buttons() == Qt::NoButton)
        setTurning(false);
    event->accept();
}

void PathView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint now = event->position().toPoint();
    const QPoint d = now - lastMouse_;
    lastMouse_ = now;
    if (event->buttons() & Qt::LeftButton) {
        // The view turns 0.4 degrees per pixel: a drag 100 px to the right changes yaw by -40.
        // fmod keeps yaw within ±360, and pitch stops at straight above or straight below.
        yaw_ = std::fmod(yaw_ - static_cast<float>(d.x()) * 0.4f, 360.0f);
        pitch_ = std::clamp(pitch_ + static_cast<float>(d.y()) * 0.4f, -90.0f, 90.0f);
    } else if (event->buttons() & (Qt::RightButton | Qt::MiddleButton)) {
        const QMatrix4x4 turn = rotation();
        // Millimetres per pixel, since the view is 2 x halfHeight_ mm tall.
        const float scale = 2.0f * halfHeight_ / static_cast<float>(std::max(1, height()));
        // Rows 0 and 1 of the rotation are the world directions of screen right and up. The centre
        // moves against x and with y because pixel y grows downwards, so the path follows the
        // pointer.
        centre_ -= turn.row(0).toVector3D() * (static_cast<float>(d.x()) * scale);
        centre_ += turn.row(1).toVector3D() * (static_cast<float>(d.y()) * scale);
    }
    update();
    event->accept();
}

// Zooms about the point under the pointer: it stays where it is.
void PathView::wheelEvent(QWheelEvent* event)
{
    // One wheel notch is 120 units, and finer wheels give fractions. A purely sideways turn ends
    // here.
    const float steps = static_cast<float>(event->angleDelta().y()) / 120.0f;
    if (steps == 0.0f)
        return;
    // One notch forward shrinks the view to 0.8 of its size, and one notch back enlarges it by
    // 1.25.
    const float factor = std::pow(0.8f, steps);
    const float scale = 2.0f * halfHeight_ / static_cast<float>(std::max(1, height()));
    const QPointF at = event->position();
    // The pointer's offset from the widget centre in mm, with y upwards.
    const float ox = (static_cast<float>(at.x()) - static_cast<float>(width()) / 2.0f) * scale;
    const float oy = (static_cast<float>(height()) / 2.0f - static_cast<float>(at.y())) * scale;
    const QMatrix4x4 turn = rotation();
    // The point under the pointer lies at centre + offset, and after scaling its offset becomes
    // offset x factor. So the centre moves by offset x (1 - factor) to keep that point under the
    // pointer.
    centre_ += (turn.row(0).toVector3D() * ox + turn.row(1).toVector3D() * oy) * (1.0f - factor);
    // Keeps the half-height between 0.01 mm and 1e6 mm.
    halfHeight_ = std::clamp(halfHeight_ * factor, 0.01f, 1.0e6f);
    update();
    event->accept();
}

} // namespace tarvelo
