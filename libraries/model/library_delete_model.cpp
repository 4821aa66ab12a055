/*
 * Edits a library's item list and keeps the source records index for index with it: deleting the
 * selected items, removing duplicates, pasting and adding copies. Inserting or deleting an item in
 * the middle goes with the same step on the sources, and items appended as copies are padded with
 * empty records afterwards. Duplicates are found in two passes, a fingerprint per item and then a
 * comparison of the items whose fingerprints agree. The search for the next matching item works on
 * plain strings and touches neither list.
 */
#include "libraries/model/library_delete_model.h"

#include "foundation/checksums.h"
#include "foundation/strings.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "libraries/model/library_model.h"
#include "platform/paintcanvas.h"

namespace glint {

// Returns the lowest index deleted, or -1 when nothing was selected. With items 1 and 3 of five
// selected, 3 goes first, then 1, and 1 is returned. Going backwards keeps the indexes still to be
// visited valid.
int DeleteSelectedItems(TIconList& items, TItemSources& sources, const std::function<void(int)>& beforeDelete)
{
    int lowest = -1;
    for (int i = items.Count() - 1; i >= 0; --i) {
        if (!items.GetIcon(i)->Selected)
            continue;
        // Called while the item and its source still stand at index i.
        if (beforeDelete)
            beforeDelete(i);
        items.Delete(i);
        sources.DeleteItemSource(i);
        lowest = i;
    }
    return lowest;
}

// Images are compared by position, so the same images in another order count as a different
// layout.
bool HaveSameImageLayout(const TIcon& a, const TIcon& b)
{
    const TIconImageList& x = a.Images();
    const TIconImageList& y = b.Images();
    if (x.Count() != y.Count())
        return false;
    for (int i = 0; i < x.Count(); ++i) {
        const TIconImage& p = *x.Get(i);
        const TIconImage& q = *y.Get(i);
        if (p.GetWidth() != q.GetWidth() || p.GetHeight() != q.GetHeight() ||
            p.Entry().bColorCount != q.Entry().bColorCount)
            return false;
    }
    return true;
}

namespace {

// The bitmap drawn at the left of the 24-bit work bitmap, then the CRC of its whole pixel block.
uint32_t BlockCrc(const TBitmap& picture, TBitmap& work24)
{
    // Rounded up to a multiple of 4: 30 becomes 32, 33 becomes 36, and 32 stays.
    const int w4 = (picture.Width() + 3) & ~3;
    const int h = picture.Height();
    if (work24.PixelFormat() != pf24bit)
        work24.SetPixelFormat(pf24bit);
    if (work24.Width() != w4 || work24.Height() != h) {
        work24.SetSize(w4, h);
        work24.Canvas().FillRect(TRect{0, 0, w4, h});
    } else if (w4 != picture.Width()) {
        // The padding columns must not keep pixels of an earlier image: equal items would get
        // different fingerprints depending on what was drawn before them.
        work24.Canvas().FillRect(TRect{picture.Width(), 0, w4, h});
    }
    work24.Canvas().Draw(0, 0, picture);
    // Rows of a width that is a multiple of 4 hold exactly width x 3 bytes: no padding.
    return Crc32Calc(work24.Bits(), int64_t(w4) * h * 3);
}

} // namespace

// Adds up the CRCs of each image's colour and mask bitmaps, wrapping at 32 bits, so the order of
// the images does not matter. A sum of 0, as for an item without images, is returned as 1. Equal
// fingerprints only suggest equal items.
uint32_t ItemFingerprint(const TIcon& item, TFingerprintWork& work)
{
    uint32_t sum = 0;
    for (int i = 0; i < item.Images().Count(); ++i) {
        const TIconImage& image = *item.Images().Get(i);
        if (image.Entry().dwBytesInRes == 0)
            continue;
        image.Render(nullptr, &work.Colour, 0, &work.Mask);
        if (work.Colour.Width() <= 0 || work.Colour.Height() <= 0)
            continue;
        sum += BlockCrc(work.Colour, work.Work24);
        sum += BlockCrc(work.Mask, work.Work24);
    }
    return sum == 0 ? 1 : sum;
}

// Of equal items the one with the lowest index stays. A progress that returns false while
// preparing leaves the list untouched; while comparing, the deletions made so far stand and found
// counts them.
void DeleteDuplicateItems(TIconList& items, TItemSources& sources, const std::function<bool(const QString&)>& progress,
                          int& found)
{
    found = 0;
    const int n = items.Count();
    std::vector<uint32_t> prints(size_t(n), 0);
    TFingerprintWork work;
    for (int i = n - 1; i >= 0; --i) {
        // With 25 items progress is asked at 20, 10 and 0.
        if (i % 10 == 0 && progress && !progress(QStringLiteral("Preparing %1").arg(i)))
            return;
        prints[size_t(i)] = ItemFingerprint(*items.GetIcon(i), work);
    }
    // Each item is compared with those before it. If items 0, 1 and 2 are equal, 2 goes because of
    // 1, then 1 because of 0, and found is 2.
    for (int b = n - 1; b >= 0; --b) {
        if (b % 10 == 0 && progress && !progress(QStringLiteral("Comparing %1").arg(b)))
            break;
        const TIcon& candidate = *items.GetIcon(b);
        for (int i = b - 1; i >= 0; --i) {
            const TIcon& earlier = *items.GetIcon(i);
            // The cheapest test comes first; IsSameAs decides only for pairs that agree in
            // fingerprint and layout.
            if (prints[size_t(i)] != prints[size_t(b)] || !HaveSameImageLayout(earlier, candidate) ||
                !earlier.IsSameAs(candidate))
                continue;
            // candidate refers to the item deleted here, so it must not be used afterwards; the
            // break leaves its scope. The sources and prints lose the same index to stay parallel.
            items.Delete(b);
            sources.DeleteItemSource(b);
            prints.erase(prints.begin() + b);
            ++found;
            break;
        }
    }
}

// Cuts longer lists and fills shorter ones with -1, the mark of an item without a source; records
// already there are kept.
void AlignSourceLists(TItemSources& sources, int count)
{
    sources.SourceOfItem.resize(size_t(std::max(count, 0)), -1);
    sources.IndexInSource.resize(size_t(std::max(count, 0)), -1);
}

// Moves the items out of pasted, leaving it empty, and returns the range they now take. With five
// items, current 1 and two pasted, they land at 2 and 3.
TPastedRange PasteItems(TIconList& items, TItemSources& sources, TIconList& pasted, int current)
{
    const int n = pasted.Count();
    TPastedRange range;
    // Leaving here also protects the clamps at the end, which need a list with at least one item.
    if (n == 0)
        return range;
    // No current item, or the last one, means appending.
    if (current < 0 || current >= items.Count() - 1) {
        range.First = items.Count();
        while (pasted.Count() > 0) {
            sources.InsertEmptySource(items.Count());
            pasted.MoveIconTo(0, items);
        }
        range.Last = items.Count() - 1;
    } else {
        for (int k = 0; k < n; ++k) {
            sources.InsertEmptySource(current + 1 + k);
            // The source index stays 0 because pasted shrinks with each move; the growing target
            // keeps the order.
            TIconList::MoveIconToIndex(pasted, 0, current + 1 + k, items);
        }
        range.First = current + 1;
        range.Last = current + n;
    }
    range.First = std::clamp(range.First, 0, items.Count() - 1);
    range.Last = std::clamp(range.Last, 0, items.Count() - 1);
    return range;
}

int AddSelectedCopies(TIconList& items, TItemSources& sources, const TIconList& from)
{
    const int before = items.Count();
    // Counted first: from may be this very list, and the copies come out selected.
    const int n = from.Count();
    for (int i = 0; i < n; ++i) {
        const TIcon& source = *from.GetIcon(i);
        if (!source.Selected)
            continue;
        auto copy = std::make_unique<TIcon>();
        copy->Assign(&source);
        copy->Selected = true;
        const QString name = from.Name(i); // from may grow under it
        items.AddIcon(name, std::move(copy));
    }
    const int added = items.Count() - before;
    // Done after the loop, which still reads these flags when from is this same list. If nothing
    // was added, the old selection stays.
    if (added > 0)
        for (int i = 0; i < before; ++i)
            items.GetIcon(i)->Selected = false;
    AlignSourceLists(sources, items.Count());
    return added;
}

// Searches from the item after start to the end, then once more from the top. If only item 0
// matches and start is 0, the second pass comes back to it and Finished is set.
TFindResult FindNextItem(const QStringList& fields, QString text, bool matchCase, bool wholeWord, int start)
{
    if (text.isEmpty())
        return {};
    if (!matchCase)
        text = text.toLower();
    auto matches = [&](int i) {
        const QString field = matchCase ? fields[i] : fields[i].toLower();
        return wholeWord ? FindWholeWord(text, field) > 0 : field.contains(text);
    };
    const int from = start + 1;
    TFindResult result;
    for (int i = std::max(from, 0); i < fields.size() && result.Index < 0; ++i)
        if (matches(i))
            result.Index = i;
    if (result.Index < 0 && from > 0)
        for (int i = 0; i < fields.size() && result.Index < 0; ++i)
            if (matches(i))
                result.Index = i;
    // The test for a hit is needed because start may be -1, which a failed search's negative Index
    // could equal.
    result.Finished = result.Index >= 0 && result.Index == start;
    return result;
}

} // namespace glint
