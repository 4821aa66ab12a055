// The editor's view of its canvas: zoom and grids, as the main window's View commands, the local
// toolbar and Ctrl + mouse wheel reach them.
#include "editors/uIcon.h"

#include "canvas/icobox_widget.h"
#include "canvas/icotools.h"
#include "shell/Main_state.h"

namespace glint {

// The main window keeps the factor within 1 to 64; the canvas repaints and refreshes its scroll
// ranges itself, and reports the new factor to the status bar.
void TfmIconOrAni::ZoomIn() { canvas_->Box().ZoomIn(); }
void TfmIconOrAni::ZoomOut() { canvas_->Box().ZoomOut(); }
void TfmIconOrAni::SetScale(int factor) { canvas_->Box().SetScale(factor); }
bool TfmIconOrAni::AutoScale() const { return canvas_->Box().AutoScale(); }
void TfmIconOrAni::SetAutoScale(bool on) { canvas_->Box().SetAutoScale(on); }
void TfmIconOrAni::SetShowGrid(bool on) { canvas_->Box().SetShowGrid(on); }
void TfmIconOrAni::SetPerspectiveGrid(bool on) { canvas_->Box().SetPerspectiveGrid(on); }

void TfmIconOrAni::ConnectCanvasView()
{
    TibDrawBox& box = canvas_->Box();
    // Shared by every canvas; without them (no main window) the grid is drawn solid.
    box.GridPatternV = DotLineVertical.get();
    box.GridPatternH = DotLineHorizontal.get();
    canvas_->Tools().CircleShapeFile = CircleShapesPath;
    // The wheel keeps to the main window's zoom limits.
    canvas_->OnCtrlWheel = [this](int notch) {
        const int factor = ZoomFactor();
        if (notch > 0 && factor < 64)
            ZoomIn();
        else if (notch < 0 && factor > 1)
            ZoomOut();
    };
}

} // namespace glint
