// Colour reducers: the palette builder of the cut mode, grey levels, the 16-colour checkerboard
// dither and our own 256-colour quantiser (median cut with optional error diffusion).
#include "graphics/resampling.h"

#include "graphics/resampling_private.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_palette.h"
#include "platform/colormatch.h"
#include "platform/defaultpalettes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace glint {

using namespace resample_detail;

namespace {

// Black and white read the same with red or blue in byte 0, so these two serve as colour values
// and as pixel-order values alike.
constexpr uint32_t Black = 0x000000, White = 0xFFFFFF;

// Colour value (red in byte 0) of a pixel-order value.
inline uint32_t ToColor(uint32_t bgr) { return SwapRB(bgr) & 0xFFFFFF; }

// A list of distinct colours in the order they came, with a fast membership test.
class TColorSet {
public:
    // The slot count has to stay a power of two, because the probing wraps with a mask of size -
    // 1.
    TColorSet() : slots_(1024, Empty) {}
    explicit TColorSet(const std::vector<uint32_t>& colors) : TColorSet() {
        for (uint32_t c : colors) Add(c);
    }
    bool Contains(uint32_t c) const {
        // Linear probing from the hashed slot. The loop has no other bound than a match or an
        // empty slot, so it relies on Add keeping the table at most half full.
        for (size_t i = Hash(c);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == Empty) return false;
            if (slots_[i] == c) return true;
        }
    }
    // Appends when missing.
    void Add(uint32_t c) {
        size_t i = Hash(c);
        for (;; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == Empty) break;
            if (slots_[i] == c) return;
        }
        // The probe stopped on an empty slot, which proves the colour is new. It goes into both
        // the table and the ordered list, which must hold the same colours.
        slots_[i] = c;
        list_.push_back(c);
        // Growing past half full keeps empty slots for the probes to stop on: the 513th colour
        // turns 1024 slots into 2048.
        if (list_.size() * 2 > slots_.size()) Rehash();
    }
    // Keeps the first n colours, so whatever was added earliest survives. The table is rebuilt
    // because clearing single slots would cut the probe chains that run through them.
    void Truncate(size_t n) {
        if (list_.size() <= n) return;
        list_.resize(n);
        Rebuild();
    }
    const std::vector<uint32_t>& List() const { return list_; }
    size_t Size() const { return list_.size(); }

private:
    // Colours have a zero top byte, so this marker cannot equal one. Callers have to mask off
    // alpha before adding a value.
    static constexpr uint32_t Empty = 0xFFFFFFFF;
    size_t Hash(uint32_t c) const { return (c * 2654435761u >> 8) & (slots_.size() - 1); }
    void Rehash() {
        // The mask in Hash depends on the slot count, so after doubling the old positions are void
        // and the list is placed again.
        slots_.assign(slots_.size() * 2, Empty);
        Rebuild();
    }
    void Rebuild() {
        std::fill(slots_.begin(), slots_.end(), Empty);
        // No test for duplicates is needed here, since the list is already distinct.
        for (uint32_t c : list_) {
            size_t i = Hash(c);
            while (slots_[i] != Empty) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = c;
        }
    }
    std::vector<uint32_t> slots_;
    std::vector<uint32_t> list_;
};

// A null list counts as an empty one, and the top byte of each item is masked away so that it can
// enter a TColorSet.
std::vector<uint32_t> ToVector(const TListLongint* list) {
    std::vector<uint32_t> v;
    if (!list) return v;
    for (int i = 0; i < list->Count(); ++i) v.push_back(uint32_t(list->GetItem(i)) & 0xFFFFFF);
    return v;
}

std::vector<uint32_t> Standard16() {
    std::vector<uint32_t> v;
    for (const TRGB& c : PalRGB_DEFAULT16) v.push_back(uint32_t(c.r | c.g << 8 | c.b << 16));
    return v;
}

// Takes colour values and stores them in pixel order under the same indexes. An empty list still
// yields a table of one black entry.
void SetPaletteFromColors(TBitmap& bitmap, const std::vector<uint32_t>& colors) {
    std::vector<uint32_t> table;
    table.reserve(colors.size());
    for (uint32_t c : colors) table.push_back(SwapRB(c));
    if (table.empty()) table.push_back(0);
    bitmap.SetColorTable(table);
}

// Reads the source a row at a time as pixel-order values with alpha (32-bit) or 0.
class TRowReader {
public:
    // Holds a reference, so the bitmap must outlive the reader. The single row buffer is as wide
    // as the image.
    explicit TRowReader(const TBitmap& source) : source_(source), row_(size_t(source.Width())) {}
    // The result points into the shared row buffer in every format, so it holds just until the
    // next call.
    const uint32_t* Row(int y) {
        if (source_.PixelFormat() == pf32bit) return reinterpret_cast<const uint32_t*>(Aligned(y));
        if (source_.PixelFormat() == pf24bit) {
            const uint8_t* in = source_.ScanLine(y);
            for (size_t x = 0; x < row_.size(); ++x)
                row_[x] = uint32_t(in[x * 3]) | uint32_t(in[x * 3 + 1]) << 8 | uint32_t(in[x * 3 + 2]) << 16;
            return row_.data();
        }
        ReadRowBGRA(source_, y, row_.data());
        return row_.data();
    }

private:
    const uint8_t* Aligned(int y) {
        // Copying the bytes gives a properly aligned uint32_t row whatever the alignment of the
        // scan line.
        std::memcpy(row_.data(), source_.ScanLine(y), row_.size() * 4);
        return reinterpret_cast<const uint8_t*>(row_.data());
    }
    const TBitmap& source_;
    std::vector<uint32_t> row_;
};

} // namespace

namespace {

// What the caller asks of the palette of ReduceColorsToPalette.
struct TPaletteRequest {
    bool ReserveBlackWhite;
    bool AddStandard16;
    std::vector<uint32_t> Start;
    std::vector<uint32_t> Fixed;
    // Budget for seeds and image colours together, clamped to 0 .. 256 by ReduceColorsToPalette so
    // that an index fits a byte.
    size_t MaxColors;
    // Padding to this length comes after the budget is applied: 16 colours with a minimum of 256
    // end up with 240 black entries behind them.
    int MinLength;
};

// The pixels of an image that count for its palette (a 32-bit pixel with alpha below the
// threshold does not), read as colour values, top row first.
class TCountedPixels {
public:
    TCountedPixels(const TBitmap& source, int threshold)
        : reader_(source), w_(source.Width()), h_(source.Height()),
          is32_(source.PixelFormat() == pf32bit), threshold_(threshold) {}

    // With a threshold of 128, alpha 128 counts and 127 does not. Formats without alpha count in
    // full, as their rows carry 0 in the top byte.
    bool Counted(uint32_t px) const { return !is32_ || int(px >> 24) >= threshold_; }
    bool Is32() const { return is32_; }
    int Width() const { return w_; }
    int Height() const { return h_; }
    // Pixel-order values (with alpha) of row y.
    const uint32_t* Row(int y) { return reader_.Row(y); }

    // Visits the colour of every counted pixel until visit returns false.
    template <typename Visit>
    void Scan(Visit&& visit) {
        // The early return leaves both loops, which lets a visitor stop the whole scan once its
        // palette is full or has overflowed.
        for (int y = 0; y < h_; ++y) {
            const uint32_t* row = reader_.Row(y);
            for (int x = 0; x < w_; ++x)
                if (Counted(row[x]) && !visit(ToColor(row[x]))) return;
        }
    }

private:
    TRowReader reader_;
    int w_, h_;
    bool is32_;
    int threshold_;
};

// The start palette with the standard 16 colours or black and white added.
TColorSet SeedPalette(const TPaletteRequest& request) {
    // The start colours go in first, so when the budget is short the truncation below drops the
    // added standard or black and white entries before them.
    TColorSet palette(request.Start);
    if (request.AddStandard16) {
        for (uint32_t c : Standard16()) palette.Add(c);
    } else if (request.ReserveBlackWhite) {
        palette.Add(Black);
        palette.Add(White);
    }
    palette.Truncate(request.MaxColors);
    return palette;
}

// The image's colours when they fit the budget, else the colours cut to 7, 6 or 5 bits a
// channel, the first that fits, filled up from the finer list. False when none fits.
bool AddImageColors(TCountedPixels& pixels, TColorSet& palette, size_t maxC) {
    // All four candidate lists begin with the same seeds, uncut, so whichever is chosen still
    // contains them in front.
    TColorSet L7(palette.List()), L6(palette.List()), L5(palette.List());
    // One scan fills all the lists. A list stops growing at maxC + 1 colours, the sign that it
    // overflowed, and the scan ends when the 5-bit list does. A channel of 0x87 becomes 0x86, 0x84
    // and 0x80 in the three cut lists.
    pixels.Scan([&](uint32_t c) {
        if (palette.Size() <= maxC) palette.Add(c);
        if (L7.Size() <= maxC) L7.Add(c & 0xFEFEFE);
        if (L6.Size() <= maxC) L6.Add(c & 0xFCFCFC);
        L5.Add(c & 0xF8F8F8);
        return L5.Size() <= maxC;
    });
    if (palette.Size() <= maxC) return true;
    TColorSet* lists[4] = {&palette, &L7, &L6, &L5};
    // Tries the finest cut first. With a budget of 256, a 7-bit list that overflowed and a 6-bit
    // list of 180, the palette is those 180 plus the first 76 colours of the 7-bit list not
    // already among them.
    for (int i = 1; i <= 3; ++i) {
        if (lists[i]->Size() > maxC) continue;
        TColorSet chosen(lists[i]->List());
        for (uint32_t c : lists[i - 1]->List()) {
            if (chosen.Size() >= maxC) break;
            chosen.Add(c);
        }
        chosen.Truncate(maxC);
        palette = chosen;
        return true;
    }
    return false;
}

// Too many colours even at 5 bits: the most frequent cells of a 33-level histogram, coarse
// grid first, then any image colours while room is left.
void AddHistogramColors(TCountedPixels& pixels, TColorSet& palette, size_t maxC) {
    // Levels are rounded to the nearest multiple of 8: values 0 to 3 go to level 0, 4 to 11 to
    // level 1, and 252 to 255 to level 32, which is why there are 33 and not 32.
    std::vector<uint8_t> histogram(33 * 33 * 33, 0);
    pixels.Scan([&](uint32_t c) {
        const int r = int((c & 0xFF) + 4) >> 3, g = int(((c >> 8) & 0xFF) + 4) >> 3,
                  b = int(((c >> 16) & 0xFF) + 4) >> 3;
        uint8_t& cell = histogram[size_t((r * 33 + g) * 33 + b)];
        // The count saturates to stay within its byte, so cells with 255 or more pixels rank as
        // equals and are taken in r, g, b order.
        if (cell < 255) ++cell;
        return true;
    });
    // Level 32 would be 256, one more than a channel holds, so it maps to 255 and full white stays
    // reachable.
    const auto channel = [](int index) { return index == 32 ? 255u : uint32_t(index * 8); };
    // Step 8 visits levels 0, 8, 16, 24 and 32 of each channel, 125 widely spaced cells. The
    // later, finer steps include those cells again, together with the ones between.
    for (int s : {8, 4, 2, 1}) {
        if (palette.Size() >= maxC) break;
        // T is the count a cell needs in this pass. Each pass also finds the highest count still
        // below T, which becomes the next T: cells of 255, 40 and 7 are taken in three passes, and
        // the grid is done when T reaches 0.
        int T = 255;
        while (T > 0 && palette.Size() < maxC) {
            int next = 0;
            for (int r = 0; r <= 32 && palette.Size() < maxC; r += s)
                for (int g = 0; g <= 32 && palette.Size() < maxC; g += s)
                    for (int b = 0; b <= 32 && palette.Size() < maxC; b += s) {
                        uint8_t& cell = histogram[size_t((r * 33 + g) * 33 + b)];
                        if (cell >= T) {
                            // Clearing the cell keeps it from being picked again in a later pass
                            // or on a finer grid.
                            cell = 0;
                            palette.Add(channel(r) | channel(g) << 8 | channel(b) << 16);
                        } else if (cell > next) {
                            next = cell;
                        }
                    }
            T = next;
        }
    }
    // Reached with room left when the used cells were fewer than the budget; exact image colours
    // then fill the rest in scan order.
    if (palette.Size() < maxC)
        pixels.Scan([&](uint32_t c) {
            palette.Add(c);
            return palette.Size() < maxC;
        });
    // An image whose pixels are all below the alpha threshold contributes nothing, and this gives
    // it one entry to map to.
    if (pixels.Is32() && palette.Size() == 0) palette.Add(Black);
}

// Fixed colours at their own indexes, the minimum length padded with black, and black and
// white moved to entries 0 and 1 when they are reserved.
std::vector<uint32_t> ArrangePalette(std::vector<uint32_t> pal, const TPaletteRequest& request) {
    // A colour already present is moved rather than doubled: fixed C at index 0 turns A B C into C
    // A B. A missing one is inserted and shifts the rest up, unless the palette is full, in which
    // case it is skipped.
    for (size_t i = 0; i < request.Fixed.size(); ++i) {
        const uint32_t fixed = request.Fixed[i];
        const auto it = std::find(pal.begin(), pal.end(), fixed);
        if (it != pal.end()) {
            pal.erase(it);
        } else if (pal.size() >= request.MaxColors) {
            continue;
        }
        if (pal.size() > i) pal.insert(pal.begin() + std::ptrdiff_t(i), fixed);
        else pal.push_back(fixed);
    }
    while (int(pal.size()) < request.MinLength) pal.push_back(Black);
    // Swapping keeps the length and runs last, so a black or white found elsewhere displaces even
    // a fixed colour from entry 0 or 1. The search for white starts at entry 1, leaving entry 0
    // alone.
    if (request.ReserveBlackWhite) {
        auto b = std::find(pal.begin(), pal.end(), Black);
        if (b != pal.end() && b != pal.begin()) std::iter_swap(b, pal.begin());
        if (pal.size() > 1) {
            auto wt = std::find(pal.begin() + 1, pal.end(), White);
            if (wt != pal.end() && wt != pal.begin() + 1) std::iter_swap(wt, pal.begin() + 1);
        }
    }
    return pal;
}

// The palette, as colour values, of an image that has at least one pixel.
std::vector<uint32_t> BuildImagePalette(TCountedPixels& pixels, const TPaletteRequest& request) {
    const size_t maxC = request.MaxColors;
    TColorSet palette = SeedPalette(request);
    // When the seeds already use up the budget, the image is not scanned at all.
    if (palette.Size() < maxC) {
        // The bottom left pixel enters right after the seeds and counts as one of them, so its
        // exact colour survives whichever reduction follows. This read is why the image must have
        // at least one pixel.
        const uint32_t first = pixels.Row(pixels.Height() - 1)[0];
        if (pixels.Counted(first)) palette.Add(ToColor(first));
        const size_t seeded = palette.Size();
        if (!AddImageColors(pixels, palette, maxC)) {
            // A failed AddImageColors has already added image colours to the palette, so it is cut
            // back to the seeds before the histogram fills it.
            std::vector<uint32_t> keep(palette.List().begin(), palette.List().begin() + std::ptrdiff_t(seeded));
            palette = TColorSet(keep);
            AddHistogramColors(pixels, palette, maxC);
        }
    }
    palette.Truncate(maxC);
    return ArrangePalette(palette.List(), request);
}

// Every counted pixel becomes the index of its nearest palette entry, the others black's
// (entry 0 when there is no black).
void MapToPalette(TCountedPixels& pixels, const std::vector<uint32_t>& pal, TBitmap& result) {
    SetPaletteFromColors(result, pal);
    // The matcher works on the table in pixel order, while pal holds colour values. Both share the
    // same indexes, so a match in one is valid for the other.
    std::vector<uint32_t> table(result.ColorTable().begin(), result.ColorTable().end());
    TPaletteMatcher matcher(table);
    const auto blackIt = std::find(pal.begin(), pal.end(), Black);
    const uint8_t blackIndex = blackIt == pal.end() ? 0 : uint8_t(blackIt - pal.begin());
    for (int y = 0; y < pixels.Height(); ++y) {
        const uint32_t* row = pixels.Row(y);
        uint8_t* out = result.ScanLine(y);
        for (int x = 0; x < pixels.Width(); ++x) {
            if (!pixels.Counted(row[x])) {
                out[x] = blackIndex;
                continue;
            }
            const int i = matcher.Nearest(row[x] & 0xFFFFFF);
            // A negative answer from the matcher becomes entry 0 instead of wrapping to a high
            // index.
            out[x] = uint8_t(std::max(i, 0));
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
void ReduceColorsToPalette(const TBitmap& sourceIn, TBitmap& target, bool reserveBlackWhite, bool addStandard16,
                           const TListLongint* startPalette, const TListLongint* fixedColors, int maxColors,
                           int minLength, int threshold) {
    // 15/16-bit and custom images are read through a 24-bit copy; the caller's image stays as it is.
    std::unique_ptr<TBitmap> copy;
    const TBitmap* src = &sourceIn;
    const TPixelFormat sf = sourceIn.PixelFormat();
    if (sf == pf15bit || sf == pf16bit || sf == pfCustom) {
        copy = sourceIn.Clone();
        if (sf != pfCustom) copy->SetPixelFormat(pf24bit);
        src = copy.get();
    }
    TBitmap result(src->Width(), src->Height(), pf8bit);
    // An empty image skips the palette work, which reads a pixel of the last row.
    if (src->Width() > 0 && src->Height() > 0) {
        const TPaletteRequest request{reserveBlackWhite, addStandard16, ToVector(startPalette),
                                      ToVector(fixedColors), size_t(std::clamp(maxColors, 0, 256)), minLength};
        TCountedPixels pixels(*src, threshold);
        MapToPalette(pixels, BuildImagePalette(pixels, request), result);
    }
    // The source is read to the end before the target is written, so both may be the same bitmap.
    target.Assign(result);
}

// ---------------------------------------------------------------------------------------------
void ConvertToGray8(const TBitmap& source, TBitmap& target, int threshold) {
    const int w = source.Width(), h = source.Height();
    TBitmap result(w, h, pf8bit);
    std::vector<uint32_t> greys(256);
    // Repeats the level in all three channels, 0x80 giving 0x808080, so a pixel's index is its
    // grey value.
    for (uint32_t i = 0; i < 256; ++i) greys[i] = i * 0x010101;
    result.SetColorTable(greys);
    const TPixelFormat sf = source.PixelFormat();
    if (sf == pf24bit || sf == pf32bit) {
        const int bpp = sf == pf32bit ? 4 : 3;
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = source.ScanLine(y);
            uint8_t* out = result.ScanLine(y);
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = in + size_t(x) * bpp;
                // A plain mean rounded down, so channel order does not matter: 10, 20 and 31 give
                // 61 / 3 = 20. A 32-bit pixel with alpha below the threshold turns black.
                out[x] = (bpp == 4 && p[3] < threshold) ? 0 : uint8_t((p[0] + p[1] + p[2]) / 3);
            }
        }
    }
    target.Assign(result);
}

// ---------------------------------------------------------------------------------------------
namespace {

int HueOf(uint32_t color) {
    int hue, s, v;
    ColorToHSV99(hue, s, v, color);
    return hue;
}

// Squared distance over the three channels, at most 3 * 255 * 255 = 195075, so neither the int sum
// nor the result overflows.
uint32_t Distance2(uint32_t a, uint32_t b) {
    const int dr = int(a & 0xFF) - int(b & 0xFF), dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF),
              db = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
    return uint32_t(dr * dr + dg * dg + db * db);
}

} // namespace

void DitherTo16Colors(const TBitmap& source, TBitmap& target) {
    const int w = source.Width(), h = source.Height();
    TBitmap work;
    // The format change is made on a private copy, which leaves the caller's source untouched.
    work.Assign(source);
    if (work.PixelFormat() != pf24bit && work.PixelFormat() != pfCustom) work.SetPixelFormat(pf24bit);
    TBitmap result(w, h, pf4bit);
    const std::vector<uint32_t> std16 = Standard16();
    SetPaletteFromColors(result, std16);
    // Two palette entries whose checkerboard looks like their average colour mid from a distance;
    // hue is kept here to avoid working it out again for each lookup.
    struct Pair {
        uint8_t i, j;
        uint32_t mid;
        int hue;
    };
    std::vector<Pair> pairs;
    for (int i = 0; i < 16; ++i)
        for (int j = i + 1; j < 16; ++j) {
            const uint32_t a = std16[size_t(i)], b = std16[size_t(j)];
            // Channels are averaged one by one and rounded down, so 0 and 255 mix to 127.
            const uint32_t mid = (((a & 0xFF) + (b & 0xFF)) >> 1) | ((((a >> 8) & 0xFF) + ((b >> 8) & 0xFF)) >> 1) << 8 |
                                 ((((a >> 16) & 0xFF) + ((b >> 16) & 0xFF)) >> 1) << 16;
            // A mix equal to a standard colour is dropped, as the exact match below draws that
            // colour flat without a pattern.
            if (std::find(std16.begin(), std16.end(), mid) != std16.end()) continue;
            pairs.push_back({uint8_t(i), uint8_t(j), mid, HueOf(mid)});
        }
    // Flat areas repeat colours: remember each colour's choice.
    std::unordered_map<uint32_t, int> chosen;
    TRowReader reader(work);
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = reader.Row(y);
        uint8_t* out = result.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Cutting to 6 bits a channel makes near-equal colours share one cached choice. A
            // channel of 252 is then raised to 255, so that 253 also becomes 255 and can match a
            // full-strength standard colour exactly.
            uint32_t c = ToColor(row[x]) & 0xFCFCFC;
            for (int k = 0; k < 24; k += 8)
                if (((c >> k) & 0xFF) == 252) c |= 0xFFu << k;
            int index;
            auto it = chosen.find(c);
            if (it != chosen.end()) {
                index = it->second;
            } else {
                const auto exact = std::find(std16.begin(), std16.end(), c);
                if (exact != std16.end()) {
                    // Bit 0x100 marks a flat palette entry. It cannot clash with a pair number,
                    // since 16 colours form at most 120 pairs.
                    index = 0x100 | int(exact - std16.begin());
                } else {
                    const int hue = HueOf(c);
                    uint32_t best = 0x0FFFFFFF;
                    index = 0;
                    for (size_t p = 0; p < pairs.size(); ++p) {
                        const int dh = hue - pairs[p].hue;
                        // The squared hue difference is added to the colour distance, which
                        // favours mixes of a similar tint among those about equally close. On a
                        // tie the earlier pair stays.
                        const uint32_t d = Distance2(c, pairs[p].mid) + uint32_t(dh * dh);
                        if (d < best) {
                            best = d;
                            index = int(p);
                        }
                    }
                }
                chosen.emplace(c, index);
            }
            // Pixels where x + y is odd take the pair's first colour and the others its second,
            // which makes the checkerboard.
            const int v = (index & 0x100) ? (index & 0xFF) : ((x + y) & 1 ? pairs[size_t(index)].i : pairs[size_t(index)].j);
            SetNibble(out, x, v);
        }
    }
    target.Assign(result);
}

// ---------------------------------------------------------------------------------------------
namespace {

// Pixel count, channel sums and the sum of squared channels of one cell. These are enough to get
// the mean and error of any group of cells by addition, without reading the pixels again.
struct TCell {
    uint32_t n = 0;
    uint64_t r = 0, g = 0, b = 0, s2 = 0;
};

struct TBox {
    int lo[3], hi[3]; // inclusive cell bounds per channel (r, g, b)
    uint64_t n = 0;
    // Sum of the squared distances of the box's pixels from their mean, used to choose which box
    // to split.
    double error = 0;
    uint32_t mean = 0; // pixel order
};

} // namespace

// Collects a histogram, splits boxes of cells until there are enough colours, then maps the pixels
// to the box means. A mode of 2 or more adds error diffusion. Alpha plays no part.
void QuantizeColors(const TBitmap& source, TBitmap& target, int colors, int mode) {
    colors = std::clamp(colors, 1, 256);
    const int w = source.Width(), h = source.Height();
    TBitmap result(w, h, pf8bit);
    if (w == 0 || h == 0) {
        target.Assign(result);
        return;
    }
    // 5 bits per channel: 32768 cells holding counts and channel sums.
    std::vector<TCell> cells(32768);
    const auto cellIndex = [](int r, int g, int b) { return size_t((r << 10) | (g << 5) | b); };
    TRowReader reader(source);
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = reader.Row(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t b = row[x] & 0xFF, g = (row[x] >> 8) & 0xFF, r = (row[x] >> 16) & 0xFF;
            TCell& c = cells[cellIndex(int(r >> 3), int(g >> 3), int(b >> 3))];
            ++c.n;
            c.r += r;
            c.g += g;
            c.b += b;
            c.s2 += r * r + g * g + b * b;
        }
    }
    // Sums the cells of a box and shrinks its bounds to those that hold pixels. The split below
    // relies on these tight bounds.
    const auto measure = [&](TBox& box) {
        uint64_t n = 0, sr = 0, sg = 0, sb = 0, s2 = 0;
        int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const TCell& c = cells[cellIndex(r, g, b)];
                    if (!c.n) continue;
                    n += c.n;
                    sr += c.r;
                    sg += c.g;
                    sb += c.b;
                    s2 += c.s2;
                    const int v[3] = {r, g, b};
                    for (int k = 0; k < 3; ++k) {
                        lo[k] = std::min(lo[k], v[k]);
                        hi[k] = std::max(hi[k], v[k]);
                    }
                }
        box.n = n;
        if (!n) return;
        std::copy(lo, lo + 3, box.lo);
        std::copy(hi, hi + 3, box.hi);
        const double dn = double(n);
        // The sum of squares less the squared sums over n. For 10 and 20 in one channel: 500 - 30
        // * 30 / 2 = 50, which is 25 for each pixel's distance of 5 from the mean 15.
        box.error = double(s2) - (double(sr) * sr + double(sg) * sg + double(sb) * sb) / dn;
        // Adding n / 2 rounds the mean to nearest: 10 and 21 give (31 + 1) / 2 = 16.
        box.mean = uint32_t((sr + n / 2) / n) << 16 | uint32_t((sg + n / 2) / n) << 8 | uint32_t((sb + n / 2) / n);
    };
    std::vector<TBox> boxes(1);
    boxes[0] = TBox{{0, 0, 0}, {31, 31, 31}};
    measure(boxes[0]);
    while (int(boxes.size()) < colors) {
        // Split the box with the largest squared error that still spans more than one cell.
        int pick = -1;
        for (int i = 0; i < int(boxes.size()); ++i) {
            const TBox& b = boxes[size_t(i)];
            if (b.lo[0] == b.hi[0] && b.lo[1] == b.hi[1] && b.lo[2] == b.hi[2]) continue;
            if (pick < 0 || b.error > boxes[size_t(pick)].error) pick = i;
        }
        // Ends early, with fewer colours than asked for, when the remaining boxes are single cells
        // or have no error left to remove.
        if (pick < 0 || boxes[size_t(pick)].error <= 0) break;
        TBox box = boxes[size_t(pick)];
        int axis = 0;
        // The longest side is cut; on a tie red goes before green and green before blue.
        for (int k = 1; k < 3; ++k)
            if (box.hi[k] - box.lo[k] > box.hi[axis] - box.lo[axis]) axis = k;
        // Cut at the population median along the axis.
        std::array<uint64_t, 32> counts{};
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const int v[3] = {r, g, b};
                    counts[size_t(v[axis])] += cells[cellIndex(r, g, b)].n;
                }
        uint64_t acc = 0;
        int cut = box.lo[axis];
        // Stops short of the upper bound so that the second half keeps at least one slice. Counts
        // of 1, 1, 1, 5 in slices 4 to 7 never reach half of 8 before slice 7, so the cut stays at
        // 6.
        for (int v = box.lo[axis]; v < box.hi[axis]; ++v) {
            acc += counts[size_t(v)];
            cut = v;
            if (acc * 2 >= box.n) break;
        }
        TBox a = box, b = box;
        // Because the bounds are tight, the lowest and highest slices both hold pixels, so neither
        // half comes out empty.
        a.hi[axis] = cut;
        b.lo[axis] = cut + 1;
        measure(a);
        measure(b);
        // One half takes the place of the split box and the other is appended, so every round adds
        // exactly one colour.
        boxes[size_t(pick)] = a;
        boxes.push_back(b);
    }
    std::vector<uint32_t> table;
    for (const TBox& b : boxes)
        if (b.n) table.push_back(b.mean);
    if (table.empty()) table.push_back(0);
    result.SetColorTable(table);

    TPaletteMatcher matcher(table);
    const bool dither = mode >= 2;
    // Floyd-Steinberg errors of this row and the next, per channel, with a pixel of slack each side.
    std::vector<int> err0(size_t(w + 2) * 3, 0), err1(size_t(w + 2) * 3, 0);
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = reader.Row(y);
        uint8_t* out = result.ScanLine(y);
        // After the swap this buffer still holds the errors of a row already done, so it is
        // cleared before collecting new ones.
        std::fill(err1.begin(), err1.end(), 0);
        for (int x = 0; x < w; ++x) {
            uint32_t px = row[x] & 0xFFFFFF;
            int ch[3] = {int(px & 0xFF), int((px >> 8) & 0xFF), int((px >> 16) & 0xFF)};
            if (dither) {
                // Errors are stored in sixteenths and divided here, when used. Clamping keeps a
                // channel from spilling into its neighbour when the pixel is packed again.
                for (int k = 0; k < 3; ++k) ch[k] = std::clamp(ch[k] + err0[size_t(x + 1) * 3 + size_t(k)] / 16, 0, 255);
                px = uint32_t(ch[0]) | uint32_t(ch[1]) << 8 | uint32_t(ch[2]) << 16;
            }
            const int i = std::max(matcher.Nearest(px), 0);
            out[x] = uint8_t(i);
            if (dither) {
                const uint32_t q = table[size_t(i)];
                // Measured from the corrected and clamped value, so error that was passed on
                // earlier keeps travelling.
                const int e[3] = {ch[0] - int(q & 0xFF), ch[1] - int((q >> 8) & 0xFF), ch[2] - int((q >> 16) & 0xFF)};
                for (int k = 0; k < 3; ++k) {
                    // The shares 7, 3, 5 and 1 add up to 16. Pixel x has slot x + 1, so the share
                    // left of the first column lands in slot 0 and those right of the last in slot
                    // w + 1, where no pixel reads them.
                    err0[size_t(x + 2) * 3 + size_t(k)] += e[k] * 7;
                    err1[size_t(x) * 3 + size_t(k)] += e[k] * 3;
                    err1[size_t(x + 1) * 3 + size_t(k)] += e[k] * 5;
                    err1[size_t(x + 2) * 3 + size_t(k)] += e[k];
                }
            }
        }
        std::swap(err0, err1);
    }
    target.Assign(result);
}

void ReduceTo256Colors(const TBitmap& source, TBitmap& target, bool reserveBlackWhite, int mode, bool exactFlag) {
    // Any mode but 0 first tries to keep the image's colours exactly, and the quantiser runs just
    // when that fails.
    if (mode != 0) {
        TBitmap exact;
        if (ConvertToExactPalette(source, exact, reserveBlackWhite, exactFlag)) {
            target.Assign(exact);
            return;
        }
    }
    // Two entries are held back so that black and white can be set at the end of the table without
    // replacing a colour in use.
    const int count = reserveBlackWhite && mode != 0 ? 254 : 256;
    TBitmap result;
    QuantizeColors(source, result, count, mode);
    std::vector<uint32_t> table(result.ColorTable().begin(), result.ColorTable().end());
    // Lengthening the table leaves the existing entries where they are, so the indexes already
    // written to the pixels stay valid.
    table.resize(256, 0);
    if (count == 254) {
        table[254] = 0x000000;
        table[255] = 0xFFFFFF;
    }
    result.SetColorTable(table);
    target.Assign(result);
}

// With 255 colours the pixels use indexes 0 to 254, and index 255 stays free.
void Quantize255Colors(const TBitmap& source, TBitmap& target, int mode) { QuantizeColors(source, target, 255, mode); }

} // namespace glint
