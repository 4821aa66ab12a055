// The drawing tools' preview cells. The back buffer stays the clean view: a cell goes into the
// client-sized cell overlay that the widget paints over it, and restoring a cell clears it there,
// so the view shows through exactly as it was. Only the changed cells' rectangles repaint.
#include "canvas/model/pixelcanvas_cells.h"

#include "canvas/model/pixelcanvas.h"
#include "canvas/model/pixelcanvas_pattern.h"
#include "canvas/model/canvastools.h"

#include "foundation/rectangles.h"
#include "graphics/bitmapops.h"

#include <algorithm>

namespace glint {

using namespace viewcells;

namespace {

// Rows of a client rectangle of an image of 32-bit pixels.
template <typename Fill>
void ForRows(QImage& image, const TRect& r, Fill fill)
{
    // No bounds check here: the rectangle must already be clipped to the image, as CellClientRect
    // does. The fill gets the client row, a pointer to the rectangle's first pixel in it and the
    // pixel count.
    for (int y = r.Top; y < r.Bottom; ++y)
        fill(y, reinterpret_cast<uint32_t*>(image.scanLine(y)) + r.Left, r.Right - r.Left);
}

} // namespace

// Right and bottom are exclusive, and clipping to the back buffer leaves Left >= Right or Top >=
// Bottom for a cell out of view, which callers must test. With inset, the cell's first column and
// row are left out for the grid lines: at scale 8 a cell at client x 16 covers 17 to 23. At scale
// 1 the inset is dropped, since nothing of the cell would remain.
TRect TCellOverlay::CellClientRect(TPoint pixel, bool inset) const
{
    const int s = std::max(1, box_.Viewport().Scale);
    const int cut = inset && s > 1 ? 1 : 0;
    const TPoint o = box_.Viewport().ImageToClient(pixel.X, pixel.Y);
    return {std::max(0, o.X + cut), std::max(0, o.Y + cut), std::min(box_.Viewport().BackBuffer.width(), o.X + s),
            std::min(box_.Viewport().BackBuffer.height(), o.Y + s)};
}

bool TCellOverlay::Prepare()
{
    if (box_.Viewport().ViewDirty)
        box_.Viewport().RebuildBackBuffer();
    if (box_.Viewport().BackBuffer.isNull())
        return false;
    if (Image.size() != box_.Viewport().BackBuffer.size()) {
        // A new QImage holds uninitialised pixels, so it is zeroed to let the view show through.
        // Cells painted at the old size are gone.
        Image = QImage(box_.Viewport().BackBuffer.size(), QImage::Format_ARGB32_Premultiplied);
        Image.fill(0);
    }
    return true;
}

void TCellOverlay::Clear()
{
    // Spares filling a client-sized image on each repaint when no cell was painted.
    if (!shown_)
        return;
    shown_ = false;
    // Nothing is notified for the dropped rectangles; the caller has to repaint the whole view, as
    // TPixelCanvas::Repaint does.
    changed_.clear();
    if (Image.size() == box_.Viewport().BackBuffer.size())
        Image.fill(0);
    else
        Image = QImage();
}

void TCellOverlay::PaintCell(TPoint pixel, TColor color, TColor code, bool inset)
{
    if (!Prepare())
        return;
    const TRect r = CellClientRect(pixel, inset);
    if (r.Left >= r.Right || r.Top >= r.Bottom)
        return;
    const bool special = code == ColorTransparent || code == ColorInverted;
    // The code decides whether a pattern is drawn; the colour passed in counts only for the plain
    // fill.
    if (special && IsPatternStyle(box_.Viewport().TransparencyStyle)) {
        const TCanvasViewport& view = box_.Viewport();
        const TPoint o = view.ImageToClient(0, 0);
        // The pattern is placed relative to the image's origin, not the cell's corner, so that it
        // runs on unbroken from the surrounding view.
        const TPattern pattern(view.TransparencyStyle, view.TransparencyColor, view.TransparencyColor2, r.Right - r.Left,
                               o.X - r.Left);
        // The XOR inverts the three colour bytes and keeps the top one: 0xC0C0C0 becomes 0x3F3F3F.
        // Zero leaves the pattern as it is.
        const uint32_t flip = code == ColorInverted ? 0xFFFFFF : 0;
        ForRows(Image, r, [&](int y, uint32_t* p, int n) {
            const uint32_t* pat = pattern.Row(y, o.Y);
            for (int i = 0; i < n; ++i)
                p[i] = pat[i] ^ flip;
        });
    } else {
        const uint32_t v = Opaque(color);
        ForRows(Image, r, [v](int, uint32_t* p, int n) { std::fill_n(p, n, v); });
    }
    shown_ = true;
    changed_.push_back(r);
}

void TCellOverlay::PaintCell32(TPoint pixel, uint32_t argb, bool inset)
{
    if (!Prepare())
        return;
    const TRect r = CellClientRect(pixel, inset);
    if (r.Left >= r.Right || r.Top >= r.Bottom)
        return;
    if (IsPatternStyle(box_.Viewport().TransparencyStyle)) {
        // Blended over the pattern as the view blends a pixel of the image.
        const TCanvasViewport& view = box_.Viewport();
        const TPoint o = view.ImageToClient(0, 0);
        const TPattern pattern(view.TransparencyStyle, view.TransparencyColor, view.TransparencyColor2, r.Right - r.Left,
                               o.X - r.Left);
        ForRows(Image, r, [&](int y, uint32_t* p, int n) {
            const uint32_t* pat = pattern.Row(y, o.Y);
            // Full alpha makes the cell cover the view beneath it; the blending with the
            // background has already been done here.
            for (int i = 0; i < n; ++i)
                p[i] = BlendPixelOver(argb, pat[i]) | 0xFF000000u;
        });
    } else {
        const uint32_t v = BlendRGBOver(argb, Opaque(box_.Viewport().TransparencyColor)) | 0xFF000000u;
        ForRows(Image, r, [v](int, uint32_t* p, int n) { std::fill_n(p, n, v); });
    }
    shown_ = true;
    changed_.push_back(r);
}

void TCellOverlay::RestoreCell(TPoint pixel)
{
    if (!shown_ || Image.size() != box_.Viewport().BackBuffer.size())
        return;
    // The whole cell, inset or not: the view shows through.
    const TRect r = CellClientRect(pixel, false);
    if (r.Left >= r.Right || r.Top >= r.Bottom)
        return;
    // Zero is fully transparent in the premultiplied format. The shown mark stays set, as other
    // cells may still be painted.
    ForRows(Image, r, [](int, uint32_t* p, int n) { std::fill_n(p, n, 0u); });
    changed_.push_back(r);
}

void TCellOverlay::RepaintCells()
{
    if (changed_.empty())
        return;
    std::vector<TRect> rects;
    // The list is emptied before observers run, so cells they might add start a new batch.
    rects.swap(changed_);
    box_.Notify(&TCanvasObserver::CanvasRepaintCells, rects);
}

void TCellOverlay::RestoreViewCells(const TListPoint& cells)
{
    for (int32_t i = 0; i < cells.Count(); ++i)
        RestoreCell(cells.GetItem(i));
    RepaintCells();
}

void TCellOverlay::ShowPreviewCells(const std::vector<TPreviewCell>& cells)
{
    const TBitmap* current = box_.CurrentImage();
    if (!current)
        return;
    const bool deep = current->PixelFormat() == pf32bit;
    const bool inset = box_.Viewport().PixelGridVisible();
    const TRect bounds{0, 0, current->Width(), current->Height()};
    for (const TPreviewCell& c : cells) {
        if (!PtInRectXY(c.Pixel.X, c.Pixel.Y, bounds))
            continue;
        // The value is an ARGB pixel on a 32-bit image, otherwise a colour or one of the two
        // special codes.
        if (deep) {
            PaintCell32(c.Pixel, c.Value, inset);
        } else {
            const TColor code = c.Value;
            const TColor shown = code == ColorTransparent ? box_.Viewport().TransparencyColor
                                 : code == ColorInverted  ? ~ColorToRGB(box_.Viewport().TransparencyColor) & 0xFFFFFF
                                                          : code;
            PaintCell(c.Pixel, shown, code, inset);
        }
    }
    RepaintCells();
}

void TPixelCanvas::Repaint()
{
    Cells.Clear();
    Notify(&TCanvasObserver::CanvasRepaint);
}

} // namespace glint
