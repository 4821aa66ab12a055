// Painting of the palette panel: cells, special cells, the selection frame and the picker, into a
// 24-bit bitmap that the widget shows (and tests compare).
#include "canvas/palettepanel.h"

#include "graphics/bitmapops.h"
#include "graphics/bitmapops_small.h"
#include "platform/arith.h"
#include "platform/paintcanvas.h"
#include "appbase/model/glyphlist.h"

#include <algorithm>
#include <future>
#include <system_error>
#include <QPainter>

namespace glint {

namespace {

constexpr TColor kSilver = 0xC0C0C0;

void Put(TBitmap& b, int x, int y, TColor c)
{
    if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height())
        return;
    uint8_t* p = b.ScanLine(y) + 3 * x;
    p[0] = uint8_t(c >> 16);
    p[1] = uint8_t(c >> 8);
    p[2] = uint8_t(c);
}

// The wheel's pixels depend on its side alone; a panel is painted again on every change of
// colour, so the last side's pixels are kept rather than worked out per pixel each time. Panels
// live on the window's thread alone.
struct TKeptWheel {
    int side = -1;
    std::shared_future<std::vector<uint8_t>> pixels;
};

TKeptWheel& KeptWheel()
{
    static TKeptWheel kept;
    return kept;
}

// The side's pixels kept, worked out on another core when ahead (on this thread when needed).
void KeepWheel(int side, bool ahead)
{
    TKeptWheel& kept = KeptWheel();
    if (side == kept.side)
        return;
    std::shared_future<std::vector<uint8_t>> pixels;
    if (ahead) {
        try {
            pixels = std::async(std::launch::async, PalWheelPixels, side).share();
        } catch (const std::system_error&) {
            // No thread: worked out when painted.
        }
    }
    kept.pixels = pixels.valid() ? std::move(pixels) : std::async(std::launch::deferred, PalWheelPixels, side).share();
    kept.side = side;
}

const std::vector<uint8_t>& WheelPixels(int side)
{
    KeepWheel(side, false);
    return KeptWheel().pixels.get();
}

TColor Get(const TBitmap& b, int x, int y)
{
    const uint8_t* p = b.ScanLine(y) + 3 * x;
    return TColor(p[2] | p[1] << 8 | p[0] << 16);
}

void HLine(TBitmap& b, int x0, int x1, int y, TColor c)
{
    FillBitmapRect(b, c, {x0, y, x1, y + 1});
}

void VLine(TBitmap& b, int x, int y0, int y1, TColor c)
{
    FillBitmapRect(b, c, {x, y0, x + 1, y1});
}

// The platform's sunken one-pixel edge: shadow top and left, highlight bottom and right.
void SunkenFrame(TBitmap& b, const TRect& r)
{
    const TColor shadow = ColorToRGB(clBtnShadow), light = ColorToRGB(clBtnHighlight);
    HLine(b, r.Left, r.Right - 1, r.Top, shadow);
    VLine(b, r.Left, r.Top, r.Bottom - 1, shadow);
    HLine(b, r.Left, r.Right, r.Bottom - 1, light);
    VLine(b, r.Right - 1, r.Top, r.Bottom, light);
}

void Outline(TBitmap& b, const TRect& r, TColor c)
{
    HLine(b, r.Left, r.Right, r.Top, c);
    HLine(b, r.Left, r.Right, r.Bottom - 1, c);
    VLine(b, r.Left, r.Top, r.Bottom, c);
    VLine(b, r.Right - 1, r.Top, r.Bottom, c);
}

TRect Grown(const TRect& r, int by) { return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by}; }

void BlitGlyph(TBitmap& b, const QImage& glyph, int x0, int y0)
{
    const QImage g = glyph.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < g.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(g.constScanLine(y));
        for (int x = 0; x < g.width(); ++x) {
            const int tx = x0 + x, ty = y0 + y;
            const int a = qAlpha(row[x]);
            if (a == 0 || tx < 0 || ty < 0 || tx >= b.Width() || ty >= b.Height())
                continue;
            const TColor under = Get(b, tx, ty);
            auto mix = [a](int s, int t) { return (s * a + t * (255 - a)) / 255; };
            Put(b, tx, ty,
                TColor(mix(qRed(row[x]), int(under & 0xFF)) | mix(qGreen(row[x]), int(under >> 8 & 0xFF)) << 8 |
                       mix(qBlue(row[x]), int(under >> 16 & 0xFF)) << 16));
        }
    }
}

// The triangles of the lightness and transparency bars: pointing down in the top four rows and
// up in the bottom four, silver at the ends of each row.
void BarMarks(TBitmap& image, int p)
{
    const int h = image.Height();
    for (int i = 0; i <= 3; ++i) {
        for (int row : {3 - i, h - 4 + i}) {
            for (int x = p - i; x <= p + i; ++x)
                if (x >= 0 && x < image.Width() && row >= 0 && row < h)
                    Put(image, x, row, x == p - i || x == p + i ? kSilver : clBlack);
        }
    }
}

// Stripes of white and silver under a colour with alpha (red in byte 0).
void PaintOverStripes(TBitmap& image, const TRect& r, uint32_t color, int alpha)
{
    FillHatchRect(image, false, 2, clWhite, kSilver, r);
    const uint32_t pixel = SwapRedBlueKeepAlpha(WithAlpha(color, alpha));
    // A panel shorter than its picker cuts the lower bars off.
    for (int y = std::max(0, r.Top); y < std::min(image.Height(), r.Bottom); ++y)
        for (int x = std::max(0, r.Left); x < std::min(image.Width(), r.Right); ++x)
            Put(image, x, y, BlendColorOverRGB(pixel, Get(image, x, y)));
}

} // namespace

void TPalPanel::PaintTo(TBitmap& target, TColor background)
{
    {
        TBitmap fresh(std::max(1, width()), std::max(1, height()), pf24bit);
        target.Swap(fresh);
    }
    FillBitmap(target, background);
    const TPalLayout layout = Layout();
    CellWidth = layout.CellWidth;
    CellHeight = layout.CellHeight;
    CellRects.SetCount(int32_t(layout.Cells.size()));
    for (size_t i = 0; i < layout.Cells.size(); ++i)
        CellRects.SetItem(int32_t(i), layout.Cells[i].Top * 65536 + layout.Cells[i].Left);
    PaintCells(target, layout);
    if (View() != TPalView::Cells)
        PaintPicker(target, layout);
    else
        WheelRect = LightnessRect = AlphaBarRect = AlphaAreaRect = RedBarRect = GreenBarRect = BlueBarRect = {};
    PaintSpecialCells(target, layout);
    PaintSelection(target, layout);
    if (View() != TPalView::Cells)
        PaintChannelBars(target, layout);
}

void TPalPanel::PaintCells(TBitmap& target, const TPalLayout& layout)
{
    for (int i = 0; i < Colors.Count(); ++i) {
        const TRect& r = layout.Cells[size_t(i)];
        SunkenFrame(target, r);
        FillBitmapRect(target, TColor(Colors.GetItem(i)) & 0xFFFFFF, Grown(r, -1));
    }
}

void TPalPanel::PaintSpecialCells(TBitmap& target, const TPalLayout& layout)
{
    if (!SpecialCellsDrawn())
        return;
    TransparentRect = layout.Transparent.Rect;
    InvertedRect = layout.Inverted.Rect;
    SunkenFrame(target, layout.Transparent.Frame);
    SunkenFrame(target, layout.Inverted.Frame);
    if (Images->Holds(TransparentImageIndex))
        BlitGlyph(target, Images->Cell(TransparentImageIndex), layout.Transparent.Glyph.X, layout.Transparent.Glyph.Y);
    if (Images->Holds(InvertedImageIndex)) {
        const QImage& glyph = Images->Cell(InvertedImageIndex);
        BlitGlyph(target, Is32() ? TGlyphList::DisabledLook(glyph) : glyph, layout.Inverted.Glyph.X,
                  layout.Inverted.Glyph.Y);
    }
}

void TPalPanel::PaintSelection(TBitmap& target, const TPalLayout& layout)
{
    TRect frame;
    if (SelectedIndex >= 0 && SelectedIndex < CellRects.Count()) {
        int i = SelectedIndex;
        if (View() == TPalView::TrueColor32 && CurrentColor == 0)
            i = Colors.Count();
        const TRect& cell = layout.Cells[size_t(i)];
        frame = {cell.Left - 1, cell.Top - 1, cell.Left - 1 + CellWidth + 1, cell.Top - 1 + CellHeight + 1};
    } else if ((SelectedIndex == -2 || SelectedIndex == -3) && SpecialCellsDrawn()) {
        frame = Grown(SelectedIndex == -2 ? TransparentRect : InvertedRect, 1);
    } else {
        return;
    }
    Outline(target, frame, clRed);
    Outline(target, Grown(frame, -1), clWhite);
}

void TPalPanel::PrepareWheel() const
{
    if (View() == TPalView::Cells)
        return;
    const TPalLayout layout = Layout();
    // A small wheel costs less to work out when painted than a thread to start.
    if (const int side = layout.WheelRect.Right - layout.WheelRect.Left; side >= 32)
        KeepWheel(side, true);
}

void TPalPanel::PaintPicker(TBitmap& target, const TPalLayout& layout)
{
    WheelRect = layout.WheelRect;
    LightnessRect = layout.LightnessRect;
    AlphaBarRect = layout.AlphaBarRect;
    AlphaAreaRect = layout.AlphaAreaRect;
    RedBarRect = layout.RedBarRect;
    GreenBarRect = layout.GreenBarRect;
    BlueBarRect = layout.BlueBarRect;
    const int S = WheelRect.Right - WheelRect.Left;
    if (S <= 0)
        return;

    // The wheel and its marker.
    SunkenFrame(target, layout.WheelFrame);
    TBitmap scratch(S, S, pf24bit);
    const std::vector<uint8_t>& wheel = WheelPixels(S);
    for (int y = 0; y < S; ++y)
        std::copy_n(wheel.data() + size_t(y) * size_t(S) * 3, size_t(S) * 3, scratch.ScanLine(y));
    const TPoint m = PalWheelMarker(CurrentColor, S);
    for (int d = 2; d < 5; ++d) {
        Put(scratch, m.X - d, m.Y, clBlack);
        Put(scratch, m.X + d, m.Y, clBlack);
        Put(scratch, m.X, m.Y - d, clBlack);
        Put(scratch, m.X, m.Y + d, clBlack);
    }
    target.Canvas().Draw(WheelRect.Left, WheelRect.Top, scratch);

    // The lightness bar over the reference colour's hue and saturation.
    double h, s, l, ch, cs, cl;
    ColorToHSL(TColor(ReferenceColor & 0xFFFFFF), h, s, l);
    ColorToHSL(TColor(CurrentColor & 0xFFFFFF), ch, cs, cl);
    {
        TBitmap bar(S, 12, pf24bit);
        scratch.Swap(bar);
    }
    for (int x = 0; x < S; ++x) {
        uint8_t rgb[3];
        HSLToRGB(rgb, h, s, S > 1 ? double(x) / (S - 1) : 0.0);
        for (int y = 0; y < 12; ++y)
            Put(scratch, x, y, TColor(rgb[0] | rgb[1] << 8 | rgb[2] << 16));
    }
    BarMarks(scratch, Round((S - 1) * cl));
    SunkenFrame(target, Grown(LightnessRect, 1));
    target.Canvas().Draw(LightnessRect.Left, LightnessRect.Top, scratch);

    if (View() != TPalView::TrueColor32)
        return;
    // Transparency bar and the four alpha cells.
    FillHatchRect(scratch, false, 2, clWhite, kSilver, {0, 0, S, 12});
    for (int x = 0; x < S; ++x) {
        const int a = S > 1 ? Round(double(x) / (S - 1) * 255) : 255;
        const uint32_t pixel = SwapRedBlueKeepAlpha(WithAlpha(CurrentColor, a));
        for (int y = 0; y < 12; ++y)
            Put(scratch, x, y, BlendColorOverRGB(pixel, Get(scratch, x, y)));
    }
    BarMarks(scratch, AlphaOf(CurrentColor) * (S - 1) / 255);
    SunkenFrame(target, Grown(AlphaBarRect, 1));
    target.Canvas().Draw(AlphaBarRect.Left, AlphaBarRect.Top, scratch);
    for (int k = 0; k < 4; ++k) {
        const TRect& r = layout.Cells[size_t(Colors.Count() + k)];
        SunkenFrame(target, r);
        PaintOverStripes(target, Grown(r, -1), CurrentColor, k == 3 ? 255 : k * 85);
    }
}

void TPalPanel::PaintChannelBars(TBitmap& target, const TPalLayout& layout)
{
    if (!ShowRGBBars)
        return;
    for (int c = 0; c < 3; ++c) {
        const TRect& bar = layout.BarRects[c];
        const int w = bar.Right - bar.Left;
        if (w <= 0)
            continue;
        SunkenFrame(target, Grown(bar, 1));
        for (int x = 0; x < w; ++x) {
            const TColor value = TColor(PalRampValue(x, w)) << (8 * c);
            VLine(target, bar.Left + x, bar.Top, bar.Bottom, value);
        }
        const int v = int(CurrentColor >> (8 * c) & 0xFF);
        const int x = bar.Left + Round(double(w - 1) * v / 255);
        if (WhiteMarkers)
            DrawMarkerTriangleColor(target.Canvas(), x, bar.Bottom - 1, clWhite);
        else
            DrawMarkerTriangle(target.Canvas(), x, bar.Bottom - 1);
    }
}

void TPalPanel::paintEvent(QPaintEvent*)
{
    const QColor bg = palette().color(QPalette::Window);
    TBitmap image;
    PaintTo(image, TColor(bg.red() | bg.green() << 8 | bg.blue() << 16));
    // Handed over as 32-bit rows, which the screen takes as they are: Qt converts a picture of
    // the panel's size on a pool of threads, started for it at the first paint.
    const int width = image.Width(), height = image.Height();
    QImage shown(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height && !shown.isNull(); ++y) {
        const uint8_t* p = image.ScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(shown.scanLine(y));
        for (int x = 0; x < width; ++x, p += 3)
            out[x] = qRgb(p[2], p[1], p[0]);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, shown);
}

} // namespace glint
