/*
 * Trims an icon to the sizes and depths a filter selects, and fills in selected formats that are
 * absent. Removal runs Pass by size and then by depth over the same list, so without KeepOne a
 * surviving image has met each test that applies. Addition walks the filter tables and sends each
 * candidate to AddFormat, which skips a format the icon already has. Both change the caller's icon
 * in place.
 */
#include "appbase/model/commondialogs_filter.h"

#include "graphics/resampling.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"

namespace glint {

TResolutionFilter ResolutionFilter;

namespace {

int SizeSlot(int side)
{
    for (size_t i = 0; i < kFilterSizes.size(); ++i)
        if (kFilterSizes[i] == side)
            return int(i);
    return -1;
}

int DepthSlot(int depth)
{
    for (size_t i = 0; i < kFilterDepths.size(); ++i)
        if (kFilterDepths[i] == depth)
            return int(i);
    return -1;
}

// Only square images can be selected: a 48 x 32 image, or a 40 x 40 one whose side has no slot,
// fails whatever is ticked.
bool SizeSelected(const TResolutionFilter& f, const TIconImage& image)
{
    if (image.GetWidth() != image.GetHeight())
        return false;
    const int slot = SizeSlot(image.GetWidth());
    return slot >= 0 && f.Sizes[size_t(slot)];
}

bool DepthSelected(const TResolutionFilter& f, const TIconImage& image)
{
    const int slot = DepthSlot(image.GetBitsPerPixel());
    return slot >= 0 && f.Depths[size_t(slot)];
}

template <class Keep>
void Pass(TIcon& icon, const TResolutionFilter& f, Keep keep)
{
    TIconImageList& images = icon.Images();
    // Backwards, so a deletion shifts no index still to be visited. With KeepOne the image at the
    // lowest index survives: 16, 32, 48 with none selected loses 48, then 32, and stops at 16.
    for (int i = images.Count() - 1; i >= 0; --i) {
        if (f.KeepOne && images.Count() < 2)
            return;
        if (i < images.Count() && !keep(f, *images[i]))
            images.Delete(i);
    }
}

// A depth outside the table, such as 16, comes out as 32-bit.
TPixelFormat FormatOfDepth(int depth)
{
    switch (depth) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 24: return pf24bit;
    default: return pf32bit;
    }
}

// Adds width x height at depth from source, unless such an image exists.
void AddFormat(TIcon& icon, const TIconImage& source, int width, int height, int depth)
{
    if (icon.FindExactImage(width, height, depth))
        return;
    TBitmap colour, mask, target, targetMask;
    source.Render(nullptr, &colour, 0, &mask);
    ConvertImage(colour, &mask, target, &targetMask, FormatOfDepth(depth), width, height, 1, 80, false, 6,
                 nullptr, false);
    icon.Images().AddBitmap(target, &targetMask);
}

} // namespace

void RemoveFilteredIconFormats(TIcon& icon, const TResolutionFilter& f)
{
    if (f.AllSizes && f.AllDepths)
        return;
    if (!f.AllSizes)
        Pass(icon, f, SizeSelected);
    if (!f.AllDepths)
        Pass(icon, f, DepthSelected);
}

void AddFilteredIconFormats(TIcon& icon, const TResolutionFilter& f)
{
    if (!f.Generate)
        return;
    TIconImageList& images = icon.Images();
    if (f.AllSizes)
        for (size_t d = 0; d < kFilterDepths.size(); ++d) {
            if (!f.Depths[d])
                continue;
            const int existing = images.Count(); // images added now are no sources of this depth
            for (int k = 0; k < existing; ++k)
                AddFormat(icon, *images[k], images[k]->GetWidth(), images[k]->GetHeight(), kFilterDepths[d]);
        }
    if (f.AllDepths)
        for (size_t s = 0; s < kFilterSizes.size(); ++s) {
            if (!f.Sizes[s])
                continue;
            const int existing = images.Count();
            for (int k = 0; k < existing; ++k)
                AddFormat(icon, *images[k], kFilterSizes[s], kFilterSizes[s], images[k]->GetBitsPerPixel());
        }
    // A pair is tried when its size or its depth is ticked; the unticked side comes from the
    // source. With only 48 and 8 ticked, the pair 48/32 makes 48 x 48 at the source's own depth,
    // and 16/8 makes the source's own size at 8 bits.
    for (size_t s = 0; s < kFilterSizes.size(); ++s)
        for (size_t d = 0; d < kFilterDepths.size(); ++d) {
            if (!f.Sizes[s] && !f.Depths[d])
                continue;
            const TIconImage* source = icon.GetBestImage(kFilterSizes[s], kFilterSizes[s], kFilterDepths[d]);
            if (!source)
                continue;
            const int w = f.Sizes[s] ? kFilterSizes[s] : source->GetWidth();
            const int h = f.Sizes[s] ? kFilterSizes[s] : source->GetHeight();
            const int depth = f.Depths[d] ? kFilterDepths[d] : source->GetBitsPerPixel();
            AddFormat(icon, *source, w, h, depth);
        }
}

} // namespace glint
