#include "ui/main_window/PartFraming.h"

#include "preview/path3d.h"
#include "ui/main_window/panels/PreviewImage.h"
#include "ui/main_window/panels/PreviewPanel.h"

#include <QScrollBar>
#include <QPointer>
#include <QSlider>
#include <QTimer>

namespace tarvelo {

namespace {

void frameNow(PreviewPanel& panel, QSlider* zoomBar, const MachineSettings& settings)
{
    const Path3d extents = pathExtents(panel.pufferBox(), settings);
    const ViewState view = panel.viewState();
    const PartFrame frame =
        framePart(extents, view.zeroX, view.zeroY, panel.Image1()->width(), panel.Image1()->height());
    // The zoom first: it sets the scroll bars' maxima the offsets must fit.
    if (zoomBar)
        zoomBar->setValue(frame.zoom);
    panel.ScrollBarX()->setValue(frame.scrollX);
    panel.ScrollBarY()->setValue(frame.scrollY);
}

} // namespace

void framePartInPreview(PreviewPanel& panel, QSlider* zoomBar, const MachineSettings& settings)
{
    if (panel.isVisible()) {
        frameNow(panel, zoomBar, settings);
        return;
    }
    // A file named on the command line opens before the window first shows,
    // which gives the picture its size and the zoom its stored value: framed
    // once that is done.
    QPointer<QSlider> bar(zoomBar);
    QTimer::singleShot(0, &panel, [&panel, bar, &settings] { frameNow(panel, bar.data(), settings); });
}

} // namespace tarvelo
