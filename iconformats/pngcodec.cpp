#include "iconformats/pngcodec.h"
#include "iconformats/wholedeflate.h"
#include "platform/heap.h"
#include "platform/arith.h"
#include <zlib.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glint::pngcodec {

namespace {

struct Pass {
    int x0, y0, dx, dy;
};
constexpr Pass kWhole{0, 0, 1, 1};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

int PassSize(uint32_t size, int start, int step) {
    return size > uint32_t(start) ? int((size - uint32_t(start) + uint32_t(step) - 1) / uint32_t(step)) : 0;
}

// Bytes of a filtered row of count pixels (without the filter-type byte).
size_t RowBytes(int count, int bitsPerPixel) { return (size_t(count) * size_t(bitsPerPixel) + 7) / 8; }

inline uint8_t Paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return pb <= pc ? uint8_t(b) : uint8_t(c);
}

#if defined(__SSE2__)
// Pixels of one to eight bytes, one a step, the channels side by side in the low bytes of 16-bit
// lanes; the lanes past the pixel stay 0. Never a byte past the pixel is read.
template <size_t B>
inline __m128i LoadPixel(const uint8_t* p) {
    static_assert(B == 1 || B == 2 || B == 3 || B == 4 || B == 6 || B == 8);
    if constexpr (B == 8) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    } else if constexpr (B == 6) {
        uint32_t low;
        uint16_t high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + 4, 2);
        const __m128i v = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(low)), _mm_cvtsi32_si128(int(high)));
        return _mm_unpacklo_epi8(v, _mm_setzero_si128());
    } else {
        uint32_t v;
        if constexpr (B == 4) {
            std::memcpy(&v, p, 4);
        } else if constexpr (B == 3) {
            // Built in a register: a three-byte copy goes through memory and stalls the next load.
            uint16_t low;
            std::memcpy(&low, p, 2);
            v = uint32_t(low) | uint32_t(p[2]) << 16;
        } else if constexpr (B == 2) {
            uint16_t low;
            std::memcpy(&low, p, 2);
            v = low;
        } else {
            v = p[0];
        }
        return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), _mm_setzero_si128());
    }
}

template <size_t B>
inline void StorePixel(uint8_t* p, __m128i lanes) {
    const __m128i packed = _mm_packus_epi16(lanes, lanes);
    if constexpr (B > 4) {
        uint8_t v[8];
        _mm_storel_epi64(reinterpret_cast<__m128i*>(v), packed);
        std::memcpy(p, v, B);
    } else {
        const uint32_t v = uint32_t(_mm_cvtsi128_si32(packed));
        std::memcpy(p, &v, B);
    }
}

// One Paeth step on 16-bit lanes: the same predictor and tie order as Paeth above. The step
// waits on the pixel before it, so the work that does not is kept off that path: the three
// candidate sums are made beforehand and only picked once the distances are known.
inline __m128i PaethStep(__m128i a, __m128i b, __m128i c, __m128i x) {
    // With p = a + b - c: p - a = b - c, p - b = a - c, p - c = (a - c) + (b - c); each
    // distance the larger of the difference and its negation.
    const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c), cb = _mm_sub_epi16(c, b), ca = _mm_sub_epi16(c, a);
    const __m128i pa = _mm_max_epi16(bc, cb);
    const __m128i pb = _mm_max_epi16(ac, ca);
    const __m128i pc = _mm_max_epi16(_mm_add_epi16(ac, bc), _mm_add_epi16(ca, cb));
    // a where pa <= pb and pa <= pc; else b where pb <= pc; else c.
    const __m128i notA = _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc));
    const __m128i notB = _mm_cmpgt_epi16(pb, pc);
    // Byte adds wrap as the filter's sums do and leave the high bytes 0.
    const __m128i xa = _mm_add_epi8(x, a), xb = _mm_add_epi8(x, b), xc = _mm_add_epi8(x, c);
    const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(notB, xb), _mm_and_si128(notB, xc));
    return _mm_or_si128(_mm_andnot_si128(notA, xa), _mm_and_si128(notA, bOrC));
}

template <size_t B>
void UnfilterPaethSimd(uint8_t* row, const uint8_t* prior, size_t n) {
    __m128i a = _mm_setzero_si128(), c = a;
    for (size_t i = 0; i + B <= n; i += B) {
        const __m128i b = LoadPixel<B>(prior + i);
        a = PaethStep(a, b, c, LoadPixel<B>(row + i));
        c = b;
        StorePixel<B>(row + i, a);
    }
}

// Two Paeth rows in one pass, the second a pixel behind the first: each step decodes pixel i of
// the first row in the low half of the lanes and pixel i - 1 of the second in the high half,
// whose pixel above is the one the step before decoded. Two pixels for one wait.
template <size_t B>
class PaethPair {
public:
    PaethPair(uint8_t* first, uint8_t* second, const uint8_t* prior) : first_(first), second_(second), prior_(prior) {}
    // Step 0: pixel 0 of the first row alone (the second row's "pixel -1" is all zeros).
    void Start() {
        const __m128i zero = _mm_setzero_si128();
        const __m128i b = LoadPixel<B>(prior_);
        a_ = _mm_move_epi64(PaethStep(zero, b, zero, LoadPixel<B>(first_)));
        StorePixel<B>(first_, a_);
        c_ = b;  // high half: pixel -1 of the first row, zeros
    }
    // Step i > 0: pixel i of the first row, i - 1 of the second.
    void Step(size_t i) {
        const __m128i b = _mm_unpacklo_epi64(LoadPixel<B>(prior_ + i * B), a_);
        const __m128i x = _mm_unpacklo_epi64(LoadPixel<B>(first_ + i * B), LoadPixel<B>(second_ + (i - 1) * B));
        a_ = PaethStep(a_, b, c_, x);
        c_ = b;
        StorePixel<B>(first_ + i * B, a_);
        StorePixel<B>(second_ + (i - 1) * B, _mm_unpackhi_epi64(a_, a_));
    }
    // The second row's last pixel (of count): its left neighbour in the high half, the first
    // row's last pixel above it and that one's left neighbour above-left.
    void Finish(size_t count) {
        const __m128i hi = _mm_unpackhi_epi64(a_, a_), aboveLeft = _mm_unpackhi_epi64(c_, c_);
        StorePixel<B>(second_ + (count - 1) * B, PaethStep(hi, a_, aboveLeft, LoadPixel<B>(second_ + (count - 1) * B)));
    }

private:
    uint8_t* first_;
    uint8_t* second_;
    const uint8_t* prior_;
    __m128i a_ = _mm_setzero_si128(), c_ = _mm_setzero_si128();
};

template <size_t B>
void UnfilterPaethPairSimd(uint8_t* first, uint8_t* second, const uint8_t* prior, size_t n) {
    const size_t count = n / B;
    PaethPair<B> pair(first, second, prior);
    pair.Start();
    for (size_t i = 1; i < count; ++i) pair.Step(i);
    pair.Finish(count);
}

// Four Paeth rows in one pass: two pairs, the second a step behind the first, whose prior row is
// the first pair's second row as the first pair wrote it the step before. The two waits overlap.
template <size_t B>
void UnfilterPaethQuadSimd(uint8_t* const rows[4], const uint8_t* prior, size_t n) {
    const size_t count = n / B;
    PaethPair<B> top(rows[0], rows[1], prior), bottom(rows[2], rows[3], rows[1]);
    top.Start();
    for (size_t i = 1; i < count; ++i) {
        top.Step(i);
        if (i == 1) bottom.Start();
        else bottom.Step(i - 1);
    }
    top.Finish(count);
    if (count == 1) bottom.Start();
    else bottom.Step(count - 1);
    bottom.Finish(count);
}

// The Sub and Average filters a pixel a step; the same sums byte for byte.
template <size_t B>
void UnfilterSubSimd(uint8_t* row, size_t n) {
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i + B <= n; i += B) {
        a = _mm_add_epi8(a, LoadPixel<B>(row + i));
        StorePixel<B>(row + i, a);
    }
}

template <size_t B>
void UnfilterAverageSimd(uint8_t* row, const uint8_t* prior, size_t n) {
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i + B <= n; i += B) {
        // (a + b) >> 1 in 16-bit lanes, then the wrapping byte add.
        const __m128i mean = _mm_srli_epi16(_mm_add_epi16(a, LoadPixel<B>(prior + i)), 1);
        a = _mm_add_epi8(LoadPixel<B>(row + i), mean);
        StorePixel<B>(row + i, a);
    }
}

// Sub for pixels of one, two or four bytes, sixteen bytes a step: the sums along the step are
// made by adding the step shifted by one, two, four ... pixels, then the pixel before the step.
template <size_t B>
void UnfilterSubWide(uint8_t* row, size_t n) {
    static_assert(B == 1 || B == 2 || B == 4);
    __m128i before = _mm_setzero_si128();  // the last pixel of the step before, in every place
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        if constexpr (B == 1) x = _mm_add_epi8(x, _mm_slli_si128(x, 1));
        if constexpr (B <= 2) x = _mm_add_epi8(x, _mm_slli_si128(x, 2));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi8(x, before);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), x);
        if constexpr (B == 4) {
            before = _mm_shuffle_epi32(x, 0xFF);
        } else if constexpr (B == 2) {
            before = _mm_shuffle_epi32(_mm_shufflehi_epi16(x, 0xFF), 0xFF);
        } else {
            const __m128i last = _mm_shufflehi_epi16(_mm_srli_epi16(_mm_unpackhi_epi8(x, x), 8), 0xFF);
            before = _mm_packus_epi16(_mm_shuffle_epi32(last, 0xFF), _mm_shuffle_epi32(last, 0xFF));
        }
    }
    for (; i < n; ++i) row[i] = uint8_t(row[i] + (i >= B ? row[i - B] : 0));
}

// Up, sixteen bytes a step.
void UnfilterUpWide(uint8_t* row, const uint8_t* prior, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(x, b));
    }
    for (; i < n; ++i) row[i] = uint8_t(row[i] + prior[i]);
}

template <size_t B>
bool UnfilterSimd(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t n) {
    switch (filter) {
    case 1:
        if constexpr (B == 1 || B == 2 || B == 4) UnfilterSubWide<B>(row, n);
        else UnfilterSubSimd<B>(row, n);
        return true;
    case 2: UnfilterUpWide(row, prior, n); return true;
    case 3: UnfilterAverageSimd<B>(row, prior, n); return true;
    case 4: UnfilterPaethSimd<B>(row, prior, n); return true;
    default: return false;
    }
}
#endif

void Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t n, size_t bpp) {
#if defined(__SSE2__)
    // Rows hold whole pixels.
    switch (bpp) {
    case 1:
        if (filter == 1) return UnfilterSubWide<1>(row, n);
        if (filter == 2) return UnfilterUpWide(row, prior, n);
        break;
    case 2: if (UnfilterSimd<2>(filter, row, prior, n)) return; break;
    case 3: if (UnfilterSimd<3>(filter, row, prior, n)) return; break;
    case 4: if (UnfilterSimd<4>(filter, row, prior, n)) return; break;
    case 6: if (UnfilterSimd<6>(filter, row, prior, n)) return; break;
    case 8: if (UnfilterSimd<8>(filter, row, prior, n)) return; break;
    default: break;
    }
#endif
    switch (filter) {
    case 0:
        break;
    case 1:
        for (size_t i = bpp; i < n; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
        break;
    case 2:
        for (size_t i = 0; i < n; ++i) row[i] = uint8_t(row[i] + prior[i]);
        break;
    case 3:
        for (size_t i = 0; i < bpp && i < n; ++i) row[i] = uint8_t(row[i] + (prior[i] >> 1));
        for (size_t i = bpp; i < n; ++i) row[i] = uint8_t(row[i] + ((row[i - bpp] + prior[i]) >> 1));
        break;
    case 4:
        for (size_t i = 0; i < bpp && i < n; ++i) row[i] = uint8_t(row[i] + prior[i]);
        for (size_t i = bpp; i < n; ++i)
            row[i] = uint8_t(row[i] + Paeth(row[i - bpp], prior[i], prior[i - bpp]));
        break;
    default:
        // A filter type outside the five is damaged data.
        throw EPNGZLIBError(Z_DATA_ERROR);
    }
}

// Filters raw into out with the given type.
void Filter(uint8_t filter, const uint8_t* raw, const uint8_t* prior, uint8_t* out, size_t n, size_t bpp) {
    switch (filter) {
    case 0:
        std::memcpy(out, raw, n);
        break;
    case 1:
        for (size_t i = 0; i < bpp && i < n; ++i) out[i] = raw[i];
        for (size_t i = bpp; i < n; ++i) out[i] = uint8_t(raw[i] - raw[i - bpp]);
        break;
    case 2:
        for (size_t i = 0; i < n; ++i) out[i] = uint8_t(raw[i] - prior[i]);
        break;
    case 3:
        for (size_t i = 0; i < bpp && i < n; ++i) out[i] = uint8_t(raw[i] - (prior[i] >> 1));
        for (size_t i = bpp; i < n; ++i) out[i] = uint8_t(raw[i] - ((raw[i - bpp] + prior[i]) >> 1));
        break;
    default:
        for (size_t i = 0; i < bpp && i < n; ++i) out[i] = uint8_t(raw[i] - prior[i]);
        for (size_t i = bpp; i < n; ++i)
            out[i] = uint8_t(raw[i] - Paeth(raw[i - bpp], prior[i], prior[i - bpp]));
        break;
    }
}

inline void PutBit(uint8_t* row, int x, unsigned v) { row[x >> 3] |= uint8_t(v << (7 - (x & 7))); }
inline unsigned GetBit(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1u; }
inline void PutNibble(uint8_t* row, int x, unsigned v) { row[x >> 1] |= uint8_t((x & 1) ? v : v << 4); }
inline unsigned GetNibble(const uint8_t* row, int x) { return (x & 1) ? row[x >> 1] & 15u : row[x >> 1] >> 4; }

// Clears the bits of the last byte that lie past count pixels, so the padding stays zero.
void MaskTail(uint8_t* row, int count, int bits) {
    int used = int((int64_t(count) * bits) % 8);
    if (used) row[RowBytes(count, bits) - 1] &= uint8_t(0xFF00 >> used);
}

// An inflate state and the two row buffers kept per thread between images, as for deflate below:
// a file of many small images otherwise sets up zlib's state and window for each of them.
struct InflateScratch {
    z_stream zs{};
    bool ready = false;
    std::vector<uint8_t> cur, prev, ahead;
    // Inflated bytes not yet taken by the rows: the inflater fills large runs, which it does
    // much faster than row-sized ones.
    std::vector<uint8_t> stage;
    ~InflateScratch() {
        if (ready) inflateEnd(&zs);
    }
    void Start(size_t rowSize) {
        if (ready) {
            if (inflateReset(&zs) != Z_OK) throw EPNGZLIBError(Z_STREAM_ERROR);
        } else {
            zs = z_stream{};
            int ret = inflateInit(&zs);
            if (ret != Z_OK) throw EPNGZLIBError(ret);
            ready = true;
        }
        // The check sum is left to the decoder, which computes it faster.
        if (inflateValidate(&zs, 0) != Z_OK) throw EPNGZLIBError(Z_STREAM_ERROR);
        // A reset keeps the input of the last image: nothing is left to read.
        zs.next_in = nullptr;
        zs.avail_in = 0;
        // Every row is filled before it is read, and the prior row is cleared per pass.
        if (cur.size() < rowSize) {
            cur.resize(rowSize);
            prev.resize(rowSize);
            ahead.resize(rowSize);
        }
        if (stage.empty()) stage.resize(kStage);
    }
    static constexpr size_t kStage = size_t(64) << 10;
};

thread_local std::unique_ptr<InflateScratch> t_inflateScratch;

// Holds the thread's inflate scratch while one image is decoded (a fresh one if it is in use).
class ZInflate {
public:
    explicit ZInflate(size_t rowSize)
        : scratch_(t_inflateScratch ? std::move(t_inflateScratch) : std::make_unique<InflateScratch>()) {
        scratch_->Start(rowSize);
    }
    ~ZInflate() {
        if (scratch_->cur.size() > kKeptRow) {
            std::vector<uint8_t>().swap(scratch_->cur);
            std::vector<uint8_t>().swap(scratch_->prev);
            std::vector<uint8_t>().swap(scratch_->ahead);
        }
        t_inflateScratch = std::move(scratch_);
    }
    ZInflate(const ZInflate&) = delete;
    ZInflate& operator=(const ZInflate&) = delete;
    z_stream& Stream() { return scratch_->zs; }
    uint8_t* Cur() { return scratch_->cur.data(); }
    uint8_t* Prev() { return scratch_->prev.data(); }
    uint8_t* Ahead() { return scratch_->ahead.data(); }
    std::vector<uint8_t>& Stage() { return scratch_->stage; }
    void SwapRows() { std::swap(scratch_->cur, scratch_->prev); }
    void SwapAhead() { std::swap(scratch_->cur, scratch_->ahead); }

private:
    static constexpr size_t kKeptRow = size_t(1) << 20;  // rows of larger images are not kept
    std::unique_ptr<InflateScratch> scratch_;
};

// A deflate state and output buffer kept per thread between images: making zlib's few hundred
// kilobytes of state and the buffer anew for each small image cost more than compressing it.
// deflateReset leaves the state as a fresh deflateInit2 would, so the output is the same.
struct DeflateScratch {
    z_stream zs{};
    int level = -1;
    std::vector<uint8_t> buffer;
    ~DeflateScratch() {
        if (level >= 0) deflateEnd(&zs);
    }
    void Start(int newLevel, size_t bufferSize) {
        if (level == newLevel) {
            if (deflateReset(&zs) != Z_OK) throw EPNGZLIBError(Z_STREAM_ERROR);
        } else {
            if (level >= 0) deflateEnd(&zs);
            level = -1;
            zs = z_stream{};
            int ret = deflateInit2(&zs, newLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
            if (ret != Z_OK) throw EPNGZLIBError(ret);
            level = newLevel;
        }
        if (buffer.size() < bufferSize) buffer.resize(bufferSize);
    }
};

thread_local std::unique_ptr<DeflateScratch> t_deflateScratch;

// Holds the thread's scratch while one image is encoded (a fresh one if it is in use).
class ZDeflate {
public:
    ZDeflate(int level, size_t bufferSize)
        : scratch_(t_deflateScratch ? std::move(t_deflateScratch) : std::make_unique<DeflateScratch>()) {
        scratch_->Start(level, bufferSize);
    }
    ~ZDeflate() {
        if (scratch_->buffer.size() > kKeptBuffer) std::vector<uint8_t>().swap(scratch_->buffer);
        t_deflateScratch = std::move(scratch_);
    }
    ZDeflate(const ZDeflate&) = delete;
    ZDeflate& operator=(const ZDeflate&) = delete;
    z_stream& Stream() { return scratch_->zs; }
    uint8_t* Buffer() { return scratch_->buffer.data(); }

private:
    static constexpr size_t kKeptBuffer = size_t(1) << 20;  // larger chunk sizes are not kept
    std::unique_ptr<DeflateScratch> scratch_;
};

// One sample of a packed row of samples at depth 1, 2, 4, 8 or 16 bits.
unsigned GetSample(const uint8_t* row, size_t index, int depth) {
    switch (depth) {
    case 1: return (row[index >> 3] >> (7 - (index & 7))) & 1u;
    case 2: return (row[index >> 2] >> (6 - 2 * (index & 3))) & 3u;
    case 4: return (row[index >> 1] >> (4 - 4 * (index & 1))) & 15u;
    case 8: return row[index];
    default: return unsigned(row[2 * index]) << 8 | row[2 * index + 1];
    }
}

void PutSample(uint8_t* row, size_t index, int depth, unsigned v) {
    if (depth >= 8) {
        if (depth == 16) {
            row[2 * index] = uint8_t(v >> 8);
            row[2 * index + 1] = uint8_t(v);
        } else {
            row[index] = uint8_t(v);
        }
        return;
    }
    const size_t perByte = size_t(8 / depth);
    const int shift = int(8 - depth * (index % perByte + 1));
    const unsigned mask = ((1u << depth) - 1) << shift;
    uint8_t& b = row[index / perByte];
    b = uint8_t((b & ~mask) | ((v << shift) & mask));
}

size_t KeySamples(const ImageInfo& info) { return info.colorType == COLOR_RGB ? 3 : 1; }

// A key sample as the image holds it: bits above the depth are not part of it (libpng and the
// PNG definition read the key at the image's depth).
unsigned KeySample(const ImageInfo& info, size_t k) {
    const unsigned key = info.colorKey[k];
    return info.bitDepth >= 16 ? key : key & ((1u << info.bitDepth) - 1);
}

bool SamplesAreKey(const ImageInfo& info, const uint8_t* row, int i) {
    const size_t n = KeySamples(info);
    for (size_t k = 0; k < n; ++k)
        if (GetSample(row, size_t(i) * n + k, info.bitDepth) != KeySample(info, k)) return false;
    return true;
}

// Alpha of pixels of N bytes: 0 where the pixel's bytes are the key's.
template <size_t N>
void KeyAlphaOfBytes(const uint8_t* key, const uint8_t* src, int count, uint8_t* alpha, int x0, int dx) {
    for (int i = 0; i < count; ++i, src += N) alpha[x0 + i * dx] = std::memcmp(src, key, N) == 0 ? 0 : 255;
}

// Alpha of a colour-keyed row: 0 where every sample equals the key at the stored depth.
void StoreKeyAlpha(const ImageInfo& info, const uint8_t* src, int count, uint8_t* alpha, int x0, int dx) {
    if (info.bitDepth == 8 || info.bitDepth == 16) {
        // Whole bytes a sample: the key's bytes as the samples store them (16 bits high byte first).
        const size_t n = KeySamples(info), c = size_t(info.bitDepth / 8);
        uint8_t key[6];
        for (size_t k = 0; k < n; ++k) {
            const unsigned v = KeySample(info, k);
            if (c == 2) {
                key[2 * k] = uint8_t(v >> 8);
                key[2 * k + 1] = uint8_t(v);
            } else {
                key[k] = uint8_t(v);
            }
        }
        switch (n * c) {
        case 1: return KeyAlphaOfBytes<1>(key, src, count, alpha, x0, dx);
        case 2: return KeyAlphaOfBytes<2>(key, src, count, alpha, x0, dx);
        case 3: return KeyAlphaOfBytes<3>(key, src, count, alpha, x0, dx);
        default: return KeyAlphaOfBytes<6>(key, src, count, alpha, x0, dx);
        }
    }
    for (int i = 0; i < count; ++i) alpha[x0 + i * dx] = SamplesAreKey(info, src, i) ? 0 : 255;
}

// The way back: transparent pixels are written as the key itself, and an opaque pixel whose
// samples would read back as the key gets a neighbouring last sample that decodes the same where
// the depth (16 bits hold the high byte only) or the gamma table allows.
void KeyRow(const ImageInfo& info, const std::array<uint8_t, 256>& gamma, const TPngPixels& px, uint8_t* out,
            int count, int y, int x0, int dx) {
    const uint8_t* alpha = px.AlphaRow(y);
    if (!alpha) return;
    const size_t n = KeySamples(info);
    const int depth = info.bitDepth;
    for (int i = 0; i < count; ++i) {
        if (alpha[x0 + i * dx] == 0) {
            for (size_t k = 0; k < n; ++k) PutSample(out, size_t(i) * n + k, depth, KeySample(info, k));
            continue;
        }
        if (!SamplesAreKey(info, out, i)) continue;
        const unsigned key = KeySample(info, n - 1);
        unsigned moved = key ^ 1u;
        // The table rises monotonically: samples decoding like the key lie right beside it.
        if (depth == 8 && key > 0 && gamma[key - 1] == gamma[key]) moved = key - 1;
        else if (depth == 8 && key < 255 && gamma[key + 1] == gamma[key]) moved = key + 1;
        PutSample(out, size_t(i) * n + n - 1, depth, moved);
    }
}

// Places the pixels of one unfiltered row at x = x0, x0 + dx, ... of a held row and its alpha.
void StoreRow(const ImageInfo& info, const std::array<uint8_t, 256>& g, uint8_t* dst, uint8_t* alpha, const uint8_t* src,
              int count, int x0, int dx, bool plainGamma) {
    const bool whole = x0 == 0 && dx == 1;
    if (whole && plainGamma && info.bitDepth == 8 && (info.colorType == COLOR_RGB || info.colorType == COLOR_RGBALPHA)) {
        // The common case without table lookups.
        const uint8_t* s = src;
        uint8_t* d = dst;
        if (info.colorType == COLOR_RGB) {
            for (int x = 0; x < count; ++x, s += 3, d += 3) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
            if (info.hasColorKey && alpha) StoreKeyAlpha(info, src, count, alpha, 0, 1);
        } else {
            for (int x = 0; x < count; ++x, s += 4, d += 3) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
                alpha[x] = s[3];
            }
        }
        return;
    }
    const bool grey = info.colorType == COLOR_GRAYSCALE;
    switch (info.colorType) {
    case COLOR_GRAYSCALE:
    case COLOR_PALETTE:
        switch (info.bitDepth) {
        case 1:
            if (whole) {
                std::memcpy(dst, src, RowBytes(count, 1));
                MaskTail(dst, count, 1);
            } else {
                for (int i = 0; i < count; ++i) PutBit(dst, x0 + i * dx, GetBit(src, i));
            }
            break;
        case 2:
            for (int i = 0; i < count; ++i) {
                unsigned s = (src[i >> 2] >> (6 - 2 * (i & 3))) & 3u;
                PutNibble(dst, x0 + i * dx, grey ? 5 * s : s);
            }
            break;
        case 4:
            if (whole) {
                std::memcpy(dst, src, RowBytes(count, 4));
                MaskTail(dst, count, 4);
            } else {
                for (int i = 0; i < count; ++i) PutNibble(dst, x0 + i * dx, GetNibble(src, i));
            }
            break;
        case 8:
            if (whole)
                std::memcpy(dst, src, size_t(count));
            else
                for (int i = 0; i < count; ++i) dst[x0 + i * dx] = src[i];
            break;
        case 16:
            for (int i = 0; i < count; ++i) dst[x0 + i * dx] = src[2 * i];
            break;
        }
        break;
    case COLOR_RGB: {
        const int step = info.bitDepth == 16 ? 6 : 3, c = info.bitDepth == 16 ? 2 : 1;
        for (int i = 0; i < count; ++i) {
            const uint8_t* s = src + size_t(i) * step;
            uint8_t* d = dst + size_t(x0 + i * dx) * 3;
            d[0] = g[s[2 * c]];
            d[1] = g[s[c]];
            d[2] = g[s[0]];
        }
        break;
    }
    case COLOR_GRAYSCALEALPHA: {
        const int c = info.bitDepth == 16 ? 2 : 1;
        for (int i = 0; i < count; ++i) {
            const uint8_t* s = src + size_t(i) * 2 * c;
            dst[x0 + i * dx] = s[0];
            alpha[x0 + i * dx] = s[c];
        }
        break;
    }
    case COLOR_RGBALPHA: {
        const int c = info.bitDepth == 16 ? 2 : 1;
        for (int i = 0; i < count; ++i) {
            const uint8_t* s = src + size_t(i) * 4 * c;
            const int x = x0 + i * dx;
            uint8_t* d = dst + size_t(x) * 3;
            d[0] = g[s[2 * c]];
            d[1] = g[s[c]];
            d[2] = g[s[0]];
            alpha[x] = s[3 * c];
        }
        break;
    }
    }
    if (info.hasColorKey && alpha) StoreKeyAlpha(info, src, count, alpha, x0, dx);
}

// Builds the PNG sample layout of the pixels at x = x0, x0 + dx, ... of held row y.
void LoadRow(const ImageInfo& info, const std::array<uint8_t, 256>& inv, const TPngPixels& px, uint8_t* out,
             int count, int y, int x0, int dx) {
    const uint8_t* src = px.Row(y);
    const uint8_t* alpha = px.AlphaRow(y);
    const bool whole = x0 == 0 && dx == 1;
    switch (info.colorType) {
    case COLOR_GRAYSCALE:
    case COLOR_PALETTE:
        switch (info.bitDepth) {
        case 1:
            if (whole) {
                std::memcpy(out, src, RowBytes(count, 1));
            } else {
                std::memset(out, 0, RowBytes(count, 1));
                for (int i = 0; i < count; ++i) PutBit(out, i, GetBit(src, x0 + i * dx));
            }
            MaskTail(out, count, 1);
            break;
        case 4:
            if (whole) {
                std::memcpy(out, src, RowBytes(count, 4));
            } else {
                std::memset(out, 0, RowBytes(count, 4));
                for (int i = 0; i < count; ++i) PutNibble(out, i, GetNibble(src, x0 + i * dx));
            }
            MaskTail(out, count, 4);
            break;
        case 8:
            if (whole)
                std::memcpy(out, src, size_t(count));
            else
                for (int i = 0; i < count; ++i) out[i] = src[x0 + i * dx];
            break;
        case 16:
            for (int i = 0; i < count; ++i) {
                out[2 * i] = src[x0 + i * dx];
                out[2 * i + 1] = 0;
            }
            break;
        }
        break;
    case COLOR_RGB:
    case COLOR_RGBALPHA: {
        const int c = info.bitDepth == 16 ? 2 : 1;
        const int ch = info.colorType == COLOR_RGB ? 3 : 4;
        if (c == 2) std::memset(out, 0, size_t(count) * size_t(ch) * 2);
        for (int i = 0; i < count; ++i) {
            const int x = x0 + i * dx;
            const uint8_t* s = src + size_t(x) * 3;
            uint8_t* d = out + size_t(i) * size_t(ch * c);
            d[0] = inv[s[2]];
            d[c] = inv[s[1]];
            d[2 * c] = inv[s[0]];
            if (ch == 4) d[3 * c] = alpha[x];
        }
        break;
    }
    case COLOR_GRAYSCALEALPHA: {
        const int c = info.bitDepth == 16 ? 2 : 1;
        if (c == 2) std::memset(out, 0, size_t(count) * 4);
        for (int i = 0; i < count; ++i) {
            const int x = x0 + i * dx;
            out[size_t(i) * 2 * c] = src[x];
            out[size_t(i) * 2 * c + c] = alpha[x];
        }
        break;
    }
    }
}

// The filtered bytes as signed differences, summed by size: the filter heuristic's measure.
uint64_t AbsoluteSum(const uint8_t* p, size_t n) {
    uint64_t sum = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    size_t i = 0;
    __m128i acc = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // |int8| as an unsigned byte: the smaller of v and -v.
        const __m128i magnitude = _mm_min_epu8(v, _mm_sub_epi8(zero, v));
        acc = _mm_add_epi64(acc, _mm_sad_epu8(magnitude, zero));
    }
    sum = uint64_t(_mm_cvtsi128_si64(acc)) + uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
    for (; i < n; ++i) sum += uint64_t(std::abs(int(int8_t(p[i]))));
#else
    for (size_t i = 0; i < n; ++i) sum += uint64_t(std::abs(int(int8_t(p[i]))));
#endif
    return sum;
}

// Filtered images up to this size are deflated whole.
constexpr uint64_t kWholeLimit = uint64_t(64) << 20;
// The thread's buffers of whole deflates, kept between images unless they grew large.
constexpr size_t kWholeKept = size_t(1) << 20;
// Filtered rows of at most this many bytes skip the near-optimal deflate.
constexpr size_t kSmallRows = 32 * (32 * 4 + 1);
thread_local std::vector<uint8_t> t_wholeInput, t_wholeOutput, t_wholeSmaller;

int SingleFilter(TFilters filters) {
    for (int f = 0; f < 5; ++f)
        if (filters == (1 << f)) return f;
    return -1;
}

// The thread's memory for image data inflated whole, kept between images unless it grew large:
// a zero row, then the filtered rows, which are unfiltered where they lie.
struct WholeRowsMemory {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
};
thread_local WholeRowsMemory t_wholeRows;

// Holds the thread's memory while one image is decoded (fresh memory if it is in use).
class WholeRows {
public:
    explicit WholeRows(size_t size)
        : memory_{std::move(t_wholeRows.bytes), std::exchange(t_wholeRows.size, 0)} {
        // Every byte is written before it is read: no clearing.
        if (memory_.size < size) {
            memory_.bytes.reset();
            memory_.bytes.reset(new uint8_t[size]);
            memory_.size = size;
        }
    }
    ~WholeRows() {
        if (KeepsPixelScratch() && memory_.size <= kKept && memory_.size >= t_wholeRows.size) {
            t_wholeRows.bytes = std::move(memory_.bytes);
            t_wholeRows.size = memory_.size;
        }
    }
    WholeRows(const WholeRows&) = delete;
    WholeRows& operator=(const WholeRows&) = delete;
    uint8_t* Data() { return memory_.bytes.get(); }

private:
    static constexpr size_t kKept = size_t(1) << 20;
    WholeRowsMemory memory_;
};

// Whether every row of the filtered rows names one of the five filters.
bool FilterTypesValid(const uint8_t* rows, size_t rowSize, uint32_t count) {
    for (uint32_t r = 0; r < count; ++r)
        if (rows[size_t(r) * rowSize] > 4) return false;
    return true;
}

} // namespace

bool ValidDepth(uint8_t colorType, uint8_t bitDepth) {
    switch (colorType) {
    case COLOR_GRAYSCALE:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case COLOR_PALETTE:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case COLOR_RGB:
    case COLOR_GRAYSCALEALPHA:
    case COLOR_RGBALPHA:
        return bitDepth == 8 || bitDepth == 16;
    default:
        return false;
    }
}

int HeldBits(uint8_t colorType, uint8_t bitDepth) {
    if (colorType == COLOR_RGB || colorType == COLOR_RGBALPHA) return 24;
    if (colorType == COLOR_GRAYSCALEALPHA) return 8;
    switch (bitDepth) {
    case 1: return 1;
    case 2:
    case 4: return 4;
    default: return 8;
    }
}

bool HasAlphaPlane(uint8_t colorType) {
    return colorType == COLOR_GRAYSCALEALPHA || colorType == COLOR_RGBALPHA;
}

int Channels(uint8_t colorType) {
    switch (colorType) {
    case COLOR_RGB: return 3;
    case COLOR_GRAYSCALEALPHA: return 2;
    case COLOR_RGBALPHA: return 4;
    default: return 1;
    }
}

uint64_t FilteredSize(const ImageInfo& info) {
    const int bits = Channels(info.colorType) * info.bitDepth;
    uint64_t total = 0;
    for (int p = 0; p < (info.interlace ? 7 : 1); ++p) {
        const Pass& pass = info.interlace ? kAdam7[p] : kWhole;
        const int pw = PassSize(info.width, pass.x0, pass.dx);
        const int ph = PassSize(info.height, pass.y0, pass.dy);
        if (pw > 0 && ph > 0) total += uint64_t(ph) * (RowBytes(pw, bits) + 1);
    }
    return total;
}

uint32_t Adler32(uint32_t adler, const uint8_t* p, size_t n) {
    constexpr uint32_t kMod = 65521;
    // The most bytes after which the sums still fit 32 bits before they are reduced.
    constexpr size_t kRun = 5552;
    uint64_t s1 = adler & 0xFFFF, s2 = adler >> 16;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i wHigh = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i wLow = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    auto sum = [](__m128i v) {
        v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
        v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
        return uint64_t(uint32_t(_mm_cvtsi128_si32(v)));
    };
    while (n >= 16) {
        const size_t k = std::min(n, kRun) & ~size_t(15);
        // Per block of 16 bytes b0..b15 after a byte sum S: s2 grows by 16 S + 16 b0 + 15 b1 + ...
        // + b15, s1 by the block's byte sum.
        __m128i bytes = zero, before = zero, weighted = zero;
        for (size_t i = 0; i < k; i += 16, p += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            before = _mm_add_epi32(before, bytes);
            bytes = _mm_add_epi32(bytes, _mm_sad_epu8(b, zero));
            weighted = _mm_add_epi32(weighted, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(b, zero), wHigh),
                                                             _mm_madd_epi16(_mm_unpackhi_epi8(b, zero), wLow)));
        }
        s2 = (s2 + s1 * k + 16 * sum(before) + sum(weighted)) % kMod;
        s1 = (s1 + sum(bytes)) % kMod;
        n -= k;
    }
#endif
    while (n > 0) {
        const size_t k = std::min(n, kRun);
        for (size_t i = 0; i < k; ++i) {
            s1 += p[i];
            s2 += s1;
        }
        p += k;
        n -= k;
        s1 %= kMod;
        s2 %= kMod;
    }
    return uint32_t(s2 << 16 | s1);
}

bool IsPlainGamma(const std::array<uint8_t, 256>& gamma) {
    for (int i = 0; i < 256; ++i)
        if (gamma[size_t(i)] != i) return false;
    return true;
}

void BuildGreyRamp(TPngPixels& pixels, const std::array<uint8_t, 256>& gamma) {
    if (pixels.bitsPerPixel > 8) return;
    const int n = 1 << pixels.bitsPerPixel;
    for (int i = 0; i < n; ++i) {
        const uint8_t v = gamma[size_t(Round(i * 255.0 / (n - 1)))];
        pixels.colorTable[size_t(i)] = uint32_t(v) | uint32_t(v) << 8 | uint32_t(v) << 16;
    }
}

bool DecodeImage(const ImageInfo& info, const std::array<uint8_t, 256>& gamma, TPngPixels& pixels,
                 const InputFn& next, const RowFn& rowDone, const SampleRowFn& samplesDone, const WholeData& whole) {
    const int bits = Channels(info.colorType) * info.bitDepth;
    const size_t bpp = size_t(std::max(1, bits / 8));
    const size_t maxRow = RowBytes(int(info.width), bits);
    const bool plainGamma = IsPlainGamma(gamma);

    // Hands over the unfiltered samples of row y of a pass of pw pixels.
    auto hand = [&](const uint8_t* samples, int y, int pw, const Pass& pass) {
        if (samplesDone && !info.interlace) {
            samplesDone(samples, y);
            return;
        }
        // 2-bit samples are or-ed into their nibbles: a reused row starts clear.
        if (rowDone && info.bitDepth == 2) std::memset(pixels.Row(0), 0, size_t(pixels.rowBytes));
        StoreRow(info, gamma, rowDone ? pixels.Row(0) : pixels.Row(y), pixels.AlphaRow(rowDone ? 0 : y), samples, pw,
                 pass.x0, pass.dx, plainGamma);
        if (rowDone) rowDone(y);
    };

    // The whole data are taken only when they hold exactly the image's rows with the right check
    // sum, every row with a filter of the five (more data after the stream are not read). The rows
    // are unfiltered where they were inflated, each row's prior row the one before it (a zero
    // row before the first). Anything else is left to the stream below, which gives the same
    // rows and errors.
    if (const uint64_t total = FilteredSize(info); whole.data && !info.interlace && total <= WholeInflateLimit) {
        const size_t rowSize = maxRow + 1;
        WholeRows memory(rowSize + size_t(total));
        uint8_t* const rows = memory.Data() + rowSize;
        if (wholedeflate::Decompress(whole.data, whole.size, rows, size_t(total)) &&
            FilterTypesValid(rows, rowSize, info.height)) {
            std::memset(rows - rowSize, 0, rowSize);
            const int h = int(info.height), w = int(info.width);
            for (int y = 0; y < h; ++y) {
                uint8_t* const row = rows + size_t(y) * rowSize;
#if defined(__SSE2__)
                // Two or four Paeth rows in a row are unfiltered together.
                if (row[0] == 4 && bpp <= 4 && y + 1 < h && row[rowSize] == 4) {
                    const uint8_t* const prior = row + 1 - rowSize;
                    if (y + 3 < h && row[2 * rowSize] == 4 && row[3 * rowSize] == 4) {
                        uint8_t* const four[4] = {row + 1, row + rowSize + 1, row + 2 * rowSize + 1, row + 3 * rowSize + 1};
                        switch (bpp) {
                        case 1: UnfilterPaethQuadSimd<1>(four, prior, maxRow); break;
                        case 2: UnfilterPaethQuadSimd<2>(four, prior, maxRow); break;
                        case 3: UnfilterPaethQuadSimd<3>(four, prior, maxRow); break;
                        default: UnfilterPaethQuadSimd<4>(four, prior, maxRow); break;
                        }
                        for (int k = 0; k < 4; ++k) hand(four[k], y + k, w, kWhole);
                        y += 3;
                        continue;
                    }
                    uint8_t* const second = row + rowSize + 1;
                    switch (bpp) {
                    case 1: UnfilterPaethPairSimd<1>(row + 1, second, prior, maxRow); break;
                    case 2: UnfilterPaethPairSimd<2>(row + 1, second, prior, maxRow); break;
                    case 3: UnfilterPaethPairSimd<3>(row + 1, second, prior, maxRow); break;
                    default: UnfilterPaethPairSimd<4>(row + 1, second, prior, maxRow); break;
                    }
                    hand(row + 1, y, w, kWhole);
                    hand(second, ++y, w, kWhole);
                    continue;
                }
#endif
                Unfilter(row[0], row + 1, row + 1 - rowSize, maxRow, bpp);
                hand(row + 1, y, w, kWhole);
            }
            return true;
        }
    }

    ZInflate z(maxRow + 1);
    z_stream& zs = z.Stream();

    // The inflater fills the stage with up to its size of the bytes the image still needs, never
    // more (so it reads no input the rows do not need). The inflater is asked for output before
    // new input is fetched, as it may still hold output of data it has already consumed. A
    // failure is kept until the rows need bytes the inflater did not give before it: the rows
    // before the damage are handed over as when the rows were inflated one by one.
    std::vector<uint8_t>& stage = z.Stage();
    uint64_t needed = FilteredSize(info);
    size_t at = 0, end = 0;
    bool ended = false;
    std::exception_ptr failure;
    // The stream's check sum is computed here, faster than zlib does, and compared where zlib
    // would compare it: when the stream ends. Its four bytes are the last ones zlib consumed;
    // they may lie across blocks of input.
    uint32_t adler = 1;
    const uint8_t* block = nullptr;
    uint8_t tail[4] = {0, 0, 0, 0};  // the last bytes of the blocks before this one
    auto keepTail = [&](const uint8_t* data, size_t size) {
        for (size_t i = size > 4 ? size - 4 : 0; i < size; ++i) {
            std::memmove(tail, tail + 1, 3);
            tail[3] = data[i];
        }
    };
    auto checkEnd = [&](size_t produced) {
        adler = Adler32(adler, stage.data(), produced);
        keepTail(block, size_t(zs.next_in - block));
        if ((uint32_t(tail[0]) << 24 | uint32_t(tail[1]) << 16 | uint32_t(tail[2]) << 8 | tail[3]) != adler)
            throw EPNGZLIBError(Z_DATA_ERROR);
    };
    auto produce = [&] {
        at = end = 0;
        const size_t want = size_t(std::min<uint64_t>(stage.size(), needed));
        zs.next_out = stage.data();
        zs.avail_out = uInt(want);
        bool summed = false;
        try {
            while (zs.avail_out > 0) {
                if (ended) throw EPNGZLIBError(Z_STREAM_END);  // the stream ended before the image
                int ret = inflate(&zs, Z_NO_FLUSH);
                if (ret == Z_STREAM_END) {
                    ended = true;
                    summed = true;
                    checkEnd(want - zs.avail_out);
                } else if (ret == Z_OK || ret == Z_BUF_ERROR) {
                    if (zs.avail_out > 0 && zs.avail_in == 0) {
                        // The block's tail is kept before the next one is fetched: fetching may
                        // reuse or free the block's memory.
                        if (block) keepTail(block, size_t(zs.next_in - block));
                        block = nullptr;
                        const uint8_t* data = nullptr;
                        size_t size = 0;
                        next(data, size);
                        block = data;
                        zs.next_in = const_cast<Bytef*>(data);
                        zs.avail_in = uInt(size);
                    } else if (ret == Z_BUF_ERROR) {
                        throw EPNGZLIBError(ret);
                    }
                } else {
                    throw EPNGZLIBError(ret);
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        end = want - zs.avail_out;
        if (!summed) adler = Adler32(adler, stage.data(), end);
        needed -= end;
    };
    // Fills exactly n bytes.
    auto fill = [&](uint8_t* buf, size_t n) {
        while (n > 0) {
            if (at == end) {
                if (failure) std::rethrow_exception(failure);
                produce();
                if (at == end) std::rethrow_exception(failure ? failure : std::make_exception_ptr(EPNGZLIBError(Z_BUF_ERROR)));
            }
            const size_t k = std::min(n, end - at);
            std::memcpy(buf, stage.data() + at, k);
            at += k;
            buf += k;
            n -= k;
        }
    };

    const int passes = info.interlace ? 7 : 1;
    for (int p = 0; p < passes; ++p) {
        const Pass& pass = info.interlace ? kAdam7[p] : kWhole;
        const int pw = PassSize(info.width, pass.x0, pass.dx);
        const int ph = PassSize(info.height, pass.y0, pass.dy);
        if (pw == 0 || ph == 0) continue;
        const size_t n = RowBytes(pw, bits);
        std::memset(z.Prev(), 0, n + 1);
        // Hands over the unfiltered row r (in the current buffer) and makes it the prior row.
        auto deliver = [&](int r) {
            hand(z.Cur() + 1, pass.y0 + r * pass.dy, pw, pass);
            z.SwapRows();
        };
        bool filledAhead = false;  // the next row's data already waits in the ahead buffer
        for (int r = 0; r < ph; ++r) {
            if (filledAhead) z.SwapAhead();
            else fill(z.Cur(), n + 1);
            filledAhead = false;
            uint8_t* const cur = z.Cur();
#if defined(__SSE2__)
            // Two Paeth rows of three- or four-byte pixels in a row are unfiltered together.
            if (cur[0] == 4 && (bpp == 3 || bpp == 4) && r + 1 < ph) {
                try {
                    fill(z.Ahead(), n + 1);
                } catch (...) {
                    // The rows before the damage are handed over as they would be alone.
                    Unfilter(cur[0], cur + 1, z.Prev() + 1, n, bpp);
                    deliver(r);
                    throw;
                }
                filledAhead = true;
                uint8_t* const next = z.Ahead();
                if (next[0] == 4) {
                    if (bpp == 4) UnfilterPaethPairSimd<4>(cur + 1, next + 1, z.Prev() + 1, n);
                    else UnfilterPaethPairSimd<3>(cur + 1, next + 1, z.Prev() + 1, n);
                    deliver(r);
                    next[0] = 0;  // unfiltered already: stays as it is
                    continue;
                }
            }
#endif
            Unfilter(cur[0], cur + 1, z.Prev() + 1, n, bpp);
            deliver(r);
        }
    }
    // Damage met with the image's last bytes (a wrong check sum) still fails the image.
    if (failure) std::rethrow_exception(failure);
    return false;
}

void EncodeImage(const ImageInfo& infoIn, const std::array<uint8_t, 256>& gamma,
                 const std::array<uint8_t, 256>& inverseGamma, const TPngPixels& pixels, TFilters filters, int level, size_t bufferSize, const OutputFn& out) {
    ImageInfo info = infoIn;
    if (info.bitDepth == 2) info.bitDepth = 4;  // 2-bit samples are held at 4 bits
    const int bits = Channels(info.colorType) * info.bitDepth;
    const size_t bpp = size_t(std::max(1, bits / 8));
    const size_t maxRow = RowBytes(int(info.width), bits);
    const int single = SingleFilter(filters & 0x1F);
    std::vector<uint8_t> raw(maxRow), prev(maxRow), best(maxRow + 1), trial(maxRow + 1);
    bufferSize = std::max<size_t>(bufferSize, 1);
    // Rows of a filter chosen per row are filtered whole and deflated in one call (libdeflate):
    // about twice as fast as zlib's stream and as small on such rows. Rows of one filter type
    // deflate smaller through zlib's stream when the image is noisy, and very large images stay in
    // bounded memory; small images of one filter type (icons' palette images) go whole too, as
    // zlib's set-up costs more than their deflate.
    const uint64_t total = FilteredSize(info);
    const bool whole = total <= kWholeLimit && (single < 0 || total <= kSmallRows);
    // The thread's kept buffers, taken while this image is encoded.
    std::vector<uint8_t> filtered, packed;
    if (whole) {
        filtered = std::move(t_wholeInput);
        packed = std::move(t_wholeOutput);
        filtered.resize(size_t(total));
    }
    size_t at = 0;
    std::unique_ptr<ZDeflate> z;
    uint8_t* buffer = nullptr;
    auto drain = [&](int flush) {
        z_stream& zs = z->Stream();
        for (;;) {
            int ret = deflate(&zs, flush);
            if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) throw EPNGZLIBError(ret);
            if (zs.avail_out == 0) {
                out(buffer, bufferSize, false);
                zs.next_out = buffer;
                zs.avail_out = uInt(bufferSize);
                continue;
            }
            if (flush == Z_FINISH ? ret == Z_STREAM_END : zs.avail_in == 0) break;
        }
    };
    if (!whole) {
        // zlib's levels end at 9; the higher ones of the whole deflate take its smallest.
        z = std::make_unique<ZDeflate>(std::min(level, 9), bufferSize);
        buffer = z->Buffer();
        z->Stream().next_out = buffer;
        z->Stream().avail_out = uInt(bufferSize);
    }

    const int passes = info.interlace ? 7 : 1;
    for (int p = 0; p < passes; ++p) {
        const Pass& pass = info.interlace ? kAdam7[p] : kWhole;
        const int pw = PassSize(info.width, pass.x0, pass.dx);
        const int ph = PassSize(info.height, pass.y0, pass.dy);
        if (pw == 0 || ph == 0) continue;
        const size_t n = RowBytes(pw, bits);
        std::fill(prev.begin(), prev.begin() + ptrdiff_t(n), 0);
        for (int r = 0; r < ph; ++r) {
            LoadRow(info, inverseGamma, pixels, raw.data(), pw, pass.y0 + r * pass.dy, pass.x0, pass.dx);
            if (info.hasColorKey)
                KeyRow(info, gamma, pixels, raw.data(), pw, pass.y0 + r * pass.dy, pass.x0, pass.dx);
            if (single >= 0) {
                best[0] = uint8_t(single);
                Filter(uint8_t(single), raw.data(), prev.data(), best.data() + 1, n, bpp);
            } else {
                // Several filters allowed: the usual heuristic, least sum of absolute differences,
                // the first of equal sums.
                uint64_t bestSum = UINT64_MAX;
                for (int f = 0; f < 5; ++f) {
                    if (!(filters & (1 << f))) continue;
                    trial[0] = uint8_t(f);
                    Filter(uint8_t(f), raw.data(), prev.data(), trial.data() + 1, n, bpp);
                    const uint64_t sum = AbsoluteSum(trial.data() + 1, n);
                    if (sum < bestSum) {
                        bestSum = sum;
                        std::swap(best, trial);
                    }
                }
                if (bestSum == UINT64_MAX) {  // empty set: no filter
                    best[0] = 0;
                    std::memcpy(best.data() + 1, raw.data(), n);
                }
            }
            if (whole) {
                std::memcpy(filtered.data() + at, best.data(), n + 1);
                at += n + 1;
            } else {
                z->Stream().next_in = best.data();
                z->Stream().avail_in = uInt(n + 1);
                drain(Z_NO_FLUSH);
            }
            std::swap(raw, prev);
        }
    }
    if (whole) {
        // The near-optimal levels (10 to 12) pay where the rows are noisy: there libdeflate's
        // faster levels end a few percent larger than zlib's, and the slow parse costs about twice
        // theirs. Rows that compress well gain little and take ten times longer, so they keep 7;
        // so do small images (up to 32 x 32 RGBA), where the slow parse's set-up costs six times
        // the fast pass for a few bytes.
        if (level >= 10) {
            wholedeflate::Compress(filtered.data(), filtered.size(), 7, packed);
            if (packed.size() * 2 > filtered.size() && filtered.size() > kSmallRows) {
                std::vector<uint8_t> smaller = std::move(t_wholeSmaller);
                wholedeflate::Compress(filtered.data(), filtered.size(), level, smaller);
                if (smaller.size() < packed.size()) std::swap(packed, smaller);
                if (smaller.capacity() <= kWholeKept) t_wholeSmaller = std::move(smaller);
            }
        } else {
            wholedeflate::Compress(filtered.data(), filtered.size(), level, packed);
        }
        size_t sent = 0;
        for (; packed.size() - sent > bufferSize; sent += bufferSize) out(packed.data() + sent, bufferSize, false);
        out(packed.data() + sent, packed.size() - sent, true);
        if (filtered.capacity() <= kWholeKept) t_wholeInput = std::move(filtered);
        if (packed.capacity() <= kWholeKept) t_wholeOutput = std::move(packed);
        return;
    }
    z_stream& zs = z->Stream();
    zs.next_in = nullptr;
    zs.avail_in = 0;
    drain(Z_FINISH);
    out(buffer, bufferSize - zs.avail_out, true);
}

} // namespace glint::pngcodec
