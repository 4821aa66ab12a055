// The library's batch image operations: the common loop over the selected items and the pixel
// routine of each operation, the effect dialogs' sample, palettes, Convert and Canvas Size.
#include "libraries/model/library_imageops.h"

#include "canvas/model/canvastools.h"
#include "editors/model/iconeditor_images_model.h"
#include "foundation/valuelists.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_effects.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_replace.h"
#include "graphics/bitmapops_rotate.h"
#include "graphics/resampling.h"
#include "graphics/imageenprocext.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/imageadjust.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"

#include <cmath>
#include <numbers>

namespace glint {

namespace {

// One cut-off shared by the free rotation, smoothing, colour replacement, stroke and Convert, so a
// change here shifts all five together.
constexpr int kAlphaThreshold = 80;

// Asked only by ReplaceInItem; a rebuild ignores Depths. An 8-bit image passes All and Above1Bit,
// a 1-bit image only All.
bool Takes(TOpDepths depths, int bits)
{
    switch (depths) {
    case TOpDepths::All: return true;
    case TOpDepths::Above1Bit: return bits > 1;
    case TOpDepths::Only32Bit: return bits == 32;
    }
    return false;
}

// Splits an image into separate picture and mask bitmaps for the pixel routines. The swap comes
// after Render, so if that throws the caller's bitmaps still hold what they held before.
void TakeOut(const TIconImage& image, TBitmap& picture, TBitmap& mask)
{
    // Fresh bitmaps every time: no palette of an earlier image carries over.
    TBitmap p, m;
    image.Render(nullptr, &p, ColorNone, &m);
    picture.Swap(p);
    mask.Swap(m);
}

// Holds both coordinates to a new size. Callers run it after an image has got its new bitmap,
// since a hot spot taken from a larger source may lie past the new edge.
void ClampHotSpotTo(TIconImage& image, int width, int height)
{
    image.HotSpotX = ClampHotSpot(image.HotSpotX, width);
    image.HotSpotY = ClampHotSpot(image.HotSpotY, height);
}

// Where the pixel (x, y) lands under a change of places: one marked pixel run through it.
bool TracePoint(const std::function<void(TBitmap&)>& geometry, int width, int height, int& x, int& y)
{
    // Eight bits make one byte one pixel, so the row can be indexed by x. The point must lie
    // inside the bitmap, which MoveHotSpot checks first. With a horizontal flip of a 32 pixel wide
    // image the mark set in column 5 is found again in column 26.
    TBitmap marker(width, height, pf8bit);
    marker.ScanLine(y)[x] = 1;
    geometry(marker);
    // The bounds are the marker's own after the change, because a quarter turn exchanges width and
    // height.
    for (int row = 0; row < marker.Height(); ++row) {
        const uint8_t* line = marker.ScanLine(row);
        for (int column = 0; column < marker.Width(); ++column)
            if (line[column] == 1) {
                x = column;
                y = row;
                return true;
            }
    }
    // When the mark is not found, x and y keep their old values. MoveHotSpot ignores the result,
    // so the hot spot then stays where it was.
    return false;
}

// A hot spot inside the image moves with its pixel; marks outside it (Mac images) stay.
void MoveHotSpot(const TImageOp& op, const TIconImage& source, TIconImage& target)
{
    int x = source.HotSpotX, y = source.HotSpotY;
    const int w = source.GetWidth(), h = source.GetHeight();
    if (x >= 0 && y >= 0 && x < w && y < h) {
        // Geometry wins when both are set: its answer comes from the very routine that moved the
        // pixels, while MovePoint has to calculate the same movement separately.
        if (op.Geometry)
            TracePoint(op.Geometry, w, h, x, y);
        else if (op.MovePoint)
            op.MovePoint(x, y, w, h);
    }
    target.HotSpotX = int16_t(x);
    target.HotSpotY = int16_t(y);
    // Goes by the target's size, not the source's: after a quarter turn of a 48 x 32 image the
    // limits are 32 and 48.
    ClampHotSpotTo(target, target.GetWidth(), target.GetHeight());
}

// All images made anew; the item changes only when every image succeeded.
int RebuildItem(TIcon& item, const TImageOp& op)
{
    // Results gather in an icon of their own, so an exception from Apply leaves the item's images
    // untouched.
    TIcon holder;
    TIconImageList& images = item.Images();
    for (int i = 0; i < images.Count(); ++i) {
        // An image without data gets no counterpart in the holder and is therefore gone from the
        // item after the exchange below.
        if (!images[i]->HasData())
            continue;
        TBitmap picture, mask;
        TakeOut(*images[i], picture, mask);
        op.Apply(picture, mask);
        holder.Images().AddBitmap(picture, &mask, 0);
        // AddBitmap appends, so the last image of the holder is the one just made from images[i].
        MoveHotSpot(op, *images[i], *holder.Images()[holder.Images().Count() - 1]);
    }
    // The exchange starts only after the loop has finished. Clearing first means the item ends
    // with the new images alone, and the returned count is theirs.
    images.Clear();
    images.TakeAllFrom(holder);
    return images.Count();
}

// Works image by image in place. Unlike in RebuildItem, an exception midway leaves the images
// before it already changed, so an operation that collects item errors should take the rebuild
// path, as RotateOp does.
int ReplaceInItem(TIcon& item, const TImageOp& op)
{
    int changed = 0;
    TIconImageList& images = item.Images();
    for (int i = 0; i < images.Count(); ++i) {
        TIconImage& image = *images[i];
        if (!image.HasData() || !Takes(op.Depths, image.GetBitsPerPixel()))
            continue;
        TBitmap picture, mask;
        TakeOut(image, picture, mask);
        op.Apply(picture, mask);
        ReplaceImagePicture(image, picture, &mask, 0);
        // The size is read after the replacement, so the hot spot is held to the new picture and
        // not to the old one.
        ClampHotSpotTo(image, image.GetWidth(), image.GetHeight());
        ++changed;
    }
    return changed;
}

// Geometry and MovePoint stay empty, and that is what sends the operation to ReplaceInItem.
// Setting either one would turn it into a rebuild.
TImageOp Replacing(TOpDepths depths, std::function<void(TBitmap&, TBitmap&)> apply)
{
    TImageOp op;
    op.Depths = depths;
    op.Apply = std::move(apply);
    return op;
}

// The routine is stored twice: Apply runs it over picture and mask alike, so the two stay aligned,
// and Geometry lets TracePoint follow the hot spot. A set Geometry also selects the rebuild.
TImageOp Moving(std::function<void(TBitmap&)> geometry)
{
    TImageOp op;
    op.Geometry = geometry;
    op.Apply = [geometry](TBitmap& picture, TBitmap& mask) {
        geometry(picture);
        geometry(mask);
    };
    return op;
}

} // namespace

TImageOpRun ApplyToSelectedItems(TIconList& items, const TImageOp& op, const std::function<bool()>& stop)
{
    TImageOpRun run;
    // The path is chosen once for the whole run, from which functions are set and not from a
    // separate flag.
    const bool rebuild = bool(op.Geometry) || bool(op.MovePoint);
    for (int k = items.Count() - 1; k >= 0; --k) {
        TIcon& item = *items.GetIcon(k);
        if (!item.Selected)
            continue;
        // Counted before the work, so an item that fails is still in Items although it adds
        // nothing to Images.
        ++run.Items;
        try {
            run.Images += rebuild ? RebuildItem(item, op) : ReplaceInItem(item, op);
        } catch (const std::exception& e) {
            // Passing the failure on ends the run: items already done stay changed, and the caller
            // gets no counts.
            if (!op.CollectItemErrors)
                throw;
            // Both arguments go into one arg call, so a percent sign with a digit inside an item's
            // name is not taken for a placeholder.
            run.Errors << QStringLiteral("%1: %2").arg(items.Name(k), QString::fromUtf8(e.what()));
        }
        // Asked after a selected item, failed or not, and never for unselected ones. At least one
        // selected item is therefore handled before a stop takes effect.
        if (stop && stop())
            break;
    }
    return run;
}

// ---- the operations ----

TImageOp RotateOp(int angle)
{
    // The only operation here that collects errors: an item that cannot be turned adds its message
    // and the run goes on with the next.
    TImageOp op = Moving([angle](TBitmap& b) { RotateBitmapRightAngle(b, angle); });
    op.CollectItemErrors = true;
    return op;
}

TImageOp RotateArbitraryOp(double angle, bool smooth)
{
    TImageOp op;
    op.Apply = [angle, smooth](TBitmap& picture, TBitmap& mask) {
        // The rotation remakes the mask from the rotated alpha; uncovered pixels transparent.
        TBitmap fresh;
        mask.Swap(fresh);
        mask.Assign(fresh);
        RotateBitmapArbitrary(picture, &mask, 0, kAlphaThreshold, angle, smooth);
    };
    // Counter-clockwise on screen about the centre.
    op.MovePoint = [angle](int& x, int& y, int width, int height) {
        // Screen y grows downwards, hence the signs of the sine terms. At 90 degrees in a 32 x 32
        // image the centre is 15.5, so the point (31, 0) has dx 15.5 and dy -15.5 and lands at (0,
        // 0): top right goes to top left.
        const double a = angle * std::numbers::pi / 180.0;
        // The centre is measured between pixel centres, 15.5 for 32 pixels. Half the width, 16,
        // would put every turned point off by a fraction.
        const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
        const double dx = x - cx, dy = y - cy;
        x = int(std::lround(cx + dx * std::cos(a) + dy * std::sin(a)));
        y = int(std::lround(cy - dx * std::sin(a) + dy * std::cos(a)));
        // A point can turn out of the picture: at 45 degrees the corner (0, 0) of a 32 x 32 image
        // gets x = -6, which is held at 0.
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
    };
    return op;
}

TImageOp FlipOp(int direction)
{
    // Every value other than 'V' flips horizontally; there is no error for an unknown direction.
    if (direction == 'V')
        return Moving([](TBitmap& b) { FlipBitmapVertical(b); });
    return Moving([](TBitmap& b) { FlipBitmapHorizontal(b); });
}

TImageOp RollOp(int dx, int dy)
{
    return Moving([dx, dy](TBitmap& b) {
        // A shift of 0 skips its routine, yet a roll by 0, 0 still rebuilds the images because
        // Geometry is set.
        if (dx != 0)
            RollBitmapHorizontal(b, dx);
        if (dy != 0)
            RollBitmapVertical(b, dy);
    });
}

TImageOp DropShadowOp(int size, int dx, int dy, int opacity, TColor color)
{
    // Parameters are captured by value here and in the operations below, because the returned
    // operation outlives this call. References would dangle by the time ApplyToSelectedItems runs
    // it.
    return Replacing(TOpDepths::Only32Bit, [=](TBitmap& picture, TBitmap& mask) {
        TBitmap shadow;
        AddDropShadow(picture, shadow, size, dx, dy, opacity, color);
        // Picture and mask are both written anew from the combined result, since the shadow may
        // cover pixels that the old mask left transparent.
        SplitBitmap32ByAlpha(shadow, picture, mask, false, 0);
    });
}

TImageOp SmoothSharpenOp(int smooth, int sharp)
{
    // 1-bit images are passed over and not counted as changed, as in the other operations that
    // take Above1Bit.
    return Replacing(TOpDepths::Above1Bit, [=](TBitmap& picture, TBitmap& mask) {
        SmoothSharpenBitmap(picture, &mask, smooth, sharp, kAlphaThreshold);
    });
}

TImageOp HueSaturationOp(int hue, int saturation, int lightness)
{
    return Replacing(TOpDepths::Above1Bit, [=](TBitmap& picture, TBitmap& mask) {
        AdjustHueSaturationLightness(picture, &mask, hue, saturation, lightness);
    });
}

TImageOp BrightnessContrastOp(int brightness, int contrast)
{
    return Replacing(TOpDepths::Above1Bit, [=](TBitmap& picture, TBitmap& mask) {
        ContrastBrightnessBitmap(picture, &mask, brightness, contrast);
    });
}

TImageOp AquaOp(int highlightIntensity, int highlightSize, int reflectionIntensity, int darknessIntensity, TColor light)
{
    return Replacing(TOpDepths::Above1Bit, [=](TBitmap& picture, TBitmap& mask) {
        ApplyAquaEffect(picture, &mask, highlightIntensity, highlightSize, reflectionIntensity, darknessIntensity,
                        light);
    });
}

TImageOp OpacityOp(int amount, bool preserve)
{
    // The picture is passed as both bitmaps, so no second one is made here. InvertOpacityOp and
    // RoundCornersOp do the same.
    return Replacing(TOpDepths::Only32Bit, [=](TBitmap& picture, TBitmap& mask) {
        AdjustOpacity(picture, picture, &mask, amount, preserve);
    });
}

TImageOp InvertOpacityOp()
{
    return Replacing(TOpDepths::Only32Bit,
                     [](TBitmap& picture, TBitmap& mask) { InvertOpacity(picture, picture, &mask); });
}

TImageOp ColorizeOp(TColor color)
{
    // Only colours change, so the mask parameter has no name. The mask goes back into the image
    // just as TakeOut rendered it.
    return Replacing(TOpDepths::Above1Bit, [=](TBitmap& picture, TBitmap&) { ColorizeBitmap(picture, color); });
}

TImageOp MonochromeOp(TColor color)
{
    // Only the low 24 bits of the colour are used; whatever is in the top byte is cut off before
    // the conversion.
    return Replacing(TOpDepths::Above1Bit,
                     [=](TBitmap& picture, TBitmap&) { MakeMonochrome32(picture, ColorToPixel(color & 0xFFFFFF)); });
}

TImageOp GrayscaleOp()
{
    // Takes 1-bit images too, unlike ColorizeOp and MonochromeOp.
    return Replacing(TOpDepths::All, [](TBitmap& picture, TBitmap&) { GrayscaleBitmap(picture); });
}

TImageOp NegativeOp(bool red, bool green, bool blue)
{
    return Replacing(TOpDepths::All, [=](TBitmap& picture, TBitmap& mask) {
        // A 32-bit picture carries its transparency in its own alpha, so the mask is handed over
        // only for the lower depths.
        NegateChannels(picture, picture.PixelFormat() == pf32bit ? nullptr : &mask, red, green, blue);
    });
}

TImageOp ReplaceColorOp(TColor from, TColor to, bool exchange)
{
    return Replacing(TOpDepths::All, [=](TBitmap& picture, TBitmap& mask) {
        ReplaceBitmapColor(picture, mask, from, to, exchange, kAlphaThreshold);
    });
}

TImageOp StrokeOp(TColor color)
{
    return Replacing(TOpDepths::Above1Bit, [=](TBitmap& picture, TBitmap& mask) {
        // At 32 bits the line needs full alpha or it would be invisible: 0x0000FF becomes
        // 0xFF0000FF. At lower depths the top byte stays 0.
        const uint32_t rgb = color & 0xFFFFFF;
        StrokeOutline(picture, &mask, picture.PixelFormat() == pf32bit ? (rgb | 0xFF000000u) : rgb, true,
                      kAlphaThreshold);
    });
}

TImageOp RoundCornersOp(int radius)
{
    return Replacing(TOpDepths::Only32Bit,
                     [=](TBitmap& picture, TBitmap& mask) { RoundCorners(picture, picture, &mask, radius); });
}

TImageOp HotOp()
{
    return Replacing(TOpDepths::Above1Bit, [](TBitmap& picture, TBitmap& mask) {
        // The order matters: the contrast step works on the pixels that the hue, saturation and
        // lightness step has already changed.
        AdjustHueSaturationLightness(picture, &mask, -2, -2, -8);
        ContrastBrightnessBitmap(picture, &mask, 0, 2);
    });
}

TImageOp DisabledOp()
{
    return Replacing(TOpDepths::All,
                     [](TBitmap& picture, TBitmap& mask) { MakeDisabledImage(picture, &mask, ColorNone); });
}

TImageOp CircleShapeOp()
{
    return Replacing(TOpDepths::Only32Bit, [](TBitmap& picture, TBitmap& mask) {
        TBitmap circle;
        SetupBitmap32Filled(circle, picture.Width(), picture.Height(), 0);
        // Without a circle the picture and mask go back as they came, but ReplaceInItem still
        // counts the image as changed.
        if (!MakeCircleMask(circle))
            return;
        // The result is built in a bitmap of its own, so the picture stays intact as input until
        // the split writes picture and mask from it.
        TBitmap merged;
        merged.Assign(picture);
        MergeColorAndAlpha32(picture, circle, true, merged);
        SplitBitmap32ByAlpha(merged, picture, mask, false, 0);
    });
}

TImageOp MergeBackgroundOp(TColor color)
{
    return Replacing(TOpDepths::All, [=](TBitmap& picture, TBitmap& mask) {
        if (picture.PixelFormat() == pf32bit) {
            // The background gets alpha 255, so nothing remains see-through. The mask still
            // describes the old transparency and has to be brought into line afterwards.
            UnderlayColor32(picture, ColorToPixel(color & 0xFFFFFF) | 0xFF000000u);
            SyncMaskWithImage(picture, mask);
            return;
        }
        // Merged at 24 bits, then drawn back: the picture keeps its depth and palette.
        TBitmap merged;
        merged.Assign(picture);
        MergeWithBackgroundColor(merged, &mask, color);
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) {
                // Writing goes through the picture's own format: at 8 bits a blended colour that
                // the palette lacks ends as its nearest entry.
                WriteColor(picture, x, y, ReadColor(merged, x, y));
                // Black in the mask means opaque, so the whole image is covered afterwards.
                WriteColor(mask, x, y, clBlack);
            }
    });
}

// ---- samples ----

void MakePlaceholderSample(TBitmap& picture, TBitmap& mask)
{
    TBitmap image(64, 64, pf24bit);
    mask.SetPixelFormat(pf1bit);
    mask.SetSize(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Columns and rows 16 to 47 make the 32 pixel square. The same colour serves image and
            // mask: black is an opaque black pixel, white a transparent white one.
            const TColor c = x >= 16 && x < 48 && y >= 16 && y < 48 ? clBlack : clWhite;
            WriteColor(image, x, y, c);
            WriteColor(mask, x, y, c);
        }
    ImageMaskToBitmap32(image, &mask, picture);
}

void GetEffectSample(const TIconList& items, int currentIndex, bool prefer32, TBitmap& picture, TBitmap& mask)
{
    const TIconImage* found = nullptr;
    // Only an exact 48 x 48 image at 32 bits counts in the first two searches. The pointer found
    // belongs to the items and is only read.
    auto exact = [](const TIcon& item) { return item.FindExactImage(48, 48, 32); };
    if (currentIndex >= 0 && currentIndex < items.Count() && items.GetIcon(currentIndex)->Selected)
        found = exact(*items.GetIcon(currentIndex));
    for (int k = 0; !found && k < items.Count(); ++k)
        if (items.GetIcon(k)->Selected)
            found = exact(*items.GetIcon(k));
    // No selected item has the exact image, so the choice widens to every size and depth at once.
    if (!found) {
        // Copies of every selected image in one list.
        TIcon all;
        for (int k = 0; k < items.Count(); ++k) {
            TIcon* item = items.GetIcon(k);
            if (!item->Selected)
                continue;
            for (int i = 0; i < item->Images().Count(); ++i)
                if (item->Images()[i]->HasData())
                    all.Images().Add(item->Images()[i]->CreateCopy());
        }
        if (all.Images().Count() > 0) {
            int best = all.Images().IndexOfBest(48, 48, 32);
            // With prefer32 a best match of another depth is given up for a second search that
            // asks for 32 bits and no particular size. Its result is taken as it comes, so a
            // selection without 32-bit images still gives a sample.
            if (prefer32 && all.Images()[best]->GetBitsPerPixel() != 32)
                best = all.Images().IndexOfBest(0, 0, 32);
            // Rendered while the list of copies is still alive; the copies go with it on return.
            TakeOut(*all.Images()[best], picture, mask);
            return;
        }
        MakePlaceholderSample(picture, mask);
        return;
    }
    TakeOut(*found, picture, mask);
}

// ---- palettes ----

int ApplyPaletteToSelectedItems(TIconList& items, const TListLongint& colors)
{
    std::vector<TColor> palette;
    // An 8-bit pixel can address 256 entries, so further colours are dropped. Each entry keeps its
    // low 24 bits.
    for (int i = 0; i < colors.Count() && i < 256; ++i)
        palette.push_back(TColor(colors.GetItem(i)) & 0xFFFFFF);
    // Without colours there is nothing to map to, so no item is touched or counted.
    if (palette.empty())
        return 0;
    int visited = 0;
    for (int k = items.Count() - 1; k >= 0; --k) {
        TIcon& item = *items.GetIcon(k);
        if (!item.Selected)
            continue;
        // Counts every selected item, including those without an 8-bit image.
        ++visited;
        for (int i = 0; i < item.Images().Count(); ++i) {
            TIconImage& image = *item.Images()[i];
            if (!image.HasData() || image.GetBitsPerPixel() != 8)
                continue;
            TBitmap picture, mask;
            TakeOut(image, picture, mask);
            TBitmap mapped(picture.Width(), picture.Height(), pf8bit);
            // The palette must be in place before the pixels are written, because WriteColor picks
            // each index from the palette the bitmap has at that moment.
            mapped.SetPaletteColors(palette);
            for (int y = 0; y < picture.Height(); ++y)
                for (int x = 0; x < picture.Width(); ++x)
                    WriteColor(mapped, x, y, ReadColor(picture, x, y));
            ReplaceImagePicture(image, mapped, &mask, 0);
            // The replacement keeps the packed flag of the old image, so it is cleared here
            // explicitly.
            image.Packed = false;
        }
    }
    return visited;
}

// ---- Convert ----

int ConvertSelectedItems(TIconList& items, const TConvertChoice& c)
{
    const int W = c.Width, H = c.Height;
    int changed = 0;
    for (int k = items.Count() - 1; k >= 0; --k) {
        TIcon& item = *items.GetIcon(k);
        TIconImageList& images = item.Images();
        if (!item.Selected || images.Count() == 0)
            continue;
        const int index = images.IndexOfBest(W, H, c.Depth);
        const TIconImage& source = *images[index];
        TBitmap picture, mask, target, targetMask;
        TakeOut(source, picture, mask);
        const int sw = picture.Width(), sh = picture.Height();
        // Relative difference of the side sums. From 48 x 48 to 32 x 32 it is 0.5 and from 28 x 28
        // exactly -0.125, and both are scaled; from 30 x 30 it is -0.0625, which is centred. An
        // equal size gives 0 and goes through ConvertImage.
        const double r = double(sw + sh - W - H) / double(W + H);
        if (r <= -0.125 || r >= 0) {
            // Without a FilterFor function the filter is 0. It is asked with the size of the
            // source, not of the target.
            const int filter = c.FilterFor ? c.FilterFor(sw, sh) : 0;
            ConvertImage(picture, &mask, target, &targetMask, BitsToPixelFormat(c.Depth), W, H, c.PaletteMode,
                         kAlphaThreshold, false, filter, c.Palette, false);
        } else {
            // A little smaller than the target: centred as it is, not blurred by scaling.
            ResizeImageCanvasOf(picture, &mask, target, &targetMask, W, H, 'C', 'C', 0, 0, 0);
        }
        // Read before the list that owns the source changes. The values are copied in pixels, not
        // scaled, and then held to the new size.
        const int16_t hx = source.HotSpotX, hy = source.HotSpotY;
        images.AddBitmap(target, &targetMask, 0);
        TIconImage& added = *images[images.Count() - 1];
        added.HotSpotX = hx;
        added.HotSpotY = hy;
        ClampHotSpotTo(added, added.GetWidth(), added.GetHeight());
        // The new image was appended at the end, so index still names the source. With StoreBest
        // the source stays beside its converted copy.
        if (!c.StoreBest)
            images.Delete(index);
        ++changed;
    }
    return changed;
}

// ---- Canvas Size ----

bool CanvasSizeReference(const TIconList& items, int currentIndex, int& width, int& height)
{
    // At least one selected item must have an image. This is checked first because the reference
    // below may be item 0 even when that is not selected.
    bool any = false;
    for (int k = 0; k < items.Count() && !any; ++k)
        any = items.GetIcon(k)->Selected && items.GetIcon(k)->Images().Count() > 0;
    if (!any)
        return false;
    const TIconImage* image = nullptr;
    const int reference = currentIndex >= 0 && currentIndex < items.Count() && items.GetIcon(currentIndex)->Selected
                              ? currentIndex
                              : 0;
    if (reference < items.Count())
        image = items.GetIcon(reference)->GetBestImage(48, 48, 32);
    // Runs only when the reference item gave no image, and then looks at selected items alone.
    for (int k = 0; !image && k < items.Count(); ++k)
        if (items.GetIcon(k)->Selected)
            image = items.GetIcon(k)->GetBestImage(48, 48, 32);
    if (!image)
        return false;
    width = image->GetWidth();
    height = image->GetHeight();
    return true;
}

int ResizeSelectedItems(TIconList& items, const TCanvasChoice& c)
{
    int changed = 0;
    // Appends a resized copy of one image. In the exact-size mode the image sits in the very list
    // being added to; the list holds its images by pointer, so the reference stays good while the
    // list grows.
    auto place = [&c](const TIconImage& image, TIconImageList& into) {
        TBitmap picture, mask, target, targetMask;
        TakeOut(image, picture, mask);
        ResizeImageCanvasOf(picture, &mask, target, &targetMask, c.Width, c.Height, c.Horizontal, c.Vertical,
                            c.ShiftX, c.ShiftY, c.Mode);
        into.AddBitmap(target, &targetMask, 0);
        TIconImage& added = *into[into.Count() - 1];
        added.HotSpotX = image.HotSpotX;
        added.HotSpotY = image.HotSpotY;
        ClampHotSpotTo(added, added.GetWidth(), added.GetHeight());
    };
    for (int k = items.Count() - 1; k >= 0; --k) {
        TIcon& item = *items.GetIcon(k);
        TIconImageList& images = item.Images();
        if (!item.Selected || images.Count() == 0)
            continue;
        if (c.Mode == 1 || c.Mode == 2) {
            // Every image is resized into a holder first, so a failure midway leaves the item with
            // its old images.
            TIcon holder;
            for (int i = 0; i < images.Count(); ++i)
                place(*images[i], holder.Images());
            images.Clear();
            images.TakeAllFrom(holder);
        } else {
            // Only the image closest to the new size is resized; the others stay. The copy goes to
            // the end, so index still names the original when it is deleted.
            const int index = images.IndexOfBest(c.Width, c.Height, 32);
            place(*images[index], images);
            images.Delete(index);
        }
        ++changed;
    }
    return changed;
}

} // namespace glint
