#pragma once
// "3D-Ansicht": a window of its own beside the main window that shows the
// expanded list the preview draws (a script or an open G-code file) in 3-D,
// with buttons for the directions, the depth legend and what kept the path
// from being drawn whole.
#include "preview/path3d.h"

#include <QWidget>

#include <cstddef>
#include <memory>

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

    PathView* view() const { return view_; }
    QPushButton* button(const QString& name) const;

private:
    void showLegend();

    PathView* view_ = nullptr;
    QLabel* legend_ = nullptr;
    QLabel* note_ = nullptr;
};

} // namespace tarvelo
