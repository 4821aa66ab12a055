/*
 * Turns images into lists of colour values and puts such lists back as palettes. Reading goes
 * through WalkColors, which feeds the collecting functions; those grow a TListLongint that
 * SetPaletteFromList finally hands to the bitmap. The functions that edit an 8-bit palette work on
 * a local copy padded to 256 entries, count how many pixels use an index, choose an entry to give
 * up, and then write the palette back. Pixel indices and palette entries must change together:
 * wherever an entry is moved or merged, the pixels pointing at it are rewritten in the same call.
 */
#include "graphics/bitmapops_palette.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_maskio.h"
#include "graphics/bitmapops_replace.h"
#include "graphics/palettenames.h"
#include "platform/defaultpalettes.h"
#include "platform/paintcanvas.h"
#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace glint {

namespace {

constexpr int32_t kBlack = 0, kWhite = 0xFFFFFF;

// Entries past the limit are dropped without notice, and a negative limit gives an empty vector
// instead of a huge size.
std::vector<TColor> ToColors(const TListLongint& list, int limit = 256) {
    const int n = std::min(list.Count(), limit);
    std::vector<TColor> colors(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) colors[size_t(i)] = TColor(list.GetItem(i));
    return colors;
}

// Replaces whatever the list held, so callers that want to keep earlier colours must add them
// afterwards.
template <size_t N>
void LoadTable(const std::array<TRGB, N>& table, TListLongint& list) {
    list.SetCount(0);
    for (const TRGB& c : table) list.Add(RGBToColorValue(c));
}

// Squared distance over the three channels, without a root since callers just compare results.
// Pure red against black gives 255 * 255 = 65025; the largest result, black against white, is
// 195075, which fits an int.
int Distance(int32_t a, int32_t b) {
    const int dr = (a & 0xFF) - (b & 0xFF), dg = ((a >> 8) & 0xFF) - ((b >> 8) & 0xFF),
              db = ((a >> 16) & 0xFF) - ((b >> 16) & 0xFF);
    return dr * dr + dg * dg + db * db;
}

// Calls visit(colour value) for every pixel, top row first, skipping runs of one colour; stops
// when visit returns false.
template <typename Visit>
bool WalkColors(const TBitmap& bitmap, Visit visit) {
    std::vector<uint32_t> row(size_t(bitmap.Width()));
    bool first = true;
    TColor last = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        ReadRowBGRA(bitmap, y, row.data());
        for (int x = 0; x < bitmap.Width(); ++x) {
            // The row has blue in its low byte while colour lists have red there, so pure red
            // arrives as 0xFF0000 and is passed on as 0x0000FF. The mask drops alpha, so pixels
            // differing only in alpha count as one colour.
            const TColor c = SwapRB(row[size_t(x)] & 0xFFFFFF);
            // Without the first flag an image that starts with black would have its opening run
            // skipped, because last also starts as 0. A colour can still be visited again after
            // another one has come between, so visitors must cope with repeats.
            if (!first && c == last) continue;
            first = false;
            last = c;
            if (!visit(c)) return false;
        }
    }
    return true;
}

// 256 entries of the bitmap's palette, padded with black.
TListLongint Palette256(const TBitmap& bitmap) {
    TListLongint list;
    for (TColor c : bitmap.PaletteColors()) list.Add(int32_t(c));
    list.SetCount(256);
    return list;
}

// Pixels per palette index of an 8-bit image; capped at 255 when asked.
std::array<int, 256> CountIndices(const TBitmap& bitmap, bool capped) {
    std::array<int, 256> counts{};
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            int& c = counts[row[x]];
            // With the cap, an index used 300 times and one used 5000 times both count as 255 and
            // are treated as equally common when an entry to give up is chosen.
            if (!capped || c < 255) ++c;
        }
    }
    return counts;
}

// Pixels per palette index of an 8-bit image, leaving out those under the mask's white part;
// capped at 255.
std::array<int, 256> CountUnmaskedIndices(const TBitmap& bitmap, const TBitmap& mask) {
    std::array<int, 256> counts{};
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            int& c = counts[row[x]];
            if (c < 255 && !MaskWhite(mask, x, y)) ++c;
        }
    }
    return counts;
}

bool IsBlackOrWhite(int32_t c) { return c == kBlack || c == kWhite; }

int Occurrences(const TListLongint& list, int32_t c) {
    int n = 0;
    for (int i = 0; i < list.Count(); ++i) n += list.GetItem(i) == c;
    return n;
}

// Merges the two closest entries of a full palette and returns the index it frees; the freed
// index's pixels move to the kept one, whose colour stays: only the pixels that must change do.
int MergeClosestEntries(TBitmap& bitmap, TListLongint& list, const std::array<int, 256>& counts) {
    int bi = 0, bj = 1;
    int64_t bestD = INT64_MAX, bestSum = INT64_MAX;
    for (int i = 0; i < 256; ++i)
        for (int j = i + 1; j < 256; ++j) {
            const int64_t d = Distance(list.GetItem(i), list.GetItem(j));
            const int64_t sum = counts[size_t(i)] + counts[size_t(j)];
            // Distance decides first; the pixel count only separates pairs equally far apart, so
            // that fewer pixels are affected. Two entries of the same colour have distance 0 and
            // therefore win over any pair of different colours.
            if (d < bestD || (d == bestD && sum < bestSum)) {
                bestD = d;
                bestSum = sum;
                bi = i;
                bj = j;
            }
        }
    // The entry with fewer pixels gives way; of two as common, black or white stays.
    const bool freeJ = counts[size_t(bi)] > counts[size_t(bj)] ||
                       (counts[size_t(bi)] == counts[size_t(bj)] && IsBlackOrWhite(list.GetItem(bi)));
    // With equal counts bi gives way by default, which is why the test above looks at bi alone: if
    // bj is the black or white one, it is kept anyway. The list is not altered here; the caller
    // has to write the freed entry.
    const int freed = freeJ ? bj : bi, kept = freeJ ? bi : bj;
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            if (row[x] == freed) row[x] = uint8_t(kept);
    }
    return freed;
}

// Gate for the functions that read scan lines as one index byte per pixel. A byte cannot exceed
// 255, so it can index the 256 counts and the padded list without a range check.
bool HasPalette8(const TBitmap& bitmap) { return bitmap.PixelFormat() == pf8bit && bitmap.PaletteSize() > 0; }

} // namespace

// ---- giving and reading palettes ----

void SetPaletteFromList(TBitmap& bitmap, const TListLongint& list) {
    const auto colors = ToColors(list);
    bitmap.SetPaletteColors(colors);
}

// A format for which the table comes back empty leaves the bitmap as it was.
void SetDefaultPalette(TBitmap& bitmap) {
    const auto table = DefaultColorTable(bitmap.PixelFormat());
    if (!table.empty()) bitmap.SetColorTable(table);
}

// The comparison relies on the order of the pixel format values: formats after pf8bit are ignored.
void SetPaletteEntry(TBitmap& bitmap, int index, TColor color) {
    if (bitmap.PixelFormat() > pf8bit) return;
    bitmap.SetPaletteColor(index, color);
}

// A bitmap with a palette gives its entries as they stand, in palette order, used or not.
// Otherwise the list is built from the pixels and has exactly 256 entries, with black after the
// colours found.
void GetBitmapColors(const TBitmap& bitmap, TListLongint& list) {
    if (IsPaletteFormat(bitmap.PixelFormat()) && bitmap.PaletteSize() > 0) {
        list.SetCount(0);
        for (TColor c : bitmap.PaletteColors()) list.Add(int32_t(c));
        return;
    }
    BuildImagePalette(bitmap, false, false, 256, list);
}

void ConvertToMacPalette(TBitmap& bitmap) {
    if (bitmap.PixelFormat() != pf8bit) return;
    // The copy must be taken before the palette changes, since the old indices would then stand
    // for other colours. Drawing it back gives the pixels indices that suit the new palette.
    auto copy = CopyAsBitmap24(bitmap);
    TListLongint mac;
    LoadTable(PalRGB_MACOS256, mac);
    SetPaletteFromList(bitmap, mac);
    bitmap.Canvas().Draw(0, 0, *copy);
}

// ---- collecting colours ----

bool CollectBitmapColorsMax(const TBitmap& bitmap, TListLongint& list, int maximum) {
    std::unordered_set<int32_t> known;
    for (int i = 0; i < list.Count(); ++i) known.insert(list.GetItem(i));
    return WalkColors(bitmap, [&](TColor c) {
        // Known colours are let through before the size test, so a full list does not fail until a
        // colour it lacks turns up.
        if (known.count(int32_t(c))) return true;
        if (list.Count() >= maximum) return false;
        list.Add(int32_t(c));
        known.insert(int32_t(c));
        return true;
    });
}

void CollectBitmapColors(const TBitmap& bitmap, TListLongint& list) { CollectBitmapColorsMax(bitmap, list, MaxListSize); }

// Interleaving the channels lets the high bits of red, green and blue weigh most together, so
// sorting by the key puts similar colours near each other instead of ordering by one channel. For
// red 1, green 2, blue 0 the set bits are 0 and 4, which gives 17.
int32_t ColorSortKey(TColor color) {
    int32_t key = 0;
    for (int i = 0; i < 8; ++i) {
        key |= int32_t((color >> i) & 1) << (3 * i);
        key |= int32_t((color >> (8 + i)) & 1) << (3 * i + 1);
        key |= int32_t((color >> (16 + i)) & 1) << (3 * i + 2);
    }
    return key;
}

// Out-of-range bounds are pulled in rather than refused: a negative first means the start, and a
// last that is negative or too large means the end. An empty or one-entry range leaves the list
// alone.
void SortColorRange(TListLongint& list, int first, int last) {
    const int n = list.Count();
    if (n == 0) return;
    if (first < 0) first = 0;
    if (first >= n) first = n - 1;
    if (last < 0 || last >= n) last = n - 1;
    if (first >= last) return;
    // Keys are made for the whole list, not just the range, so that a position means the same
    // entry in both lists when they are sorted together.
    TListLongint keys;
    keys.SetCount(n);
    for (int i = 0; i < n; ++i) keys.SetItem(i, ColorSortKey(TColor(list.GetItem(i))));
    keys.SortWith(first, last, list);
}

// Existing entries keep their places and new ones start at the old count: a list of 3 grown to 16
// is filled from position 3. A list longer than count is cut instead.
void FillWithDefaultColors(TListLongint& list, int count) {
    int c = list.Count();
    list.SetCount(std::max(count, 0));
    std::unordered_set<int32_t> present;
    // Collected after the list has grown, so the black padding counts as present and black is not
    // placed a second time. Positions the table cannot fill remain black.
    for (int i = 0; i < list.Count(); ++i) present.insert(list.GetItem(i));
    for (const TRGB& rgb : PalRGB_DEFAULT256) {
        if (c >= count) break;
        const int32_t v = RGBToColorValue(rgb);
        if (present.count(v)) continue;
        list.SetItem(c++, v);
        present.insert(v);
    }
}

void BuildImagePalette(const TBitmap& bitmap, bool withStandard16, bool fill, int count, TListLongint& list) {
    if (withStandard16) LoadTable(PalRGB_DEFAULT16, list);
    else LoadTable(PalRGB_MONO, list);
    // The result is ignored on purpose of the fixed size: when the image has more colours than
    // count, those met later are simply left out.
    CollectBitmapColorsMax(bitmap, list, count);
    // Sorting comes before filling, so added default colours follow the image's own. With the 16
    // standard colours loaded, positions 0 to 15 keep their order and sorting starts at 16.
    SortColorRange(list, withStandard16 ? 16 : 0, list.Count() - 1);
    if (fill) FillWithDefaultColors(list, count);
    else list.SetCount(std::max(count, 0));
}

bool BitmapHasColor(const TBitmap& bitmap, TColor color) {
    if (bitmap.Empty()) return false;
    const TColor wanted = ColorToRGB(color) & 0xFFFFFF;
    // The visitor stops the walk at the wanted colour, so a walk that ends early means it was
    // found.
    return !WalkColors(bitmap, [&](TColor c) { return c != wanted; });
}

// ---- exact palettes and room for the mask ----

namespace {

// The palette entry of each colour met so far, found by a table per channel: red picks a table of
// greens, green one of blues, blue holds the entry. An exact palette has at most 256 colours, so
// at most 257 tables of each kind are made; a look-up is three reads, with no hashing.
class TExactPaletteIndex {
public:
    // The two reserves merely save early reallocations; the vectors still grow when more tables
    // are needed.
    TExactPaletteIndex() { greens_.reserve(8); blues_.reserve(8); }
    // The entry of colour value c (0x00BBGGRR), or -1 when it was not met.
    int Find(int32_t c) const {
        const uint16_t g = red_[size_t(c & 0xFF)];
        if (g == 0) return -1;
        const uint16_t b = greens_[size_t(g - 1)][size_t((c >> 8) & 0xFF)];
        if (b == 0) return -1;
        return int(blues_[size_t(b - 1)][size_t((c >> 16) & 0xFF)]) - 1;
    }
    // Stored numbers are one too high so that zeroed tables read as empty, and 256 + 1 needs more
    // than a byte. Adding 0x030201 as entry 5 goes through red 1, green 2 and blue 3 and stores 6,
    // from which Find returns 5. The references stay valid because g points into red_ while
    // greens_ grows, and b into greens_ while blues_ grows.
    void Add(int32_t c, int entry) {
        uint16_t& g = red_[size_t(c & 0xFF)];
        if (g == 0) {
            greens_.emplace_back();
            g = uint16_t(greens_.size());
        }
        uint16_t& b = greens_[size_t(g - 1)][size_t((c >> 8) & 0xFF)];
        if (b == 0) {
            blues_.emplace_back();
            b = uint16_t(blues_.size());
        }
        blues_[size_t(b - 1)][size_t((c >> 16) & 0xFF)] = uint16_t(entry + 1);
    }

private:
    using TTable = std::array<uint16_t, 256>; // 0: none, else 1 + the table or entry
    TTable red_{};
    std::vector<TTable> greens_, blues_;
};

} // namespace

// Gives the target an 8-bit copy with no colour changed, numbering colours in the order they are
// met. It returns false at the 257th colour; by then the target has been resized and partly
// written and its palette not set, so its content must not be used. With reserveBlackWhite, black
// is entry 0 and white entry 1 even if the image lacks them, which leaves room for 254 others.
bool ConvertToExactPalette(const TBitmap& sourceIn, TBitmap& target, bool reserveBlackWhite, bool fill) {
    std::unique_ptr<TBitmap> snapshot;
    const TBitmap* source = &sourceIn;
    // Converting in place needs a clone, because the target is emptied before the source is read.
    if (&sourceIn == &target) {
        snapshot = sourceIn.Clone();
        source = snapshot.get();
    }
    TListLongint list;
    TExactPaletteIndex index;
    if (reserveBlackWhite) {
        index.Add(kBlack, list.Add(kBlack));
        index.Add(kWhite, list.Add(kWhite));
    }
    target.SetSize(0, 0);
    target.SetPixelFormat(pf8bit);
    target.SetSize(source->Width(), source->Height());
    std::vector<uint32_t> row(size_t(source->Width()));
    // Runs of one colour skip the look-up.
    int32_t last = -1;
    int lastEntry = 0;
    for (int y = 0; y < source->Height(); ++y) {
        ReadRowBGRA(*source, y, row.data());
        uint8_t* out = target.ScanLine(y);
        for (int x = 0; x < source->Width(); ++x) {
            const int32_t c = int32_t(SwapRB(row[size_t(x)] & 0xFFFFFF));
            if (c != last) {
                int entry = index.Find(c);
                if (entry < 0) {
                    if (list.Count() >= 256) return false;
                    entry = list.Add(c);
                    index.Add(c, entry);
                }
                last = c;
                lastEntry = entry;
            }
            out[x] = uint8_t(lastEntry);
        }
    }
    if (fill) FillWithDefaultColors(list, 256);
    else list.SetCount(256);
    SetPaletteFromList(target, list);
    return true;
}

// Overwrites the closest entries when white or black is missing and tells whether anything
// changed. A list of 0x101010 and 0xF0F0F0 becomes black and white. An empty list stays empty and
// gives false.
bool ForceBlackWhiteInList(TListLongint& list) {
    bool changed = false;
    auto nearest = [&](int32_t to, int skip) {
        int best = -1, bestD = INT32_MAX;
        for (int i = 0; i < list.Count(); ++i) {
            if (i == skip) continue;
            const int d = Distance(list.GetItem(i), to);
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        return best;
    };
    // White is settled first so that its position is known and can be left out of the search for
    // black.
    int whiteAt = list.IndexOf(kWhite);
    if (whiteAt < 0) {
        whiteAt = nearest(kWhite, -1);
        if (whiteAt >= 0) {
            list.SetItem(whiteAt, kWhite);
            changed = true;
        }
    }
    if (list.IndexOf(kBlack) < 0) {
        // The entry just made white stays white (a one-entry list excepted).
        const int at = nearest(kBlack, list.Count() > 1 ? whiteAt : -1);
        if (at >= 0) {
            list.SetItem(at, kBlack);
            changed = true;
        }
    }
    return changed;
}

// Changes only the palette, so pixels keep their indices and may show other colours. A 4-bit
// bitmap gets exactly 16 entries: a longer list is cut, a shorter one filled with default colours.
void FitPaletteToBitmap(TBitmap& bitmap, const TListLongint& palette, bool forceBlackWhite) {
    if (!IsPaletteFormat(bitmap.PixelFormat())) return;
    const int n = 1 << StorageBits(bitmap.PixelFormat());
    TListLongint list;
    for (int i = 0; i < std::min(palette.Count(), 256); ++i) list.Add(palette.GetItem(i));
    list.SetCount(std::min(list.Count(), n));
    FillWithDefaultColors(list, n);
    if (forceBlackWhite) ForceBlackWhiteInList(list);
    SetPaletteFromList(bitmap, list);
}

void ClearUnusedPaletteEntries(TBitmap& bitmap, bool keepBlackWhite) {
    if (!HasPalette8(bitmap) || bitmap.Empty()) return;
    // Padding first: pixel indices past a short palette then have an entry to count into.
    TListLongint list = Palette256(bitmap);
    // Counted without the cap, because place compares real pixel counts when no unused entry is
    // left.
    std::array<int, 256> counts = CountIndices(bitmap, false);
    for (int i = 0; i < 256; ++i)
        if (counts[size_t(i)] == 0) list.SetItem(i, kBlack);
    if (keepBlackWhite) {
        // Marks entries written by place, so that placing white cannot overwrite the black just
        // placed.
        std::array<bool, 256> placed{};
        auto place = [&](int32_t color, int32_t other) {
            if (list.IndexOf(color) >= 0) return;
            // Never over the only entry of the other colour.
            const bool protectOther = Occurrences(list, other) == 1;
            const int otherAt = list.IndexOf(other);
            int at = -1;
            for (int i = 0; i < 256 && at < 0; ++i)
                if (counts[size_t(i)] == 0 && !placed[size_t(i)] && !(protectOther && i == otherAt)) at = i;
            // With no unused entry to take, the least used one is recoloured and its pixels change
            // with it. Say entry 7 is the single unused one and so the only black: placing white
            // finds it protected and takes the least used of the others.
            if (at < 0) {
                int fewest = INT32_MAX;
                for (int i = 0; i < 256; ++i) {
                    if (placed[size_t(i)] || (protectOther && i == otherAt)) continue;
                    if (counts[size_t(i)] < fewest) {
                        fewest = counts[size_t(i)];
                        at = i;
                    }
                }
            }
            if (at < 0) return;
            list.SetItem(at, color);
            placed[size_t(at)] = true;
        };
        place(kBlack, kWhite);
        place(kWhite, kBlack);
    }
    SetPaletteFromList(bitmap, list);
}

// Guarantees black and white entries, then turns each pixel under the mask's white part into one
// of them. Without a mask, or with one of another size, only the palette is changed.
void EnsureBlackWhiteForMask(TBitmap& bitmap, const TBitmap* mask) {
    if (!HasPalette8(bitmap) || bitmap.Empty()) return;
    TListLongint list = Palette256(bitmap);
    auto brightness = [&](int i) {
        const int32_t c = list.GetItem(i);
        return (c & 0xFF) + 2 * ((c >> 16) & 0xFF);
    };
    int blackAt = list.IndexOf(kBlack);
    if (blackAt < 0) {
        blackAt = 0;
        for (int i = 1; i < 256; ++i)
            if (brightness(i) < brightness(blackAt)) blackAt = i;
        list.SetItem(blackAt, kBlack);
    }
    int whiteAt = list.IndexOf(kWhite);
    if (whiteAt < 0) {
        whiteAt = -1;
        for (int i = 0; i < 256; ++i) {
            // Keeps white off the entry that holds black, even if no other entry is brighter.
            if (i == blackAt) continue;
            if (whiteAt < 0 || brightness(i) > brightness(whiteAt)) whiteAt = i;
        }
        list.SetItem(whiteAt, kWhite);
    }
    SetPaletteFromList(bitmap, list);
    if (!mask || !SameSize(*mask, bitmap)) return;
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            if (!MaskWhite(*mask, x, y)) continue;
            const int32_t c = list.GetItem(row[x]);
            const int sum = (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
            // The split lies halfway up the channel sum: 128, 128, 128 gives 384 and turns black,
            // while 129, 128, 128 gives 385 and turns white.
            row[x] = uint8_t(sum < 385 ? blackAt : whiteAt);
        }
    }
}

int FreeEntryForMask(TBitmap& bitmap, const TBitmap& mask) {
    if (!HasPalette8(bitmap) || !SameSize(mask, bitmap)) return -1;
    // Masked pixels are not counted, so the returned entry may still be in use under the mask. The
    // caller must repoint those pixels and write the entry's new colour, as the palette is not
    // touched here.
    const std::array<int, 256> counts = CountUnmaskedIndices(bitmap, mask);
    for (int i = 0; i < 256; ++i)
        if (counts[size_t(i)] == 0) return i;
    // Every entry shows: of two entries of one colour, the one with fewer pixels gives way.
    const TListLongint list = Palette256(bitmap);
    std::unordered_map<int32_t, int> firstOf;
    for (int i = 0; i < 256; ++i) {
        // emplace keeps the first index seen for a colour, so a failed insertion yields the
        // earlier twin. If entries 3 and 9 are equal with 10 and 4 pixels, 9 is freed and its
        // pixels move to 3; on a tie the later one is freed.
        const auto [at, added] = firstOf.emplace(list.GetItem(i) & 0xFFFFFF, i);
        if (added) continue;
        const int twin = at->second;
        const int freed = counts[size_t(twin)] < counts[size_t(i)] ? twin : i, kept = freed == i ? twin : i;
        for (int y = 0; y < bitmap.Height(); ++y) {
            uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < bitmap.Width(); ++x)
                if (row[x] == freed) row[x] = uint8_t(kept);
        }
        return freed;
    }
    return -1;
}

void ReservePaletteSlotForMask(TBitmap& bitmap, const TBitmap& mask, int& index, TColor color) {
    // On this return index keeps the caller's value; it is set to 0 only once the slot has been
    // made.
    if (!HasPalette8(bitmap) || !SameSize(mask, bitmap)) return;
    TListLongint list = Palette256(bitmap);
    // The masked pixels all move to the slot: only the others hold on to an entry.
    int freed = FreeEntryForMask(bitmap, mask);
    // A result of -1 means no pixel has been moved yet, so the counts taken here still describe
    // the image.
    if (freed < 0) freed = MergeClosestEntries(bitmap, list, CountUnmaskedIndices(bitmap, mask));
    list.SetItem(freed, 0);
    int32_t t;
    // The transparent colour must differ from the visible ones. The freed entry was just set to 0,
    // so the search ends at 1 or higher: sorted values 0, 0, 1, 3 raise t to 1, then 2, and stop
    // at 3 with 2 as the answer.
    if (color == ColorNone) {
        // The least value no entry holds.
        std::array<int32_t, 256> present;
        for (int i = 0; i < 256; ++i) present[size_t(i)] = list.GetItem(i);
        std::sort(present.begin(), present.end());
        t = 0;
        for (const int32_t v : present) {
            if (v > t) break;
            if (v == t) ++t;
        }
    } else {
        t = int32_t(ColorToRGB(color));
    }
    // Runs downwards so that no entry is overwritten before it is copied. With 5 freed, entries 0
    // to 4 move to 1 to 5 and those from 6 on stay, which is why the pixel loop below raises only
    // indices less than freed.
    for (int k = freed - 1; k >= 0; --k) list.SetItem(k + 1, list.GetItem(k));
    list.SetItem(0, t);
    SetPaletteFromList(bitmap, list);
    // The mask read a row at a time: a pixel call per pixel costs more than the rest together.
    std::vector<uint32_t> maskRow(size_t(bitmap.Width()));
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        ReadRowBGRA(mask, y, maskRow.data());
        for (int x = 0; x < bitmap.Width(); ++x) {
            if ((maskRow[size_t(x)] & 0xFFFFFF) == 0xFFFFFF) row[x] = 0;
            else if (row[x] < freed) row[x] = uint8_t(row[x] + 1);
        }
    }
    index = 0;
}

// Gives the masked pixels one palette entry of the wanted colour, reusing an existing entry if
// there is one. Otherwise an unused entry is recoloured, and two entries are merged if none can be
// taken.
void ApplyMaskAsPaletteColor(TBitmap& bitmap, const TBitmap& mask, TColor color) {
    if (!HasPalette8(bitmap) || !SameSize(mask, bitmap)) return;
    TListLongint list = Palette256(bitmap);
    const int32_t c = int32_t(ColorToRGB(color) & 0xFFFFFF);
    int at = list.IndexOf(c);
    if (at < 0) {
        const std::array<int, 256> counts = CountIndices(bitmap, true);
        const bool soleWhite = Occurrences(list, kWhite) == 1, soleBlack = Occurrences(list, kBlack) == 1;
        for (int i = 0; i < 256 && at < 0; ++i) {
            if (counts[size_t(i)] != 0) continue;
            const int32_t e = list.GetItem(i);
            // An unused entry is passed over if it is the palette's last white or last black, so
            // both remain available.
            if ((e == kWhite && soleWhite) || (e == kBlack && soleBlack)) continue;
            at = i;
        }
        if (at < 0) at = MergeClosestEntries(bitmap, list, counts);
        list.SetItem(at, c);
        SetPaletteFromList(bitmap, list);
    }
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            if (MaskWhite(mask, x, y)) row[x] = uint8_t(at);
    }
}

} // namespace glint
