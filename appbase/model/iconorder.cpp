/*
 * Puts an icon's images into a fixed order and places single images on the clipboard in two forms.
 * The sort records the size and depth at each position, empties the list, picks the square images
 * out in order, refills the list and compares it with the record. A TIconImage bound for the
 * clipboard is first rendered into three bitmaps, which then take the same path as bitmaps passed
 * in directly.
 */
#include "appbase/model/iconorder.h"

#include "foundation/clipboard.h"
#include "iconformats/icon.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

#include <tuple>
#include <vector>

namespace glint {

namespace {

using TShape = std::tuple<int, int, int>;

TShape ShapeOf(const TIconImage& image) { return {image.GetWidth(), image.GetHeight(), image.GetBitsPerPixel()}; }

} // namespace

bool SortIconImagesByDepth(TIcon& icon)
{
    TIconImageList& list = icon.Images();
    const int n = list.Count();
    // One image or none has no order to change, and before[0] below needs an element.
    if (n < 2)
        return false;
    std::vector<TShape> before;
    for (int i = 0; i < n; ++i)
        before.push_back(ShapeOf(*list[i]));
    bool allSame = true, someFits = false;
    const int firstWidth = std::get<0>(before[0]);
    for (const TShape& s : before) {
        allSame = allSame && s == before[0];
        // With a first image of 32x16, some other image must be 32 high for the sort to go on.
        someFits = someFits || std::get<1>(s) == firstWidth;
    }
    if (allSame || !someFits)
        return false;

    std::vector<std::unique_ptr<TIconImage>> rest, sorted;
    while (list.Count() > 0)
        rest.push_back(list.DeleteAt(0, false));
    for (const int depth : {4, 8, 32}) {
        // Starting at 257 admits side 256. The limit then drops to the side just taken, so sides
        // 48, 32, 32, 16 give 48, 32, 16 and the second 32 stays in rest.
        for (int limit = 257;;) {
            int best = -1, bestSide = 0;
            for (int i = 0; i < int(rest.size()); ++i) {
                const auto [w, h, d] = ShapeOf(*rest[size_t(i)]);
                if (w == h && d == depth && w < limit && w > bestSide) {
                    best = i;
                    bestSide = w;
                }
            }
            if (best < 0)
                break;
            sorted.push_back(std::move(rest[size_t(best)]));
            rest.erase(rest.begin() + best);
            limit = bestSide;
        }
    }
    for (auto& image : sorted)
        list.Add(std::move(image));
    for (auto& image : rest)
        list.Add(std::move(image));
    // Images of equal shape keep their relative order, so the same shape at all positions means
    // nothing moved.
    for (int i = 0; i < n; ++i)
        if (ShapeOf(*list[i]) != before[size_t(i)])
            return true;
    return false;
}

void CopyBitmapsToClipboard(const TBitmap& flattened, const TBitmap& colour, const TBitmap* mask)
{
    TIcon icon;
    icon.Images().AddBitmap(colour, mask, 0);
    TMemoryStream stream;
    // Saved before the clipboard is opened, so an exception here leaves the clipboard as it was.
    icon.SaveToStream(stream);
    TRusClipboard& clipboard = RusClipboard();
    const TClipboardOpen open(clipboard);
    // What other programs put there stays.
    clipboard.KeepContent();
    clipboard.Assign(flattened);
    clipboard.SetFormat(IconClipboardFormat(), stream.Bytes());
}

void CopyImageToClipboard(const TIconImage& image, TColor background)
{
    TBitmap flattened, colour, mask;
    image.Render(&flattened, &colour, background, &mask);
    CopyBitmapsToClipboard(flattened, colour, &mask);
}

} // namespace glint
