// The drawing tools' preview cells. The back buffer stays the clean view: a cell goes into the
// client-sized cell overlay that the widget paints over it, and restoring a cell clears it there,
// so the view shows through exactly as it was. Only the changed cells' rectangles repaint.
#include "canvas/icobox.h"
#include "canvas/icobox_pattern.h"
#include "canvas/icotools.h"

#include "foundation/ageometry.h"
#include "graphics/agrutil.h"

#include <algorithm>

namespace glint {

using namespace viewcells;

namespace {

// Rows of a client rectangle of an image of 32-bit pixels.
template <typename Fill>
void ForRows(QImage& image, const TRect& r, Fill fill)
{
    // Right and Bottom are exclusive. Nothing is checked here, so callers pass a rectangle already
    // clipped to the image and not empty.
    for (int y = r.Top; y < r.Bottom; ++y)
        fill(y, reinterpret_cast<uint32_t*>(image.scanLine(y)) + r.Left, r.Right - r.Left);
}

} // namespace

// Clips to the back buffer, so a cell outside it gives Left >= Right or Top >= Bottom, which
// callers must test. With Scale 8 and a pixel whose corner is at client (16, 24), the result is
// 16..24 by 24..32, or 17..24 by 25..32 when inset.
TRect TibDrawBox::CellClientRect(TPoint pixel, bool inset) const
{
    const int s = std::max(1, Scale);
    // At scale 1 an inset would leave the cell no width at all.
    const int cut = inset && s > 1 ? 1 : 0;
    const TPoint o = ImageToClient(pixel.X, pixel.Y);
    return {std::max(0, o.X + cut), std::max(0, o.Y + cut), std::min(BackBuffer.width(), o.X + s),
            std::min(BackBuffer.height(), o.Y + s)};
}

bool TibDrawBox::PrepareCellOverlay()
{
    // The rebuild comes first because both the overlay's size and the clipping of cells follow the
    // back buffer.
    if (ViewDirty)
        RebuildBackBuffer();
    if (BackBuffer.isNull())
        return false;
    if (CellOverlay.size() != BackBuffer.size()) {
        CellOverlay = QImage(BackBuffer.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; 0 is fully transparent.
        CellOverlay.fill(0);
    }
    return true;
}

void TibDrawBox::ClearCells()
{
    if (!cellsShown_)
        return;
    cellsShown_ = false;
    changedCells_.clear();
    // After a size change the overlay is dropped; the next painted cell makes one that fits.
    if (CellOverlay.size() == BackBuffer.size())
        CellOverlay.fill(0);
    else
        CellOverlay = QImage();
}

void TibDrawBox::PaintCell(TPoint pixel, TColor color, TColor code, bool inset)
{
    if (!PrepareCellOverlay())
        return;
    const TRect r = CellClientRect(pixel, inset);
    if (r.Left >= r.Right || r.Top >= r.Bottom)
        return;
    const bool special = code == ColorTransparent || code == ColorInverted;
    if (special && IsPatternStyle(TransparencyStyle)) {
        const TPoint o = ImageToClient(0, 0);
        // The offset is the image's origin seen from the cell, so the pattern runs on across
        // neighbouring cells instead of restarting in each.
        const TPattern pattern(TransparencyStyle, TransparencyColor, TransparencyColor2, r.Right - r.Left, o.X - r.Left);
        // The XOR flips the three colour bytes and keeps alpha: 0xFFC0C0C0 becomes 0xFF3F3F3F.
        const uint32_t flip = code == ColorInverted ? 0xFFFFFF : 0;
        ForRows(CellOverlay, r, [&](int y, uint32_t* p, int n) {
            const uint32_t* pat = pattern.Row(y, o.Y);
            for (int i = 0; i < n; ++i)
                p[i] = pat[i] ^ flip;
        });
    } else {
        const uint32_t v = Opaque(color);
        ForRows(CellOverlay, r, [v](int, uint32_t* p, int n) { std::fill_n(p, n, v); });
    }
    cellsShown_ = true;
    changedCells_.push_back(r);
}

void TibDrawBox::PaintCell32(TPoint pixel, uint32_t argb, bool inset)
{
    if (!PrepareCellOverlay())
        return;
    const TRect r = CellClientRect(pixel, inset);
    if (r.Left >= r.Right || r.Top >= r.Bottom)
        return;
    if (IsPatternStyle(TransparencyStyle)) {
        // Blended over the pattern as the view blends a pixel of the image.
        const TPoint o = ImageToClient(0, 0);
        const TPattern pattern(TransparencyStyle, TransparencyColor, TransparencyColor2, r.Right - r.Left, o.X - r.Left);
        ForRows(CellOverlay, r, [&](int y, uint32_t* p, int n) {
            const uint32_t* pat = pattern.Row(y, o.Y);
            for (int i = 0; i < n; ++i)
                p[i] = BlendPixelOver(argb, pat[i]) | 0xFF000000u;
        });
    } else {
        // Without a pattern the background is one colour, so a single blend serves the whole cell.
        // Full alpha makes the cell hide the view beneath it.
        const uint32_t v = BlendRGBOver(argb, Opaque(TransparencyColor)) | 0xFF000000u;
        ForRows(CellOverlay, r, [v](int, uint32_t* p, int n) { std::fill_n(p, n, v); });
    }
    cellsShown_ = true;
    changedCells_.push_back(r);
}

void TibDrawBox::RestoreCell(TPoint pixel)
{
    // The rectangle is clipped to the back buffer, so on an overlay of another size the row writes
    // could run outside it.
    if (!cellsShown_ || CellOverlay.size() != BackBuffer.size())
        return;
    // The whole cell, inset or not: the view shows through.
    const TRect r = CellClientRect(pixel, false);
    if (r.Left >= r.Right || r.Top >= r.Bottom)
        return;
    ForRows(CellOverlay, r, [](int, uint32_t* p, int n) { std::fill_n(p, n, 0u); });
    changedCells_.push_back(r);
}

void TibDrawBox::RepaintCells()
{
    if (changedCells_.empty())
        return;
    std::vector<TRect> rects;
    // The list is emptied before the callback runs, so cells painted from inside it wait for the
    // next call.
    rects.swap(changedCells_);
    if (OnRepaintCells)
        OnRepaintCells(rects);
}

void TibDrawBox::RestoreViewCells(const TListPoint& cells)
{
    for (int32_t i = 0; i < cells.Count(); ++i)
        RestoreCell(cells.GetItem(i));
    RepaintCells();
}

void TibDrawBox::ShowPreviewCells(const std::vector<TPreviewCell>& cells)
{
    const TBitmap* current = CurrentImage();
    if (!current)
        return;
    const bool deep = current->PixelFormat() == pf32bit;
    const bool inset = PixelGridVisible();
    const TRect bounds{0, 0, current->Width(), current->Height()};
    for (const TPreviewCell& c : cells) {
        // Clipping to the back buffer alone would let a cell beyond the image's edge show in the
        // margin around it.
        if (!PtInRectXY(c.Pixel.X, c.Pixel.Y, bounds))
            continue;
        if (deep) {
            PaintCell32(c.Pixel, c.Value, inset);
        } else {
            const TColor code = c.Value;
            // This plain colour is used only when no pattern style is set; otherwise PaintCell
            // goes by the code. A background of 0xC0C0C0 shows inverted as 0x3F3F3F.
            const TColor shown = code == ColorTransparent ? TransparencyColor
                                 : code == ColorInverted  ? ~ColorToRGB(TransparencyColor) & 0xFFFFFF
                                                          : code;
            PaintCell(c.Pixel, shown, code, inset);
        }
    }
    RepaintCells();
}

void TibDrawBox::Repaint()
{
    // Clearing first keeps old preview cells from being drawn over the new view. It also drops the
    // queued rectangles, which a full repaint covers.
    ClearCells();
    if (OnRepaint)
        OnRepaint();
}

} // namespace glint
