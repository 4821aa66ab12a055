// Icon images into bitmaps and back: decoding into colour, mask and flattened bitmaps, the
// AND/XOR drawing of the window system done on our own pixels, and PNG packing (the unpacking
// is in iconimage_unpack.cpp).
#include "foundation/geometrytypes.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_palette.h"
#include "iconformats/icon.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/pngimage.h"
#include "iconformats/iconimage.h"
#include "iconformats/iconimage_bits.h"
#include "platform/colormatch.h"
#include "platform/endian.h"
#include "platform/bitmap.h"
#include "platform/paintcanvas.h"
#include <algorithm>
#include <cstring>
#include <vector>

namespace glint {

using iconimage::MakeMono;
using iconimage::SaneSize;

namespace {

// Where the parts of bitmap icon data lie.
struct TIconLayout {
    TDibHeaderInfo info;
    int width = 0;
    int height = 0; // half the stored height
    int depth = 0;
    // Offsets and sizes in bytes from the start of the data, with the mask directly after the
    // colour rows. They are 64 bits wide so that products of large sides do not wrap.
    uint64_t colourAt = 0, colourSize = 0, maskAt = 0, maskSize = 0;
};

// False when the header cannot be read; width or height may then still be 0.
bool ParseIconLayout(const QByteArray& data, TIconLayout& L) {
    if (data.size() < BitmapInfoHeaderSize) return false;
    const uint8_t* p = BytesOf(data);
    L.width = GetI32LE(p + 4);
    L.height = GetI32LE(p + 8) / 2;
    // Planes times bits per pixel, such as 1 * 24. The largest product of two 16-bit values fits
    // 32 unsigned bits, and the cap keeps the int small.
    L.depth = int(std::min<uint32_t>(uint32_t(GetU16LE(p + 12)) * GetU16LE(p + 14), 255));
    if (L.width <= 0 || L.height <= 0) return false;
    try {
        L.info = ParseDibHeader(p, size_t(data.size()));
    } catch (const Exception&) {
        return false;
    }
    const auto comp = L.info.header.biCompression;
    // The mask has no offset of its own and is found by adding up the colour rows. That works only
    // where the row size follows from width and depth, which rules out run-length data.
    if (comp != BI_RGB && comp != BI_BITFIELDS) return false;
    L.colourAt = L.info.bitsOffset;
    L.colourSize = L.info.PlainRowsSize(L.height);
    L.maskAt = L.colourAt + L.colourSize;
    // Mask rows are padded to four bytes like other DIB rows: a 32 x 32 mask takes 4 * 32 = 128
    // bytes.
    L.maskSize = uint64_t(DibRowBytes(L.width, 1)) * uint64_t(L.height);
    return true;
}

// Depths that map to pfDevice or pf15bit end as pf15bit for 16 and pf24bit otherwise, so callers
// never receive pfDevice.
TPixelFormat FormatOfDepth(int depth) {
    const TPixelFormat f = BitsToPixelFormat(depth);
    return f == pfDevice || f == pf15bit ? (depth == 16 ? pf15bit : pf24bit) : f;
}

// A bitmap of the format and size filled with the colour (the stand-in for data that could not
// be decoded). A size beyond any icon bitmap is believed only when the data could hold its mask:
// a few damaged bytes must not cost pictures of the largest size.
void Fallback(TBitmap& b, TPixelFormat format, int w, int h, TColor background, int64_t dataBytes) {
    if (format == pf1bit) MakeMono(b);
    else {
        b.Clear();
        b.SetPixelFormat(format);
    }
    // The bitmap keeps its format but stays without a size here, so callers must cope with an
    // empty result.
    if (!SaneSize(w, h)) return;
    // Up to 65536 pixels the size is taken as given. A 512 x 512 image needs 64 * 512 = 32768
    // bytes of data to pass.
    if (int64_t(w) * h > 256 * 256 && int64_t(DibRowBytes(w, 1)) * h > dataBytes) return;
    b.SetSize(w, h);
    // ColorNone fills with black. A 32-bit bitmap takes the colour converted to its pixel layout,
    // the other formats take it as a TColor.
    const TColor fill = background == ColorNone ? 0 : ColorToRGB(background) & 0xFFFFFF;
    FillBitmap(b, format == pf32bit ? ColorToPixel(fill) : fill);
}

bool DecodeColour(const TIconLayout& L, const QByteArray& data, TBitmap& out) {
    // Subtracting from the data size, after checking the offset, avoids a sum of offset and size
    // that could wrap round and pass.
    if (L.colourAt > uint64_t(data.size()) || L.colourSize > uint64_t(data.size()) - L.colourAt) return false;
    try {
        // The halved height is handed over because the header's height also counts the mask rows.
        DecodeDibPixels(L.info, BytesOf(data) + L.colourAt, size_t(L.colourSize), out, false, L.height);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

bool DecodeMask(const TIconLayout& L, const QByteArray& data, TBitmap& out) {
    if (L.maskAt > uint64_t(data.size()) || L.maskSize > uint64_t(data.size()) - L.maskAt) return false;
    // Tested before Recreate, so that a damaged header cannot ask for a huge allocation.
    if (!SaneSize(L.width, L.height)) return false;
    out.Recreate(L.width, L.height, pf1bit);
    // Copied as one block, which relies on a pf1bit TBitmap keeping its rows in the order and with
    // the padding of the icon data.
    std::memcpy(out.Bits(), BytesOf(data) + L.maskAt, size_t(L.maskSize));
    const int rest = L.width % 8;
    if (rest)
        for (int y = 0; y < L.height; ++y) {
            uint8_t* row = out.ScanLine(y);
            // Clears the bits past the right edge in the last byte used. For width 10, rest is 2
            // and 0xFF00 >> 2 cut to a byte is 0xC0, which keeps the two leftmost bits.
            row[L.width / 8] &= uint8_t(0xFF00 >> rest);
        }
    return true;
}

// A set bit marks a transparent or inverting pixel. There is no range check, so callers keep x and
// y inside the mask.
bool MaskSet(const TBitmap& mask, int x, int y) { return GetStored(mask.ScanLine(y), x, pf1bit) != 0; }

// The nearest colour the bitmap's format can hold.
TColor NearestHeld(const TBitmap& b, TColor color) {
    // Converts the colour to its stored form and back, which gives what a later read will return
    // rather than what was asked for.
    TColorWriter writer(b);
    const uint32_t stored = writer.StoredFromColor(color);
    return SwapRB(StoredToBGRA(stored, b.PixelFormat(), b.ColorTable()) & 0xFFFFFF);
}

// Stops at the first set bit; an empty mask gives false, so MakePng treats such an image as
// opaque.
bool AnyMaskSet(const TBitmap& mask) {
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x)
            if (MaskSet(mask, x, y)) return true;
    return false;
}

// AND then XOR of a colour and mask pair onto a bitmap at (x, y), in colours: mask black gives
// the colour, mask white the target XOR the colour. A 32-bit target keeps its alpha under
// transparent and inverting pixels and gets 255 under opaque ones.
void AndXorOnto(const TBitmap& colour, const TBitmap& mask, TBitmap& target, int x0, int y0) {
    const bool wide = target.PixelFormat() == pf32bit;
    // The frames of a flattened animation land on 24-bit targets: a row at a time there.
    if (target.PixelFormat() == pf24bit) {
        // Clips columns once, in source coordinates. With x0 = -3, a colour 16 wide and a target
        // 10 wide, the loop runs from 3 up to, but not including, 13.
        const int first = std::max(0, -x0), last = std::min(colour.Width(), target.Width() - x0);
        std::vector<uint32_t> row(size_t(std::max(colour.Width(), 0)));
        for (int y = 0; y < colour.Height() && first < last; ++y) {
            const int ty = y0 + y;
            if (ty < 0 || ty >= target.Height()) continue;
            ReadRowBGRA(colour, y, row.data());
            const uint8_t* m = y < mask.Height() ? mask.ScanLine(y) : nullptr;
            // Columns and rows beyond the mask count as opaque. Without a mask row the limit
            // equals first, so the null m is never read.
            const int masked = m ? std::min(last, mask.Width()) : first;
            uint8_t* out = target.ScanLine(ty) + 3 * (x0 + first);
            for (int x = first; x < last; ++x, out += 3) {
                const uint32_t c = row[size_t(x)];
                // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
                if (x < masked && (m[x >> 3] >> (7 - (x & 7)) & 1)) {
                    // XOR with black leaves the target as it is, XOR with white inverts it.
                    out[0] ^= uint8_t(c), out[1] ^= uint8_t(c >> 8), out[2] ^= uint8_t(c >> 16);
                } else {
                    out[0] = uint8_t(c), out[1] = uint8_t(c >> 8), out[2] = uint8_t(c >> 16);
                }
            }
        }
        return;
    }
    TColorWriter writer(target);
    for (int y = 0; y < colour.Height(); ++y) {
        const int ty = y0 + y;
        if (ty < 0 || ty >= target.Height()) continue;
        uint8_t* trow = target.ScanLine(ty);
        for (int x = 0; x < colour.Width(); ++x) {
            const int tx = x0 + x;
            if (tx < 0 || tx >= target.Width()) continue;
            // Swapped into blue-low order, so that it can be combined directly with 32-bit pixels
            // and with StoredToBGRA results.
            const uint32_t c = SwapRB(ReadColor(colour, x, y));
            const bool transparent = y < mask.Height() && x < mask.Width() && MaskSet(mask, x, y);
            if (wide) {
                uint8_t* p = trow + 4 * tx;
                const uint32_t d = GetU32LE(p);
                PutU32LE(p, transparent ? (d ^ c) : (c | 0xFF000000u));
            } else if (transparent) {
                // Black changes nothing. Skipping the write also keeps the stored palette index,
                // where matching the colour again might choose another entry with the same colour.
                if (c) {
                    const uint32_t d = StoredToBGRA(GetStored(trow, tx, target.PixelFormat()), target.PixelFormat(),
                                                    target.ColorTable());
                    // The XOR is worked out on colours, not on palette indices, and the result is
                    // then matched to something the target can store.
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
    // The frames of a flattened animation land on 24-bit targets: a row at a time there.
    if (target.PixelFormat() == pf24bit && image.BitsPerPixel() == 32) {
        const int first = std::max(0, -x0), last = std::min(image.Width(), target.Width() - x0);
        for (int y = 0; y < image.Height(); ++y) {
            const int ty = y0 + y;
            if (ty < 0 || ty >= target.Height()) continue;
            const uint8_t* in = image.ScanLine(y);
            uint8_t* out = target.ScanLine(ty);
            for (int x = first; x < last; ++x) {
                uint8_t* p = out + 3 * (x0 + x);
                // A 24-bit target has no alpha, so its pixel enters the blend as fully opaque and
                // only the three colour bytes are written back.
                const uint32_t under = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | 0xFF000000u;
                const uint32_t blended = BlendPixelOver(GetU32LE(in + 4 * x), under);
                p[0] = uint8_t(blended);
                p[1] = uint8_t(blended >> 8);
                p[2] = uint8_t(blended >> 16);
            }
        }
        return;
    }
    for (int y = 0; y < image.Height(); ++y) {
        const int ty = y0 + y;
        if (ty < 0 || ty >= target.Height()) continue;
        for (int x = 0; x < image.Width(); ++x) {
            const int tx = x0 + x;
            if (tx < 0 || tx >= target.Width()) continue;
            const uint32_t s = GetPixel32(image, x, y);
            if (wide) {
                // Here the target's own alpha takes part in the blend and is replaced by the
                // blended one.
                SetPixel32(target, tx, ty, BlendPixelOver(s, GetPixel32(target, tx, ty)));
            } else {
                const uint32_t under = SwapRB(ReadColor(target, tx, ty)) | 0xFF000000u;
                WriteColor(target, tx, ty, SwapRB(BlendPixelOver(s, under) & 0xFFFFFF));
            }
        }
    }
}

// Works in place and leaves other depths untouched. ColorNone is not handled here, so callers test
// for it or replace it first.
void Underlay(TBitmap& image, TColor background) {
    if (image.BitsPerPixel() != 32) return;
    const uint32_t under = ColorToOpaquePixel(ColorToRGB(background) & 0xFFFFFF);
    for (int y = 0; y < image.Height(); ++y) {
        uint8_t* row = image.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x) PutU32LE(row + 4 * x, BlendPixelOver(GetU32LE(row + 4 * x), under));
    }
}

} // namespace

void TIconImage::Render(TBitmap* flattened, TBitmap* colour, TColor background, TBitmap* mask) const {
    Settle();
    if (!HasData()) {
        for (TBitmap* b : {flattened, colour, mask})
            if (b) b->SetSize(0, 0);
        return;
    }
    if (IsPNG()) {
        TIconImage unpacked;
        UnpackPNG(unpacked);
        unpacked.Render(flattened, colour, background, mask);
        return;
    }
    if (!flattened && !colour && !mask) return;

    TIconLayout L;
    const bool parsed = ParseIconLayout(data_, L);
    // Without a usable size there is nothing to fill, so the outputs get a format but no pixels. A
    // header that fails later still has its size and goes on to the fallbacks.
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
        if (!parsed || !DecodeColour(L, data_, b)) Fallback(b, depthFormat, L.width, L.height, background, data_.size());
    };
    auto maskOrFallback = [&](TBitmap& b) {
        if (!parsed || !DecodeMask(L, data_, b)) Fallback(b, pf1bit, L.width, L.height, background, data_.size());
    };

    if (colour) colourOrFallback(*colour);
    if (flattened) {
        colourOrFallback(*flattened);
        // At 32 bits alpha alone decides transparency and the mask is not consulted. With
        // ColorNone the alpha stays in the flattened bitmap.
        if (flattened->PixelFormat() == pf32bit) {
            if (background != ColorNone) Underlay(*flattened, background);
        } else {
            const TColor bg = background == ColorNone ? 0 : ColorToRGB(background) & 0xFFFFFF;
            // The colour for transparent pixels must be one the bitmap can hold. A one-bit image
            // takes white for a background other than black, whatever that background's
            // brightness.
            const TColor fill = L.depth == 1 && bg != 0 ? clWhite : NearestHeld(*flattened, bg);
            TBitmap m;
            maskOrFallback(m);
            const int w = std::min(flattened->Width(), m.Width()), h = std::min(flattened->Height(), m.Height());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (!MaskSet(m, x, y)) continue;
                    // White under a set mask bit means invert, so the pixel gets the complement of
                    // the fill: 0x0000FF becomes 0xFFFF00. Other colours under the mask are
                    // replaced by the plain fill.
                    const bool inverting = ReadColor(*flattened, x, y) == clWhite;
                    WriteColor(*flattened, x, y, inverting ? fill ^ 0xFFFFFF : fill);
                }
        }
    }
    if (mask) maskOrFallback(*mask);
}

// Pending pixel edits are encoded first so that the data are current. A 32-bit image is copied
// with its alpha; other depths are drawn through the mask onto a new bitmap.
void TIconImage::AssignTo(TBitmap& bitmap) const {
    if (pixelsNewer_) EncodePixels();
    if (GetBitsPerPixel() == 32 || (IsPNG() && HasData())) {
        TBitmap colour, mask;
        Render(nullptr, &colour, 0, &mask);
        // The real depth of a PNG shows only after unpacking, so one that yields fewer bits falls
        // through to the drawing below.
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
    DrawIconImageOnBitmap(this, &bitmap, 0, 0);
}


// Rendering with ColorNone keeps the alpha for BlendOnto. The mask matters only below 32 bits,
// where it decides between copy and XOR.
void DrawIconImageOnBitmap(const TIconImage* image, TBitmap* bitmap, int x, int y) {
    if (!image || !bitmap || !image->HasData()) return;
    TBitmap colour, mask;
    image->Render(nullptr, &colour, ColorNone, &mask);
    if (colour.PixelFormat() == pf32bit) BlendOnto(colour, *bitmap, x, y);
    else AndXorOnto(colour, mask, *bitmap, x, y);
}

// The background affects 32-bit images only: it is laid under the whole image, which then covers
// its rectangle. Lower depths ignore it and let the canvas show through the mask.
void DrawIconImage(TCanvas& canvas, int x, int y, TColor background, const TIconImage& image) {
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

void TIconImage::AssignToPNG(TPNGImage& png) const { MakePng(png, false); }

// Picks the smallest change of form that keeps transparency: the colour as it is, a reserved
// palette entry, a doubled palette, or 32 bits. Because the tests run in that order, the last step
// also takes 8-bit images with a full palette.
void TIconImage::MakePng(TPNGImage& png, bool keepPalette) const {
    if (pixelsNewer_) EncodePixels();
    if (IsPNG()) {
        TIconImage unpacked;
        UnpackPNG(unpacked);
        unpacked.MakePng(png, keepPalette);
        return;
    }
    TBitmap colour, mask;
    Render(nullptr, &colour, 0, &mask);
    if (colour.PixelFormat() == pf32bit || !AnyMaskSet(mask)) {
        png.Assign(colour);
        return;
    }
    const TPixelFormat f = colour.PixelFormat();
    // The transparent pixels need a palette entry of their own; a picture file whose palette has
    // none to spare would merge two colours to make one, so it is written as 32 bits instead.
    if (f == pf8bit && (keepPalette || FreeEntryForMask(colour, mask) >= 0)) {
        int index = 0;
        // May change the pixels and palette of colour, which is a local copy, so the image's own
        // data stay as they were.
        ReservePaletteSlotForMask(colour, mask, index, ColorNone);
        png.AssignWithTransparentIndex(colour, index);
        return;
    }
    if (f == pf1bit || f == pf4bit) {
        // Own palette and indices kept: transparent pixels take index N + their index, a copy of
        // the palette made fully transparent, so inverting pixels survive too.
        const int N = f == pf1bit ? 2 : 16;
        std::vector<uint32_t> table(colour.ColorTable().begin(), colour.ColorTable().end());
        // Padding to exactly N matters because the copy must start at entry N. In a 4-bit image a
        // masked pixel of index 5 becomes 21, which has the same colour as entry 5 but alpha 0.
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
        // PNG wants tRNS after the palette and before the image data; position 2 follows the
        // header and palette chunks.
        png.Chunks().Insert(2, std::move(trns));
        return;
    }
    TBitmap b32;
    ImageMaskToBitmap32(colour, &mask, b32);
    png.Assign(b32);
}

void TIconImage::PackPNG(TIconImage& target) const {
    if (pixelsNewer_) EncodePixels();
    // Edits waiting in another target would belong to data about to be replaced. When the target
    // is this image they were encoded just above.
    if (&target != this) target.DropPixelEdits();
    if (IsPNG() && &target == this) {
        target.Packed = true;
        return;
    }
    // The packed bytes are complete before the target is changed, so an image can be packed into
    // itself. Without data they stay empty, and the target ends up empty but marked as packed.
    QByteArray bytes;
    if (HasData()) {
        TPNGImage png;
        // Icon data keep the 8-bit palette form that readers unpack back into 8 bits.
        MakePng(png, true);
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

// The entry and the returned bytes belong together: on each path dwBytesInRes is the size of
// exactly what is returned.
QByteArray TIconImage::FileData(TIconDirEntry& entry) const {
    if (ScannedWaiting()) {
        // Made for the write; this image stays waiting.
        TFileIconImage made;
        AssignTo(made);
        made.Settle();
        return made.FileData(entry);
    }
    if (pixelsNewer_) EncodePixels();
    if (Packed) {
        // Stored PNG bytes that may go into an icon unchanged are returned as they are, which
        // avoids packing them again.
        if (const QByteArray* kept = StoredPng(TStoredUse::InIcon)) {
            entry = deferred_ ? entry_ : storedEntry_;
            entry.dwBytesInRes = uint32_t(kept->size());
            return *kept;
        }
        // Bytes as read that cannot go as they are: unpacked, they are packed anew; bytes that
        // fail to unpack stay PNG data and are written as held.
        Settle();
    }
    // Packing goes into a temporary image, since this method is const and the image keeps its
    // bitmap data in memory.
    if (Packed && HasData() && !IsPNG()) {
        TFileIconImage packed;
        PackPNG(packed);
        entry = packed.Entry();
        entry.dwBytesInRes = uint32_t(packed.Data().size());
        return packed.Data();
    }
    entry = Entry();
    entry.dwBytesInRes = uint32_t(Data().size());
    return Data();
}

void StretchDrawIconImage(TCanvas& canvas, int x, int y, TColor background, const TIconImage& image, int width, int height) {
    TBitmap colour;
    image.Render(nullptr, &colour, 0, nullptr);
    // An image that does not decode to 32 bits, or decodes to nothing, leaves the canvas
    // untouched.
    if (colour.PixelFormat() != pf32bit || colour.Empty()) return;
    Underlay(colour, background == ColorNone ? 0 : background);
    TBitmap flat;
    flat.Assign(colour);
    // Alpha is dropped only after the background has been blended in, so stretching works on
    // finished colours.
    flat.SetPixelFormat(pf24bit);
    canvas.StretchDraw(TRect{x, y, x + width, y + height}, flat);
}

// The picture ends as an empty 24-bit bitmap when the icon offers no image, or one without data or
// with an unusable size.
void DrawBestImageToPicture(TBitmapFix32& picture, const TIcon& icon, int width, int height, int depth,
                            TColor background) {
    const TIconImage* image = icon.GetBestImage(width, height, depth);
    TBitmap& out = picture.Bitmap();
    out.Clear();
    out.SetPixelFormat(pf24bit);
    if (!image || !image->HasData()) return;
    const int w = image->GetWidth(), h = image->GetHeight();
    if (!SaneSize(w, h)) return;
    out.SetSize(w, h);
    // Filled before drawing, because masked pixels keep or invert what lies beneath them and would
    // otherwise show undefined ground.
    FillBitmap(out, background == ColorNone ? 0 : ColorToRGB(background) & 0xFFFFFF);
    TCanvas canvas(out);
    DrawIconImage(canvas, 0, 0, background, *image);
}

} // namespace glint
