// TPNGImage and bitmaps: encoding a bitmap, decoding into one, and the colour-plus-mask form the
// icon model works with.
#include "foundation/valuelists.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_palette.h"
#include "graphics/resampling.h"
#include "iconformats/pngcodec.h"
#include "iconformats/pngimage.h"
#include "iconformats/pnglang.h"
#include "platform/colormatch.h"
#include "platform/paintcanvas.h"
#include "platform/bitmap.h"
#include <algorithm>
#include <array>
#include <cstring>

namespace glint {

namespace {

// Carries pictures between TBitmap and the chunks of a TPNGImage. Assign builds a chunk list from
// a bitmap, with the pixels held in the header chunk; AssignTo and AssignToBitmapMask read those
// held pixels back, the latter also filling a mask through MaskWriter, and Draw puts them onto a
// canvas. Transparency has two sources, the header's alpha plane and, for palette images, the
// per-index alpha of a tRNS chunk, so the reading methods must mind both. The reading methods
// depend on the header being the first chunk and on its pixels having been kept.
int HeldIndex(const uint8_t* row, int x, int bits) {
    switch (bits) {
    // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 shifted right by 5.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    // Even pixels take the high half of the byte, odd ones the low half: x = 5 is the low half of
    // byte 2.
    case 4: return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
    default: return row[x];
    }
}

// AssignTo copies held rows byte for byte, so the format chosen here must pack its pixels just as
// the held depth does.
TPixelFormat FormatOfHeld(int bits) {
    switch (bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    default: return pf24bit;
    }
}

[[noreturn]] void RefuseToBitmap() {
    throw EConvertError(QStringLiteral("Cannot assign a TPNGImage to a TBitmap"));
}

// Makes bitmap an empty bitmap of the format without converting what it held; the palette stays.
void Reformat(TBitmap& bitmap, TPixelFormat format, int width, int height) {
    bitmap.SetSize(0, 0);
    bitmap.SetPixelFormat(format);
    bitmap.SetSize(width, height);
}

// Writes a mask in whatever pixel format the caller's bitmap has, with the stored values of white
// and black looked up once in the constructor. A null mask turns the methods into no-ops, so
// callers need not test for it. It does not own the mask, which must outlive it and keep its size
// and format while rows are written.
struct MaskWriter {
    TBitmap* mask;
    TPixelFormat format = pfDevice;
    uint32_t white = 0, black = 0;
    MaskWriter(TBitmap* m, int width, int height) : mask(m) {
        if (!mask) return;
        mask->SetSize(width, height);
        format = mask->PixelFormat();
        TColorWriter writer(*mask);
        white = writer.StoredFromColor(clWhite);
        black = writer.StoredFromColor(clBlack);
    }
    void Put(int x, int y, bool transparent) {
        if (!mask) return;
        // The row of the last pixel is kept: pixels come row by row.
        if (y != rowY) {
            row = mask->ScanLine(y);
            rowY = y;
        }
        const uint32_t value = transparent ? white : black;
        if (format == pf1bit) {
            const uint8_t bit = uint8_t(0x80 >> (x & 7));
            // For one bit per pixel the stored value's low bit decides, so a mask whose colour
            // table has white at 0 gets cleared bits for transparent pixels.
            if (value & 1) row[x >> 3] |= bit;
            else row[x >> 3] &= uint8_t(~bit);
        } else {
            PutStored(row, x, format, value);
        }
    }
    // Row y of the mask from one flag a pixel (non-zero: transparent), as Put would write it.
    void PutRow(int y, const uint8_t* transparent, int width) {
        if (!mask) return;
        int x = 0;
        if (format == pf1bit) {
            // Eight pixels a byte; the bits of a last part byte are left to Put.
            uint8_t* r = mask->ScanLine(y);
            const unsigned set = white & 1, clear = black & 1;
            // With a width of 20 this loop writes bytes 0 and 1, and pixels 16 to 19 go through
            // Put, which leaves the other four bits of byte 2 as they were.
            for (; x + 8 <= width; x += 8) {
                unsigned b = 0;
                // The first flag lands in bit 7. With white stored as 1 and black as 0, flags
                // 1,0,0,0,0,0,0,1 give 0x81.
                for (int k = 0; k < 8; ++k) b |= (transparent[x + k] ? set : clear) << (7 - k);
                r[x >> 3] = uint8_t(b);
            }
        }
        for (; x < width; ++x) Put(x, y, transparent[x] != 0);
    }
    uint8_t* row = nullptr;
    // No row has number -1, so the first Put fetches its row pointer.
    int rowY = -1;
    // All opaque.
    void FillBlack() {
        if (mask) FillBitmap(*mask, clBlack);
    }
};

} // namespace

// Replaces the whole chunk list, so chunk pointers taken earlier are dead afterwards. The order
// built is IHDR, PLTE for fewer than 16 bits per pixel, IDAT, IEND: Header() wants the header
// first, and AssignWithTransparentIndex counts on PLTE at position 1. A bitmap without pixels
// still gets its chunks.
void TPNGImage::Assign(const TBitmap& source) {
    chunks_.Clear();
    InitializeGamma();
    InterlaceMethod = 0;
    const int w = source.Width(), h = source.Height();
    // A device bitmap's fourth byte carries no meaning: it is written as RGB.
    const int bpp = source.PixelFormat() == pfDevice ? 24 : source.BitsPerPixel();

    auto header = std::make_unique<TChunkIHDR>(*this);
    header->Width = uint32_t(w);
    header->Height = uint32_t(h);
    if (bpp < 16) {
        header->BitDepth = uint8_t(bpp);
        header->ColorType = COLOR_PALETTE;
    } else {
        header->BitDepth = 8;
        header->ColorType = bpp == 32 ? COLOR_RGBALPHA : COLOR_RGB;
    }
    // The storage is laid out from the header's fields, so size, depth and colour type must be set
    // before this call.
    header->PrepareImageData();
    // The reference stays good after the move below: the chunk itself does not move, just the
    // pointer that owns it.
    TPngPixels& px = header->Pixels();
    chunks_.Add(std::move(header));

    if (bpp < 16) {
        const auto table = source.ColorTable();
        // The palette is always filled to its full size. A 4-bit bitmap with 10 colours gets black
        // in entries 10 to 15, and the top byte of an entry is dropped.
        for (int i = 0; i < (1 << bpp); ++i)
            px.colorTable[size_t(i)] = size_t(i) < table.size() ? table[size_t(i)] & 0xFFFFFF : 0;
        auto plte = std::make_unique<TChunkPLTE>(*this);
        plte->SetCount(1 << bpp);
        chunks_.Add(std::move(plte));
    }
    if (w > 0 && h > 0) {
        std::vector<uint32_t> line(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = source.ScanLine(y);
            uint8_t* dst = px.Row(y);
            if (source.PixelFormat() == pfDevice) {
                for (int x = 0; x < w; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
            } else if (bpp < 16 || bpp == 24) {
                // Both sides number rows from the top and pack pixels alike, so a row can be
                // copied whole; the smaller row size guards against reading or writing past either
                // one.
                std::memcpy(dst, src, size_t(std::min(px.rowBytes, source.RowBytes())));
            } else if (bpp == 32) {
                uint8_t* alpha = px.AlphaRow(y);
                for (int x = 0; x < w; ++x) {
                    std::memcpy(dst + 3 * x, src + 4 * x, 3);
                    alpha[x] = src[4 * x + 3];
                }
            } else {
                // The depths left over, such as 16 bits, are first widened to one word per pixel
                // with blue in the low byte, then stored as three bytes.
                ReadRowBGRA(source, y, line.data());
                for (int x = 0; x < w; ++x) {
                    dst[3 * x] = uint8_t(line[size_t(x)]);
                    dst[3 * x + 1] = uint8_t(line[size_t(x)] >> 8);
                    dst[3 * x + 2] = uint8_t(line[size_t(x)] >> 16);
                }
            }
        }
    }
    // No data is put into this chunk: it encodes the header's pixels when the image is saved, so
    // changes made to them before that are written too.
    chunks_.Add(std::make_unique<TChunkIDAT>(*this));
    chunks_.Add(std::make_unique<TChunkIEND>(*this));
}

// An index outside the palette, or a bitmap that did not become a palette image, leaves the result
// as plain Assign made it, without an error. For index 5, entries 0 to 4 get alpha 255, entry 5
// gets 0 and the count is 6; the PNG format takes palette entries beyond the tRNS data as opaque.
void TPNGImage::AssignWithTransparentIndex(const TBitmap& source, int index) {
    Assign(source);
    TChunkIHDR* h = Header();
    if (!h || h->ColorType != COLOR_PALETTE || index < 0 || index >= (1 << h->BitDepth)) return;
    auto trns = std::make_unique<TChunktRNS>(*this);
    for (int i = 0; i < index; ++i) trns->PaletteAlpha[size_t(i)] = 255;
    trns->PaletteAlpha[size_t(index)] = 0;
    trns->Count = index + 1;
    // Between PLTE and IDAT, where the format wants it.
    chunks_.Insert(2, std::move(trns));
}

// With an alpha plane the result is 32-bit; otherwise the rows are copied at the held depth. A
// palette image without a plane takes the second way, where its tRNS alpha can affect 8-bit
// indices but is not carried over as alpha.
void TPNGImage::AssignTo(TBitmap& dest) const {
    TChunkIHDR* h = Header();
    if (!h) RefuseToBitmap();
    const TPngPixels& px = h->Pixels();
    const int w = px.width, hgt = px.height;

    if (!px.alpha.empty()) {  // alpha samples, or a colour key of a grey or RGB image
        Reformat(dest, pf32bit, w, hgt);
        for (int y = 0; y < hgt; ++y) {
            const uint8_t* src = px.Row(y);
            const uint8_t* alpha = px.AlphaRow(y);
            uint8_t* d = dest.ScanLine(y);
            if (px.bitsPerPixel == 24) { // one word a pixel, so the loop vectorises
                for (int x = 0; x < w; ++x, d += 4) {
                    const uint8_t* s = src + 3 * x;
                    // On a little-endian machine the word lands as blue, green, red, alpha: bytes
                    // 10, 20, 30 with alpha 40 make 0x281E140A.
                    const uint32_t v = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(alpha[x]) << 24;
                    std::memcpy(d, &v, 4);
                }
                continue;
            }
            for (int x = 0; x < w; ++x, d += 4) {
                const uint32_t c = px.colorTable[size_t(HeldIndex(src, x, px.bitsPerPixel))];
                d[0] = uint8_t(c);
                d[1] = uint8_t(c >> 8);
                d[2] = uint8_t(c >> 16);
                d[3] = alpha[x];
            }
        }
        return;
    }

    const TPixelFormat format = FormatOfHeld(px.bitsPerPixel);
    if (format == pf1bit) dest.Clear();  // starts from the black-and-white table
    Reformat(dest, format, w, hgt);
    if (format != pf24bit) {
        // Grey images use the full table for their depth, 16 entries at 4 bits, while a palette
        // image takes the count of its PLTE chunk, so the bitmap gets no entries the file did not
        // have.
        size_t count = size_t(1) << px.bitsPerPixel;
        if (h->ColorType == COLOR_PALETTE)
            if (const auto* plte = chunks_.ItemFromClass<TChunkPLTE>()) count = size_t(plte->Count());
        dest.SetColorTable(std::span<const uint32_t>(px.colorTable.data(), count));
    }
    const TChunktRNS* trns = h->ColorType == COLOR_PALETTE ? chunks_.ItemFromClass<TChunktRNS>() : nullptr;
    // 8 bits: an index whose alpha is below 80 becomes index 0, through a table of what each
    // index becomes.
    std::array<uint8_t, 256> become{};
    // Only an 8-bit row can be remapped a byte at a time like this; 1-bit and 4-bit rows keep
    // their indices.
    const bool clearing = trns && format == pf8bit;
    if (clearing)
        for (int i = 0; i < 256; ++i) become[size_t(i)] = trns->PaletteAlpha[size_t(i)] < 80 ? 0 : uint8_t(i);
    for (int y = 0; y < hgt; ++y) {
        uint8_t* d = dest.ScanLine(y);
        std::memcpy(d, px.Row(y), size_t(std::min(px.rowBytes, dest.RowBytes())));
        if (clearing)
            for (int x = 0; x < w; ++x) d[x] = become[d[x]];
    }
}

// A null bitmap makes this do nothing, even to the mask; a missing header raises EConvertError.
// The threshold decides for palette images and for grey-with-alpha images whose alpha is 0 or 255
// throughout. Grey images with soft edges and the remaining colour types mask just the pixels
// whose alpha is 0.
void TPNGImage::AssignToBitmapMask(TBitmap* bitmap, TBitmap* mask, int threshold) const {
    if (!bitmap) return;
    TChunkIHDR* h = Header();
    if (!h) RefuseToBitmap();
    const TPngPixels& px = h->Pixels();
    const int w = px.width, hgt = px.height;

    if (h->ColorType == COLOR_GRAYSCALEALPHA) {
        MaskWriter m(mask, w, hgt);
        // Soft edges are kept as the same picture in RGBA keeps them: 32 bits with the alpha, a
        // fully transparent pixel cleared and masked.
        bool partial = false;
        for (int y = 0; y < hgt && !partial; ++y) {
            const uint8_t* alpha = px.AlphaRow(y);
            // One alpha value strictly between 0 and 255 is enough to choose the 32-bit form, so
            // the scan stops there.
            for (int x = 0; x < w && !partial; ++x) partial = alpha[x] > 0 && alpha[x] < 255;
        }
        if (partial) {
            Reformat(*bitmap, pf32bit, w, hgt);
            for (int y = 0; y < hgt; ++y) {
                const uint8_t* src = px.Row(y);
                const uint8_t* alpha = px.AlphaRow(y);
                uint8_t* d = bitmap->ScanLine(y);
                for (int x = 0; x < w; ++x, d += 4) {
                    const bool transparent = alpha[x] == 0;
                    // The held row is read as one byte per pixel, and the entry's low byte stands
                    // for all three channels of a grey.
                    const uint8_t grey = transparent ? 0 : uint8_t(px.colorTable[src[x]]);
                    d[0] = d[1] = d[2] = grey;
                    d[3] = alpha[x];
                    m.Put(x, y, transparent);
                }
            }
            return;
        }
        Reformat(*bitmap, pf8bit, w, hgt);
        std::vector<uint32_t> greys(256);
        // Entry i is the grey of value i, so the loop below can store a grey value directly as its
        // index: 200 shows as 0xC8C8C8.
        for (uint32_t i = 0; i < 256; ++i) greys[i] = i | i << 8 | i << 16;
        bitmap->SetColorTable(greys);
        for (int y = 0; y < hgt; ++y) {
            const uint8_t* src = px.Row(y);
            const uint8_t* alpha = px.AlphaRow(y);
            uint8_t* d = bitmap->ScanLine(y);
            for (int x = 0; x < w; ++x) {
                // Alpha here is either 0 or 255, so any threshold from 1 to 255 marks the same
                // pixels; 0 marks none.
                const bool transparent = alpha[x] < threshold;
                d[x] = transparent ? 0 : uint8_t(px.colorTable[src[x]]);
                m.Put(x, y, transparent);
            }
        }
        return;
    }

    if (h->ColorType == COLOR_PALETTE) {
        // Without a mask of the caller's, one of our own tells which pixels take black.
        TBitmap ownMask;
        // The mask's format must be settled before MaskWriter is built, since the writer reads it
        // once. The mask is needed even when the caller wants none, because the search for a black
        // entry further down works from it.
        if (!mask) MakeMonoBitmap(&ownMask);
        TBitmap& maskOut = mask ? *mask : ownMask;
        MaskWriter m(&maskOut, w, hgt);
        const auto* plte = chunks_.ItemFromClass<TChunkPLTE>();
        const auto* trns = chunks_.ItemFromClass<TChunktRNS>();
        auto alphaOf = [&](int index) { return trns ? int(trns->PaletteAlpha[size_t(index)]) : 255; };
        // The indices of row y, one byte each.
        std::vector<uint8_t> indexRow(size_t(std::max(w, 0)));
        // The pointer may lead to the shared indexRow, which the next call overwrites, so finish
        // one row before asking for another.
        auto indicesOf = [&](int y) -> const uint8_t* {
            const uint8_t* src = px.Row(y);
            if (px.bitsPerPixel == 8) return src;
            for (int x = 0; x < w; ++x) indexRow[size_t(x)] = uint8_t(HeldIndex(src, x, px.bitsPerPixel));
            return indexRow.data();
        };
        std::array<uint8_t, 256> isPartial{};
        // Marks the indices with partial alpha. The scan below looks at the pixels, so such an
        // entry that no pixel uses does not force 32 bits.
        for (int i = 0; i < 256; ++i) isPartial[size_t(i)] = alphaOf(i) > 0 && alphaOf(i) < 255;

        bool partial = false;
        for (int y = 0; y < hgt && !partial; ++y) {
            const uint8_t* index = indicesOf(y);
            uint8_t any = 0;
            for (int x = 0; x < w; ++x) any |= isPartial[index[x]];
            partial = any != 0;
        }
        if (partial) {
            Reformat(*bitmap, pf32bit, w, hgt);
            // The held colour table is what the palette chunk answers for the indices it has.
            const int count = plte ? plte->Count() : 0;
            // Each index's pixel, looked up once.
            std::array<uint32_t, 256> pixel{};
            // Colour 0x102030 with alpha 128 becomes 0x80102030. Unlike the grey and RGBA cases, a
            // fully transparent pixel keeps its palette colour here.
            for (int i = 0; i < std::min(count, 256); ++i)
                pixel[size_t(i)] = (px.colorTable[size_t(i)] & 0xFFFFFFu) | uint32_t(alphaOf(i)) << 24;
            // The bitmap has already been reformatted when this is thrown, so its former picture
            // is gone.
            if (!plte && w > 0 && hgt > 0) throw EPngError(QString::fromLatin1(pnglang::EPNGUnknownPalEntryText));
            const int limit = threshold;
            std::vector<uint8_t> flags(size_t(std::max(w, 0)));
            for (int y = 0; y < hgt; ++y) {
                const uint8_t* indices = indicesOf(y);
                // An index past the palette's end is damage: the palette raises its error.
                uint8_t top = 0;
                for (int x = 0; x < w; ++x) top = std::max(top, indices[x]);
                // The palette exists at this point: a missing one was refused above whenever there
                // are pixels. With 16 entries, a highest index of 16 raises the error before the
                // row is written.
                if (w > 0 && top >= count) plte->Item(top);
                uint8_t* d = bitmap->ScanLine(y);
                for (int x = 0; x < w; ++x) {
                    const uint32_t v = pixel[indices[x]];
                    std::memcpy(d + 4 * size_t(x), &v, 4);
                    flags[size_t(x)] = uint8_t(int(v >> 24) < limit);
                }
                m.PutRow(y, flags.data(), w);
            }
            return;
        }

        Reformat(*bitmap, pf8bit, w, hgt);
        int black = -1;
        if (plte) {
            bitmap->SetColorTable(px.colorTable);
            // The search covers all 256 entries, as the bitmap has just been given the whole
            // table, so a zero entry beyond the palette chunk's count serves as black too.
            for (int i = 0; i < 256 && black < 0; ++i)
                if ((px.colorTable[size_t(i)] & 0xFFFFFF) == 0) black = i;
        }
        // Per index: transparent or not, and the index the pixel is stored with.
        std::array<uint8_t, 256> isTransparent{}, stored{};
        for (int i = 0; i < 256; ++i) {
            isTransparent[size_t(i)] = alphaOf(i) < threshold;
            // With black at 0 and index 5 transparent, pixels of index 5 are stored as 0, and the
            // mask tells them from opaque black ones. Without a black entry they keep their index
            // until the step after the loop.
            stored[size_t(i)] = uint8_t(isTransparent[size_t(i)] && black >= 0 ? black : i);
        }
        bool anyTransparent = false;
        std::vector<uint8_t> flags(size_t(std::max(w, 0)));
        for (int y = 0; y < hgt; ++y) {
            const uint8_t* index = indicesOf(y);
            uint8_t* d = bitmap->ScanLine(y);
            uint8_t any = 0;
            for (int x = 0; x < w; ++x) {
                const uint8_t t = isTransparent[index[x]];
                any |= t;
                flags[size_t(x)] = t;
                d[x] = stored[index[x]];
            }
            anyTransparent |= any != 0;
            m.PutRow(y, flags.data(), w);
        }
        // Must come after the row loop, because the entry search and the final recolouring both
        // read the finished mask.
        if (anyTransparent && black < 0) {
            // No black entry for the transparent pixels: an entry no shown pixel uses takes it. A
            // transparent pixel's own entry is such an entry, so no shown colour changes.
            const int slot = plte ? FreeEntryForMask(*bitmap, maskOut) : -1;
            if (slot >= 0) {
                SetPaletteEntry(*bitmap, slot, clBlack);
            } else {
                // No palette to go by: reduced to make room for black.
                TBitmap rgb;
                // The reduction reads from a 24-bit copy because the bitmap itself receives the
                // result.
                rgb.Assign(*bitmap);
                rgb.SetPixelFormat(pf24bit);
                ReduceColorsToPalette(rgb, *bitmap, true, false, nullptr, nullptr, 255, 0, 0);
            }
            // Needed after either branch: the transparent pixels were stored with their own
            // indices and still have to be turned black.
            ApplyMaskToPaletteIndex(*bitmap, maskOut, clBlack);
        }
        return;
    }

    // Grey, RGB and RGB with alpha arrive here. AssignTo gives 32 bits exactly when there is an
    // alpha plane, so the format test below tells whether any pixel can be transparent.
    AssignTo(*bitmap);
    MaskWriter m(mask, w, hgt);
    if (bitmap->PixelFormat() == pf32bit) {
        std::vector<uint8_t> flags(size_t(std::max(w, 0)));
        for (int y = 0; y < hgt; ++y) {
            uint8_t* d = bitmap->ScanLine(y);
            for (int x = 0; x < w; ++x, d += 4) {
                const bool transparent = d[3] == 0;
                // Colour left under a zero alpha is wiped, so the picture is black wherever the
                // mask is white.
                if (transparent) std::memset(d, 0, 4);
                flags[size_t(x)] = transparent;
            }
            m.PutRow(y, flags.data(), w);
        }
    } else {
        m.FillBlack();
    }
}

// Without a header nothing is drawn. When blending, rect gives just the top-left corner, and the
// part outside the canvas is clipped.
void TPNGImage::Draw(TCanvas& canvas, const TRect& rect) const {
    TChunkIHDR* h = Header();
    if (!h) return;
    if (!HasAlpha()) {
        TBitmap held;
        AssignTo(held);
        canvas.StretchDraw(rect, held);
        return;
    }
    TBitmap& target = canvas.Bitmap();
    const TPngPixels& px = h->Pixels();
    const TChunktRNS* trns = h->ColorType == COLOR_PALETTE ? chunks_.ItemFromClass<TChunktRNS>() : nullptr;
    const int left = std::max(rect.Left, 0), top = std::max(rect.Top, 0);
    // The sum is taken in 64 bits so that a large Left cannot overflow. With Left = -10, an image
    // 32 wide and a canvas 100 wide, columns 0 to 21 are drawn, starting from image column 10.
    const int right = int(std::min<int64_t>(target.Width(), int64_t(rect.Left) + px.width));
    const int bottom = int(std::min<int64_t>(target.Height(), int64_t(rect.Top) + px.height));
    if (left >= right || top >= bottom) return;

    const TPixelFormat format = target.PixelFormat();
    const bool direct32 = format == pf32bit || format == pfDevice;
    TColorWriter writer(target);
    std::vector<uint32_t> line(static_cast<size_t>(target.Width()));
    for (int y = top; y < bottom; ++y) {
        // The canvas row is copied before any of it is written, so each blend starts from the old
        // pixel whatever the canvas format.
        ReadRowBGRA(target, y, line.data());
        uint8_t* row = target.ScanLine(y);
        const uint8_t* src = px.Row(y - rect.Top);
        const uint8_t* alpha = px.AlphaRow(y - rect.Top);
        for (int x = left; x < right; ++x) {
            const int sx = x - rect.Left;
            uint32_t s;
            int a;
            if (px.bitsPerPixel == 24) {
                s = uint32_t(src[3 * sx]) | uint32_t(src[3 * sx + 1]) << 8 | uint32_t(src[3 * sx + 2]) << 16;
                a = alpha[sx];
            } else {
                const int index = HeldIndex(src, sx, px.bitsPerPixel);
                s = px.colorTable[size_t(index)];
                // The alpha plane comes first, then the tRNS entry of the index, and with neither
                // the pixel is opaque.
                a = alpha ? alpha[sx] : trns ? trns->PaletteAlpha[size_t(index)] : 255;
            }
            const uint32_t d = line[size_t(x)];
            uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
                // Adding 255 keeps both ends exact despite dividing by 256: alpha 255 over a value
                // of 200 gives 51255 / 256 = 200, and alpha 0 returns the canvas value likewise.
                // Alpha 128 with 200 over 100 gives 38555 / 256 = 150. No result exceeds 255, so
                // channels cannot spill into each other.
                out |= ((uint32_t(a) * sc + uint32_t(255 - a) * dc + 255) / 256) << shift;
            }
            // A 32-bit canvas keeps its own fourth byte, as a copy of the area back would.
            PutStored(row, x, format, direct32 ? (d & 0xFF000000u) | out : writer.StoredFromBGR(out));
        }
    }
}

// The list is emptied first, so it stays empty without a header, for other colour types and for a
// palette image lacking its PLTE chunk.
void TPNGImage::GetPaletteColors(TListLongint& colors) const {
    colors.Clear();
    TChunkIHDR* h = Header();
    if (!h) return;
    if (h->ColorType == COLOR_GRAYSCALEALPHA) {
        for (int32_t i = 0; i < 256; ++i) colors.Add(i | i << 8 | i << 16);
    } else if (h->ColorType == COLOR_PALETTE && chunks_.ItemFromClass<TChunkPLTE>()) {
        // The held table has blue in the low byte and the list wants red there: pure blue 0x0000FF
        // is added as 0xFF0000. The 256 entries are given whatever the palette's count.
        for (uint32_t c : h->Pixels().colorTable) colors.Add(int32_t(SwapRB(c & 0xFFFFFF)));
    }
}

} // namespace glint
