#pragma once
// "3D-Ansicht": a window of its own beside the main window that shows the
// expanded list the preview draws (a script or an open G-code file) in 3-D,
// with buttons for the directions, the depth legend and what kept the path
// from being drawn whole.
#include "preview/path3d.h"

#include <QWidget>

#include <cstddef>
#include <memory>
#include <utility>

class QLabel;
class QPushButton;

namespace tarvelo {

class PathView;

class View3dWindow final : public QWidget {
    Q_OBJECT
public:
    explicit View3dWindow(QWidget* parent = nullptr);

    // A new path; frame puts all of it in view.
    void setPath(std::shared_ptr<const Path3d> path, bool frame);
    // The lines [first, end) of the expanded list have run (see PathView).
    void setRunLines(std::size_t first, std::size_t end);

    // What the window shows, whether or not it can draw it.
    const std::shared_ptr<const Path3d>& path() const { return path_; }
    std::pair<std::size_t, std::size_t> runLines() const { return run_; }
    // The OpenGL view; null where the platform cannot show one in a window
    // (the window then says so).
    PathView* view() const { return view_; }
    QPushButton* button(const QString& name) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showLegend();
    void showUnavailable(const QString& why);

    std::shared_ptr<const Path3d> path_;
    std::pair<std::size_t, std::size_t> run_{0, 0};
    PathView* view_ = nullptr;
    QLabel* legend_ = nullptr;
    QLabel* note_ = nullptr;
};

} // namespace tarvelo
