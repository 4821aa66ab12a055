// The drawing tools' preview cells on the canvas's back buffer: drawn over it while a stroke is
// under way, and put back as the view shows the image when a preview no longer covers them.
#include "canvas/icobox.h"
#include "canvas/icotools.h"

#include "foundation/ageometry.h"
#include "graphics/agrutil.h"

#include <algorithm>

namespace glint {

namespace {

QRgb Rgb(TColor c) { return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

QRgb Over(uint32_t argb, TColor back)
{
    const int a = int(argb >> 24);
    const auto mix = [a](int f, int b) { return (f * a + b * (255 - a) + 127) / 255; };
    const QRgb b = Rgb(back);
    return qRgb(mix(qRed(argb), qRed(b)), mix(qGreen(argb), qGreen(b)), mix(qBlue(argb), qBlue(b)));
}

} // namespace

void TibDrawBox::RedrawCells(const TListPoint& cells)
{
    const TBitmap* current = CurrentImage();
    if (!current || BackBuffer.isNull() || ViewDirty)
        return;
    const int s = std::max(1, Scale);
    const QRect client(0, 0, BackBuffer.width(), BackBuffer.height());
    for (int32_t i = 0; i < cells.Count(); ++i) {
        const TPoint p = cells.GetItem(i);
        const TPoint o = ImageToClient(p.X, p.Y);
        if (!PtInRectXY(p.X, p.Y, TRect{0, 0, current->Width(), current->Height()}) ||
            !client.intersects(QRect(o.X, o.Y, s, s)))
            continue;
        const TRect cell{p.X, p.Y, p.X + 1, p.Y + 1};
        DrawImageCells(cell);
        if (PixelGridVisible())
            DrawPixelGridCells(cell);
    }
    if (OnRepaint)
        OnRepaint();
}

void TibDrawBox::DrawPreviewCells(const std::vector<TPreviewCell>& cells)
{
    const TBitmap* current = CurrentImage();
    if (!current || BackBuffer.isNull() || ViewDirty)
        return;
    const bool deep = current->PixelFormat() == pf32bit;
    const int s = std::max(1, Scale);
    const QRect client(0, 0, BackBuffer.width(), BackBuffer.height());
    for (const TPreviewCell& c : cells) {
        if (!PtInRectXY(c.Pixel.X, c.Pixel.Y, TRect{0, 0, current->Width(), current->Height()}))
            continue;
        QRgb colour;
        if (deep)
            colour = Over(c.Value, TransparencyColor);
        else if (c.Value == ColorTransparent)
            colour = Rgb(TransparencyColor);
        else if (c.Value == ColorInverted)
            colour = Rgb(~TransparencyColor & 0xFFFFFF);
        else
            colour = Rgb(c.Value);
        const TPoint o = ImageToClient(c.Pixel.X, c.Pixel.Y);
        const QRect r = QRect(o.X, o.Y, s, s).intersected(client);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(BackBuffer.scanLine(y));
            std::fill(line + r.left(), line + r.right() + 1, colour);
        }
        if (PixelGridVisible())
            DrawPixelGridCells({c.Pixel.X, c.Pixel.Y, c.Pixel.X + 1, c.Pixel.Y + 1});
    }
    if (OnRepaint)
        OnRepaint();
}

} // namespace glint
