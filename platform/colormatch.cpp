/*
 * Turns colours into the values stored in a bitmap's pixels and back, one pixel or a whole row at
 * a time. For palettes TColorWriter asks a TPaletteMatcher, which begins with full searches behind
 * a small cache and moves a larger table to a TGrid after enough misses. The grid divides the
 * colours into cubes of 8 by 8 by 8, works out on demand which entries can win in each, and keeps
 * the answers. The last grid made stays with the thread for the next matcher of an equal table.
 * The other formats, and reading, need no matcher.
 */
#include "platform/colormatch.h"
#include "platform/colormatch_private.h"
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace glint {

namespace {

// Ignores the top byte. The largest result is 3 * 255 * 255 = 195075, so int cannot overflow.
inline int Dist2(uint32_t a, uint32_t b) {
    int db = int(a & 0xFF) - int(b & 0xFF);
    int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
    int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
    return db * db + dg * dg + dr * dr;
}

constexpr size_t kCacheSize = 4096;

// The product wraps at 32 bits, and its top 12 bits give a slot from 0 to 4095, matching
// kCacheSize.
inline size_t CacheSlot(uint32_t key) { return ((key * 0x9E3779B1u) >> 20) & (kCacheSize - 1); }

} // namespace

int NearestColorIndex(std::span<const uint32_t> table, uint32_t bgr) {
    int best = -1, bestDist = INT_MAX;
    for (size_t i = 0; i < table.size(); ++i) {
        int d = Dist2(table[i], bgr);
        // Strictly less, so the first of several equally near entries stays; that is also why the
        // search may stop at distance 0.
        if (d < bestDist) {
            bestDist = d;
            best = int(i);
            if (d == 0) break;
        }
    }
    return best;
}

using color_match_detail::CubeOf;
using color_match_detail::PlaceOf;

TPaletteMatcher::TGrid::TGrid(std::vector<uint32_t> entries) : table(std::move(entries)) {
    answers.resize(kFirstBlock);
    // The first 256 bytes map each index to itself, so a cube with a single answer can point at
    // the byte of that index and needs no block of its own.
    for (uint32_t i = 0; i < 256; ++i) answers[i] = uint8_t(i);
    // The not-yet byte: an index no colour can have as its answer where there is one (past the
    // table, or an entry repeating an earlier one), so that a remembered answer never looks like it.
    if (table.size() == 256)
        for (size_t i = 1; i < table.size() && kNotYet == 0xFF; ++i)
            if (std::find(table.begin(), table.begin() + ptrdiff_t(i), table[i]) != table.begin() + ptrdiff_t(i))
                kNotYet = uint8_t(i);
    // A cube not yet seen points at this stretch, so a lookup there yields the not-yet byte.
    std::fill(answers.begin() + kUnseen, answers.end(), kNotYet);
}

// Breaks ties by position in the list, so the list must be in ascending index order, as Cell
// builds it, for the lowest index to win.
int TPaletteMatcher::TGrid::NearestOf(const uint8_t* list, int count, uint32_t bgr) const {
    int best = 0, bestDist = INT_MAX;
    for (int k = 0; k < count; ++k) {
        const int d = Dist2(table[list[k]], bgr);
        if (d < bestDist) {
            bestDist = d;
            best = list[k];
        }
    }
    return best;
}

// Gives the entries that can be nearest somewhere in the colour's cube, building the list at the
// first request. The pointer leads into candidates, which grows when another cube is built, so it
// must be used before the next call.
std::pair<const uint8_t*, int> TPaletteMatcher::TGrid::Cell(uint32_t bgr) {
    const int r = int((bgr >> 16) & 0xF8), g = int((bgr >> 8) & 0xF8), b = int(bgr & 0xF8);
    uint32_t& cell = cells[CubeOf(bgr)];
    if (cell == 0xFFFFFFFF) {
        // Nearest and farthest distance from an entry's channel c to the cube's range lo..lo+7.
        // For c = 100 and lo = 64 the range ends at 71, giving dmin 29 and dmax 36.
        auto span = [](int c, int lo, int& dmin, int& dmax) {
            const int hi = lo + 7;
            dmin = c < lo ? lo - c : (c > hi ? c - hi : 0);
            dmax = std::max(std::abs(c - lo), std::abs(c - hi));
        };
        std::vector<int> mins(table.size());
        int threshold = INT_MAX;
        for (size_t i = 0; i < table.size(); ++i) {
            int n0, x0, n1, x1, n2, x2;
            span(int(table[i] & 0xFF), b, n0, x0);
            span(int((table[i] >> 8) & 0xFF), g, n1, x1);
            span(int((table[i] >> 16) & 0xFF), r, n2, x2);
            mins[i] = n0 * n0 + n1 * n1 + n2 * n2;
            // The smallest of the farthest distances: some entry is at least this near to every
            // colour of the cube. An entry whose nearest distance is larger can never win; one
            // that equals it may still tie, so the test below keeps it.
            threshold = std::min(threshold, x0 * x0 + x1 * x1 + x2 * x2);
        }
        const size_t start = candidates.size();
        for (size_t i = 0; i < table.size(); ++i)
            if (mins[i] <= threshold) candidates.push_back(uint8_t(i));
        // Start and count share one word, the count in the low nine bits. It is at most 256, so a
        // built cell cannot look like the 0xFFFFFFFF of an unbuilt one.
        cell = uint32_t(start << 9) | uint32_t(candidates.size() - start);
    }
    return {candidates.data() + (cell >> 9), int(cell & 0x1FF)};
}

// The cube's one answer, or -1 when its colours have several. The difference of two squared
// distances is linear in the colour, so an entry nearer than another (or as near, with the lower
// index) at all eight corners is so everywhere in the cube.
int TPaletteMatcher::TGrid::OneAnswer(uint32_t bgr, const uint8_t* list, int count) const {
    // Clearing three bits of each channel gives the cube's lowest corner: 0x4B2F16 becomes
    // 0x482810. The corners add 7 to blue, green and red by the bits of k.
    const uint32_t lo = bgr & 0xF8F8F8;
    uint32_t corners[8];
    for (uint32_t k = 0; k < 8; ++k) corners[k] = lo | (k & 1 ? 7u : 0u) | (k & 2 ? 0x700u : 0u) | (k & 4 ? 0x70000u : 0u);
    // If one entry wins the whole cube it wins at this corner too, so only this one has to be
    // tested against the rest.
    const int w = NearestOf(list, count, lo);
    for (int j = 0; j < count; ++j) {
        if (list[j] == w) continue;
        for (uint32_t c : corners) {
            // A rival with a lower index would win a tie, so it must be strictly farther at each
            // corner; one with a higher index may be equally far.
            const int dw = Dist2(table[size_t(w)], c), dj = Dist2(table[list[j]], c);
            if (list[j] < w ? dj <= dw : dj < dw) return -1;
        }
    }
    return w;
}

// Looks in the remembered answers first, then classifies the colour's cube if it is new, and
// searches only for a colour of a mixed cube not asked for before. The low nine bits of a cube's
// state are 0 for a single answer and 511 for a block of 512 answers; the rest is a position in
// answers.
int TPaletteMatcher::TGrid::Answer(uint32_t bgr) {
    bgr &= 0xFFFFFF;
    const uint8_t remembered = Remembered(bgr);
    if (remembered != kNotYet) return remembered;
    uint32_t& state = cube[CubeOf(bgr)];
    if (state == (kUnseen << 9 | 511)) {
        auto [list, count] = Cell(bgr);
        const int one = OneAnswer(bgr, list, count);
        if (one >= 0) {
            state = uint32_t(one) << 9;
        } else {
            // Each block has eight 64-bit words in known, one bit a colour, so size / 8 is the
            // number of blocks. The limit is taken as 1 at least.
            if (known.size() / 8 >= size_t(std::max(color_match_detail::MaxAnswerBlocks.load(std::memory_order_relaxed), 1))) {
                // Too many blocks: forget them all rather than grow without bound.
                for (auto& c : cube)
                    if ((c & 511) && (c >> 9) >= kFirstBlock) c = kUnseen << 9 | 511;
                // Single-answer cubes and the candidate lists stay valid, so only the mixed cubes
                // have to be filled again.
                answers.resize(kFirstBlock);
                known.clear();
            }
            // Must come before the resize, as the old size is where the new block starts.
            state = uint32_t(answers.size()) << 9 | 511;
            answers.resize(answers.size() + 512, kNotYet);
            known.resize(known.size() + 8, 0);
        }
    }
    if (!(state & 511)) return int(state >> 9); // a cube with one answer, the not-yet byte
    // The block number also finds the bits: a block starting 512 bytes after kFirstBlock is number
    // 1 and owns words 8 to 15 of known.
    const size_t block = ((state >> 9) - kFirstBlock) / 512, place = PlaceOf(bgr);
    uint64_t& bits = known[block * 8 + (place >> 6)];
    const uint64_t bit = uint64_t(1) << (place & 63);
    uint8_t& answer = answers[(state >> 9) + place];
    // The bit, not the byte, decides whether the answer is there. With 256 different entries index
    // 255 is a real answer and also the not-yet byte, and without the bit it would be searched for
    // each time.
    if (!(bits & bit)) {
        auto [list, count] = Cell(bgr);
        answer = uint8_t(NearestOf(list, count, bgr));
        bits |= bit;
    }
    return answer;
}

namespace {
// The last grid made, kept for the next matcher of the same table (conversions of many images to
// one palette are the common case). Single-threaded use per thread.
thread_local std::shared_ptr<TPaletteMatcher::TGrid> lastGrid;
} // namespace

TPaletteMatcher::TPaletteMatcher(std::span<const uint32_t> table) : table_(table.begin(), table.end()) {
    // Answers are kept as bytes, so entries past index 255 cannot be used. Clearing the top byte
    // lets entries be compared directly with masked colours and with the table of an earlier grid.
    if (table_.size() > 256) table_.resize(256);
    for (auto& e : table_) e &= 0xFFFFFF;
}

TPaletteMatcher::~TPaletteMatcher() = default;

int TPaletteMatcher::Exact(uint32_t bgr) const {
    bgr &= 0xFFFFFF;
    for (size_t i = 0; i < table_.size(); ++i)
        if (table_[i] == bgr) return int(i);
    return -1;
}

int TPaletteMatcher::Search(uint32_t bgr) {
    if (!grid_) {
        // The grid of the same table, made before, serves at once; a new one is made only after
        // a few full searches, so a handful of colours cost no grid.
        if (lastGrid && lastGrid->table == table_) {
            // Misses count only while no grid fits: the first 32 are searched in full and the 33rd
            // builds one.
            grid_ = lastGrid;
        } else if (++misses_ > 32) {
            grid_ = std::make_shared<TGrid>(table_);
            lastGrid = grid_;
        }
    }
    if (!grid_) return NearestColorIndex(table_, bgr);
    return grid_->Answer(bgr);
}

int TPaletteMatcher::Nearest(uint32_t bgr) {
    bgr &= 0xFFFFFF;
    // For up to 16 entries a plain search does, with no cache or grid. An empty table gives 0
    // here, not the -1 of NearestColorIndex.
    if (table_.size() <= 16) return table_.empty() ? 0 : NearestColorIndex(table_, bgr);
    if (grid_) return grid_->Answer(bgr); // the cubes keep every answer
    if (cache_.empty()) cache_.resize(kCacheSize);
    Slot& slot = cache_[CacheSlot(bgr)];
    // An unused slot holds 0xFFFFFFFF, which a colour masked to 24 bits cannot equal. Colours that
    // share a slot simply replace each other.
    if (slot.key != bgr) {
        slot.key = bgr;
        slot.index = Search(bgr);
    }
    return slot.index;
}

// Works in up to three stages that share x: single calls until there is a grid, then the wide
// routine, then the plain loop if that one declines.
void TPaletteMatcher::NearestRow(const uint8_t* bgra, uint8_t* out, int n) {
    int x = 0;
    if (!grid_ && table_.size() > 16 && lastGrid && lastGrid->table == table_) grid_ = lastGrid;
    // Nearest may create the grid in the middle of the row; the loop then stops and x marks the
    // first pixel left. A table of 16 entries or fewer never gets a grid here, so its whole row is
    // done in this loop.
    if (!grid_)
        for (uint32_t last = ~0u; x < n && !grid_; ++x) {
            uint32_t v;
            std::memcpy(&v, bgra + size_t(x) * 4, 4);
            v &= 0xFFFFFF;
            out[x] = uint8_t(v == last && x > 0 ? out[x - 1] : Nearest(v));
            last = v;
        }
    if (!grid_ || x >= n) return;
    if (!scratch_) scratch_ = std::make_unique<color_match_detail::TRowScratch>();
    if (color_match_detail::WideNearestRow(*grid_, bgra + size_t(x) * 4, out + x, n - x, *scratch_)) return;
    TGrid& grid = *grid_;
    // No masked pixel equals ~0u, so the first one is always looked up and out[x - 1] is not read
    // before the row.
    for (uint32_t last = ~0u; x < n; ++x) {
        uint32_t v;
        std::memcpy(&v, bgra + size_t(x) * 4, 4);
        v &= 0xFFFFFF;
        if (v == last) { // a run of one colour
            out[x] = out[x - 1];
            continue;
        }
        last = v;
        const uint8_t index = grid.Remembered(v);
        // The not-yet byte may also be a true index 255; Answer settles which it is.
        out[x] = index == grid.kNotYet ? uint8_t(grid.Answer(v)) : index;
    }
}

// The matcher copies the palette, so a writer does not notice later palette changes. Other formats
// get an empty table, which StoredFromBGR does not consult.
TColorWriter::TColorWriter(const TBitmap& bitmap, TMonoRule monoRule)
    : format_(bitmap.PixelFormat()), monoRule_(monoRule),
      matcher_(IsPaletteFormat(bitmap.PixelFormat()) ? bitmap.ColorTable() : std::span<const uint32_t>{}) {}

uint32_t TColorWriter::StoredFromBGR(uint32_t bgr) {
    bgr &= 0xFFFFFF;
    switch (format_) {
    case pf1bit:
        if (monoRule_ == TMonoRule::ExactOnly) {
            int i = matcher_.Exact(bgr);
            return i < 0 ? 0 : uint32_t(i);
        }
        [[fallthrough]];
    case pf4bit:
    case pf8bit: return uint32_t(matcher_.Nearest(bgr));
    case pf15bit: return BGRToWord555(bgr);
    case pf16bit: return BGRToWord565(bgr);
    default: return bgr;
    }
}

uint32_t GetStored(const uint8_t* row, int x, TPixelFormat format) {
    switch (format) {
    // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 5.
    case pf1bit: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    // Even pixels sit in the high half of the byte, odd ones in the low half.
    case pf4bit: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case pf8bit: return row[x];
    case pf15bit:
    case pf16bit: return uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
    case pf24bit: {
        const uint8_t* p = row + 3 * x;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    case pf32bit:
    case pfDevice: {
        uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        return v;
    }
    default: return 0;
    }
}

void PutStored(uint8_t* row, int x, TPixelFormat format, uint32_t value) {
    switch (format) {
    case pf1bit: {
        uint8_t bit = uint8_t(0x80 >> (x & 7));
        // Bits of the neighbouring pixels in the same byte are kept, as are those of the other
        // half in the 4-bit case.
        if (value & 1) row[x >> 3] |= bit;
        else row[x >> 3] &= uint8_t(~bit);
        break;
    }
    case pf4bit: {
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? uint8_t((b & 0xF0) | (value & 0x0F)) : uint8_t((b & 0x0F) | ((value & 0x0F) << 4));
        break;
    }
    case pf8bit: row[x] = uint8_t(value); break;
    case pf15bit:
    case pf16bit:
        row[2 * x] = uint8_t(value);
        row[2 * x + 1] = uint8_t(value >> 8);
        break;
    case pf24bit: {
        uint8_t* p = row + 3 * x;
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
        p[2] = uint8_t(value >> 16);
        break;
    }
    case pf32bit:
    case pfDevice: std::memcpy(row + 4 * x, &value, 4); break;
    default: break;
    }
}

uint32_t StoredToBGRA(uint32_t stored, TPixelFormat format, std::span<const uint32_t> table) {
    switch (format) {
    case pf1bit:
    case pf4bit:
    case pf8bit: return stored < table.size() ? table[stored] & 0xFFFFFF : 0;
    case pf15bit: return Word555ToBGR(uint16_t(stored));
    case pf16bit: return Word565ToBGR(uint16_t(stored));
    // 24-bit values arrive with a zero top byte from GetStored, while 32-bit ones pass with their
    // alpha.
    default: return stored;
    }
}

TColor ReadColor(const TBitmap& bitmap, int x, int y) {
    if (x < 0 || y < 0 || x >= bitmap.Width() || y >= bitmap.Height()) return ClrInvalid;
    TPixelFormat f = bitmap.PixelFormat();
    // Alpha is masked off so that no valid pixel can equal ClrInvalid.
    return SwapRB(StoredToBGRA(GetStored(bitmap.ScanLine(y), x, f), f, bitmap.ColorTable()) & 0xFFFFFF);
}

void WriteColor(TBitmap& bitmap, int x, int y, TColor color, TMonoRule monoRule) {
    if (x < 0 || y < 0 || x >= bitmap.Width() || y >= bitmap.Height()) return;
    // One pixel: a plain search, without the set-up of a TColorWriter.
    const TPixelFormat f = bitmap.PixelFormat();
    // SwapRB leaves the top byte zero, so a 32-bit pixel is stored with alpha 0.
    const uint32_t bgr = SwapRB(ColorToRGB(color));
    uint32_t stored;
    if (IsPaletteFormat(f)) {
        const auto table = bitmap.ColorTable();
        if (f == pf1bit && monoRule == TMonoRule::ExactOnly) {
            stored = 0;
            for (size_t i = 0; i < table.size(); ++i)
                if ((table[i] & 0xFFFFFF) == bgr) {
                    stored = uint32_t(i);
                    break;
                }
        } else {
            // An empty table gives -1, which is raised to index 0.
            stored = uint32_t(std::max(NearestColorIndex(table, bgr), 0));
        }
    } else if (f == pf15bit) {
        stored = BGRToWord555(bgr);
    } else if (f == pf16bit) {
        stored = BGRToWord565(bgr);
    } else {
        stored = bgr;
    }
    PutStored(bitmap.ScanLine(y), x, f, stored);
}

void ReadRowBGRA(const TBitmap& bitmap, int y, uint32_t* out) {
    const uint8_t* row = bitmap.ScanLine(y);
    const int w = bitmap.Width();
    const auto table = bitmap.ColorTable();
    // Guards against palettes shorter than the format allows: missing entries read as black.
    auto entry = [&](uint32_t i) { return i < table.size() ? table[i] & 0xFFFFFF : 0u; };
    switch (bitmap.PixelFormat()) {
    case pf1bit: {
        // A byte (eight pixels) a step, the two colours looked up once.
        const uint32_t c[2] = {entry(0), entry(1)};
        int x = 0;
        for (; x + 8 <= w; x += 8) {
            const unsigned b = row[x >> 3];
            for (int k = 0; k < 8; ++k) out[x + k] = c[(b >> (7 - k)) & 1];
        }
        // The pixels of a last, partly used byte: with a width of 13, the loop above does 8 and
        // this one 5.
        for (; x < w; ++x) out[x] = c[(row[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    }
    case pf4bit: {
        uint32_t lut[16];
        for (uint32_t i = 0; i < 16; ++i) lut[i] = entry(i);
        int x = 0;
        for (; x + 2 <= w; x += 2) {
            const unsigned b = row[x >> 1];
            out[x] = lut[b >> 4];
            out[x + 1] = lut[b & 0x0F];
        }
        // With an odd width the last byte holds one pixel, in its high half.
        if (x < w) out[x] = lut[row[x >> 1] >> 4];
        break;
    }
    case pf8bit: {
        // A full table needs no bounds; a short one is padded with black first.
        if (table.size() >= 256) {
            for (int x = 0; x < w; ++x) out[x] = table[row[x]] & 0xFFFFFF;
            break;
        }
        uint32_t lut[256];
        for (uint32_t i = 0; i < 256; ++i) lut[i] = entry(i);
        for (int x = 0; x < w; ++x) out[x] = lut[row[x]];
        break;
    }
    case pf15bit:
        for (int x = 0; x < w; ++x) out[x] = Word555ToBGR(uint16_t(row[2 * x] | row[2 * x + 1] << 8));
        break;
    case pf16bit:
        for (int x = 0; x < w; ++x) out[x] = Word565ToBGR(uint16_t(row[2 * x] | row[2 * x + 1] << 8));
        break;
    case pf24bit: {
        // A word a pixel, its fourth byte (the next pixel's) dropped; the last pixel, whose word
        // would reach past the row, a byte at a time.
        int x = 0;
        for (; x + 1 < w; ++x, row += 3) {
            uint32_t v;
            std::memcpy(&v, row, 4);
            out[x] = v & 0xFFFFFFu;
        }
        if (x < w) out[x] = uint32_t(row[0]) | uint32_t(row[1]) << 8 | uint32_t(row[2]) << 16;
        break;
    }
    case pf32bit:
    case pfDevice: std::memcpy(out, row, size_t(w) * 4); break;
    default: std::fill(out, out + w, 0u); break;
    }
}

// The writer must have been made for this bitmap, as its format and palette decide the indices. It
// is used only for the paletted formats; the others are converted directly.
void WriteRowBGRA(TBitmap& bitmap, int y, const uint32_t* in, TColorWriter& writer, bool keepAlpha) {
    uint8_t* row = bitmap.ScanLine(y);
    const int w = bitmap.Width();
    switch (bitmap.PixelFormat()) {
    case pf1bit: {
        // Only set bits are written below, so old pixels must be cleared first; the row's unused
        // bits become 0 as well.
        std::memset(row, 0, size_t(bitmap.RowBytes()));
        for (int x = 0; x < w; ++x)
            if (writer.StoredFromBGR(in[x]) & 1) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        break;
    }
    case pf4bit: {
        // Both halves are ORed in, so the old contents have to be cleared here too.
        std::memset(row, 0, size_t(bitmap.RowBytes()));
        for (int x = 0; x < w; ++x) row[x >> 1] |= uint8_t((writer.StoredFromBGR(in[x]) & 0x0F) << ((x & 1) ? 0 : 4));
        break;
    }
    case pf8bit: {
        uint32_t last = ~0u;
        uint8_t lastIndex = 0;
        for (int x = 0; x < w; ++x) {
            // The alpha is dropped before comparing, so a run of one colour with varying alpha
            // still needs just one lookup.
            uint32_t v = in[x] & 0xFFFFFF;
            if (v != last) {
                last = v;
                lastIndex = uint8_t(writer.StoredFromBGR(v));
            }
            row[x] = lastIndex;
        }
        break;
    }
    case pf15bit:
        for (int x = 0; x < w; ++x) {
            // The conversion masks each channel, so alpha in the input has no effect. The low byte
            // is stored first, as GetStored expects.
            uint16_t v = BGRToWord555(in[x]);
            row[2 * x] = uint8_t(v);
            row[2 * x + 1] = uint8_t(v >> 8);
        }
        break;
    case pf16bit:
        for (int x = 0; x < w; ++x) {
            uint16_t v = BGRToWord565(in[x]);
            row[2 * x] = uint8_t(v);
            row[2 * x + 1] = uint8_t(v >> 8);
        }
        break;
    case pf24bit:
        for (int x = 0; x < w; ++x, row += 3) {
            row[0] = uint8_t(in[x]);
            row[1] = uint8_t(in[x] >> 8);
            row[2] = uint8_t(in[x] >> 16);
        }
        break;
    case pf32bit:
    case pfDevice:
        if (keepAlpha) std::memcpy(row, in, size_t(w) * 4);
        else
            for (int x = 0; x < w; ++x) {
                uint32_t v = in[x] & 0xFFFFFF;
                std::memcpy(row + 4 * x, &v, 4);
            }
        break;
    default: break;
    }
}

} // namespace glint
