// The canvas's back buffer: the zoomed image over the transparency pattern, the raised frame
// around it and the three grids, drawn straight into the RGB32 rows of the client-sized buffer.
//
// Only the visible cells are drawn. Each image row is turned into one entry per visible cell (a
// colour, the pattern kept, the pattern inverted or XORed, or a colour blended over the pattern)
// and then written row by row: a row over the same pattern as the row above is copied.
#include "canvas/model/pixelcanvas.h"
#include "canvas/model/canvastools.h"
#include "canvas/model/pixelcanvas_pattern.h"

#include "foundation/rectangles.h"
#include "graphics/bitmapops.h"
#include "iconformats/iconproject.h"
#include "platform/arith.h"
#include "platform/colormatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace glint {

using namespace viewcells;

namespace {

enum class TCellKind : uint8_t { Fill, Keep, Invert, Xor, Blend };
struct TCell {
    TCellKind Kind;
    uint32_t Value;       // Fill: the pixel; Xor: the bits; Blend: the straight-alpha pixel
    uint32_t OverC1 = 0;  // Blend: the result over each of the pattern's two colours
    uint32_t OverC2 = 0;
};

// The two blends of a Blend cell are made when a row first meets each pattern colour (0 until
// then: a blend is always opaque).
TCell BlendCell(uint32_t pixel)
{
    const unsigned a = pixel >> 24;
    if (a == 0)
        return {TCellKind::Keep, 0};
    if (a == 255)
        return {TCellKind::Fill, pixel};
    return {TCellKind::Blend, pixel};
}

uint32_t BlendOver(TCell& cell, uint32_t under, const TPattern& pattern)
{
    uint32_t& over = under == pattern.C1() ? cell.OverC1 : cell.OverC2;
    if (over == 0)
        over = BlendPixelOver(cell.Value, under == pattern.C1() ? pattern.C1() : pattern.C2()) | 0xFF000000u;
    return over;
}

// Sets pixel i of a line (in client coordinates) when it lies in the image.
class TLinePainter {
public:
    explicit TLinePainter(QImage& image) : image_(image), w_(image.width()), h_(image.height()) {}
    void Put(int x, int y, uint32_t value)
    {
        if (x >= 0 && y >= 0 && x < w_ && y < h_)
            reinterpret_cast<uint32_t*>(image_.scanLine(y))[x] = value;
    }
    // Bresenham from (x0, y0) to (x1, y1), the end pixel left out; a dotted pen alternates the
    // two colours pixel by pixel from the start.
    void Line(int x0, int y0, int x1, int y1, uint32_t colour, uint32_t gap, bool dotted)
    {
        const int64_t dx = std::abs(int64_t(x1) - x0), dy = -std::abs(int64_t(y1) - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int64_t err = dx + dy;
        int64_t x = x0, y = y0;
        for (int64_t i = 0; !(x == x1 && y == y1); ++i) {
            if (x >= 0 && y >= 0 && x < w_ && y < h_)
                Put(int(x), int(y), dotted && (i & 1) ? gap : colour);
            const int64_t e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    }

private:
    QImage& image_;
    int w_, h_;
};

// A dotted line pattern bitmap as pixels, one per pixel along it.
std::vector<uint32_t> PatternPixels(const TBitmap& bitmap, bool vertical)
{
    const int n = vertical ? bitmap.Height() : bitmap.Width();
    std::vector<uint32_t> out(size_t(std::max(n, 0)));
    if (bitmap.Empty())
        return {};
    for (int i = 0; i < n; ++i)
        out[size_t(i)] = Opaque(vertical ? ReadColor(bitmap, 0, i) : ReadColor(bitmap, i, 0));
    return out;
}

// Cell (x, y) of a bitmap, masked: a colour, the pattern kept, inverted or XORed by a colour.
// xorRule: a transparent pixel of another colour than black or white XORs the pattern (the
// mask stretched with AND, then the image with XOR) instead of leaving it.
TCell MaskedCell(const TBitmap& image, const TBitmap* mask, int x, int y, bool xorRule)
{
    const TColor c = ReadColor(image, x, y) & 0xFFFFFF;
    if (!mask || (ReadColor(*mask, x, y) & 0xFFFFFF) == 0)
        return {TCellKind::Fill, SwapRB(c) | 0xFF000000u};
    if (c == 0xFFFFFF)
        return {TCellKind::Invert, 0xFFFFFF};
    if (c == 0 || !xorRule)
        return {TCellKind::Keep, 0};
    return {TCellKind::Xor, SwapRB(c)};
}

// Writes the cells of a source rectangle whose cell (0, 0) lies at client point origin, each
// scale x scale, clipped to the image out; the pattern is anchored at anchorY.
template <typename CellAt>
void PaintCells(QImage& out, const TPattern& pattern, int scale, TPoint origin, int anchorY, const TRect& cells,
                CellAt cellAt)
{
    const int cw = out.width(), ch = out.height(), s = scale;
    std::vector<TCell> row(size_t(std::max(0, cells.Right - cells.Left)));
    for (int y = cells.Top; y < cells.Bottom; ++y) {
        for (int x = cells.Left; x < cells.Right; ++x)
            row[size_t(x - cells.Left)] = cellAt(x, y);
        const int top = std::max(0, origin.Y + y * s), bottom = std::min(ch, origin.Y + (y + 1) * s);
        const int rowLeft = std::max(0, origin.X + cells.Left * s), rowRight = std::min(cw, origin.X + cells.Right * s);
        for (int ty = top; ty < bottom; ++ty) {
            uint32_t* out32 = reinterpret_cast<uint32_t*>(out.scanLine(ty));
            if (ty > top && pattern.RepeatsAbove(ty, anchorY)) {
                // The same cells over the same pattern row: the row above again.
                if (rowRight > rowLeft)
                    std::memcpy(out32 + rowLeft, out.constScanLine(ty - 1) + size_t(rowLeft) * 4,
                                size_t(rowRight - rowLeft) * 4);
                continue;
            }
            const uint32_t* pat = pattern.Row(ty, anchorY);
            for (int x = cells.Left; x < cells.Right; ++x) {
                const int left = std::max(0, origin.X + x * s), right = std::min(cw, origin.X + (x + 1) * s);
                if (right <= left)
                    continue;
                TCell& cell = row[size_t(x - cells.Left)];
                uint32_t* p = out32 + left;
                const int n = right - left;
                switch (cell.Kind) {
                case TCellKind::Fill:
                    std::fill_n(p, n, cell.Value);
                    break;
                case TCellKind::Keep:
                    std::memcpy(p, pat + left, size_t(n) * 4);
                    break;
                case TCellKind::Invert:
                case TCellKind::Xor:
                    for (int i = 0; i < n; ++i)
                        p[i] = pat[left + i] ^ cell.Value;
                    break;
                case TCellKind::Blend: {
                    // A cell mostly lies in one square of the pattern: blend once per run.
                    uint32_t under = pat[left], shown = BlendOver(cell, under, pattern);
                    for (int i = 0; i < n; ++i) {
                        if (pat[left + i] != under) {
                            under = pat[left + i];
                            shown = BlendOver(cell, under, pattern);
                        }
                        p[i] = shown;
                    }
                    break;
                }
                }
            }
        }
    }
}

// The visible cells of a w x h source whose cell (0, 0) lies at client point origin.
TRect VisibleCells(TPoint origin, int w, int h, int s, int cw, int ch)
{
    return {std::clamp(FloorDiv(-origin.X, s), 0, w), std::clamp(FloorDiv(-origin.Y, s), 0, h),
            std::clamp(CeilDiv(cw - origin.X, s), 0, w), std::clamp(CeilDiv(ch - origin.Y, s), 0, h)};
}

// The rectangle all less inner, as up to four bands (above, below, left, right); all itself
// when inner is empty.
std::vector<TRect> CellsOutside(const TRect& all, const TRect& inner)
{
    if (inner.Left >= inner.Right || inner.Top >= inner.Bottom)
        return {all};
    std::vector<TRect> bands = {{all.Left, all.Top, all.Right, inner.Top},
                                {all.Left, inner.Bottom, all.Right, all.Bottom},
                                {all.Left, inner.Top, inner.Left, inner.Bottom},
                                {inner.Right, inner.Top, all.Right, inner.Bottom}};
    std::erase_if(bands, [](const TRect& r) { return r.Left >= r.Right || r.Top >= r.Bottom; });
    return bands;
}

} // namespace

bool TCanvasViewport::PixelGridVisible() const
{
    return ShowGrid && (Scale >= 4 || (Scale >= 3 && !GridPatternH));
}

void TCanvasViewport::RebuildBackBuffer()
{
    ViewDirty = false;
    box_.Cells.Clear();
    if (BackBuffer.isNull())
        return;
    // With nothing to show the canvas is its background.
    if ((!box_.CurrentImage() && !box_.HasLayers()) || box_.ViewBuffer.Empty()) {
        BackBuffer.fill(Opaque(Color));
        return;
    }
    const int cw = BackBuffer.width(), ch = BackBuffer.height();
    const int s = std::max(1, Scale);
    const int w = box_.ImageRect.Right - box_.ImageRect.Left, h = box_.ImageRect.Bottom - box_.ImageRect.Top;
    const TPoint o = ImageToClient(0, 0);
    // Whole cells left of or above the client, or right of or below the buffer, are cut off.
    const TRect cells = VisibleCells(o, w, h, s, cw, ch);
    const bool visible = cells.Left < cells.Right && cells.Top < cells.Bottom;
    const TRect dest = ImageToClientRect(cells);
    if (!visible || dest.Left > 2 || dest.Top > 2 || dest.Right < cw - 3 || dest.Bottom < ch - 3)
        BackBuffer.fill(Opaque(Color));
    if (visible)
        DrawImageCells(cells);
    DrawImageFrame();
    if (PixelGridVisible())
        DrawPixelGridCells(box_.ImageRect);
    if (PerspectiveGrid)
        DrawPerspectiveGrid();
    if (LargeGrid)
        DrawLargeGrid();
}

void TCanvasViewport::DrawImageCells(const TRect& cells)
{
    const int s = std::max(1, Scale);
    const TPoint o = ImageToClient(0, 0);
    const int style = TransparencyStyle;
    // A style outside the table shows as style 0, not over what the buffer held before.
    const bool patterned = IsPatternStyle(style);
    const TPattern pattern(patterned ? style : 0, TransparencyColor, TransparencyColor2, BackBuffer.width(), o.X);
    const TBitmap* current = box_.CurrentImage();
    const bool deep = box_.HasLayers() || current->PixelFormat() == pf32bit;

    // What the cells show: the view buffer (over c1) without a pattern; over a pattern the
    // image's own pixels, or the layers composed without background.
    if (box_.HasLayers()) {
        TBitmap& view = box_.ViewBuffer.Fill();
        SetupBitmap32Filled(view, current->Width(), current->Height(), 0);
        box_.Layers()->Render(view, patterned ? ColorNone : TransparencyColor);
    }
    const TBitmap* boxMask = box_.Mask();
    const TBitmap* mask =
        !deep && boxMask && boxMask->Width() == current->Width() && boxMask->Height() == current->Height() ? boxMask : nullptr;
    // Up to zoom 16 a masked image is the mask stretched with AND, then the image with XOR; from
    // 17 cell by cell, where a transparent pixel of another colour than black leaves the pattern.
    const bool xorRule = s <= 16;
    const TBitmap& pixels = box_.HasLayers() ? box_.ViewBuffer.Get() : *current;
    PaintCells(BackBuffer, pattern, s, o, o.Y, cells, [&](int x, int y) -> TCell {
        if (!patterned)
            return {TCellKind::Fill, GetStored(box_.ViewBuffer.ScanLine(y), x, pf32bit) | 0xFF000000u};
        if (deep)
            return BlendCell(GetStored(pixels.ScanLine(y), x, pf32bit));
        return MaskedCell(*current, mask, x, y, xorRule);
    });
}

void TPixelCanvas::DrawShapePreview(QImage& out, const TBitmap& changed, const TBitmap& changedMask) const
{
    const TBitmap* current = CurrentImage();
    if (!current || out.isNull() || changed.Width() != current->Width() || changed.Height() != current->Height())
        return;
    DrawChangedArea(out, const_cast<TBitmap&>(changed), changedMask, ClipRectToBounds(selection_.SourceRect, ImageRect));
    if (viewport_.PixelGridVisible())
        viewport_.DrawPixelGridInto(out, selection_.SourceRect);
}

void TPixelCanvas::DrawFloatingSelection(QImage& out) const
{
    const TBitmap* current = CurrentImage();
    if (!selection_.FrameActive || selection_.DestRect == selection_.SourceRect || !current || out.isNull())
        return;
    const int s = std::max(1, viewport_.Scale);
    const TPoint o = viewport_.ImageToClient(0, 0);
    const int style = viewport_.TransparencyStyle;
    const bool patterned = IsPatternStyle(style);
    const TPattern pattern(patterned ? style : 0, viewport_.TransparencyColor, viewport_.TransparencyColor2, out.width(),
                           o.X);
    const bool deep = HasLayers() || current->PixelFormat() == pf32bit;
    const bool xorRule = !patterned || s <= 16;
    // The selection as it is where it reaches outside the image.
    TBitmap image, mask;
    selection_.GetSelectionBitmaps(image, mask);
    const TRect& dest = selection_.DestRect;
    const bool inside = dest.Left >= ImageRect.Left && dest.Top >= ImageRect.Top && dest.Right <= ImageRect.Right &&
                        dest.Bottom <= ImageRect.Bottom;
    // Inside the image: the area the commit would change, drawn as the view will show it then.
    TBitmap committed, committedMask;
    TRect area;
    const bool commits = selection_.PreviewCommit(committed, committedMask, area);
    if (!image.Empty() && !inside) {
        const TPoint at = viewport_.ImageToClient(dest.Left, dest.Top);
        const TRect cells = VisibleCells(at, image.Width(), image.Height(), s, out.width(), out.height());
        const bool masked = !deep && mask.Width() == image.Width() && mask.Height() == image.Height();
        auto cellAt = [&](int x, int y) -> TCell {
            if (image.PixelFormat() == pf32bit) {
                const uint32_t v = GetStored(image.ScanLine(y), x, pf32bit);
                return patterned ? BlendCell(v)
                                 : TCell{TCellKind::Fill, BlendPixelOver(v, pattern.C1()) | 0xFF000000u};
            }
            return MaskedCell(image, masked ? &mask : nullptr, x, y, xorRule);
        };
        // The changed area is painted over the selection's cells in it: only the bands outside
        // it are painted here.
        TRect covered{0, 0, 0, 0};
        if (commits)
            covered = {std::max(area.Left - dest.Left, cells.Left), std::max(area.Top - dest.Top, cells.Top),
                       std::min(area.Right - dest.Left, cells.Right), std::min(area.Bottom - dest.Top, cells.Bottom)};
        for (const TRect& band : CellsOutside(cells, covered))
            PaintCells(out, pattern, s, at, o.Y, band, cellAt);
    }
    if (!commits)
        return;
    DrawChangedArea(out, committed, committedMask, area);
    if (viewport_.PixelGridVisible()) {
        viewport_.DrawPixelGridInto(out, selection_.SourceRect);
        viewport_.DrawPixelGridInto(out, selection_.DestRect);
    }
}

void TPixelCanvas::DrawChangedArea(QImage& out, TBitmap& changed, const TBitmap& changedMask, const TRect& area) const
{
    if (area.Left >= area.Right || area.Top >= area.Bottom)
        return;
    const int s = std::max(1, viewport_.Scale);
    const TPoint o = viewport_.ImageToClient(0, 0);
    const bool patterned = IsPatternStyle(viewport_.TransparencyStyle);
    const TPattern pattern(patterned ? viewport_.TransparencyStyle : 0, viewport_.TransparencyColor,
                           viewport_.TransparencyColor2, out.width(), o.X);
    const bool deep = changed.PixelFormat() == pf32bit;
    const bool xorRule = !patterned || s <= 16;
    TBitmap composed;
    const bool layers = HasLayers();
    if (layers)
        ComposeLayersWith(changed, composed, patterned ? ColorNone : viewport_.TransparencyColor);
    else if (!patterned)
        ComposeImageView(changed, deep ? nullptr : &changedMask, composed);
    const bool maskFits = changedMask.Width() == changed.Width() && changedMask.Height() == changed.Height();
    PaintCells(out, pattern, s, o, o.Y, area, [&](int x, int y) -> TCell {
        if (!patterned)
            return {TCellKind::Fill, GetStored(composed.ScanLine(y), x, pf32bit) | 0xFF000000u};
        if (deep)
            return BlendCell(GetStored((layers ? composed : changed).ScanLine(y), x, pf32bit));
        return MaskedCell(changed, maskFits ? &changedMask : nullptr, x, y, xorRule);
    });
}

void TPixelCanvas::ComposeLayersWith(TBitmap& current, TBitmap& composed, TColor background) const
{
    // The current layer's bitmap lends its place to the replacement while the layers compose.
    TBitmap* live = CurrentImage();
    SetupBitmap32Filled(composed, live->Width(), live->Height(), 0);
    live->Swap(current);
    Layers()->Render(composed, background);
    live->Swap(current);
}

void TPixelCanvas::PutChangedArea(TBitmap& changed, const TBitmap& changedMask, const TRect& area) const
{
    TBitmap* target = preview_.Target();
    const TBitmap* background = preview_.Background();
    const TBitmap& back = background && !background->Empty() ? *background : *preview_.Base();
    if (target->PixelFormat() != pf24bit || back.PixelFormat() != pf24bit)
        return;
    TBitmap composed;
    const bool layers = HasLayers();
    if (layers)
        ComposeLayersWith(changed, composed, ColorNone);
    const TBitmap& pixels = layers ? composed : changed;
    const bool deep = pixels.PixelFormat() == pf32bit;
    const bool maskFits = changedMask.Width() == changed.Width() && changedMask.Height() == changed.Height();
    const int right = std::min({area.Right, target->Width(), back.Width()});
    const int bottom = std::min({area.Bottom, target->Height(), back.Height()});
    // 32-bit pixels blended over the background, transparent ones the background, inverted ones
    // its complement; from the target's first row and column on.
    for (int y = std::max(area.Top, 0); y < bottom; ++y)
        for (int x = std::max(area.Left, 0); x < right; ++x) {
            const uint32_t under = GetStored(back.ScanLine(y), x, pf24bit);
            uint32_t shown;
            if (deep) {
                shown = BlendRGBOver(GetStored(pixels.ScanLine(y), x, pf32bit), under);
            } else {
                const uint32_t colour = SwapRB(ReadColor(changed, x, y) & 0xFFFFFF);
                const bool clear = maskFits && (ReadColor(changedMask, x, y) & 0xFFFFFF) != 0;
                shown = (clear ? under : 0) ^ colour;
            }
            PutStored(target->ScanLine(y), x, pf24bit, shown & 0xFFFFFF);
        }
}

void TLivePreview::SetTarget(TBitmap* target)
{
    target_ = target;
    if (target) {
        if (!background_)
            background_ = std::make_unique<TBitmap>();
        if (!base_)
            base_ = std::make_unique<TBitmap>();
    } else {
        background_.reset();
        base_.reset();
    }
}

void TPixelCanvas::UpdateLivePreview()
{
    TBitmap* target = preview_.Target();
    const TBitmap* base = preview_.Base();
    const TBitmap* current = CurrentImage();
    if (!target || !base || base->Empty() || !current)
        return;
    target->Assign(*base);
    TBitmap committed, committedMask;
    TRect area;
    if (selection_.PreviewCommit(committed, committedMask, area))
        PutChangedArea(committed, committedMask, area);
    else if (const TBitmap *shape = nullptr, *shapeMask = nullptr;
             tools_ && tools_->Tool() && tools_->Tool()->ShapeShown(shape, shapeMask) &&
             shape->Width() == current->Width() && shape->Height() == current->Height())
        PutChangedArea(const_cast<TBitmap&>(*shape), *shapeMask, ClipRectToBounds(selection_.SourceRect, ImageRect));
    Notify(&TCanvasObserver::CanvasPreviewChanged);
}

void TCanvasViewport::DrawImageFrame()
{
    const int w = box_.ImageRect.Right - box_.ImageRect.Left, h = box_.ImageRect.Bottom - box_.ImageRect.Top;
    const TPoint o = ImageToClient(0, 0);
    const TColor face = GetSysColor(15), shadow = GetSysColor(16), highlight = GetSysColor(20);
    const uint32_t light =
        Opaque(ColorToRGB(Color) == 0xFFFFFF && highlight == 0xFFFFFF ? AverageColors(face, 0xFFFFFF) : highlight);
    const uint32_t dark = Opaque(shadow), frame = Opaque(GetSysColor(6));
    TLinePainter paint(BackBuffer);
    // Two raised rings around the zoomed image: top and left light, bottom and right dark.
    TRect r{o.X - 2, o.Y - 2, o.X + w * Scale + 2, o.Y + h * Scale + 2};
    for (int ring = 0; ring < 2; ++ring) {
        paint.Line(r.Left, r.Bottom - 1, r.Left, r.Top, light, light, false);
        paint.Line(r.Left, r.Top, r.Right - 1, r.Top, light, light, false);
        paint.Line(r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1, dark, dark, false);
        paint.Line(r.Right - 1, r.Bottom - 1, r.Left - 1, r.Bottom - 1, dark, dark, false);
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
    // The window-frame line outside the bottom and right edges.
    const int right = o.X + w * Scale + 2, bottom = o.Y + h * Scale + 2;
    paint.Line(o.X - 2, bottom, right + 1, bottom, frame, frame, false);
    paint.Line(right, o.Y - 2, right, bottom, frame, frame, false);
}

void TCanvasViewport::DrawPixelGridCells(const TRect& area)
{
    DrawPixelGridInto(BackBuffer, area);
}

void TCanvasViewport::DrawPixelGridInto(QImage& out, const TRect& area) const
{
    if (out.isNull())
        return;
    const TRect cells = ClipRectToBounds(area, box_.ImageRect);
    if (cells.Left >= cells.Right || cells.Top >= cells.Bottom)
        return;
    const int s = Scale;
    const TPoint o = ImageToClient(0, 0);
    const int cw = out.width(), ch = out.height();
    uint8_t* bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    const auto row = [&](int y) { return reinterpret_cast<uint32_t*>(bits + y * stride); };
    const bool dotted = GridPatternV && GridPatternH;
    const std::vector<uint32_t> v = dotted ? PatternPixels(*GridPatternV, true) : std::vector<uint32_t>{};
    const std::vector<uint32_t> hz = dotted ? PatternPixels(*GridPatternH, false) : std::vector<uint32_t>{};
    const uint32_t solid = Opaque(ColorGrid);
    // Line i takes its pattern from pixel 1 - (i mod 2), so neighbouring lines' dots alternate.
    const auto dot = [](const std::vector<uint32_t>& p, int k, int i) {
        const int at = k + 1 - (i & 1);
        if (at < int(p.size()))
            return p[size_t(at)];
        return (at & 1) ? Opaque(0xC0C0C0) : Opaque(0x808080);
    };
    // The lines run over the cells and the corner they share with the next line, as far as the
    // whole grid draws them: the last row and column of pixels below and right of the image stay.
    const int w = box_.ImageRect.Right - box_.ImageRect.Left, h = box_.ImageRect.Bottom - box_.ImageRect.Top;
    const int y0 = std::max(0, o.Y + cells.Top * s);
    const int y1 = std::min(ch, o.Y + std::min(cells.Bottom * s + 1, h * s));
    const int i0 = std::max(cells.Left, CeilDiv(-o.X, s)), i1 = std::min(cells.Right, FloorDiv(cw - 1 - o.X, s));
    for (int y = y0; y < y1; ++y) {
        uint32_t* out = row(y);
        for (int i = i0; i <= i1; ++i)
            out[o.X + i * s] = dotted ? dot(v, y - o.Y, i) : solid;
    }
    const int x0 = std::max(0, o.X + cells.Left * s);
    const int x1 = std::min(cw, o.X + std::min(cells.Right * s + 1, w * s));
    for (int j = cells.Top; j <= cells.Bottom; ++j) {
        const int y = o.Y + j * s;
        if (y < 0 || y >= ch)
            continue;
        uint32_t* out = row(y);
        if (!dotted)
            std::fill(out + x0, out + std::max(x0, x1), solid);
        else
            for (int x = x0; x < x1; ++x)
                out[x] = dot(hz, x - o.X, j);
    }
}

namespace {
// The large and perspective grids turn dotted, with the gaps in the contrast colour, when they
// would be dense.
bool DenseGrid(int w, int h, int scale) { return int64_t(w) * h * scale > 4096 || int64_t(scale) * (w + h) > 192; }
} // namespace

void TCanvasViewport::DrawLargeGrid()
{
    const int w = box_.ImageRect.Right - box_.ImageRect.Left, h = box_.ImageRect.Bottom - box_.ImageRect.Top;
    // A spacing below 1 draws no lines (a damaged setting must not loop).
    const int sx = LargeGridWidth, sy = LargeGridHeight;
    if (w <= 0 || h <= 0 || (sx <= 0 && sy <= 0))
        return;
    const TPoint o = ImageToClient(0, 0);
    const bool dotted = DenseGrid(w, h, Scale);
    const uint32_t colour = Opaque(ColorGrid), gap = Opaque(GetContrastColor(ColorGrid));
    TLinePainter paint(BackBuffer);
    if (sx > 0)
        for (int k = 0; k <= w / sx; ++k) {
            const int x = o.X + k * sx * Scale;
            paint.Line(x, o.Y, x, o.Y + h * Scale, colour, gap, dotted);
        }
    if (sy > 0)
        for (int k = 0; k <= h / sy; ++k) {
            const int y = o.Y + k * sy * Scale;
            paint.Line(o.X, y, o.X + w * Scale, y, colour, gap, dotted);
        }
}

void TCanvasViewport::DrawPerspectiveGrid()
{
    const int w = box_.ImageRect.Right - box_.ImageRect.Left, h = box_.ImageRect.Bottom - box_.ImageRect.Top;
    if (w <= 0 || h <= 0 || w / h > 4)
        return;
    const int s = Scale;
    const TPoint o = ImageToClient(0, 0);
    const int right = o.X + w * s, bottom = o.Y + h * s;
    const bool dotted = DenseGrid(w, h, s);
    const uint32_t colour = Opaque(ColorGrid), gap = Opaque(GetContrastColor(ColorGrid));
    TLinePainter paint(BackBuffer);

    // The vanishing point (g, f) lies far right, slightly above the image.
    const double f = Round(-0.066 * h), g = Round(4.4 * h);
    const double a0 = std::atan(-0.015), a1 = std::atan(0.3135294117647059);
    const int n = h * s < 32 ? Round(h * s / 4.0) : 8;
    if (n > 0) {
        const double step = (a1 - a0) / n;
        for (int i = 1; i <= n; ++i) {
            const double t = std::tan(a0 + i * step);
            int yl = o.Y + Round((g * t + f) * s);
            const int yr = o.Y + Round((f + (g - w) * t) * s);
            int xl = o.X;
            if (yl > bottom) {
                yl = bottom;
                xl = o.X + Round((g - (h - f) / t) * s);
                if (xl > right)
                    continue;
            }
            paint.Line(xl, yl, right, yr, colour, gap, dotted);
        }
    }
    const int m = w * s <= 32 ? Round(w * s / 8.0) : 8;
    for (int j = 1; j <= m - 1; ++j) {
        const int x = o.X + Round(double(j) * w * s / m);
        paint.Line(x, o.Y, x, bottom, colour, gap, dotted);
    }
}

} // namespace glint
