#pragma once
// What the command windows need from the preview: drawing a new element at
// once on top of the current picture, and the redraws they ask for.
#include "preview/canvas.h"
#include "preview/preview.h"

#include <functional>

namespace tarvelo {

class DialogPreview {
public:
    virtual ~DialogPreview() = default;

    // draw gets the picture (the pen standing where the drawn path ends), the
    // read-outs XPos, YPos and ZPosmm, which it moves on, and the view as the
    // controls stand. Afterwards the picture and the read-outs are shown.
    using Draw = std::function<void(Canvas&, Readouts&, const ViewState&)>;
    virtual void drawElement(const Draw& draw) = 0;

    // NeuZeichnen: the whole preview pass.
    virtual void neuZeichnen() = 0;
    // MachGitter, MachNullPunkt, NeuZeichnen: after the zero point moved.
    virtual void redrawWithBackground() = 0;
    // The zero point window's "Reset": the zoom bar to 5, then "Reframe".
    virtual void resetView() = 0;
};

} // namespace tarvelo
