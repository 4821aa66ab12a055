// Tool pixel painting: how a tool's collected pixels (a point list or a coverage bitmap) are
// thinned by the pixel pattern, coloured (drawing colour or gradient), combined with what is there
// and stored: as 32-bit pixels with straight alpha, or as colour plus mask bit below 32 bits.
#include "canvas/model/pixelcanvas.h"

#include "graphics/bitmapops.h"
#include "platform/colormatch.h"

namespace glint {

namespace {

// Turns the pixels a tool has collected into stored pixels of a target bitmap and its mask.
// PaintStrokePixels takes a point list, PaintCoverageBitmap a bitmap with one coverage byte per
// pixel, and PaintSinglePixel one point. The first two call SetupToolGradient once before their
// loop, which rewrites the gradient in the box's shared tool settings, and pass each 32-bit pixel
// that needs combining through ComposeToolPixel. Below 32 bits coverage, PaintOver and the locks
// play no part: the colour is written whole and the mask bit tells whether it is special.
bool IsSpecial(TColor c) { return c == ColorTransparent || c == ColorInverted; }

bool Chequerboard(int pattern) { return pattern == 2 || pattern == 3; }

bool Inside(const TBitmap& b, int x, int y) { return x >= 0 && y >= 0 && x < b.Width() && y < b.Height(); }

} // namespace

TMaskBits::TMaskBits(TBitmap* mask) : mask_(mask)
{
    if (mask_) {
        width_ = mask_->Width();
        height_ = mask_->Height();
        format_ = mask_->PixelFormat();
    }
    // The stored forms of black and white are worked out once per object. On one bit they are
    // palette indices, which depend on the table's order; an empty table leaves the members at
    // their initial values.
    if (mask_ && mask_->PixelFormat() == pf1bit) {
        // What a writer stores on two entries, without making one for every stroke.
        const auto table = mask_->ColorTable();
        if (table.size() >= 2 && table[0] == 0 && table[1] == 0xFFFFFF) {
            // The usual black-and-white table: the search would find the same entries.
            black_ = 0;
            white_ = 1;
        } else if (!table.empty()) {
            black_ = uint32_t(NearestColorIndex(table, 0));
            white_ = uint32_t(NearestColorIndex(table, 0xFFFFFF));
        }
    } else if (mask_) {
        TColorWriter writer(*mask_);
        black_ = writer.StoredFromColor(clBlack);
        white_ = writer.StoredFromColor(clWhite);
    }
}

// Combines one 32-bit tool pixel with the old one. Coverage runs from 0 to 255, and a negative
// value means there is none, so the colour applies at full strength. The locks come last because
// they choose which parts of the finished result are kept.
uint32_t ComposeToolPixel(const TPixelCanvas& box, int coverage, uint32_t color, uint32_t old)
{
    uint32_t result;
    if ((color >> 24) > 0 || box.ToolSettings().UseGradient) {
        // Coverage scales the colour's own alpha: coverage 128 with alpha 200 gives 128 * 200 /
        // 255 = 100, rounded down. With UseGradient on, a colour of alpha 0 also comes here and
        // does not erase by coverage.
        result = coverage < 0 ? color : (color & 0xFFFFFF) | uint32_t(coverage * int(color >> 24) / 255) << 24;
        if (box.ToolSettings().PaintOver)
            result = BlendPixelOver(result, old);
    } else if (coverage >= 0) {
        // A transparent colour erases in proportion to its coverage.
        result = (old & 0xFFFFFF) | uint32_t(int(old >> 24) * (255 - coverage) / 255) << 24;
    } else {
        result = color;
    }
    // LockRGB wins when both locks are set. A fully transparent old pixel is returned as it is,
    // since raising its alpha would reveal a colour nobody painted.
    if (box.ToolSettings().LockRGB)
        return (old >> 24) == 0 ? old : (result & 0xFF000000u) | (old & 0xFFFFFF);
    if (box.ToolSettings().LockAlpha)
        return (old & 0xFF000000u) | (result & 0xFFFFFF);
    return result;
}

// Returns whether the caller should colour through Gradient.ColorAt. The rect must be in the
// coordinates the caller later passes there: target pixels for strokes, coverage cells for a
// coverage bitmap.
bool SetupToolGradient(TPixelCanvas& box, const TRect& rect, TColor draw, uint8_t drawAlpha, TColor other,
                       uint8_t otherAlpha, bool deep)
{
    if (!box.ToolSettings().UseGradient || box.ToolSettings().Gradient.GradientKind == 0)
        return false;
    // A 32-bit stop can fade to transparent through its alpha, so only the inverted colour rules a
    // gradient out. Lower depths have no alpha to fade, so either special colour does.
    if (deep ? (draw == ColorInverted || other == ColorInverted) : (IsSpecial(draw) || IsSpecial(other)))
        return false;
    TSplitColor s1, s2;
    SplitColorPair(draw, drawAlpha, other, otherAlpha, true, s1, s2);
    // Only stops 0 and 1 are replaced, so a gradient with more keeps its others.
    if (box.ToolSettings().Gradient.Colors.Count() < 2)
        box.ToolSettings().Gradient.Colors.SetCount(2);
    const auto stop = [deep](const TSplitColor& s) {
        return int32_t((s.Color & 0xFFFFFF) | (deep ? s.Pixel & 0xFF000000u : 0xFF000000u));
    };
    box.ToolSettings().Gradient.Colors.SetItem(0, stop(s1));
    box.ToolSettings().Gradient.Colors.SetItem(1, stop(s2));
    box.ToolSettings().Gradient.Rect = rect;
    // Prepare comes after the stops and the rectangle, so that it works from the new values.
    box.ToolSettings().Gradient.Prepare();
    return true;
}

void PaintStrokePixels(TPixelCanvas& box, const TListPoint& pixels, const TListByte& strokeCoverage, TBitmap& target,
                       TBitmap* targetMask, const TRect& originRect, const TRect& gradientRect, TColor drawColor,
                       TColor otherColor, uint8_t drawAlpha, uint8_t otherAlpha, int phase)
{
    const bool deep = target.PixelFormat() == pf32bit;
    const bool gradient = SetupToolGradient(box, gradientRect, drawColor, drawAlpha, otherColor, otherAlpha, deep);
    const TSplitColor split = SplitSpecialColorAlpha(drawColor, drawAlpha);
    TColor colour, maskBit;
    SplitSpecialColor(drawColor, colour, maskBit);
    const bool withCoverage = strokeCoverage.Count() > 0;
    const int pattern = box.ToolSettings().PixelPattern;
    // Without coverage, painting over or a lock every pixel simply takes the colour.
    const TToolSettings& settings = box.ToolSettings();
    const bool plain = !withCoverage && !settings.PaintOver && !settings.LockRGB && !settings.LockAlpha;
    TMaskBits mask(targetMask);
    // Strokes run along rows: the row found last is usually the one wanted.
    int rowY = -1;
    uint32_t* row = nullptr;
    const TPoint* points = pixels.Data();
    for (int32_t i = 0; i < pixels.Count(); ++i) {
        const TPoint p = points[i];
        if (!Inside(target, p.X, p.Y) ||
            (pattern != 0 && !PixelPatternAllows(pattern, p.X, p.Y, p.X - originRect.Left, p.Y - originRect.Top, phase)))
            continue;
        if (deep) {
            const uint32_t c = gradient ? SwapRedBlueKeepAlpha(box.ToolSettings().Gradient.ColorAt(p.X, p.Y)) : split.Pixel;
            if (p.Y != rowY) {
                row = reinterpret_cast<uint32_t*>(target.ScanLine(p.Y));
                rowY = p.Y;
            }
            uint32_t& pixel = row[p.X];
            if (plain) {
                pixel = c;
            } else {
                // Coverage is matched to points by index, and a point past the end of a shorter
                // list counts as having none. The old pixel is read from the target itself, so
                // with PaintOver a half-transparent point listed twice is blended twice.
                const int coverage = withCoverage && i < strokeCoverage.Count() ? strokeCoverage.GetItem(i) : -1;
                pixel = ComposeToolPixel(box, coverage, c, pixel);
            }
            mask.Put(p.X, p.Y, pixel == 0);
        } else {
            WriteColor(target, p.X, p.Y, gradient ? box.ToolSettings().Gradient.ColorAt(p.X, p.Y) & 0xFFFFFF : colour);
            mask.Put(p.X, p.Y, maskBit != 0);
        }
    }
}

void PaintCoverageBitmap(TPixelCanvas& box, TBitmap& coverage, TBitmap& target, TBitmap* targetMask, int offsetX,
                         int offsetY, TRect rect, TColor drawColor, TColor otherColor, uint8_t drawAlpha,
                         uint8_t otherAlpha, int phaseX, int phaseY)
{
    // A Top of -1 asks for the bounds of all non-zero coverage. They include their last row and
    // column: cells (5, 2) and (3, 4) give {5, 2, 5, 2}, then {3, 2, 5, 4}. Top never needs
    // lowering because rows are scanned downwards.
    if (rect.Top == -1) {
        bool any = false;
        for (int i = 0; i < coverage.Height(); ++i) {
            const uint8_t* row = coverage.ScanLine(i);
            for (int j = 0; j < coverage.Width(); ++j)
                if (row[j]) {
                    rect = any ? TRect{std::min(rect.Left, j), rect.Top, std::max(rect.Right, j), i}
                               : TRect{j, i, j, i};
                    any = true;
                }
        }
        if (!any)
            return;
    }
    const TPixelFormat format = target.PixelFormat();
    const bool deep = format == pf32bit;
    const bool gradient = SetupToolGradient(box, rect, drawColor, drawAlpha, otherColor, otherAlpha, deep);
    const TSplitColor split = SplitSpecialColorAlpha(drawColor, drawAlpha);
    TColor colour, maskBit;
    SplitSpecialColor(drawColor, colour, maskBit);
    const TBitmap* current = box.CurrentImage();
    TMaskBits mask(targetMask);
    const int top = std::max(rect.Top, 0), bottom = std::min(rect.Bottom, coverage.Height() - 1);
    const int left = std::max(rect.Left, 0), right = std::min(rect.Right, coverage.Width() - 1);
    // Old pixels are read straight from 32-bit rows; another depth goes through GetPixel32.
    const bool readOld = box.Mode() != tmSelector && current;
    const bool currentDeep = readOld && current->PixelFormat() == pf32bit;
    for (int i = top; i <= bottom; ++i) {
        uint8_t* row = coverage.ScanLine(i);
        const int y = offsetY + i;
        const bool rowInside = y >= 0 && y < target.Height();
        uint32_t* targetRow = deep && rowInside ? reinterpret_cast<uint32_t*>(target.ScanLine(y)) : nullptr;
        // The phase leads from target to image coordinates: cell 3 with offsetX 10 is target
        // column 13, and phaseX 4 reads image column 17. Old pixels come from the current image,
        // not from the target.
        const int oldY = y + phaseY;
        const uint32_t* oldRow = currentDeep && oldY >= 0 && oldY < current->Height()
                                     ? reinterpret_cast<const uint32_t*>(current->ScanLine(oldY)) : nullptr;
        for (int j = left; j <= right; ++j) {
            if (!row[j])
                continue;
            const int x = offsetX + j;
            const int pattern = box.ToolSettings().PixelPattern;
            // The chequerboards follow target coordinates shifted by the phase; the other patterns
            // also get the position within the coverage bitmap.
            const bool allowed = pattern == 0 || (Chequerboard(pattern) ? PixelPatternAllows(pattern, x, y, 0, 0, phaseX + phaseY)
                                                                        : PixelPatternAllows(pattern, x, y, j, i, 0));
            if (deep) {
                if (!allowed || !targetRow || x < 0 || x >= target.Width())
                    continue; // refused pixels keep their coverage here
                const uint32_t c = gradient ? SwapRedBlueKeepAlpha(box.ToolSettings().Gradient.ColorAt(j, i)) : split.Pixel;
                const int oldX = x + phaseX;
                uint32_t old = 0;
                if (currentDeep)
                    old = oldRow && oldX >= 0 && oldX < current->Width() ? oldRow[oldX] : 0;
                else if (readOld)
                    old = GetPixel32(*current, oldX, oldY);
                const uint32_t result = ComposeToolPixel(box, row[j], c, old);
                targetRow[x] = result;
                mask.Put(x, y, result == 0);
                continue;
            }
            // Below 32 bits a refused pixel also loses its coverage, so the caller's bitmap is
            // changed. This precedes the bounds check and so reaches cells outside the target too.
            if (!allowed) {
                row[j] = 0;
                continue;
            }
            if (!rowInside || x < 0 || x >= target.Width())
                continue;
            WriteColor(target, x, y, gradient ? box.ToolSettings().Gradient.ColorAt(j, i) & 0xFFFFFF : colour);
            mask.Put(x, y, maskBit != 0);
        }
    }
}

// Replaces one pixel at the top-left of rect without gradient, coverage scaling or PaintOver. Of
// the patterns only the chequerboards can refuse it.
void PaintSinglePixel(const TPixelCanvas& box, TBitmap& coverage, TBitmap& target, TBitmap* targetMask,
                      const TRect& rect, TColor drawColor, uint8_t drawAlpha, int phase)
{
    const int x = rect.Left, y = rect.Top;
    // Marked before the checks below, so the coverage is set even when the target stays unchanged.
    if (!coverage.Empty())
        coverage.ScanLine(0)[0] = 255;
    if (!Inside(target, x, y))
        return;
    if (Chequerboard(box.ToolSettings().PixelPattern) && !PixelPatternAllows(box.ToolSettings().PixelPattern, x, y, 0, 0, phase))
        return;
    if (target.PixelFormat() == pf32bit) {
        const uint32_t pixel = SplitSpecialColorAlpha(drawColor, drawAlpha).Pixel;
        const uint32_t old = GetPixel32(target, x, y);
        uint32_t result = pixel;
        // With old 0x80112233 and new 0xFF445566, LockRGB gives 0xFF112233 and LockAlpha
        // 0x80445566. An old pixel of 0 stays 0 under either lock.
        if (box.ToolSettings().LockRGB)
            result = old != 0 ? (pixel & 0xFF000000u) | (old & 0xFFFFFF) : 0;
        else if (box.ToolSettings().LockAlpha)
            result = old != 0 ? (old & 0xFF000000u) | (pixel & 0xFFFFFF) : 0;
        SetPixel32(target, x, y, result);
        TMaskBits(targetMask).Put(x, y, result == 0);
    } else {
        TColor colour, maskBit;
        SplitSpecialColor(drawColor, colour, maskBit);
        WriteColor(target, x, y, colour);
        TMaskBits(targetMask).Put(x, y, maskBit != 0);
    }
}

} // namespace glint
