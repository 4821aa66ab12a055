// PNG-packed icon images unpacked into icon data: the common kinds decoded row by row straight
// into the image's data, the others through bitmaps at the depth the entry names.
#include "iconformats/icon.h"
#include "iconformats/pngcodec.h"
#include "iconformats/pngimage.h"
#include "iconformats/iconimage.h"
#include "iconformats/iconimage_bits.h"
#include "platform/colormatch.h"
#include "platform/endian.h"
#include "platform/bitmap.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glint {

using iconimage::MakeMono;
using iconimage::SaneSize;

namespace {

bool HasPartialAlphaLocal(const TBitmap& b) {
    if (b.PixelFormat() != pf32bit) return false;
    for (int y = 0; y < b.Height(); ++y) {
        const uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < b.Width(); ++x)
            if (row[4 * x + 3] != 0 && row[4 * x + 3] != 255) return true;
    }
    return false;
}

// Palette index of a held pixel row of the PNG's decoded pixels.
int HeldIndex(const uint8_t* row, int x, int bits) {
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
    default: return row[x];
    }
}

#if defined(__SSE2__)
// Bit 7 - k set for bit k: a mask byte holds its first pixel in the high bit.
constexpr std::array<uint8_t, 256> kReversedBits = [] {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v)
        for (int k = 0; k < 8; ++k)
            if (v & (1 << k)) t[size_t(v)] |= uint8_t(0x80 >> k);
    return t;
}();

// The first 8 x groups pixels of an RGBA sample row as BGRA colour bytes, with their mask bytes
// (bit set where alpha is below the threshold), eight pixels a step.
void RgbaToBgraWithMask(const uint8_t* s, uint8_t* c, uint8_t* m, int groups, int threshold) {
    const __m128i greenAlpha = _mm_set1_epi32(int(0xFF00FF00u)), red = _mm_set1_epi32(0xFF), blue = _mm_set1_epi32(0xFF0000);
    const __m128i limit = _mm_set1_epi32(threshold), zero = _mm_setzero_si128();
    auto swap = [&](__m128i v) {
        return _mm_or_si128(_mm_and_si128(v, greenAlpha),
                            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), red), _mm_and_si128(_mm_slli_epi32(v, 16), blue)));
    };
    for (int i = 0; i < groups; ++i, s += 32, c += 32) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c), swap(v0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c + 16), swap(v1));
        const __m128i clear = _mm_packs_epi32(_mm_cmplt_epi32(_mm_srli_epi32(v0, 24), limit),
                                              _mm_cmplt_epi32(_mm_srli_epi32(v1, 24), limit));
        m[i] = kReversedBits[size_t(_mm_movemask_epi8(_mm_packs_epi16(clear, zero)) & 0xFF)];
    }
}

// The first 8 x groups pixels of a grey-with-alpha sample row as BGRA colour bytes, with their
// mask bytes (bit set where alpha is below the threshold), eight pixels a step.
void GreyAlphaToBgraWithMask(const uint8_t* s, uint8_t* c, uint8_t* m, int groups, int threshold) {
    const __m128i low = _mm_set1_epi16(0xFF), limit = _mm_set1_epi16(int16_t(threshold)), zero = _mm_setzero_si128();
    for (int i = 0; i < groups; ++i, s += 16, c += 32) {
        // Lanes of grey | alpha << 8; grey | grey << 8 beside them makes the pixel's word.
        const __m128i ga = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i grey = _mm_and_si128(ga, low);
        const __m128i gg = _mm_or_si128(grey, _mm_slli_epi16(grey, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c), _mm_unpacklo_epi16(gg, ga));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c + 16), _mm_unpackhi_epi16(gg, ga));
        const __m128i clear = _mm_cmplt_epi16(_mm_srli_epi16(ga, 8), limit);
        m[i] = kReversedBits[size_t(_mm_movemask_epi8(_mm_packs_epi16(clear, zero)) & 0xFF)];
    }
}
#endif

// Icon data of a 32-bit image with its mask, or of a 24-bit image with an empty mask, written
// row by row from decoded PNG pixels, each byte once. 32 bits: colour rows as TPNGImage::AssignTo
// gives them, mask rows as TPNGImage::AssignToBitmapMask marks them (alpha below 80 for grey with
// alpha, alpha 0 otherwise). 24 bits: the held rows of a PNG without alpha, as the 24-bit bitmap
// AssignTo gives them and AddBitmap stores them.
class TIconRowWriter {
public:
    TIconRowWriter(int width, int height, int bits, uint8_t colorType, QByteArray& data)
        : w_(width), h_(height), bits_(bits), threshold_(colorType == COLOR_GRAYSCALEALPHA ? 80 : 1),
          grey_(colorType == COLOR_GRAYSCALEALPHA),
          colourRow_(size_t(DibRowBytes(width, bits))), maskRow_(size_t(DibRowBytes(width, 1))) {
        const size_t colourSize = colourRow_ * size_t(h_), maskSize = maskRow_ * size_t(h_);
        data = QByteArray(qsizetype(BitmapInfoHeaderSize + colourSize + maskSize), Qt::Uninitialized);
        uint8_t* d = MutableBytesOf(data);
        TBitmapInfoHeader info;
        info.biWidth = w_;
        info.biHeight = 2 * h_;
        info.biBitCount = uint16_t(bits);
        info.biSizeImage = uint32_t(colourSize + maskSize);
        EncodeBitmapInfoHeader(info, d);
        colour_ = d + BitmapInfoHeaderSize;
        mask_ = colour_ + colourSize;
    }

    // Row y (from the top) of the image from row `from` of the pixels.
    void Row(const TPngPixels& px, int from, int y) {
        uint8_t *c, *m;
        RowsOf(y, c, m);
        const uint8_t* src = px.Row(from);
        if (bits_ == 24) {
            const size_t used = size_t(w_) * 3;
            std::memcpy(c, src, used);
            std::memset(c + used, 0, colourRow_ - used);
            std::memset(m, 0, maskRow_);
            return;
        }
        const uint8_t* alpha = px.AlphaRow(from);
        if (px.bitsPerPixel == 24) {
            for (int x = 0; x < w_; ++x) {  // one word a pixel, so the loop vectorises
                const uint8_t* s = src + 3 * x;
                const uint32_t v = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(alpha[x]) << 24;
                std::memcpy(c + 4 * size_t(x), &v, 4);
            }
        } else {
            for (int x = 0; x < w_; ++x) {
                const uint32_t v = (px.colorTable[size_t(HeldIndex(src, x, px.bitsPerPixel))] & 0xFFFFFFu) |
                                   uint32_t(alpha[x]) << 24;
                std::memcpy(c + 4 * size_t(x), &v, 4);
            }
        }
        MaskRow(alpha, 1, m);
    }

    // Row y (from the top) of the image from the unfiltered 8-bit samples of an RGB (24 bits),
    // RGBA or grey with alpha (32 bits) row, the gamma table applied to the colour samples as the
    // decoder does (its grey ramp is the table at 8 bits).
    void Samples(const uint8_t* s, int y, const std::array<uint8_t, 256>& g) {
        uint8_t *c, *m;
        RowsOf(y, c, m);
        if (plain_ < 0) plain_ = pngcodec::IsPlainGamma(g);
        const bool plain = plain_ != 0;
        if (grey_) {
            const int w = w_;
            int x = 0;
            if (plain) {
#if defined(__SSE2__)
                GreyAlphaToBgraWithMask(s, c, m, w / 8, threshold_);
                x = w / 8 * 8;
#endif
                for (int k = x; k < w; ++k) {
                    const uint32_t v = uint32_t(s[2 * k]) * 0x010101u | uint32_t(s[2 * k + 1]) << 24;
                    std::memcpy(c + 4 * size_t(k), &v, 4);
                }
            } else {
                for (int k = 0; k < w; ++k) {
                    const uint32_t v = uint32_t(g[s[2 * k]]) * 0x010101u | uint32_t(s[2 * k + 1]) << 24;
                    std::memcpy(c + 4 * size_t(k), &v, 4);
                }
            }
            MaskRow(s + 1, 2, m, x / 8);
            return;
        }
        if (bits_ == 24) {
            if (plain) {
                // A word a pixel, red and blue swapped; its fourth byte, written past the pixel,
                // is the next pixel's place. The last pixel a byte at a time.
                int x = 0;
                for (; x + 1 < w_; ++x, s += 3, c += 3) {
                    const uint32_t v = GetU32LE(s);
                    PutU32LE(c, (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16);
                }
                if (x < w_) {
                    c[0] = s[2];
                    c[1] = s[1];
                    c[2] = s[0];
                    s += 3;
                    c += 3;
                }
            } else
                for (int x = 0; x < w_; ++x, s += 3, c += 3) {
                    c[0] = g[s[2]];
                    c[1] = g[s[1]];
                    c[2] = g[s[0]];
                }
            const size_t used = size_t(w_) * 3;
            std::memset(c, 0, colourRow_ - used);
            std::memset(m, 0, maskRow_);
            return;
        }
        if (plain) {
            int x = 0;
#if defined(__SSE2__)
            RgbaToBgraWithMask(s, c, m, w_ / 8, threshold_);
            x = w_ / 8 * 8;
#endif
            for (; x < w_; ++x) {
                const uint32_t v = GetU32LE(s + 4 * size_t(x));
                PutU32LE(c + 4 * size_t(x), (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16);
            }
            MaskRow(s + 3, 4, m, x / 8);
            return;
        }
        for (int x = 0; x < w_; ++x) {
            const uint8_t* p = s + 4 * size_t(x);
            uint8_t* d = c + 4 * size_t(x);
            d[0] = g[p[2]];
            d[1] = g[p[1]];
            d[2] = g[p[0]];
            d[3] = p[3];
        }
        MaskRow(s + 3, 4, m);
    }

private:
    // Where row y (from the top) of colour and mask goes.
    void RowsOf(int y, uint8_t*& c, uint8_t*& m) {
        const size_t stored = size_t(h_ - 1 - y);  // rows bottom-up
        c = colour_ + stored * colourRow_;
        m = mask_ + stored * maskRow_;
    }

    // The mask row of alpha values `step` bytes apart, a byte at a time from byte `from` on (the
    // bytes before it are written); bits past the width and the row's padding stay clear.
    void MaskRow(const uint8_t* alpha, size_t step, uint8_t* m, int from = 0) const {
        const int full = w_ / 8;
        for (int i = from; i < full; ++i) {
            const uint8_t* a = alpha + 8 * step * size_t(i);
            unsigned b = 0;
            for (int k = 0; k < 8; ++k) b |= unsigned(a[step * size_t(k)] < threshold_) << (7 - k);
            m[i] = uint8_t(b);
        }
        size_t done = size_t(full);
        if (w_ % 8) {
            unsigned b = 0;
            for (int x = 8 * full; x < w_; ++x) b |= unsigned(alpha[step * size_t(x)] < threshold_) << (7 - (x & 7));
            m[done++] = uint8_t(b);
        }
        std::memset(m + done, 0, maskRow_ - done);
    }

    int w_, h_, bits_, threshold_;
    bool grey_;
    int plain_ = -1;  // whether the gamma table changes nothing, once known
    size_t colourRow_, maskRow_;
    uint8_t* colour_ = nullptr;
    uint8_t* mask_ = nullptr;
};

// Whether PNG pixels with alpha become a 32-bit image for the entry's bit count B: 16 and 24
// bits keep their depth unless some alpha is partial.
bool StaysAlpha32(int B, const std::vector<uint8_t>* alpha) {
    if (B == 1 || B == 4 || B == 8) return false;
    if (B != 16 && B != 24) return true;
    return alpha && !std::all_of(alpha->begin(), alpha->end(), [](uint8_t a) { return a == 0 || a == 255; });
}

// Whether RGB pixels without alpha stay 24 bits for the entry's bit count B (the palette depths
// look for a palette, 16 bits keeps 5-5-5).
bool StaysRgb24(int B) { return B != 1 && B != 4 && B != 8 && B != 16; }

// The bit count of the icon data decoded PNG pixels become straight away for the entry's bit
// count B (32 with alpha, 24 for RGB without), or 0 for the cases that go through bitmaps. With
// alpha null (pixels still to come) a 16- or 24-bit entry gives 0.
int DirectBits(int B, const TPngPixels& px, const std::vector<uint8_t>* alpha) {
    if (!px.alpha.empty()) return StaysAlpha32(B, alpha) ? 32 : 0;
    return px.bitsPerPixel == 24 && StaysRgb24(B) ? 24 : 0;
}

// The common cases of a decoded PNG: with alpha that stays 32 bits, or RGB that stays 24 bits;
// false for every other case.
bool UnpackDirectPng(const TPNGImage& png, int B, QByteArray& data) {
    const TChunkIHDR* header = png.Header();
    if (!header) return false;
    const TPngPixels& px = header->Pixels();
    const int bits = DirectBits(B, px, &px.alpha);
    if (!bits || !SaneSize(px.width, px.height)) return false;
    TIconRowWriter writer(px.width, px.height, bits, header->ColorType, data);
    for (int y = 0; y < px.height; ++y) writer.Row(px, y, y);
    return true;
}

// Whether a chunk of the name comes before the image data of PNG bytes.
bool ChunkBeforeImage(const QByteArray& bytes, const char* name) {
    const uint8_t* p = BytesOf(bytes);
    const uint64_t size = uint64_t(bytes.size());
    for (uint64_t at = 8; at + 8 <= size; at += 12 + uint64_t(GetU32BE(p + at))) {
        if (std::memcmp(p + at + 4, "IDAT", 4) == 0) return false;
        if (std::memcmp(p + at + 4, name, 4) == 0) return true;
    }
    return false;
}

// Thrown from the row receiver when the first row shows the pixels need the whole-image path.
struct TNotStreamable {};

// PNG data with alpha samples or RGB samples, not interlaced, decoded row by row straight into
// icon data: no whole-image pixel block. False (nothing decoded) for data of another kind.
bool StreamPng(const QByteArray& bytes, int B, QByteArray& data) {
    // The header sits at a fixed place: width, height, depth, colour type, ..., interlace.
    if (bytes.size() < 33 || std::memcmp(bytes.constData() + 12, "IHDR", 4) != 0) return false;
    const uint8_t* ihdr = BytesOf(bytes) + 16;
    const uint32_t w = GetU32BE(ihdr), h = GetU32BE(ihdr + 4);
    const uint8_t colorType = ihdr[9], interlace = ihdr[12];
    const bool alpha = colorType == COLOR_RGBALPHA || colorType == COLOR_GRAYSCALEALPHA;
    if (!(alpha ? StaysAlpha32(B, nullptr) : colorType == COLOR_RGB && StaysRgb24(B)) || interlace != 0) return false;
    if (w == 0 || h == 0 || !SaneSize(int(std::min<uint32_t>(w, INT32_MAX)), int(std::min<uint32_t>(h, INT32_MAX))))
        return false;
    TPNGImage png;
    std::unique_ptr<TIconRowWriter> writer;
    auto sampleWriter = [&] {
        const auto* trns = png.Chunks().ItemFromClass<TChunktRNS>();
        if (colorType == COLOR_RGB && trns && trns->HasColorKey) throw TNotStreamable();
        writer = std::make_unique<TIconRowWriter>(int(w), int(h), alpha ? 32 : 24, colorType, data);
    };
    // An RGB image with a colour key (a tRNS chunk) has alpha after all: it takes the held rows.
    if (ihdr[8] == 8 && (alpha || (colorType == COLOR_RGB && !ChunkBeforeImage(bytes, "tRNS")))) {
        // The samples as they are: no held row in between.
        png.SampleReceiver = [&](const uint8_t* samples, int y) {
            if (!writer) sampleWriter();
            writer->Samples(samples, y, png.GammaTable);
        };
    }
    auto rowWriter = [&](const TPngPixels& row) {
        // An RGB image with a colour key has alpha after all.
        const int bits = DirectBits(B, row, nullptr);
        if (!bits) throw TNotStreamable();
        writer = std::make_unique<TIconRowWriter>(int(w), int(h), bits, colorType, data);
    };
    png.RowReceiver = [&](const TPngPixels& row, int y) {
        if (!writer) rowWriter(row);
        writer->Row(row, 0, y);
    };
    TSpanStream stream(bytes);
    try {
        png.LoadFromStream(stream);
    } catch (const TNotStreamable&) {
        data.clear();
        return false;
    }
    return writer != nullptr;
}

// The colour bitmap of a palette PNG at depth B (1, 4 or 8) keeping the PNG's indices. Opaque
// pixels keep their index; a transparent pixel of index N + i (N = 2^B, as our packer writes
// them) becomes index i; other transparent pixels take a black entry. False when an opaque pixel's
// index does not fit the depth.
bool IndexedFromPng(const TPNGImage& png, int B, TBitmap& out) {
    const TChunkIHDR* h = png.Header();
    if (!h || h->ColorType != COLOR_PALETTE) return false;
    const TPngPixels& px = h->Pixels();
    if (px.bitsPerPixel > 8) return false;
    const auto* plte = png.Chunks().ItemFromClass<TChunkPLTE>();
    const auto* trns = png.Chunks().ItemFromClass<TChunktRNS>();
    const int count = plte ? plte->Count() : (1 << px.bitsPerPixel);
    const int N = 1 << B;
    auto alphaOf = [&](int j) { return trns && j < trns->Count ? int(trns->PaletteAlpha[size_t(j)]) : 255; };
    auto colourOf = [&](int j) { return px.colorTable[size_t(j)] & 0xFFFFFF; };

    std::vector<uint32_t> table(size_t(B == 8 ? std::max(count, 1) : N), 0);
    for (size_t i = 0; i < table.size() && int(i) < 256; ++i) table[i] = colourOf(int(i));

    // Indices used by opaque and by transparent pixels.
    std::vector<char> opaqueUse(256, 0), transUse(256, 0);
    for (int y = 0; y < px.height; ++y) {
        const uint8_t* row = px.Row(y);
        for (int x = 0; x < px.width; ++x) {
            const int j = HeldIndex(row, x, px.bitsPerPixel);
            if (alphaOf(j) < 80) transUse[size_t(j)] = 1;
            else if (j >= N) return false;
            else opaqueUse[size_t(j)] = 1;
        }
    }
    int black = -1;
    for (size_t i = 0; i < table.size() && black < 0; ++i)
        if (table[i] == 0 && alphaOf(int(i)) >= 80) black = int(i);
    for (size_t i = 0; i < table.size() && black < 0; ++i)
        if (table[i] == 0) black = int(i);
    for (size_t i = 0; i < table.size() && black < 0; ++i)
        if (!opaqueUse[i]) {
            table[i] = 0;
            black = int(i);
        }
    if (black < 0) black = NearestColorIndex(table, 0);

    out.Clear();
    out.SetPixelFormat(B == 1 ? pf1bit : (B == 4 ? pf4bit : pf8bit));
    out.SetColorTable(table);
    out.SetSize(px.width, px.height);
    const TPixelFormat f = out.PixelFormat();
    for (int y = 0; y < px.height; ++y) {
        const uint8_t* row = px.Row(y);
        uint8_t* d = out.ScanLine(y);
        for (int x = 0; x < px.width; ++x) {
            const int j = HeldIndex(row, x, px.bitsPerPixel);
            int index = j;
            if (alphaOf(j) < 80) {
                const bool ours = B < 8 && j >= N && j < 2 * N && colourOf(j) == colourOf(j - N);
                index = ours ? j - N : black;
            }
            PutStored(d, x, f, uint32_t(index));
        }
    }
    return true;
}

// The source's colours with an exact palette of at most 2^B entries (black and white first at
// 8 bits); false when they do not fit.
bool ExactPalette(const TBitmap& source, int B, TBitmap& out) {
    const size_t N = size_t(1) << B;
    std::vector<uint32_t> list;
    if (B == 8) list = {0x000000, 0xFFFFFF};
    const int w = source.Width(), h = source.Height();
    std::vector<uint8_t> indices(size_t(w) * size_t(h));
    std::vector<uint32_t> row(static_cast<size_t>(w));
    uint32_t last = 0xFFFFFFFF;
    uint8_t lastIndex = 0;
    for (int y = 0; y < h; ++y) {
        ReadRowBGRA(source, y, row.data());
        const uint32_t* r = row.data();
        uint8_t* index = indices.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const uint32_t c = r[x] & 0xFFFFFF;
            if (c != last) {
                auto it = std::find(list.begin(), list.end(), c);
                if (it == list.end()) {
                    if (list.size() >= N) return false;
                    list.push_back(c);
                    it = list.end() - 1;
                }
                last = c;
                lastIndex = uint8_t(it - list.begin());
            }
            index[x] = lastIndex;
        }
    }
    list.resize(N, 0);
    out.Clear();
    out.SetPixelFormat(B == 1 ? pf1bit : (B == 4 ? pf4bit : pf8bit));
    out.SetColorTable(list);
    out.SetSize(w, h);
    // Whole rows packed at once: 8, 2 or 1 pixels a byte.
    const int perByte = 8 / B;
    for (int y = 0; y < h; ++y) {
        uint8_t* d = out.ScanLine(y);
        const uint8_t* index = indices.data() + size_t(y) * size_t(w);
        std::memset(d, 0, size_t(out.RowBytes()));
        for (int x = 0; x < w; ++x) d[x / perByte] |= uint8_t(index[x] << (B * (perByte - 1 - x % perByte)));
    }
    return true;
}

} // namespace

void TIconImage::UnpackPNG(TIconImage& target) const {
    Settle();
    CheckPngSides(data_);
    // Unpacked in place (to draw it, or as read), the image keeps what it was read with.
    if (&target == this && RawIsPNG()) target.KeepAsStored();
    QByteArray direct;
    if (StreamPng(data_, entry_.wBitCount, direct)) {
        TakeUnpacked(std::move(direct), target);
        return;
    }
    TPNGImage png;
    TSpanStream stream(data_);
    png.LoadFromStream(stream);
    UnpackPNG(png, target);
}

int TIconImage::UnpacksDirectlyTo(const QByteArray& bytes, int B) {
    // The header sits at a fixed place: width, height, depth, colour type, ..., interlace.
    if (bytes.size() < 33 || std::memcmp(bytes.constData() + 12, "IHDR", 4) != 0) return 0;
    const uint8_t* ihdr = BytesOf(bytes) + 16;
    const uint32_t w = GetU32BE(ihdr), h = GetU32BE(ihdr + 4);
    const uint8_t colorType = ihdr[9], interlace = ihdr[12];
    if (interlace != 0 || w == 0 || h == 0 ||
        !SaneSize(int(std::min<uint32_t>(w, INT32_MAX)), int(std::min<uint32_t>(h, INT32_MAX))))
        return 0;
    if (colorType == COLOR_RGBALPHA || colorType == COLOR_GRAYSCALEALPHA) return StaysAlpha32(B, nullptr) ? 32 : 0;
    // RGB stays 24 bits unless a colour key gives it alpha: any tRNS chunk, wherever it sits,
    // leaves the answer to the decoder.
    if (colorType != COLOR_RGB || !StaysRgb24(B)) return 0;
    const uint8_t* p = BytesOf(bytes);
    const uint64_t size = uint64_t(bytes.size());
    for (uint64_t at = 8; at + 8 <= size; at += 12 + uint64_t(GetU32BE(p + at))) {
        if (std::memcmp(p + at + 4, "tRNS", 4) == 0) return 0;
        if (std::memcmp(p + at + 4, "IEND", 4) == 0) break;
    }
    return 24;
}

const QByteArray* TIconImage::StoredPng(TStoredUse use, int depth) const {
    // Scanned bytes are not the image stored: that is the bitmap image made of them.
    if (pixelsNewer_ || ScannedWaiting()) return nullptr;
    // Waiting to be unpacked, the data are the bytes as read; once unpacked, the bytes read stay
    // beside their unpacking until a change drops them.
    const QByteArray& bytes = deferred_ ? data_ : stored_;
    if (bytes.size() < 33 || std::memcmp(bytes.constData(), PngSignature, 8) != 0 ||
        std::memcmp(bytes.constData() + 12, "IHDR", 4) != 0)
        return nullptr;
    if (depth != 0 && PngDepth(bytes) != depth) return nullptr;
    const uint8_t* p = BytesOf(bytes);
    // Every chunk whole up to the end chunk. A PNG file also needs every check sum right: bytes
    // that would fail to unpack are not passed on. An icon takes such bytes as held all the same
    // (they cannot be unpacked to be packed anew), and bytes the data are the unpacking of had
    // their sums checked by the decoder. A gamma chunk whose table changes samples makes the
    // picture shown differ from the samples other readers of a PNG file take. Any other kind is
    // passed on as it is: the bytes may hold more than the unpacked image (a palette's partial
    // alpha, 16-bit samples).
    const bool sums = use == TStoredUse::PngFile && (deferred_ || RawIsPNG());
    const uint64_t size = uint64_t(bytes.size());
    bool image = false;
    for (uint64_t at = 8; at + 12 <= size;) {
        const uint64_t length = GetU32BE(p + at);
        if (at + 12 + length > size) return nullptr;
        const uint8_t* type = p + at + 4;
        if (sums && uint32_t(crc32_z(0, type, size_t(length) + 4)) != GetU32BE(type + 4 + length)) return nullptr;
        if (std::memcmp(type, "IEND", 4) == 0) return &bytes;
        if (std::memcmp(type, "IDAT", 4) == 0) image = true;
        if (use == TStoredUse::PngFile && !image && std::memcmp(type, "gAMA", 4) == 0 && length >= 4) {
            TPNGImage gamma;
            gamma.BuildGammaTables(GetU32BE(type + 4));
            if (!pngcodec::IsPlainGamma(gamma.GammaTable)) return nullptr;
        }
        at += 12 + length;
    }
    return nullptr;
}

int TIconImage::PngDepth(const QByteArray& bytes) {
    if (bytes.size() < 33 || std::memcmp(bytes.constData() + 12, "IHDR", 4) != 0) return 0;
    const uint8_t* p = BytesOf(bytes);
    const uint8_t depth = p[24], colorType = p[25];
    if (colorType == COLOR_PALETTE) return depth;
    if (colorType == COLOR_RGBALPHA || colorType == COLOR_GRAYSCALEALPHA) return 32;
    // A colour key gives grey and RGB pictures alpha.
    const uint64_t size = uint64_t(bytes.size());
    for (uint64_t at = 8; at + 8 <= size; at += 12 + uint64_t(GetU32BE(p + at))) {
        if (std::memcmp(p + at + 4, "tRNS", 4) == 0) return 32;
        if (std::memcmp(p + at + 4, "IDAT", 4) == 0) break;
    }
    return colorType == COLOR_RGB ? 24 : std::min<int>(depth, 8);
}

bool TIconImage::StoredPicture32(TBitmap& picture) const {
    const QByteArray* stored = StoredPng();
    if (!stored) return false;
    TPNGImage png;
    TSpanStream stream(*stored);
    png.LoadFromStream(stream);
    // The decoder's 32-bit form: alpha samples, and a palette's or grey's partial alpha.
    TBitmap decoded;
    png.AssignToBitmapMask(&decoded, nullptr, 80);
    if (decoded.PixelFormat() != pf32bit) return false;
    picture.Swap(decoded);
    return true;
}

void TIconImage::TakeUnpacked(QByteArray data, TIconImage& target) const {
    target.DropPixelEdits();
    target.scanned_.clear();
    if (&target != this) {
        target.HotSpotX = HotSpotX;
        target.HotSpotY = HotSpotY;
        target.stored_.clear();
    }
    const TBitmapInfoHeader h = DecodeBitmapInfoHeader(BytesOf(data));
    const int w = h.biWidth, hgt = h.biHeight / 2;
    target.entry_ = TIconDirEntry{uint8_t(w > 255 ? 0 : w), uint8_t(hgt > 255 ? 0 : hgt), 0, 0, 1, h.biBitCount,
                                  uint32_t(data.size())};
    target.data_ = std::move(data);
    target.depth_ = 0;
    target.Packed = false;
}

void TIconImage::UnpackPNG(const TPNGImage& png, TIconImage& target) const {
    if (&target != this) target.DropPixelEdits();
    const int B = entry_.wBitCount;
    const TIconDirEntry myEntry = entry_;
    const int16_t hx = HotSpotX, hy = HotSpotY;

    QByteArray direct;
    if (UnpackDirectPng(png, B, direct)) {
        TakeUnpacked(std::move(direct), target);
        return;
    }

    TBitmap colour, masked, mask;
    MakeMono(mask);
    png.AssignToBitmapMask(&masked, &mask, 80);

    bool keepDepth = false;
    const TChunkIHDR* header = png.Header();
    // A palette whose pixels show partial alpha unpacks to 32 bits whatever the entry's bit
    // count: an 8-bit image with a mask would lose that alpha. As with alpha samples, only fully
    // transparent pixels are masked. The held colours are made only where they are taken.
    if (header && header->ColorType == COLOR_PALETTE && masked.PixelFormat() == pf32bit) {
        png.AssignToBitmapMask(&colour, &mask, 1);
    } else if (B == 1 || B == 4) {
        if (!IndexedFromPng(png, B, colour) && !ExactPalette(masked, B, colour)) {
            colour.Assign(masked);
            colour.SetPixelFormat(B == 1 ? pf1bit : pf4bit);
        }
    } else if (B == 8) {
        if (!IndexedFromPng(png, 8, colour)) {
            png.AssignTo(colour);
            if (colour.PixelFormat() != pf8bit && !ExactPalette(masked, 8, colour)) {
                colour.Assign(masked);
                colour.SetPixelFormat(pf8bit);
            }
        }
    } else {
        png.AssignTo(colour);
        if ((B == 24 || B == 16) && colour.PixelFormat() == pf32bit && !HasPartialAlphaLocal(colour)) {
            colour.SetPixelFormat(B == 24 ? pf24bit : pf15bit);
            keepDepth = B == 16;
        } else if (B == 16 && colour.PixelFormat() == pf24bit) {
            colour.SetPixelFormat(pf15bit);
            keepDepth = true;
        }
    }

    TIcon temp;
    if (keepDepth) temp.Images().AddBitmapKeepDepth(colour, &mask);
    else temp.Images().AddBitmap(colour, &mask, 0);
    const TIconImage& made = *temp.Images().Get(0);
    if (&target != this) {
        target.entry_ = myEntry;
        target.HotSpotX = hx;
        target.HotSpotY = hy;
        target.stored_.clear();
    }
    target.entry_ = made.entry_;
    target.data_ = made.data_;
    target.scanned_.clear();
    target.depth_ = 0;
    target.Packed = false;
}

void TIconImage::MakeScanned() {
    // What the raw scan made of the picture when it found it.
    TPNGImage png;
    TSpanStream stream(data_);
    png.LoadFromStream(stream);
    TBitmap colour, mask;
    png.AssignToBitmapMask(&colour, &mask, 80);
    TIcon made;
    made.Images().AddBitmap(colour, &mask, 80);
    TIconImage& image = *made.Images()[0];
    entry_ = image.entry_;
    data_ = std::move(image.data_);
    stored_.clear();
    depth_ = 0;
    Packed = false;
}

int TIconImage::ScannedDepth() const {
    // RGB with alpha is made 32 bits and RGB without a colour key 24 bits; the other kinds are
    // made once to see (a palette or grey with alpha takes 8 or 32 bits by the alpha its pixels
    // use), this image staying as it is.
    if (data_.size() >= 33 && std::memcmp(data_.constData() + 12, "IHDR", 4) == 0) {
        const uint8_t colorType = uint8_t(data_[25]);
        if (colorType == COLOR_RGBALPHA) return 32;
        if (colorType == COLOR_RGB) {
            bool key = false;
            const uint8_t* p = BytesOf(data_);
            const uint64_t size = uint64_t(data_.size());
            for (uint64_t at = 8; at + 8 <= size && !key; at += 12 + uint64_t(GetU32BE(p + at)))
                key = std::memcmp(p + at + 4, "tRNS", 4) == 0;
            if (!key) return 24;
        }
    }
    TFileIconImage made;
    AssignTo(made);
    made.Settle();
    return made.GetBitsPerPixel();
}

} // namespace glint
