// The editor's view of its canvas: zoom and grids, as the main window's View commands, the local
// toolbar and Ctrl + mouse wheel reach them.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"

#include "canvas/pixelcanvas_widget.h"
#include "canvas/model/canvastools.h"
#include "platform/bitmap.h"
#include "appbase/appstate.h"

namespace glint {

void TIconEditorWindow::ConnectCanvasView()
{
    TPixelCanvas& box = canvas_->Box();
    // Shared by every canvas; without them (no main window) the grid is drawn solid.
    box.Viewport().GridPatternV = DotLineVertical.get();
    box.Viewport().GridPatternH = DotLineHorizontal.get();
    canvas_->Tools().CircleShapeFile = CircleShapesPath;
    // The wheel keeps to the main window's zoom limits.
    canvas_->OnCtrlWheel = [&box](int notch) {
        const int factor = box.Viewport().Scale;
        if (notch > 0 && factor < 64)
            box.Viewport().ZoomIn();
        else if (notch < 0 && factor > 1)
            box.Viewport().ZoomOut();
    };
}

} // namespace glint
