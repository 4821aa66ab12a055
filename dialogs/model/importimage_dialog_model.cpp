/*
 * Tracks the rectangle chosen on a picture and cuts that rectangle out of the picture and its
 * mask. SetPicture and SetDefaultSize supply the limits and the click size that the other methods
 * use. Mouse input runs BeginDrag, DragTo, EndDrag and may leave the area partly outside the
 * picture, so CollectImportOutput passes it through ClampImportArea before copying.
 */
#include "dialogs/model/importimage_dialog_model.h"

#include "graphics/bitmapops.h"
#include "graphics/bitmapops_masks.h"
#include "platform/colors.h"
#include "platform/bitmap.h"
#include "platform/paintcanvas.h"

#include <algorithm>
#include <cstdlib>

namespace glint {

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

TRect Normalised(const TRect& r)
{
    return TRect{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                 std::max(r.Top, r.Bottom)};
}

} // namespace

void TImportArea::SetPicture(int width, int height)
{
    pw_ = std::max(width, 0);
    ph_ = std::max(height, 0);
}

void TImportArea::SetDefaultSize(int width, int height)
{
    dw_ = std::max(width, 0);
    dh_ = std::max(height, 0);
    Area = TRect{Area.Left, Area.Top, Area.Left + dw_, Area.Top + dh_};
}

void TImportArea::FitToPicture()
{
    Area.Left = std::min(Area.Left, pw_);
    Area.Top = std::min(Area.Top, ph_);
    // With a picture 48 wide, an area from 40 to 72 becomes 0 to 48: it is widened to the full
    // width, not just cut at the edge.
    if (Area.Right > pw_) {
        Area.Left = 0;
        Area.Right = pw_;
    }
    if (Area.Bottom > ph_) {
        Area.Top = 0;
        Area.Bottom = ph_;
    }
}

void TImportArea::BeginDrag(const TPoint& at)
{
    dragging_ = true;
    start_ = at;
    Area = TRect{at.X, at.Y, at.X, at.Y};
}

void TImportArea::DragTo(const TPoint& at, bool square)
{
    if (!dragging_)
        return;
    TRect r{start_.X, start_.Y, at.X, at.Y};
    if (square) {
        // From (10, 10) to (30, 5) the distances are 20 and 5, so the bottom moves to 10 - 20 =
        // -10 and the area is 10, -10, 30, 10 once normalised. A purely vertical or horizontal
        // drag has sign 0 on the other axis and stays empty.
        const int dx = std::abs(at.X - start_.X), dy = std::abs(at.Y - start_.Y);
        if (dx < dy)
            r.Right = start_.X + Sign(at.X - start_.X) * dy;
        else
            r.Bottom = start_.Y + Sign(at.Y - start_.Y) * dx;
    }
    Area = Normalised(r);
}

void TImportArea::EndDrag(const TPoint& at, bool square)
{
    if (!dragging_)
        return;
    // Must run before the flag is cleared, as DragTo ignores calls outside a drag.
    DragTo(at, square);
    dragging_ = false;
    if (Area.Right == Area.Left || Area.Bottom == Area.Top)
        Area = TRect{start_.X, start_.Y, start_.X + dw_, start_.Y + dh_};
}

void TImportArea::SetBoxes(int left, int top, int width, int height)
{
    // The origin is clamped first because the room left depends on it: left 40 and width 20 in a
    // picture 48 wide give width 8.
    const int l = std::clamp(left, 0, pw_), t = std::clamp(top, 0, ph_);
    const int w = std::clamp(width, 0, pw_ - l), h = std::clamp(height, 0, ph_ - t);
    Area = TRect{l, t, l + w, t + h};
}

TRect ClampImportArea(const TRect& area, int pictureWidth, int pictureHeight)
{
    const TRect a = Normalised(area);
    TRect r{std::max(a.Left, 0), std::max(a.Top, 0), std::min(a.Right, pictureWidth),
            std::min(a.Bottom, pictureHeight)};
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return TRect{0, 0, 0, 0};
    return r;
}

bool CollectImportOutput(const TBitmap& picture, const TBitmap* mask, const TRect& area, TBitmap& output,
                         TBitmap& outMask)
{
    const TRect a = ClampImportArea(area, picture.Width(), picture.Height());
    const int w = a.Right - a.Left, h = a.Bottom - a.Top;
    const bool picture32 = picture.PixelFormat() == pf32bit;
    if (output.PixelFormat() == pf8bit)
        output.SetPixelFormat(picture32 ? pf32bit : pf24bit);
    output.SetSize(w, h);
    if (output.PixelFormat() == pf1bit)
        FillBitmap(output, clWhite);
    // The negative offset brings the area's top left corner to (0, 0) of the output; the output's
    // size cuts off the rest.
    output.Canvas().Draw(-a.Left, -a.Top, picture);
    const bool hasMask = mask && !mask->Empty();
    if (hasMask) {
        outMask.SetSize(w, h);
        FillBitmap(outMask, clWhite);
        outMask.Canvas().Draw(-a.Left, -a.Top, *mask);
    }
    // The picture's own alpha wins over the mask. The mask is read from outMask, already cut to
    // the area, so this must follow the mask copy.
    if (output.PixelFormat() == pf32bit && w > 0 && h > 0) {
        if (picture32)
            CopyAlphaRect(picture, output, a, 0, 0);
        else if (hasMask)
            SetAlphaFromMask(output, outMask);
        else
            SetAlphaRect(output, TRect{0, 0, w, h}, 255);
    }
    return hasMask;
}

} // namespace glint
