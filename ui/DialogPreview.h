#pragma once
// What the command windows need from the preview panel: its picture to draw a
// new element into at once, the view and read-outs that drawing starts from,
// and the redraws the windows ask for.
#include "preview/canvas.h"
#include "preview/preview.h"

namespace tarvelo {

class DialogPreview {
public:
    virtual ~DialogPreview() = default;

    // The picture of the preview; the pen stands where the read-outs say.
    virtual Canvas& canvas() = 0;
    // The view as the controls stand now (zoom, tool diameter, ...).
    virtual ViewState view() const = 0;
    // XPos, YPos and ZPosmm; a window that draws at once moves them on.
    virtual Readouts& readouts() = 0;
    // Shows the picture and the read-outs again after a window drew into them.
    virtual void showDrawn() = 0;

    // NeuZeichnen: the whole preview pass.
    virtual void neuZeichnen() = 0;
    // MachGitter, MachNullPunkt, NeuZeichnen: after the zero point moved.
    virtual void redrawWithBackground() = 0;
    // The zero point window's "Reset": zoom bar to 5, then "Reframe".
    virtual void resetView() = 0;
};

} // namespace tarvelo
