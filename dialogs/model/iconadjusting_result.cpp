/*
 * Builds the finished icon from the engine's base icon and fills the strip of style previews.
 * UpdateResult runs two copies of the base through the same steps: effects, shadow, colorize and
 * background, then style. The rich copy supplies the 32-bit images and the plain copy the 8-bit
 * ones, and Assemble joins both into plain at the end. Most steps render an image to colour and
 * mask, change those and put them back at the same index, so the order of the images holds until
 * the final sort. The strip shares FindStyleElements and StyleBitmap with the real result, so both
 * read a style entry alike.
 */
#include "dialogs/model/iconadjusting_result.h"

#include "foundation/systeminfo.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_effects.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/resampling.h"
#include "graphics/imageenprocext.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconcollection.h"
#include "iconformats/imageadjust.h"
#include "iconformats/filekinds.h"
#include "iconformats/icontransparency.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "dialogs/model/iconadjusting_engine.h"

#include <cmath>

namespace glint {

namespace {

constexpr int ThumbSize = 48;

// Index of the size in the per-size switches, -1 for a size the window does not offer.
int SwitchOf(const TIconImage& image)
{
    // The switches exist for square sizes only; an image of 32 x 16 has none and is left alone by
    // the steps that ask for one.
    if (image.GetWidth() != image.GetHeight())
        return -1;
    for (int i = 0; i < 6; ++i)
        if (AdjustSizes[i] == image.GetWidth())
            return i;
    return -1;
}

bool SwitchedOn(const bool switches[6], const TIconImage& image)
{
    const int i = SwitchOf(image);
    return i >= 0 && switches[i];
}

// Accepts a null image, so callers can pass a list slot unchecked.
bool Is32Square(const TIconImage* image, int size)
{
    return image && image->HasData() && image->GetBitsPerPixel() == 32 && image->GetWidth() == size &&
           image->GetHeight() == size;
}

bool AnyEffect(const TAdjustEffects& e)
{
    return e.Hue != 0 || e.Saturation != 0 || e.Lightness != 0 || e.Opacity != 0 || e.Sharpness != 0;
}

void Sharpen(TBitmap& colour, int amount)
{
    if (colour.PixelFormat() != pf32bit) {
        SharpenBitmap(colour, amount, 4);
        return;
    }
    // Colour and alpha are sharpened apart and joined again. A picture with no alpha at all is
    // left as it is, and a fully opaque one keeps its alpha untouched.
    TBitmap rgb, alpha(colour.Width(), colour.Height(), pf24bit);
    bool anyAlpha = false, notOpaque = false;
    SplitColorAndAlpha(colour, rgb, alpha, anyAlpha, notOpaque);
    if (!anyAlpha)
        return;
    SharpenBitmap(rgb, amount, 4);
    if (notOpaque) {
        SharpenBitmap(alpha, amount, 4);
        JoinColorAndAlpha(colour, rgb, &alpha);
    } else {
        JoinColorAndAlpha(colour, rgb, nullptr);
    }
}

// The opacity flag lets the caller hold back the opacity change for one of the two icons while the
// other effects still apply.
void ApplyEffects(TIcon& icon, const TAdjustEffects& e, bool opacity)
{
    if (!AnyEffect(e))
        return;
    for (int i = 0; i < icon.Images().Count(); ++i) {
        const TIconImage& image = *icon.Images()[i];
        if (!SwitchedOn(e.Effects, image))
            continue;
        TBitmap colour, mask;
        image.Render(nullptr, &colour, ColorNone, &mask);
        if (e.Hue != 0 || e.Saturation != 0 || e.Lightness != 0)
            AdjustHueSaturationLightness(colour, &mask, e.Hue, e.Saturation, e.Lightness);
        if (e.Sharpness != 0)
            Sharpen(colour, e.Sharpness);
        // The percentage becomes a signed step on the 0 to 255 scale: 20 gives 51, -20 gives -51.
        if (e.Opacity != 0 && opacity && colour.PixelFormat() == pf32bit)
            AdjustOpacity(colour, colour, &mask, int(std::nearbyint(e.Opacity * 0.01 * 255)), true);
        icon.Images().ReplaceBitmap(colour, &mask, i);
    }
}

// No pixel with alpha 1..249 in the bottom two rows or the right two columns.
bool MarginsClear(const TBitmap& b)
{
    // Only soft pixels block the shift. Clear ones lose nothing, and those with alpha 250 or more
    // count as solid.
    const auto soft = [&](int x, int y) {
        const uint32_t a = GetPixel32(b, x, y) >> 24;
        return a >= 1 && a <= 249;
    };
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if ((y >= b.Height() - 2 || x >= b.Width() - 2) && soft(x, y))
                return false;
    return true;
}

// One pixel up and left, wrapping; then the bottom two rows and right two columns cleared, so
// that the shadow has room.
void ShiftUpLeft(TBitmap& b)
{
    const int w = b.Width(), h = b.Height();
    TBitmap copy;
    copy.Assign(b);
    // Pixel (1, 1) moves to (0, 0). The old top row and left column wrap to the far edges, where
    // the fills below erase them.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixel32(b, x, y, GetPixel32(copy, (x + 1) % w, (y + 1) % h));
    FillRect32(b, 0, TRect{0, h - 2, w, h});
    FillRect32(b, 0, TRect{w - 2, 0, w, h});
}

void ApplyShadow(TIcon& icon, int size)
{
    // Only a 32-bit image of this size gets a shadow; an icon without one is left unchanged.
    const int index = icon.Images().IndexOfImage(size, size, 32);
    if (index < 0)
        return;
    TBitmap bitmap;
    icon.Images()[index]->Render(nullptr, &bitmap, ColorNone, nullptr);
    if (bitmap.PixelFormat() != pf32bit)
        return;
    // With a soft edge near the right or bottom border the picture stays where it is, since the
    // shift would cut that edge off.
    if (bitmap.Width() > 1 && bitmap.Height() > 1 && MarginsClear(bitmap))
        ShiftUpLeft(bitmap);
    TBitmap shadowed, image, mask;
    AddDropShadow(bitmap, shadowed, 2, 1, 1, 191, clBlack);
    SplitBitmap32ByAlpha(shadowed, image, mask, false, 0);
    icon.Images().ReplaceBitmap(image, &mask, index);
}

void ColorizeAndMerge(TIcon& icon, const TAdjustEffects& e)
{
    for (int i = 0; i < icon.Images().Count(); ++i) {
        const TIconImage& image = *icon.Images()[i];
        if (!SwitchedOn(e.Effects, image) || image.GetBitsPerPixel() <= 1)
            continue;
        TBitmap colour, mask;
        image.Render(nullptr, &colour, ColorNone, &mask);
        // Colorize runs before the merge, so the background keeps the exact colour chosen.
        if (e.Colorize)
            ColorizeBitmap(colour, e.ColorizeColor);
        if (e.MergeBG) {
            if (colour.PixelFormat() == pf32bit) {
                UnderlayColor32(colour, ColorToOpaquePixel(e.MergeBGColor));
                // With the background underneath, no pixel is transparent any more, and black in
                // the mask means opaque.
                FillBitmap(mask, clBlack);
            } else {
                MergeWithBackgroundColor(colour, &mask, e.MergeBGColor);
            }
        }
        icon.Images().ReplaceBitmap(colour, &mask, i);
    }
}

// The shape mask multiplies the alpha; the overlay, when given, is composited over.
void StyleBitmap(TBitmap& bitmap, const TIconImage& shape, const TIconImage* overlay)
{
    TBitmap mask;
    shape.Render(nullptr, &mask, ColorNone, nullptr);
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const uint32_t p = GetPixel32(bitmap, x, y);
            // Only the shape's alpha counts, its colours are ignored. Alpha 200 under a shape
            // alpha of 128 becomes 200 * 128 / 255 = 100.
            const uint32_t a = (p >> 24) * (GetPixel32(mask, x, y) >> 24) / 255;
            SetPixel32(bitmap, x, y, (p & 0xFFFFFF) | a << 24);
        }
    // The overlay comes after the alpha is multiplied, so the shape does not cut it.
    if (overlay) {
        TBitmap top;
        overlay->Render(nullptr, &top, ColorNone, nullptr);
        DrawBitmap32Over32(top, bitmap);
    }
}

void ApplyStyle(TIcon& icon, const TAdjustEffects& e, const TIcon& entry, bool plain)
{
    for (int i = 0; i < icon.Images().Count(); ++i) {
        const TIconImage& image = *icon.Images()[i];
        if (!SwitchedOn(e.Style, image) || image.GetBitsPerPixel() != 32)
            continue;
        // The switch test has already let only square images through, so the width alone
        // identifies the size.
        const TStyleElements el = FindStyleElements(entry, image.GetWidth());
        if (el.Mask < 0 || (plain && !el.PlainMask))
            continue;
        // An entry keeps the elements of a size in consecutive places. With the mask at index 4,
        // the overlay is at 5, the plain mask at 6 and the plain overlay at 7.
        const int shape = plain ? el.Mask + 2 : el.Mask;
        const bool overlay = plain ? el.PlainOverlay : el.Overlay;
        TBitmap bitmap;
        image.Render(nullptr, &bitmap, ColorNone, nullptr);
        StyleBitmap(bitmap, *entry.Images()[shape], overlay ? entry.Images()[shape + 1] : nullptr);
        icon.Images().ReplaceBitmap(bitmap, nullptr, i);
    }
}

// Collects into a separate icon because plain is read here and also receives the result. Every
// plain image gives an 8-bit copy; from rich only the 32-bit images are taken.
void Assemble(TIcon& plain, const TIcon& rich)
{
    TIcon finished;
    for (const auto& image : plain.Images()) {
        TBitmap colour, mask, image8, mask8;
        image->Render(nullptr, &colour, ColorNone, &mask);
        ConvertImage(colour, &mask, image8, &mask8, pf8bit, colour.Width(), colour.Height(), 1, 80, false, 0, nullptr,
                     false);
        finished.Images().AddBitmap(image8, &mask8, 0);
    }
    for (const auto& image : rich.Images()) {
        if (image->GetBitsPerPixel() != 32)
            continue;
        TBitmap colour;
        image->Render(nullptr, &colour, ColorNone, nullptr);
        // Transparent below 80.
        finished.Images().AddBitmap(colour, nullptr, 79);
    }
    plain.Assign(&finished);
    if (plain.Images().Count() > 0)
        SortIconImagesByDepthTable(plain);
}

const TIcon* StyleEntry(const TIconLibrary* styles, int index)
{
    // The index counts from 1, so 3 picks library entry 2. Zero, a negative number or one past the
    // end means no style.
    if (!styles || index < 1 || index > styles->GetCount())
        return nullptr;
    return styles->GetIcon(index - 1);
}

void FlattenInto(const TBitmap& image, TColor background, TBitmap& strip, int slot)
{
    // The image must be 48 x 48. Each row is 3 * 48 = 144 bytes, and slot 2 fills rows 96 to 143
    // of the strip.
    TBitmap flat(ThumbSize, ThumbSize, pf24bit);
    DrawBitmap32OnColor(image, flat, background);
    for (int y = 0; y < ThumbSize; ++y)
        std::copy_n(flat.ScanLine(y), 3 * ThumbSize, strip.ScanLine(slot * ThumbSize + y));
}

} // namespace

TStyleElements FindStyleElements(const TIcon& entry, int size)
{
    TStyleElements el;
    const TIconImageList& images = entry.Images();
    // The first 32-bit square image of the size is taken as the mask, so the order inside a style
    // entry matters.
    for (int d = 0; d < images.Count(); ++d)
        if (Is32Square(images[d], size)) {
            el.Mask = d;
            break;
        }
    if (el.Mask < 0)
        return el;
    // A neighbour counts only if it exists and has the same size at 32 bits; otherwise it belongs
    // to another size.
    const auto counts = [&](int k) { return k < images.Count() && Is32Square(images[k], size); };
    el.Overlay = counts(el.Mask + 1);
    el.PlainMask = counts(el.Mask + 2);
    el.PlainOverlay = el.PlainMask && counts(el.Mask + 3);
    return el;
}

void UpdateResult(const TIcon& base, const TAdjustEffects& e, const TIconLibrary* styles,
                  const TAdjustIcons& out)
{
    TIcon& rich = *out.Rich;
    TIcon& plain = *out.Plain;
    // Both icons start afresh from the base on each call, so effects do not pile up from one
    // update to the next.
    rich.Assign(&base);
    plain.Assign(&base);

    ApplyEffects(rich, e, true);
    // Plain ends at 8 bits with a 1-bit mask, which cannot hold partial transparency. Opacity, and
    // the shadow below, therefore reach it only when a background is merged in.
    ApplyEffects(plain, e, e.MergeBG);

    for (int i = 5; i >= 0; --i)
        if (e.Shadow[i]) {
            ApplyShadow(rich, AdjustSizes[i]);
            if (e.MergeBG)
                ApplyShadow(plain, AdjustSizes[i]);
        }

    if (e.Colorize || e.MergeBG) {
        ColorizeAndMerge(rich, e);
        ColorizeAndMerge(plain, e);
    }

    // Taken before the style, so that MakeStyleThumbnails can lay each style over the same
    // unstyled picture.
    out.Thumb->Assign(&rich);

    if (const TIcon* entry = StyleEntry(styles, e.StyleIndex)) {
        ApplyStyle(rich, e, *entry, false);
        ApplyStyle(plain, e, *entry, true);
    }

    // This has to be last: it replaces the contents of plain and needs the finished 32-bit images
    // of rich.
    Assemble(plain, rich);
}

QString StylesFileName() { return GetAppDir() + QStringLiteral("data/styles.zip"); }

void LoadStylesLibrary(const QString& path, TIconLibrary& library)
{
    // A styles file is data beside the program: when it is missing or damaged the tool still
    // works, with no style to offer.
    try {
        TFileKind kind = fkUnknown;
        int sub = 0;
        DetectFileKind(path, kind, sub);
        if (kind == fkEmpty || kind == fkCannotOpen)
            return;
        if (kind == fkModule)
            library.LoadFromFile(path);
        else
            LoadIconCollection(path, library);
    } catch (const Exception&) {
        // Entries read before the failure are dropped too, so a half-read file offers no styles.
        library.Icons.Clear();
    }
}

void MakeStyleThumbnails(const TIcon& thumb, const TIconLibrary* styles, TColor background, TBitmap& strip)
{
    // Without a library the strip still has slot 0, the unstyled base.
    const int count = styles ? styles->GetCount() : 0;
    {
        TBitmap fresh(ThumbSize, ThumbSize * (count + 1), pf24bit);
        strip.Swap(fresh);
    }
    TBitmap base;
    if (const TIconImage* image = thumb.FindExactImage(ThumbSize, ThumbSize, 32))
        image->Render(nullptr, &base, ColorNone, nullptr);
    // Without a usable 48 x 48 image at 32 bits, an opaque white square takes its place, so the
    // shape of each style can still be seen.
    if (base.PixelFormat() != pf32bit || base.Width() != ThumbSize || base.Height() != ThumbSize)
        SetupBitmap32Filled(base, ThumbSize, ThumbSize, 0xFFFFFFFF);
    FlattenInto(base, background, strip, 0);
    for (int k = 0; k < count; ++k) {
        const TIcon& entry = *styles->GetIcon(k);
        TBitmap styled;
        // Each style starts from its own copy of the base; otherwise the shapes would add up from
        // slot to slot.
        styled.Assign(base);
        const TStyleElements el = FindStyleElements(entry, ThumbSize);
        // A style with no mask for size 48 shows the bare base, and its slot is still filled so
        // that later slots keep their numbers.
        if (el.Mask >= 0)
            StyleBitmap(styled, *entry.Images()[el.Mask], el.Overlay ? entry.Images()[el.Mask + 1] : nullptr);
        FlattenInto(styled, background, strip, k + 1);
    }
}

} // namespace glint
