#pragma once
// Small helpers of the geometry and effect tests: patterned bitmaps of any format, comparison of
// stored pixels, and the hash that pins golden images.
#include "foundation/checksums.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include <QString>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace glint::test {

inline constexpr TPixelFormat AllStoredFormats[] = {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfDevice};

inline uint32_t StoredMask(TPixelFormat f) {
    const int bits = StorageBits(f);
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

// Every pixel a different-looking stored value (a small hash of its position and the seed).
inline std::unique_ptr<TBitmap> Patterned(TPixelFormat format, int w, int h, uint32_t seed = 1) {
    auto b = std::make_unique<TBitmap>(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (seed * 83492791u);
            v ^= v >> 13;
            v *= 0x5bd1e995u;
            v ^= v >> 15;
            PutStored(b->ScanLine(y), x, format, v & StoredMask(format));
        }
    return b;
}

inline uint32_t Stored(const TBitmap& b, int x, int y) { return GetStored(b.ScanLine(y), x, b.PixelFormat()); }

inline ::testing::AssertionResult SameStored(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
        return ::testing::AssertionFailure() << "shape " << a.Width() << "x" << a.Height() << "/" << a.PixelFormat()
                                             << " vs " << b.Width() << "x" << b.Height() << "/" << b.PixelFormat();
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (Stored(a, x, y) != Stored(b, x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << "," << y << "): " << std::hex << Stored(a, x, y)
                                                     << " vs " << Stored(b, x, y);
    return ::testing::AssertionSuccess();
}

// The picture of the golden images: a 32x32 asymmetric shape with colour ramps and partial alpha.
inline std::unique_ptr<TBitmap> Figure32() {
    auto b = std::make_unique<TBitmap>(32, 32, pf32bit);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            uint32_t v = 0;
            const bool stem = x >= 6 && x < 12 && y >= 4 && y < 28;
            const bool top = y >= 4 && y < 10 && x >= 6 && x < 26;
            const bool mid = y >= 14 && y < 19 && x >= 6 && x < 20;
            if (stem || top || mid) v = 0xFF000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x40;
            else if (x >= 22 && y >= 22) v = 0x80000000u | 0x0000C000; // translucent green square
            PutStored(b->ScanLine(y), x, pf32bit, v);
        }
    return b;
}

// CRC of the stored pixels (row padding left out), width, height and format.
inline uint32_t PixelHash(const TBitmap& b) {
    QByteArray bytes;
    bytes.append(QByteArray::number(b.Width()) + "x" + QByteArray::number(b.Height()) + "/" +
                 QByteArray::number(int(b.PixelFormat())));
    const int used = int((int64_t(b.Width()) * StorageBits(b.PixelFormat()) + 7) / 8);
    for (int y = 0; y < b.Height(); ++y) bytes.append(reinterpret_cast<const char*>(b.ScanLine(y)), used);
    return Crc32Calc(bytes);
}

// With GLINT_DUMP_GOLDEN set to a folder, golden images are also written there as PNG to be looked at.
inline void DumpGolden(const TBitmap& b, const char* name) {
    const char* dir = std::getenv("GLINT_DUMP_GOLDEN");
    if (!dir) return;
    BitmapToQImage(b).save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

} // namespace glint::test
