// Icon images into bitmaps and back: decoding into colour, mask and flattened bitmaps, the
// AND/XOR drawing of the window system done on our own pixels, and PNG packing and unpacking.
#include "foundation/atypes.h"
#include "graphics/agrutil.h"
#include "graphics/agrutil_masks.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/aIconTools.h"
#include "iconformats/pngimage.h"
#include "iconformats/subIcon.h"
#include "platform/ColorMatch.h"
#include "platform/Endian.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include <algorithm>
#include <cstring>

namespace glint {

namespace {

// Where the parts of bitmap icon data lie.
struct TIconLayout {
    TDibHeaderInfo info;
    int width = 0;
    int height = 0; // half the stored height
    int depth = 0;
    uint64_t colourAt = 0, colourSize = 0, maskAt = 0, maskSize = 0;
};

// False when the header cannot be read; width or height may then still be 0.
bool ParseIconLayout(const QByteArray& data, TIconLayout& L) {
    if (data.size() < BitmapInfoHeaderSize) return false;
    const uint8_t* p = BytesOf(data);
    L.width = GetI32LE(p + 4);
    L.height = GetI32LE(p + 8) / 2;
    L.depth = int(std::min<uint32_t>(uint32_t(GetU16LE(p + 12)) * GetU16LE(p + 14), 255));
    if (L.width <= 0 || L.height <= 0) return false;
    try {
        L.info = ParseDibHeader(p, size_t(data.size()));
    } catch (const Exception&) {
        return false;
    }
    const auto comp = L.info.header.biCompression;
    if (comp != BI_RGB && comp != BI_BITFIELDS) return false;
    L.colourAt = L.info.bitsOffset;
    L.colourSize = L.info.PlainRowsSize(L.height);
    L.maskAt = L.colourAt + L.colourSize;
    L.maskSize = uint64_t(DibRowBytes(L.width, 1)) * uint64_t(L.height);
    return true;
}

bool SaneSize(int w, int h) { return w > 0 && h > 0 && w <= TBitmap::MaxSide && h <= TBitmap::MaxSide && int64_t(w) * h <= MaxDibPixels; }

TPixelFormat FormatOfDepth(int depth) {
    const TPixelFormat f = BitsToPixelFormat(depth);
    return f == pfDevice || f == pf15bit ? (depth == 16 ? pf15bit : pf24bit) : f;
}

void MakeMono(TBitmap& b) {
    b.Clear();
    b.SetPixelFormat(pf1bit);
    b.SetColorTable(DefaultColorTable(pf1bit));
}

// A bitmap of the format and size filled with the colour (the stand-in for data that could not
// be decoded).
void Fallback(TBitmap& b, TPixelFormat format, int w, int h, TColor background) {
    if (format == pf1bit) MakeMono(b);
    else {
        b.Clear();
        b.SetPixelFormat(format);
    }
    if (!SaneSize(w, h)) return;
    b.SetSize(w, h);
    const TColor fill = background == ColorNone ? 0 : ColorToRGB(background) & 0xFFFFFF;
    FillBitmap(b, format == pf32bit ? ColorToPixel(fill) : fill);
}

bool DecodeColour(const TIconLayout& L, const QByteArray& data, TBitmap& out) {
    if (L.colourAt > uint64_t(data.size()) || L.colourSize > uint64_t(data.size()) - L.colourAt) return false;
    try {
        DecodeDibPixels(L.info, BytesOf(data) + L.colourAt, size_t(L.colourSize), out, false, L.height);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

bool DecodeMask(const TIconLayout& L, const QByteArray& data, TBitmap& out) {
    if (L.maskAt > uint64_t(data.size()) || L.maskSize > uint64_t(data.size()) - L.maskAt) return false;
    if (!SaneSize(L.width, L.height)) return false;
    MakeMono(out);
    out.SetSize(L.width, L.height);
    std::memcpy(out.Bits(), BytesOf(data) + L.maskAt, size_t(L.maskSize));
    const int rest = L.width % 8;
    if (rest)
        for (int y = 0; y < L.height; ++y) {
            uint8_t* row = out.ScanLine(y);
            row[L.width / 8] &= uint8_t(0xFF00 >> rest);
        }
    return true;
}

bool MaskSet(const TBitmap& mask, int x, int y) { return GetStored(mask.ScanLine(y), x, pf1bit) != 0; }

// The nearest colour the bitmap's format can hold.
TColor NearestHeld(const TBitmap& b, TColor color) {
    TColorWriter writer(b);
    const uint32_t stored = writer.StoredFromColor(color);
    return SwapRB(StoredToBGRA(stored, b.PixelFormat(), b.ColorTable()) & 0xFFFFFF);
}

bool AnyMaskSet(const TBitmap& mask) {
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x)
            if (MaskSet(mask, x, y)) return true;
    return false;
}

bool HasPartialAlphaLocal(const TBitmap& b) {
    if (b.PixelFormat() != pf32bit) return false;
    for (int y = 0; y < b.Height(); ++y) {
        const uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < b.Width(); ++x)
            if (row[4 * x + 3] != 0 && row[4 * x + 3] != 255) return true;
    }
    return false;
}

// An 8-bit palette index that no pixel uses; when all 256 are used, the two nearest entries are
// merged (the rarer one's pixels take the other) and the freed index is returned.
int FreeIndexFor8Bit(TBitmap& b) {
    std::vector<int> count(256, 0);
    for (int y = 0; y < b.Height(); ++y) {
        const uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < b.Width(); ++x) ++count[row[x]];
    }
    for (int i = 0; i < 256; ++i)
        if (!count[size_t(i)]) return i;
    std::vector<uint32_t> table(b.ColorTable().begin(), b.ColorTable().end());
    table.resize(256, 0);
    int bi = 0, bj = 1;
    int64_t best = INT64_MAX;
    for (int i = 0; i < 256; ++i)
        for (int j = i + 1; j < 256; ++j) {
            const uint32_t a = table[size_t(i)], c = table[size_t(j)];
            int64_t d = 0;
            for (int k = 0; k < 3; ++k) {
                const int64_t e = int64_t((a >> (8 * k)) & 255) - int64_t((c >> (8 * k)) & 255);
                d += e * e;
            }
            if (d < best) {
                best = d;
                bi = i;
                bj = j;
            }
        }
    const int freed = count[size_t(bi)] > count[size_t(bj)] ? bj : bi;
    const int kept = freed == bi ? bj : bi;
    for (int y = 0; y < b.Height(); ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < b.Width(); ++x)
            if (row[x] == freed) row[x] = uint8_t(kept);
    }
    return freed;
}

// Palette index of a held pixel row of the PNG's decoded pixels.
int HeldIndex(const uint8_t* row, int x, int bits) {
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
    default: return row[x];
    }
}

// Icon data of a 32-bit image with its mask, or of a 24-bit image with an empty mask, written
// row by row from decoded PNG pixels, each byte once. 32 bits: colour rows as TPNGImage::AssignTo
// gives them, mask rows as TPNGImage::AssignToBitmapMask marks them (alpha below 80 for grey with
// alpha, alpha 0 otherwise). 24 bits: the held rows of a PNG without alpha, as the 24-bit bitmap
// AssignTo gives them and AddBitmap stores them.
class TIconRowWriter {
public:
    TIconRowWriter(int width, int height, int bits, uint8_t colorType, QByteArray& data)
        : w_(width), h_(height), bits_(bits), threshold_(colorType == COLOR_GRAYSCALEALPHA ? 80 : 1),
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
        const size_t stored = size_t(h_ - 1 - y);  // rows bottom-up
        uint8_t* c = colour_ + stored * colourRow_;
        uint8_t* m = mask_ + stored * maskRow_;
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
        // The mask a byte at a time; bits past the width and the row's padding stay clear.
        const int full = w_ / 8;
        for (int i = 0; i < full; ++i) {
            const uint8_t* a = alpha + 8 * i;
            unsigned b = 0;
            for (int k = 0; k < 8; ++k) b |= unsigned(a[k] < threshold_) << (7 - k);
            m[i] = uint8_t(b);
        }
        size_t done = size_t(full);
        if (w_ % 8) {
            unsigned b = 0;
            for (int x = 8 * full; x < w_; ++x) b |= unsigned(alpha[x] < threshold_) << (7 - (x & 7));
            m[done++] = uint8_t(b);
        }
        std::memset(m + done, 0, maskRow_ - done);
    }

    // Row y (from the top) of the image from the unfiltered 8-bit samples of an RGB (24 bits)
    // or RGBA (32 bits) row, the gamma table applied to the colour samples as the decoder does.
    void Samples(const uint8_t* s, int y, const std::array<uint8_t, 256>& g) {
        const size_t stored = size_t(h_ - 1 - y);  // rows bottom-up
        uint8_t* c = colour_ + stored * colourRow_;
        uint8_t* m = mask_ + stored * maskRow_;
        if (plain_ < 0) plain_ = IsIdentity(g);
        const bool plain = plain_ != 0;
        if (bits_ == 24) {
            if (plain)
                for (int x = 0; x < w_; ++x, s += 3, c += 3) {
                    c[0] = s[2];
                    c[1] = s[1];
                    c[2] = s[0];
                }
            else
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
            for (int x = 0; x < w_; ++x) {  // RGBA to BGRA a word at a time, so the loop vectorises
                const uint32_t v = GetU32LE(s + 4 * size_t(x));
                PutU32LE(c + 4 * size_t(x), (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16);
            }
        } else {
            for (int x = 0; x < w_; ++x) {
                const uint8_t* p = s + 4 * size_t(x);
                uint8_t* d = c + 4 * size_t(x);
                d[0] = g[p[2]];
                d[1] = g[p[1]];
                d[2] = g[p[0]];
                d[3] = p[3];
            }
        }
        const int full = w_ / 8;
        for (int i = 0; i < full; ++i) {
            const uint8_t* a = s + 32 * size_t(i) + 3;
            unsigned b = 0;
            for (int k = 0; k < 8; ++k) b |= unsigned(a[4 * k] < threshold_) << (7 - k);
            m[i] = uint8_t(b);
        }
        size_t done = size_t(full);
        if (w_ % 8) {
            unsigned b = 0;
            for (int x = 8 * full; x < w_; ++x) b |= unsigned(s[4 * size_t(x) + 3] < threshold_) << (7 - (x & 7));
            m[done++] = uint8_t(b);
        }
        std::memset(m + done, 0, maskRow_ - done);
    }

private:
    static bool IsIdentity(const std::array<uint8_t, 256>& g) {
        for (int i = 0; i < 256; ++i)
            if (g[size_t(i)] != i) return false;
        return true;
    }

    int w_, h_, bits_, threshold_;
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
    // An RGB image with a colour key (a tRNS chunk) has alpha after all: it takes the held rows.
    if (ihdr[8] == 8 && (colorType == COLOR_RGBALPHA || (colorType == COLOR_RGB && !ChunkBeforeImage(bytes, "tRNS")))) {
        // The samples as they are: no held row in between.
        png.SampleReceiver = [&](const uint8_t* samples, int y) {
            if (!writer) {
                const auto* trns = png.Chunks().ItemFromClass<TChunktRNS>();
                if (colorType == COLOR_RGB && trns && trns->HasColorKey) throw TNotStreamable();
                writer = std::make_unique<TIconRowWriter>(int(w), int(h), alpha ? 32 : 24, colorType, data);
            }
            writer->Samples(samples, y, png.GammaTable);
        };
    }
    png.RowReceiver = [&](const TPngPixels& row, int y) {
        if (!writer) {
            // An RGB image with a colour key has alpha after all.
            const int bits = DirectBits(B, row, nullptr);
            if (!bits) throw TNotStreamable();
            writer = std::make_unique<TIconRowWriter>(int(w), int(h), bits, colorType, data);
        }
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
    std::vector<uint8_t> indices(size_t(source.Width()) * size_t(source.Height()));
    std::vector<uint32_t> row(size_t(source.Width()));
    uint32_t last = 0xFFFFFFFF;
    size_t lastIndex = 0;
    for (int y = 0; y < source.Height(); ++y) {
        ReadRowBGRA(source, y, row.data());
        for (int x = 0; x < source.Width(); ++x) {
            const uint32_t c = row[size_t(x)] & 0xFFFFFF;
            if (c != last) {
                auto it = std::find(list.begin(), list.end(), c);
                if (it == list.end()) {
                    if (list.size() >= N) return false;
                    list.push_back(c);
                    it = list.end() - 1;
                }
                last = c;
                lastIndex = size_t(it - list.begin());
            }
            indices[size_t(y) * size_t(source.Width()) + size_t(x)] = uint8_t(lastIndex);
        }
    }
    list.resize(N, 0);
    out.Clear();
    out.SetPixelFormat(B == 1 ? pf1bit : (B == 4 ? pf4bit : pf8bit));
    out.SetColorTable(list);
    out.SetSize(source.Width(), source.Height());
    for (int y = 0; y < source.Height(); ++y) {
        uint8_t* d = out.ScanLine(y);
        for (int x = 0; x < source.Width(); ++x)
            PutStored(d, x, out.PixelFormat(), indices[size_t(y) * size_t(source.Width()) + size_t(x)]);
    }
    return true;
}

// AND then XOR of a colour and mask pair onto a bitmap at (x, y), in colours: mask black gives
// the colour, mask white the target XOR the colour. A 32-bit target keeps its alpha under
// transparent and inverting pixels and gets 255 under opaque ones.
void AndXorOnto(const TBitmap& colour, const TBitmap& mask, TBitmap& target, int x0, int y0) {
    const bool wide = target.PixelFormat() == pf32bit;
    TColorWriter writer(target);
    for (int y = 0; y < colour.Height(); ++y) {
        const int ty = y0 + y;
        if (ty < 0 || ty >= target.Height()) continue;
        uint8_t* trow = target.ScanLine(ty);
        for (int x = 0; x < colour.Width(); ++x) {
            const int tx = x0 + x;
            if (tx < 0 || tx >= target.Width()) continue;
            const uint32_t c = SwapRB(ReadColor(colour, x, y));
            const bool transparent = y < mask.Height() && x < mask.Width() && MaskSet(mask, x, y);
            if (wide) {
                uint8_t* p = trow + 4 * tx;
                const uint32_t d = GetU32LE(p);
                PutU32LE(p, transparent ? (d ^ c) : (c | 0xFF000000u));
            } else if (transparent) {
                if (c) {
                    const uint32_t d = StoredToBGRA(GetStored(trow, tx, target.PixelFormat()), target.PixelFormat(),
                                                    target.ColorTable());
                    PutStored(trow, tx, target.PixelFormat(), writer.StoredFromBGR((d ^ c) & 0xFFFFFF));
                }
            } else {
                PutStored(trow, tx, target.PixelFormat(), writer.StoredFromBGR(c));
            }
        }
    }
}

// A 32-bit image composited over the target at (x, y).
void BlendOnto(const TBitmap& image, TBitmap& target, int x0, int y0) {
    const bool wide = target.PixelFormat() == pf32bit;
    for (int y = 0; y < image.Height(); ++y) {
        const int ty = y0 + y;
        if (ty < 0 || ty >= target.Height()) continue;
        for (int x = 0; x < image.Width(); ++x) {
            const int tx = x0 + x;
            if (tx < 0 || tx >= target.Width()) continue;
            const uint32_t s = GetPixel32(image, x, y);
            if (wide) {
                SetPixel32(target, tx, ty, BlendPixelOver(s, GetPixel32(target, tx, ty)));
            } else {
                const uint32_t under = SwapRB(ReadColor(target, tx, ty)) | 0xFF000000u;
                WriteColor(target, tx, ty, SwapRB(BlendPixelOver(s, under) & 0xFFFFFF));
            }
        }
    }
}

void Underlay(TBitmap& image, TColor background) {
    const uint32_t under = ColorToOpaquePixel(ColorToRGB(background) & 0xFFFFFF);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) SetPixel32(image, x, y, BlendPixelOver(GetPixel32(image, x, y), under));
}

} // namespace

void TSubIcon::Render(TBitmap* flattened, TBitmap* colour, TColor background, TBitmap* mask) const {
    if (!HasData()) {
        for (TBitmap* b : {flattened, colour, mask})
            if (b) b->SetSize(0, 0);
        return;
    }
    if (IsPNG()) {
        TSubIcon unpacked;
        UnpackPNG(unpacked);
        unpacked.Render(flattened, colour, background, mask);
        return;
    }
    if (!flattened && !colour && !mask) return;

    TIconLayout L;
    const bool parsed = ParseIconLayout(data_, L);
    if (L.width <= 0 || L.height <= 0) {
        for (TBitmap* b : {flattened, colour}) {
            if (!b) continue;
            b->Clear();
            b->SetPixelFormat(pf24bit);
        }
        if (mask) MakeMono(*mask);
        return;
    }
    const TPixelFormat depthFormat = FormatOfDepth(L.depth);
    auto colourOrFallback = [&](TBitmap& b) {
        if (!parsed || !DecodeColour(L, data_, b)) Fallback(b, depthFormat, L.width, L.height, background);
    };
    auto maskOrFallback = [&](TBitmap& b) {
        if (!parsed || !DecodeMask(L, data_, b)) Fallback(b, pf1bit, L.width, L.height, background);
    };

    if (colour) colourOrFallback(*colour);
    if (flattened) {
        colourOrFallback(*flattened);
        if (flattened->PixelFormat() == pf32bit) {
            if (background != ColorNone) Underlay(*flattened, background);
        } else {
            const TColor bg = background == ColorNone ? 0 : ColorToRGB(background) & 0xFFFFFF;
            const TColor fill = L.depth == 1 && bg != 0 ? clWhite : NearestHeld(*flattened, bg);
            TBitmap m;
            maskOrFallback(m);
            const int w = std::min(flattened->Width(), m.Width()), h = std::min(flattened->Height(), m.Height());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (!MaskSet(m, x, y)) continue;
                    const bool inverting = ReadColor(*flattened, x, y) == clWhite;
                    WriteColor(*flattened, x, y, inverting ? fill ^ 0xFFFFFF : fill);
                }
        }
    }
    if (mask) maskOrFallback(*mask);
}

void TSubIcon::AssignTo(TBitmap& bitmap) const {
    if (GetBitsPerPixel() == 32 || (IsPNG() && HasData())) {
        TBitmap colour, mask;
        Render(nullptr, &colour, 0, &mask);
        if (colour.PixelFormat() == pf32bit) {
            bitmap.Assign(colour);
            return;
        }
    }
    const int w = GetWidth(), h = GetHeight();
    bitmap.Clear();
    if (!HasData() || !SaneSize(w, h)) return;
    bitmap.SetPixelFormat(FormatOfDepth(GetBitsPerPixel()));
    bitmap.SetSize(w, h);
    DrawSubIconOnBitmap(this, &bitmap, 0, 0);
}

std::unique_ptr<THiResIcon> TSubIcon::CreateHiResIcon() const {
    auto image = std::make_unique<TBitmap>();
    TBitmap colour, mask;
    Render(nullptr, &colour, 0, &mask);
    if (colour.PixelFormat() == pf32bit) image->Assign(colour);
    else ImageMaskToBitmap32(colour, &mask, *image);
    return std::make_unique<THiResIcon>(std::move(image));
}

void TSubIcon::Draw(TCanvas& canvas, int x, int y) const { DrawSubIcon(canvas, x, y, ColorNone, *this); }

void DrawSubIconOnBitmap(const TSubIcon* image, TBitmap* bitmap, int x, int y) {
    if (!image || !bitmap || !image->HasData()) return;
    TBitmap colour, mask;
    image->Render(nullptr, &colour, ColorNone, &mask);
    if (colour.PixelFormat() == pf32bit) BlendOnto(colour, *bitmap, x, y);
    else AndXorOnto(colour, mask, *bitmap, x, y);
}

void DrawSubIcon(TCanvas& canvas, int x, int y, TColor background, const TSubIcon& image) {
    if (!image.HasData()) return;
    TBitmap colour, mask;
    image.Render(nullptr, &colour, ColorNone, &mask);
    if (colour.PixelFormat() == pf32bit) {
        if (background != ColorNone) Underlay(colour, background);
        BlendOnto(colour, canvas.Bitmap(), x, y);
    } else {
        AndXorOnto(colour, mask, canvas.Bitmap(), x, y);
    }
}

// ---- PNG packing ----

void TSubIcon::AssignToPNG(TPNGImage& png) const {
    if (IsPNG()) {
        TSubIcon unpacked;
        UnpackPNG(unpacked);
        unpacked.AssignToPNG(png);
        return;
    }
    TBitmap colour, mask;
    Render(nullptr, &colour, 0, &mask);
    if (colour.PixelFormat() == pf32bit || !AnyMaskSet(mask)) {
        png.Assign(colour);
        return;
    }
    const TPixelFormat f = colour.PixelFormat();
    if (f == pf8bit) {
        const int index = FreeIndexFor8Bit(colour);
        std::vector<uint32_t> table(colour.ColorTable().begin(), colour.ColorTable().end());
        if (table.size() <= size_t(index)) table.resize(size_t(index) + 1, 0);
        colour.SetColorTable(table);
        for (int y = 0; y < colour.Height(); ++y) {
            uint8_t* row = colour.ScanLine(y);
            for (int x = 0; x < colour.Width(); ++x)
                if (MaskSet(mask, x, y)) row[x] = uint8_t(index);
        }
        png.AssignWithTransparentIndex(colour, index);
        return;
    }
    if (f == pf1bit || f == pf4bit) {
        // Own palette and indices kept: transparent pixels take index N + their index, a copy of
        // the palette made fully transparent, so inverting pixels survive too.
        const int N = f == pf1bit ? 2 : 16;
        std::vector<uint32_t> table(colour.ColorTable().begin(), colour.ColorTable().end());
        table.resize(size_t(N), 0);
        std::vector<uint32_t> doubled(table);
        doubled.insert(doubled.end(), table.begin(), table.end());
        TBitmap b8;
        b8.SetPixelFormat(pf8bit);
        b8.SetColorTable(doubled);
        b8.SetSize(colour.Width(), colour.Height());
        for (int y = 0; y < colour.Height(); ++y) {
            const uint8_t* src = colour.ScanLine(y);
            uint8_t* d = b8.ScanLine(y);
            for (int x = 0; x < colour.Width(); ++x)
                d[x] = uint8_t(GetStored(src, x, f) + (MaskSet(mask, x, y) ? uint32_t(N) : 0));
        }
        png.Assign(b8);
        auto trns = std::make_unique<TChunktRNS>(png);
        for (int i = 0; i < 2 * N; ++i) trns->PaletteAlpha[size_t(i)] = i < N ? 255 : 0;
        trns->Count = 2 * N;
        png.Chunks().Insert(2, std::move(trns));
        return;
    }
    TBitmap b32;
    ImageMaskToBitmap32(colour, &mask, b32);
    png.Assign(b32);
}

void TSubIcon::PackPNG(TSubIcon& target) const {
    if (IsPNG() && &target == this) {
        target.Packed = true;
        return;
    }
    QByteArray bytes;
    if (HasData()) {
        TPNGImage png;
        AssignToPNG(png);
        TMemoryStream stream;
        png.SaveToStream(stream);
        bytes = stream.TakeBytes();
    }
    if (&target != this) {
        target.entry_ = entry_;
        target.HotSpotX = HotSpotX;
        target.HotSpotY = HotSpotY;
        target.depth_ = 0;
    }
    target.SetData(std::move(bytes));
    target.Packed = true;
}

void TSubIcon::UnpackPNG(TSubIcon& target) const {
    CheckPngSides(data_);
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

void TSubIcon::TakeUnpacked(QByteArray data, TSubIcon& target) const {
    if (&target != this) {
        target.HotSpotX = HotSpotX;
        target.HotSpotY = HotSpotY;
    }
    const TBitmapInfoHeader h = DecodeBitmapInfoHeader(BytesOf(data));
    const int w = h.biWidth, hgt = h.biHeight / 2;
    target.entry_ = TIconDirEntry{uint8_t(w > 255 ? 0 : w), uint8_t(hgt > 255 ? 0 : hgt), 0, 0, 1, h.biBitCount,
                                  uint32_t(data.size())};
    target.data_ = std::move(data);
    target.depth_ = 0;
    target.Packed = false;
}

void TSubIcon::UnpackPNG(const TPNGImage& png, TSubIcon& target) const {
    const int B = entry_.wBitCount;
    const TIconDirEntry myEntry = entry_;
    const int16_t hx = HotSpotX, hy = HotSpotY;

    QByteArray direct;
    if (UnpackDirectPng(png, B, direct)) {
        TakeUnpacked(std::move(direct), target);
        return;
    }

    TBitmap colour, masked, mask;
    png.AssignTo(colour);
    MakeMono(mask);
    png.AssignToBitmapMask(&masked, &mask, 80);

    bool keepDepth = false;
    if (B == 1 || B == 4) {
        if (!IndexedFromPng(png, B, colour) && !ExactPalette(masked, B, colour)) {
            colour.Assign(masked);
            colour.SetPixelFormat(B == 1 ? pf1bit : pf4bit);
        }
    } else if (B == 8) {
        if (!IndexedFromPng(png, 8, colour) && colour.PixelFormat() != pf8bit && !ExactPalette(masked, 8, colour)) {
            colour.Assign(masked);
            colour.SetPixelFormat(pf8bit);
        }
    } else if ((B == 24 || B == 16) && colour.PixelFormat() == pf32bit && !HasPartialAlphaLocal(colour)) {
        colour.SetPixelFormat(B == 24 ? pf24bit : pf15bit);
        keepDepth = B == 16;
    } else if (B == 16 && colour.PixelFormat() == pf24bit) {
        colour.SetPixelFormat(pf15bit);
        keepDepth = true;
    }

    TAdvancedIcon temp;
    if (keepDepth) temp.Images().AddBitmapKeepDepth(colour, &mask);
    else temp.Images().AddBitmap(colour, &mask, 0);
    const TSubIcon& made = *temp.Images().Get(0);
    if (&target != this) {
        target.entry_ = myEntry;
        target.HotSpotX = hx;
        target.HotSpotY = hy;
    }
    target.entry_ = made.entry_;
    target.data_ = made.data_;
    target.depth_ = 0;
    target.Packed = false;
}

void StretchDrawSubIcon(TCanvas& canvas, int x, int y, TColor background, const TSubIcon& image, int width, int height) {
    TBitmap colour;
    image.Render(nullptr, &colour, 0, nullptr);
    if (colour.PixelFormat() != pf32bit || colour.Empty()) return;
    Underlay(colour, background == ColorNone ? 0 : background);
    TBitmap flat;
    flat.Assign(colour);
    flat.SetPixelFormat(pf24bit);
    canvas.StretchDraw(TRect{x, y, x + width, y + height}, flat);
}

void DrawBestImageToPicture(TBitmapFix32& picture, const TAdvancedIcon& icon, int width, int height, int depth,
                            TColor background) {
    const TSubIcon* image = icon.GetBestImage(width, height, depth);
    TBitmap& out = picture.Bitmap();
    out.Clear();
    out.SetPixelFormat(pf24bit);
    if (!image || !image->HasData()) return;
    const int w = image->GetWidth(), h = image->GetHeight();
    if (!SaneSize(w, h)) return;
    out.SetSize(w, h);
    FillBitmap(out, background == ColorNone ? 0 : ColorToRGB(background) & 0xFFFFFF);
    TCanvas canvas(out);
    DrawSubIcon(canvas, 0, 0, background, *image);
}

} // namespace glint
