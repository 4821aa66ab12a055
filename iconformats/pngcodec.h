#pragma once
// The image-data half of the PNG codec: inflating, unfiltering and de-interlacing into the held
// pixel layout, and the way back. The chunk layer (pngimage) feeds it and writes its output.
#include "iconformats/pngimage.h"
#include <cstddef>
#include <cstdint>
#include <functional>

namespace glint::pngcodec {

struct ImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitDepth = 0;
    uint8_t colorType = 0;
    uint8_t interlace = 0;
    // Grey and RGB images: samples equal to the key (at the stored depth) are fully transparent,
    // the others opaque, in an alpha plane the pixels must have.
    bool hasColorKey = false;
    std::array<uint16_t, 3> colorKey{};
};

// True for the bit depth / colour type pairs the format allows.
bool ValidDepth(uint8_t colorType, uint8_t bitDepth);
// Bits per held pixel: 1, 4, 8 or 24.
int HeldBits(uint8_t colorType, uint8_t bitDepth);
bool HasAlphaPlane(uint8_t colorType);
// True when decoding fills an alpha plane: alpha in the data or a colour key.
inline bool NeedsAlphaPlane(const ImageInfo& info) {
    return HasAlphaPlane(info.colorType) || info.hasColorKey;
}
int Channels(uint8_t colorType);

// Most bytes deflate yields per byte of compressed data.
inline constexpr uint64_t MaxDeflateRatio = 1032;
// Bytes of the filtered rows of every pass, filter-type bytes included: what the data must yield.
uint64_t FilteredSize(const ImageInfo& info);

// Whether the gamma table leaves every value as it is.
bool IsPlainGamma(const std::array<uint8_t, 256>& gamma);

// The grey ramp of a grey image: entry i of 2^bits is gamma(round(i x 255 / (2^bits - 1))).
void BuildGreyRamp(TPngPixels& pixels, const std::array<uint8_t, 256>& gamma);

// The Adler-32 check sum of the bytes, continued from adler (1 to start), as zlib's adler32 gives
// it; the check that ends a zlib stream.
uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t size);

// Hands out the next block of compressed data; raises when the data ends before the image does.
using InputFn = std::function<void(const uint8_t*& data, size_t& size)>;
// Told that row y is complete.
using RowFn = std::function<void(int y)>;
// Given each unfiltered row y of samples as the file stores them.
using SampleRowFn = std::function<void(const uint8_t* samples, int y)>;
// Decodes exactly the rows of the image and stops; the inflater never writes past a row. With
// rowDone (non-interlaced images only) pixels holds one row: each row is stored as row 0 and
// handed over before the next one. With samplesDone (non-interlaced images only) each row goes
// there instead and pixels are left as they are.
//
// The caller may also give all the compressed data at once (what next would hand out, the blocks
// joined, perhaps with more after it). A non-interlaced image of at most WholeInflateLimit
// filtered bytes is then inflated whole, much faster, and its rows unfiltered where they lie.
// When that fails (damaged data, too little of it) the data are inflated from next as without
// it, with the same rows and errors. True when inflated whole: next was not called.
struct WholeData {
    const uint8_t* data = nullptr;
    size_t size = 0;
};
inline constexpr uint64_t WholeInflateLimit = uint64_t(16) << 20;
bool DecodeImage(const ImageInfo& info, const std::array<uint8_t, 256>& gamma, TPngPixels& pixels,
                 const InputFn& next, const RowFn& rowDone = {}, const SampleRowFn& samplesDone = {},
                 const WholeData& whole = {});

// Receives the deflate output: full buffers of bufferSize bytes, then once the rest (final).
using OutputFn = std::function<void(const uint8_t* data, size_t size, bool final)>;
void EncodeImage(const ImageInfo& info, const std::array<uint8_t, 256>& gamma,
                 const std::array<uint8_t, 256>& inverseGamma, const TPngPixels& pixels, TFilters filters, int level, size_t bufferSize,
                 const OutputFn& out);

} // namespace glint::pngcodec
