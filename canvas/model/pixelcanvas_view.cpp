// The canvas view's geometry: zoom, the placement of the zoomed image in the scrollable area,
// client <-> image coordinates, the status texts and the colour under a point.
#include "canvas/model/pixelcanvas.h"
#include "canvas/model/pixelcanvas_pattern.h"

#include "foundation/rectangles.h"
#include "graphics/bitmapops.h"
#include "iconformats/iconproject.h"
#include "platform/arith.h"
#include "platform/colormatch.h"

#include <algorithm>

namespace glint {

namespace {

int FloorDiv(int a, int b)
{
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int ImageWidth(const TRect& r) { return r.Right - r.Left; }
int ImageHeight(const TRect& r) { return r.Bottom - r.Top; }

} // namespace

// ---- Coordinates ----

TPoint TCanvasViewport::ClientToImage(int x, int y) const
{
    const int s = std::max(1, Scale);
    const int cx = x + ScrollX - Origin.X, cy = y + ScrollY - Origin.Y;
    // At actual size a cell is a pixel: no division for every mouse event.
    if (s == 1)
        return {cx, cy};
    return {FloorDiv(cx, s), FloorDiv(cy, s)};
}

TPoint TCanvasViewport::ImageToClient(int x, int y) const
{
    return {-ScrollX + Origin.X + x * Scale, -ScrollY + Origin.Y + y * Scale};
}

TRect TCanvasViewport::ImageToClientRect(const TRect& r) const
{
    const TPoint a = ImageToClient(r.Left, r.Top), b = ImageToClient(r.Right, r.Bottom);
    return {a.X, a.Y, b.X, b.Y};
}

TRect TCanvasViewport::ClientToImageRect(const TRect& r) const
{
    const TPoint a = ClientToImage(r.Left, r.Top), b = ClientToImage(r.Right, r.Bottom);
    return {a.X, a.Y, b.X, b.Y};
}

// ---- Zoom and layout ----

namespace {
// Marks the repaints while it lives as showing the same pixels anew.
class TViewOnly {
public:
    explicit TViewOnly(int& depth) : depth_(depth) { ++depth_; }
    ~TViewOnly() { --depth_; }
    TViewOnly(const TViewOnly&) = delete;
    TViewOnly& operator=(const TViewOnly&) = delete;

private:
    int& depth_;
};
} // namespace

void TCanvasViewport::SetScaleKeeping(int scale, bool keepCentre)
{
    const TViewOnly viewOnly(viewOnly_);
    TPoint centre{0, 0};
    if (keepCentre)
        centre = ClientToImage(BackBuffer.width() / 2, BackBuffer.height() / 2);
    if (scale != Scale) {
        Scale = scale;
        box_.Notify(&TCanvasObserver::CanvasScaleChanged);
    }
    autoScale_ = false;
    UpdateLayout(keepCentre ? &centre : nullptr, true);
}

void TCanvasViewport::SetAutoScale(bool value)
{
    if (value == autoScale_)
        return;
    const TViewOnly viewOnly(viewOnly_);
    autoScale_ = value;
    ApplyAutoScale();
    UpdateLayout(nullptr, true);
}

void TCanvasViewport::ApplyAutoScale()
{
    if (!autoScale_ || box_.ViewBuffer.Empty())
        return;
    const int w = ImageWidth(box_.ImageRect), h = ImageHeight(box_.ImageRect);
    if (w <= 0 || h <= 0)
        return;
    const int ex = std::max(box_.ImageRect.Right, BackBuffer.width());
    const int ey = std::max(box_.ImageRect.Bottom, BackBuffer.height());
    const int scale = std::max(1, std::min((ex - 2 * Margin) / w, (ey - 2 * Margin) / h));
    if (scale != Scale) {
        Scale = scale;
        box_.Notify(&TCanvasObserver::CanvasScaleChanged);
    }
}

void TCanvasViewport::SetScrollPos(int x, int y)
{
    ScrollX = std::clamp(x, 0, std::max(0, RangeX - BackBuffer.width()));
    ScrollY = std::clamp(y, 0, std::max(0, RangeY - BackBuffer.height()));
}

void TCanvasViewport::UpdateLayout(const TPoint* point, bool withRanges)
{
    layoutRunning_ = true;
    const int w = ImageWidth(box_.ImageRect), h = ImageHeight(box_.ImageRect);
    if (withRanges) {
        RangeX = w * Scale + 2 * Margin + 1;
        RangeY = h * Scale + 2 * Margin + 1;
        SetScrollPos(ScrollX, ScrollY);
        // Setting the bars can resize the client (a bar appears); the running mark keeps that
        // size message from starting a layout of its own.
        box_.Notify(&TCanvasObserver::CanvasScrollBars);
    }
    if (point && point->X > 0 && point->Y > 0) {
        const int cw = BackBuffer.width(), ch = BackBuffer.height();
        int x = ScrollX, y = ScrollY;
        // The origins as they stood before this layout.
        if (w * Scale > Round(1.3 * cw))
            x = Origin.X + Scale * point->X - cw / 2;
        if (h * Scale > Round(1.3 * ch))
            y = Origin.Y + Scale * point->Y - ch / 2;
        SetScrollPos(x, y);
        box_.Notify(&TCanvasObserver::CanvasScrollBars);
    }
    placedWidth_ = placedHeight_ = -1;
    if (box_.CurrentImage() || box_.HasLayers()) {
        const int ex = std::max({w, BackBuffer.width(), RangeX});
        const int ey = std::max({h, BackBuffer.height(), RangeY});
        Origin.X = (ex - w * Scale) / 2;
        Origin.Y = (ey - h * Scale) / 2;
        placedWidth_ = w;
        placedHeight_ = h;
    }
    layoutRunning_ = false;
    Redraw();
}

void TCanvasViewport::ImageChanged()
{
    const int w = ImageWidth(box_.ImageRect), h = ImageHeight(box_.ImageRect);
    if (w != placedWidth_ || h != placedHeight_)
        UpdateLayout(nullptr, false);
    else
        Redraw();
}

void TCanvasViewport::Redraw()
{
    RemakeGridPatterns();
    ViewDirty = true;
    // The widget moves a visible frame to DestRect's new place and sets the cursor.
    box_.Notify(&TCanvasObserver::CanvasLayout);
    box_.Repaint();
}

void TCanvasViewport::RemakeGridPatterns()
{
    if (!GridPatternV || !GridPatternH)
        return;
    // One pixel longer than the zoomed side: every other line starts one pixel into its pattern.
    // No longer than a bitmap may be (a 3000-pixel canvas at 30:1): the lines go on past the
    // pattern's end with the same alternating dots.
    const auto side = [this](int pixels) { return int(std::min<int64_t>(int64_t(pixels) * Scale + 1, TBitmap::MaxSide)); };
    const int h = side(ImageHeight(box_.ImageRect)), w = side(ImageWidth(box_.ImageRect));
    if (GridPatternV->Height() < h)
        MakeDotPattern(*GridPatternV, 1, h, 0x808080, 0xC0C0C0);
    if (GridPatternH->Width() < w)
        MakeDotPattern(*GridPatternH, w, 1, 0x808080, 0xC0C0C0);
}

void TCanvasViewport::Resize(int width, int height)
{
    const TViewOnly viewOnly(viewOnly_);
    width = std::max(0, width);
    height = std::max(0, height);
    if (BackBuffer.width() != width || BackBuffer.height() != height) {
        // Painted before the next rebuild (a question shown over a new editor): never the
        // allocator's leftovers. The old buffer goes first, so that the new one may take its place
        // instead of both being held at once.
        BackBuffer = QImage();
        BackBuffer = QImage(width, height, QImage::Format_RGB32);
        BackBuffer.fill(viewcells::Opaque(Color));
    }
    ViewDirty = true;
    ApplyAutoScale();
    if (!layoutRunning_)
        UpdateLayout(nullptr, true);
}

void TCanvasViewport::Scrolled(int x, int y)
{
    const TViewOnly viewOnly(viewOnly_);
    ScrollX = x;
    ScrollY = y;
    ViewDirty = true;
    box_.Notify(&TCanvasObserver::CanvasLayout);
    box_.Repaint();
}

// ---- Setters that repaint ----

namespace {
template <typename T>
bool Store(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

void TCanvasViewport::MarkViewDirty()
{
    ViewDirty = true;
    box_.Repaint();
}

void TCanvasViewport::SetShowGrid(bool value)
{
    if (Store(ShowGrid, value))
        MarkViewDirty();
}

void TCanvasViewport::SetPerspectiveGrid(bool value)
{
    if (Store(PerspectiveGrid, value))
        MarkViewDirty();
}

void TCanvasViewport::SetLargeGrid(bool value)
{
    if (Store(LargeGrid, value))
        MarkViewDirty();
}

void TCanvasViewport::SetTransparencyStyle(int value)
{
    if (Store(TransparencyStyle, value))
        MarkViewDirty();
}

// ---- The selection frame's place ----

TRect TCanvasViewport::FrameClientRect() const
{
    TRect cells = box_.Selection().DestRect;
    cells.Right = std::max(cells.Right, cells.Left + 1);
    cells.Bottom = std::max(cells.Bottom, cells.Top + 1);
    return ImageToClientRect(cells);
}

TRect TCanvasViewport::SnapFrameRect(const TRect& r, bool keepSize) const
{
    const int s = std::max(1, Scale);
    const TPoint o = ImageToClient(0, 0);
    const auto cell = [s](int d) { return FloorDiv(d + s / 2, s); };
    TRect c;
    c.Left = cell(r.Left - o.X);
    c.Top = cell(r.Top - o.Y);
    if (keepSize) {
        c.Right = c.Left + std::max(1, cell(r.Right - r.Left));
        c.Bottom = c.Top + std::max(1, cell(r.Bottom - r.Top));
    } else {
        c.Right = std::max(c.Left + 1, cell(r.Right - o.X));
        c.Bottom = std::max(c.Top + 1, cell(r.Bottom - o.Y));
    }
    return ImageToClientRect(c);
}

// ---- The colour under the mouse ----

bool TPixelCanvas::PixelAt(int x, int y, TShiftState shift, uint32_t& pixel, bool& inverted) const
{
    pixel = 0;
    inverted = false;
    const TBitmap* current = CurrentImage();
    const TPoint p = viewport_.ClientToImage(x, y);
    if (!current || p.X < 0 || p.Y < 0 || p.X >= current->Width() || p.Y >= current->Height())
        return false;
    if (current->PixelFormat() == pf32bit) {
        const TBitmap& source = HasLayers() && (shift & ssCtrl) ? *current : ViewBuffer.Get();
        if (p.X >= source.Width() || p.Y >= source.Height())
            return false;
        const uint32_t v = GetStored(source.ScanLine(p.Y), p.X, pf32bit);
        pixel = SwapRB(v & 0xFFFFFF) | (v & 0xFF000000u);
        return true;
    }
    const bool masked = Mask() && p.X < Mask()->Width() && p.Y < Mask()->Height() &&
                        (ReadColor(*Mask(), p.X, p.Y) & 0xFFFFFF) != 0;
    const TColor colour = ReadColor(*current, p.X, p.Y) & 0xFFFFFF;
    if (masked)
        inverted = colour == 0xFFFFFF;
    else
        pixel = colour | 0xFF000000u;
    return true;
}

} // namespace glint
