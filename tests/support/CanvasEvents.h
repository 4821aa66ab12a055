/*
 * Attaches to a canvas on construction and adds one to a public tally per callback, so tests can
 * compare the numbers around an action.
 */
#pragma once
// Counts what a canvas announces, from construction until it goes.
#include "canvas/model/pixelcanvas.h"

namespace glint::test {

class CanvasEvents final : public TCanvasObserver {
public:
    explicit CanvasEvents(TPixelCanvas& box) : box_(box) { box.AddObserver(this); }
    // Uses the held reference, so the canvas must outlive this object.
    ~CanvasEvents() { box_.RemoveObserver(this); }

    int Changed = 0, HotSpots = 0, Repaints = 0, Scales = 0, Previews = 0;

private:
    void CanvasChanged() override { ++Changed; }
    void CanvasHotSpotChanged() override { ++HotSpots; }
    void CanvasRepaint() override { ++Repaints; }
    void CanvasScaleChanged() override { ++Scales; }
    void CanvasPreviewChanged() override { ++Previews; }

    TPixelCanvas& box_;
};

} // namespace glint::test
