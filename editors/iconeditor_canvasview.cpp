// The editor's canvas as the main window reads it.
#include "editors/iconeditor_canvasview.h"

#include "canvas/pixelcanvas_widget.h"
#include "canvas/model/canvastools.h"
#include "canvas/palettepanel.h"
#include "platform/bitmap.h"

namespace glint {

// Each read goes through here to the live canvas, so no answer is cached and the main window sees
// the state of the moment. The method is const yet hands out a mutable canvas: canvas_ is a
// reference, and constness of the view does not reach through it.
TPixelCanvas& TEditorCanvasView::Box() const { return canvas_.Box(); }

TColor TEditorCanvasView::ColorA() const { return Box().ColorA(); }
TColor TEditorCanvasView::ColorB() const { return Box().ColorB(); }
uint8_t TEditorCanvasView::AlphaA() const { return Box().AlphaA(); }
uint8_t TEditorCanvasView::AlphaB() const { return Box().AlphaB(); }

void TEditorCanvasView::SetColors(TColor a, TColor b, uint8_t alphaA, uint8_t alphaB)
{
    TPixelCanvas& box = Box();
    box.SetColorA(a);
    box.SetColorB(b);
    box.SetAlphaA(alphaA);
    box.SetAlphaB(alphaB);
}

// False also when the canvas has no image, so a caller may ask before one is shown.
bool TEditorCanvasView::CurrentImageIs32Bit() const
{
    const TBitmap* image = Box().CurrentImage();
    return image && image->PixelFormat() == pf32bit;
}

// With no image the answer is 24 rather than 0, so the caller still gets a usable depth.
int TEditorCanvasView::ImageBits() const
{
    const TBitmap* image = Box().CurrentImage();
    return image ? image->BitsPerPixel() : 24;
}

int TEditorCanvasView::ZoomFactor() const { return Box().Viewport().Scale; }
QString TEditorCanvasView::GetSizeText() const { return canvas_.Tools().GetSizeText(); }
// The canvas's mode is looked up in the table of tools and the row's action name returned. A mode
// without a row gives a null string, so a caller must allow for no command at all.
QString TEditorCanvasView::ToolCommand() const
{
    const TToolRow* tool = FindTool(Box().Mode());
    return tool ? QLatin1String(tool->Action) : QString();
}
bool TEditorCanvasView::ImageTransparency() const { return Box().Selection().ImageTransparency; }
bool TEditorCanvasView::BlendImages() const { return Box().Selection().BlendImages; }
bool TEditorCanvasView::PaintOver() const { return Box().ToolSettings().PaintOver; }
int TEditorCanvasView::ResampleFilter() const { return Box().Selection().SelectionFilter; }
bool TEditorCanvasView::AntiAlias() const { return Box().ToolSettings().AntiAlias; }
bool TEditorCanvasView::LockRGB() const { return Box().ToolSettings().LockRGB; }
bool TEditorCanvasView::LockAlpha() const { return Box().ToolSettings().LockAlpha; }
bool TEditorCanvasView::GradientFill() const { return Box().ToolSettings().UseGradient; }
int TEditorCanvasView::PixelPattern() const { return Box().ToolSettings().PixelPattern; }
bool TEditorCanvasView::AutoScale() const { return Box().Viewport().AutoScale(); }
bool TEditorCanvasView::LargeGrid() const { return Box().Viewport().LargeGrid; }

} // namespace glint
