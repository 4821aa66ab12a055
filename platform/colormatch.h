#pragma once
// Colour matching: the one place that decides how a colour is read from and written to a pixel of
// each format.
//
// Reading: paletted formats give their palette entry (an index past the palette reads black);
// 15- and 16-bit channels are widened by bit replication (5 bits abcde -> abcdeabc); 24 and 32 bits
// give their bytes, the alpha byte dropped.
// Writing: paletted formats take the nearest palette entry by least squared RGB distance, the
// lowest index on ties; 15/16 bits truncate each channel; 24 bits store the bytes; 32 bits store
// the colour with alpha 0, as the platform's drawing calls do. 1-bit images have a second rule for
// drawing with pens and brushes: only an exact palette colour keeps its index, any other colour
// gives index 0 (with the black-and-white palette: white only for exact white).
//
// "Pixel order" below is a 32-bit value with blue in byte 0, green 1, red 2, alpha 3 (the bytes of
// a 32-bit pixel); a colour value has red in byte 0.
#include "platform/bitmap.h"
#include <array>
#include <cstdint>
#include <span>

namespace glint {

namespace color_match_detail {
struct TRowScratch;
}

enum class TMonoRule { Nearest, ExactOnly };

// What GetPixel-style reads return for a point outside the image.
inline constexpr TColor ClrInvalid = 0xFFFFFFFF;

inline constexpr uint32_t SwapRB(uint32_t v) {
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// Index of the nearest entry of a colour table (pixel order entries) to an RGB value in pixel
// order; lowest index on ties. -1 for an empty table.
int NearestColorIndex(std::span<const uint32_t> table, uint32_t bgr);

// Finds nearest entries of one colour table quickly: remembers recent answers, and after a few
// full searches narrows each search to the entries that can be nearest anywhere in a small cube
// of colours around the one asked for and remembers every answer (the cubes are shared by
// matchers of the same table). The answers are always those of NearestColorIndex.
class TPaletteMatcher {
public:
    explicit TPaletteMatcher(std::span<const uint32_t> table);
    ~TPaletteMatcher();
    int Nearest(uint32_t bgr);
    // Nearest entries of n pixels of a 32-bit row (alpha ignored), as Nearest gives them.
    void NearestRow(const uint8_t* bgra, uint8_t* out, int n);
    // Exact entry (lowest index) or -1.
    int Exact(uint32_t bgr) const;

    struct TGrid;

private:
    int Search(uint32_t bgr);
    std::vector<uint32_t> table_;
    struct Slot {
        uint32_t key = 0xFFFFFFFF;
        int index = 0;
    };
    std::vector<Slot> cache_;
    std::shared_ptr<TGrid> grid_;
    std::unique_ptr<color_match_detail::TRowScratch> scratch_;
    int misses_ = 0;
};

// Stored value of a colour for a bitmap's format: the palette index, the 16-bit word, the B,G,R
// bytes or the 32-bit value with alpha 0. Make one per bitmap and drawing operation.
class TColorWriter {
public:
    TColorWriter(const TBitmap& bitmap, TMonoRule monoRule = TMonoRule::Nearest);
    // color is a colour value (system colours resolved here).
    uint32_t StoredFromColor(TColor color) { return StoredFromBGR(SwapRB(ColorToRGB(color))); }
    uint32_t StoredFromBGR(uint32_t bgr);

private:
    TPixelFormat format_;
    TMonoRule monoRule_;
    TPaletteMatcher matcher_;
};

// Raw stored value of pixel x in a row of a format (index, word, packed bytes, BGRA).
uint32_t GetStored(const uint8_t* row, int x, TPixelFormat format);
void PutStored(uint8_t* row, int x, TPixelFormat format, uint32_t value);

// Reading through the palette / widening, in pixel order; 32-bit and device formats keep alpha,
// the others give alpha 0.
uint32_t StoredToBGRA(uint32_t stored, TPixelFormat format, std::span<const uint32_t> table);

// Colour value of pixel (x, y) (alpha dropped); ClrInvalid outside the image.
TColor ReadColor(const TBitmap& bitmap, int x, int y);
// Writes a colour value by the matching rules; a point outside the image is ignored.
void WriteColor(TBitmap& bitmap, int x, int y, TColor color, TMonoRule monoRule = TMonoRule::Nearest);

// Whole rows: out receives Width() values in pixel order (as StoredToBGRA).
void ReadRowBGRA(const TBitmap& bitmap, int y, uint32_t* out);
// Writes Width() pixel-order values; alpha is stored only by 32-bit and device bitmaps when
// keepAlpha is set, else 32-bit pixels get alpha 0.
void WriteRowBGRA(TBitmap& bitmap, int y, const uint32_t* in, TColorWriter& writer, bool keepAlpha = false);

// 15/16-bit widening and narrowing.
inline uint32_t Word555ToBGR(uint16_t w) {
    uint32_t r = (w >> 10) & 31, g = (w >> 5) & 31, b = w & 31;
    return ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
}
inline uint32_t Word565ToBGR(uint16_t w) {
    uint32_t r = (w >> 11) & 31, g = (w >> 5) & 63, b = w & 31;
    return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}
inline uint16_t BGRToWord555(uint32_t v) {
    return uint16_t((((v >> 19) & 31) << 10) | (((v >> 11) & 31) << 5) | ((v >> 3) & 31));
}
inline uint16_t BGRToWord565(uint32_t v) {
    return uint16_t((((v >> 19) & 31) << 11) | (((v >> 10) & 63) << 5) | ((v >> 3) & 31));
}

} // namespace glint
