/*
 * Stores, resizes and converts the pixel block that bitmaps consist of. Reallocate checks the
 * limits and lays out the block for the sizing and conversion methods. SetPixelFormat builds the
 * converted image in a second bitmap, choosing a direct loop for common pairs of formats and
 * reading rows as colours for the rest, then takes over its block. Rows lie bottom-up, so code
 * that works by image row goes through ScanLine or the same index arithmetic. Size, stride, format
 * and palette have to change together, since each row address and index width is derived from
 * them.
 */
#include "platform/bitmap.h"
#include "platform/colormatch.h"
#include "platform/colormatch_private.h"
#include "platform/defaultpalettes.h"
#include "platform/exception.h"
#include <algorithm>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "pixel words are read little-endian");

namespace glint {

namespace {

// Packs each entry with blue in the low byte: r = 255, g = 128, b = 0 becomes 0xFF8000. Being
// constexpr, the standard tables are built at compile time.
template <size_t N>
constexpr std::array<uint32_t, N> ToColorTable(const std::array<TRGB, N>& rgb) {
    std::array<uint32_t, N> t{};
    for (size_t i = 0; i < N; ++i) t[i] = uint32_t(rgb[i].b) | uint32_t(rgb[i].g) << 8 | uint32_t(rgb[i].r) << 16;
    return t;
}

constexpr auto kMonoTable = ToColorTable(PalRGB_MONO);
constexpr auto kTable16 = ToColorTable(PalRGB_DEFAULT16);
constexpr auto kTable256 = ToColorTable(PalRGB_DEFAULT256);

// Number of indices a pixel can hold: 2, 16 or 256 for the paletted formats.
size_t PaletteCapacity(TPixelFormat format) { return size_t(1) << StorageBits(format); }

} // namespace

int StorageBits(TPixelFormat format) {
    switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit:
    case pfDevice: return 32;
    default: return 0;
    }
}

std::span<const uint32_t> DefaultColorTable(TPixelFormat format) {
    switch (format) {
    case pf1bit: return kMonoTable;
    case pf4bit: return kTable16;
    case pf8bit: return kTable256;
    default: return {};
    }
}

TBitmap::TBitmap() = default;

// The format is set while the bitmap is still empty, so no pixels are converted and the block is
// allocated once, at its final depth.
TBitmap::TBitmap(int width, int height, TPixelFormat format) {
    SetPixelFormat(format);
    SetSize(width, height);
}

TBitmap::~TBitmap() = default;

// Both limits are checked before a member changes, so a refused size leaves the bitmap as it was.
// A side of 0 is valid: the block is released, but the other side and the stride are still
// recorded.
void TBitmap::Reallocate(int width, int height, TPixelFormat format, bool clear) {
    if (width < 0 || height < 0 || width > MaxSide || height > MaxSide)
        throw EInvalidGraphic(QStringLiteral("Invalid bitmap size %1 x %2").arg(width).arg(height));
    const int stride = DibRowBytes(width, StorageBits(format));
    // Computed in 64 bits because 65535 x 65535 pixels at 32 bits come to about 17 billion bytes,
    // far beyond an int.
    const int64_t bytes = int64_t(stride) * height;
    if (bytes > MaxBlockBytes)
        throw EOutOfResources(QStringLiteral("Bitmap of %1 x %2 pixels is too large").arg(width).arg(height));
    if (width == 0 || height == 0) {
        pixels_.clear();
        pixels_.shrink_to_fit();
    } else {
        pixels_.clear();
        // A block kept from a much larger image is given back.
        if (pixels_.capacity() / 2 > size_t(bytes)) pixels_.shrink_to_fit();
        pixels_.resize(size_t(bytes));
        if (clear) std::memset(pixels_.data(), 0, pixels_.size());
    }
    width_ = width;
    height_ = height;
    stride_ = stride;
    format_ = format;
}

void TBitmap::SetSize(int width, int height) {
    if (width == width_ && height == height_) return;
    if (Empty()) {
        Reallocate(width, height, format_);
        return;
    }
    // The old block is set aside because Reallocate discards the content of pixels_. If that
    // throws, the block is put back, and the size members still describe it.
    auto old = std::move(pixels_);
    const int oldW = width_, oldH = height_, oldStride = stride_;
    try {
        Reallocate(width, height, format_);
    } catch (...) {
        pixels_ = std::move(old);
        throw;
    }
    const int w = std::min(oldW, width_), h = std::min(oldH, height_);
    if (w == 0 || h == 0) return;
    const int bits = StorageBits(format_);
    const int64_t rowBits = int64_t(w) * bits;
    const size_t full = size_t(rowBits / 8);
    const int rest = int(rowBits % 8);
    for (int y = 0; y < h; ++y) {
        // Row y is counted from the top in both blocks. Growing from 3 to 5 rows moves the top row
        // from stored row 2 to stored row 4.
        const uint8_t* src = old.data() + size_t(oldH - 1 - y) * oldStride;
        uint8_t* dst = pixels_.data() + size_t(height_ - 1 - y) * stride_;
        std::memcpy(dst, src, full);
        // Keeps only the leading bits of a partly used byte. For 10 pixels at 1 bit, full is 1 and
        // rest is 2, so the mask's low byte is 0xC0 and the six bits after the overlap stay 0.
        if (rest) dst[full] = uint8_t(src[full] & (0xFF00 >> rest));
    }
}

uint8_t* TBitmap::ScanLine(int y) {
    // A bitmap of width 0 has no rows to point at, even when its height is positive.
    if (y < 0 || y >= height_ || width_ == 0) throw EInvalidGraphic(QStringLiteral("Scan line index out of range"));
    return pixels_.data() + size_t(height_ - 1 - y) * stride_;
}

const uint8_t* TBitmap::ScanLine(int y) const { return const_cast<TBitmap*>(this)->ScanLine(y); }

// Surplus entries are cut off at the format's capacity, or at 256 for formats without a palette.
// An empty table gives a paletted format its standard palette, which keeps the rule that such a
// format has at least one entry.
void TBitmap::SetColorTable(std::span<const uint32_t> entries) {
    size_t n = std::min<size_t>(entries.size(), 256);
    if (IsPaletteFormat(format_)) n = std::min(n, PaletteCapacity(format_));
    palette_.resize(n);
    // Byte 3 is cleared so that tables can be compared and used as colours directly.
    for (size_t i = 0; i < n; ++i) palette_[i] = entries[i] & 0xFFFFFF;
    if (palette_.empty() && IsPaletteFormat(format_)) {
        auto def = DefaultColorTable(format_);
        palette_.assign(def.begin(), def.end());
    }
}

TColor TBitmap::PaletteColor(int index) const {
    if (index < 0 || index >= PaletteSize()) return 0;
    return SwapRB(palette_[size_t(index)]);
}

void TBitmap::SetPaletteColor(int index, TColor color) {
    if (index < 0 || index >= PaletteSize()) return;
    palette_[size_t(index)] = SwapRB(ColorToRGB(color));
}

std::vector<TColor> TBitmap::PaletteColors() const {
    std::vector<TColor> colors(palette_.size());
    std::transform(palette_.begin(), palette_.end(), colors.begin(), SwapRB);
    return colors;
}

void TBitmap::SetPaletteColors(std::span<const TColor> colors) {
    std::vector<uint32_t> table(colors.size());
    std::transform(colors.begin(), colors.end(), table.begin(), [](TColor c) { return SwapRB(ColorToRGB(c)); });
    SetColorTable(table);
}

void TBitmap::Clear() {
    pixels_.clear();
    pixels_.shrink_to_fit();
    palette_.clear();
    width_ = height_ = stride_ = 0;
    format_ = pfDevice;
}

void TBitmap::Recreate(int width, int height, TPixelFormat format) {
    // Checked before reallocating, since StorageBits gives 0 for an unknown format and the block
    // would come out with no bytes.
    if (format < pfDevice || format >= pfCustom) throw EInvalidGraphic(QStringLiteral("Invalid pixel format"));
    Reallocate(width, height, format, false);
    const auto table = DefaultColorTable(format);
    palette_.assign(table.begin(), table.end());
}

void TBitmap::Assign(const TBitmap& source) {
    if (&source == this) return;
    pixels_ = source.pixels_;
    palette_ = source.palette_;
    width_ = source.width_;
    height_ = source.height_;
    stride_ = source.stride_;
    format_ = source.format_;
}

std::unique_ptr<TBitmap> TBitmap::Clone() const {
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(*this);
    return copy;
}

void TBitmap::Swap(TBitmap& other) {
    std::swap(pixels_, other.pixels_);
    std::swap(palette_, other.palette_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(stride_, other.stride_);
    std::swap(format_, other.format_);
}

// Nothing in this bitmap changes until the converted block is complete, so an exception on the way
// leaves the old image intact. A format without a palette still carries the table along, so going
// from 8 to 24 bits and back finds the same palette.
void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format < pfDevice || format >= pfCustom) throw EInvalidGraphic(QStringLiteral("Invalid pixel format"));
    if (format == format_) return;

    // The palette the target will have: the current one when it fits, else the standard one.
    std::vector<uint32_t> table = palette_;
    const TPixelFormat from = format_;
    if (IsPaletteFormat(format) && (table.empty() || table.size() > PaletteCapacity(format))) {
        auto def = DefaultColorTable(format);
        table.assign(def.begin(), def.end());
    }

    // With no pixels to convert, only the description changes; the stride follows because the
    // width may be non-zero while the height is 0.
    if (Empty()) {
        format_ = format;
        stride_ = DibRowBytes(width_, StorageBits(format));
        palette_ = std::move(table);
        return;
    }

    TBitmap target;
    target.format_ = format;
    target.palette_ = table;
    target.Reallocate(width_, height_, format, false);

    // True when the current table fits the new depth, as with 16 entries going from 8 to 4 bits;
    // the indices then keep their meaning.
    const bool samePalette = IsPaletteFormat(from) && IsPaletteFormat(format) && table == palette_;
    const bool wide = (from == pf32bit || from == pfDevice) && (format == pf32bit || format == pfDevice);
    const int w = width_;
    if (wide) {
        // Both formats use the same 32-bit layout and stride, so one copy moves the whole block,
        // alpha bytes included.
        std::memcpy(target.pixels_.data(), pixels_.data(), pixels_.size());
    } else if ((from == pf32bit || from == pfDevice) && format == pf24bit) {
        for (int y = 0; y < height_; ++y) {
            const uint8_t* s = ScanLine(y);
            uint8_t* d = target.ScanLine(y);
            int x = 0;
            for (; x + 4 <= w; x += 4, s += 16, d += 12) { // four pixels as three words
                uint32_t p[4], o[3];
                std::memcpy(p, s, 16);
                // Squeezes out the alpha bytes. Pixels 0x112233 and 0x445566 give a first word of
                // 0x66112233, stored as the bytes 33 22 11 66: the whole first pixel and the blue
                // of the second.
                o[0] = (p[0] & 0xFFFFFF) | p[1] << 24;
                o[1] = ((p[1] >> 8) & 0xFFFF) | p[2] << 16;
                o[2] = ((p[2] >> 16) & 0xFF) | p[3] << 8;
                std::memcpy(d, o, 12);
            }
            for (; x < w; ++x, s += 4, d += 3) std::memcpy(d, s, 3);
        }
    } else if (from == pf24bit && (format == pf32bit || format == pfDevice)) {
        for (int y = 0; y < height_; ++y) {
            const uint8_t* s = ScanLine(y);
            uint8_t* d = target.ScanLine(y);
            int x = 0;
            for (; x + 4 <= w; x += 4, s += 12, d += 16) { // three words as four pixels
                uint32_t i[3], p[4];
                std::memcpy(i, s, 12);
                // The reverse of the packing above: each pixel is gathered from the one or two
                // words it spans, and its alpha byte comes out 0.
                p[0] = i[0] & 0xFFFFFF;
                p[1] = (i[0] >> 24) | (i[1] & 0xFFFF) << 8;
                p[2] = (i[1] >> 16) | (i[2] & 0xFF) << 16;
                p[3] = i[2] >> 8;
                std::memcpy(d, p, 16);
            }
            // The last one to three pixels are read byte by byte, because a four-byte read of the
            // final pixel could run past the row.
            for (; x < w; ++x, s += 3, d += 4) {
                const uint32_t v = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16;
                std::memcpy(d, &v, 4);
            }
        }
    } else if (from == pf8bit && (format == pf32bit || format == pfDevice)) {
        uint32_t lut[256];
        // Filled to 256 entries so that every byte is a valid subscript; indices beyond the
        // palette become black.
        for (uint32_t i = 0; i < 256; ++i) lut[i] = i < palette_.size() ? palette_[i] & 0xFFFFFF : 0;
        // The plain loop runs only when this call returns false.
        if (!color_match_detail::WideExpandRows(pixels_.data(), size_t(stride_), target.pixels_.data(), size_t(target.stride_), w,
                                                height_, lut))
            for (int y = 0; y < height_; ++y) {
                const uint8_t* s = ScanLine(y);
                auto* d = reinterpret_cast<uint32_t*>(target.ScanLine(y));
                for (int x = 0; x < w; ++x) d[x] = lut[s[x]];
            }
    } else if ((from == pf32bit || from == pfDevice) && format == pf8bit) {
        TPaletteMatcher matcher(table);
        for (int y = 0; y < height_; ++y) matcher.NearestRow(ScanLine(y), target.ScanLine(y), w);
    } else if (samePalette) {
        // Indices move unchanged; one that points past the palette is matched like any colour.
        TColorWriter writer(target);
        // The block was allocated without clearing, and pixels narrower than a byte are put in one
        // by one, so the bytes have to start at zero.
        std::memset(target.pixels_.data(), 0, target.pixels_.size());
        for (int y = 0; y < height_; ++y) {
            const uint8_t* src = ScanLine(y);
            uint8_t* dst = target.ScanLine(y);
            for (int x = 0; x < w; ++x) {
                uint32_t index = GetStored(src, x, from);
                // An index without an entry stands for black here, as it does in the lookup table
                // above.
                if (index >= table.size()) index = writer.StoredFromBGR(0);
                PutStored(dst, x, format, index);
            }
        }
    } else if (format == pf32bit || format == pfDevice) {
        // Every other format reads as colours without alpha, straight into the target's rows.
        for (int y = 0; y < height_; ++y) ReadRowBGRA(*this, y, reinterpret_cast<uint32_t*>(target.ScanLine(y)));
    } else {
        TColorWriter writer(target);
        std::vector<uint32_t> row(static_cast<size_t>(w));
        for (int y = 0; y < height_; ++y) {
            ReadRowBGRA(*this, y, row.data());
            WriteRowBGRA(target, y, row.data(), writer);
        }
    }
    // Row padding is always zero.
    const size_t used = size_t((int64_t(w) * StorageBits(format) + 7) / 8);
    // The target was not cleared, so its padding may hold leftovers. Ten pixels at 24 bits use 30
    // of 32 bytes, and the last two are zeroed here.
    if (used < size_t(target.stride_))
        for (int y = 0; y < height_; ++y) {
            uint8_t* d = target.ScanLine(y);
            std::memset(d + used, 0, size_t(target.stride_) - used);
        }
    pixels_ = std::move(target.pixels_);
    palette_ = std::move(target.palette_);
    stride_ = target.stride_;
    format_ = format;
}

} // namespace glint
