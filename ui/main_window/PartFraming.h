#pragma once
// The part of a G-code file in view on opening: the preview's zoom and scroll
// bars set so that all its cuts are in the picture (framePart).
class QSlider;

namespace tarvelo {

class MachineSettings;
class PreviewPanel;

// Frames the list the preview shows. zoomBar is the window's zoom bar, which
// zooms the preview and keeps the toolbar's copy in step; without it only the
// scroll bars move. Before the window first shows, this waits for the event
// loop: the start-up sets the picture's size and the stored zoom first.
void framePartInPreview(PreviewPanel& panel, QSlider* zoomBar, const MachineSettings& settings);

} // namespace tarvelo
