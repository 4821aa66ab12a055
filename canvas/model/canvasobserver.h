#pragma once
// What a canvas announces, to whoever watches it: the widget that shows it (repaints, layout,
// scroll bars, zoom, mode, the live preview), the document (edit steps, the hot spot), the
// editor's tool panel (the drawing colours). Each watcher overrides the events it follows; the
// canvas calls its watchers in the order they came.
#include "platform/types.h"

#include <vector>

namespace glint {

class TCanvasObserver {
public:
    TCanvasObserver() = default;
    TCanvasObserver(const TCanvasObserver&) = delete;
    TCanvasObserver& operator=(const TCanvasObserver&) = delete;

    // An edit step of the bound image ended.
    virtual void CanvasChanged() {}
    // A tool stored a new hot spot.
    virtual void CanvasHotSpotChanged() {}
    // The drawing mode changed (or the mode kept should show again).
    virtual void CanvasModeChanged() {}
    // The whole canvas repaints.
    virtual void CanvasRepaint() {}
    // Only these client rectangles changed (the tools' preview cells).
    virtual void CanvasRepaintCells(const std::vector<TRect>& rects) {}
    // After a layout: the frame and the cursor are placed again.
    virtual void CanvasLayout() {}
    virtual void CanvasScaleChanged() {}
    // The scroll ranges or positions changed.
    virtual void CanvasScrollBars() {}
    // The live preview's target was drawn again.
    virtual void CanvasPreviewChanged() {}
    // Drawing colour A (a) or B, or its alpha, changed.
    virtual void CanvasColorChanged(bool a) {}

protected:
    ~TCanvasObserver() = default;
};

} // namespace glint
