/*
 * Loads the test icons as 32-bit bitmaps, fingerprints bitmaps so that whole images can be
 * compared, and reads or writes single 32-bit pixels. A test takes an icon name from the shared
 * table, loads the icon, and then compares results pixel by pixel or by hash.
 */
#pragma once
// Helpers of the resampling and conversion tests.
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include <QByteArray>
#include <QCryptographicHash>
#include <QImage>
#include <QString>
#include <cstring>
#include <memory>

namespace glint::testing_resample {

inline QString IconPath(const char* name) {
    return QStringLiteral(GLINT_TEST_DATA "/icons256/") + QString::fromLatin1(name);
}

inline const char* const IconNames[] = {"adwaita-user-trash-256.png", "adwaita-user-trash-full-256.png",
                                        "adwaita-package-repository-256.png"};

// A 256 x 256 icon decoded by Qt into a 32-bit straight-alpha bitmap.
inline std::unique_ptr<TBitmap> LoadIcon(const char* name) {
    // A file that can't be read leaves the returned bitmap as default-constructed, so the tests
    // assert a width of 256 before they use it.
    QImage image(IconPath(name));
    auto bitmap = std::make_unique<TBitmap>();
    if (!image.isNull()) QImageToBitmap(image.convertToFormat(QImage::Format_ARGB32), *bitmap);
    return bitmap;
}

// Hash of the visible pixel bytes (row padding left out), with format, size and palette.
inline QByteArray PixelHash(const TBitmap& bitmap) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const int header[3] = {bitmap.Width(), bitmap.Height(), int(bitmap.PixelFormat())};
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(header), sizeof header));
    // Rounds up to whole bytes: 5 pixels at 1 bit give (5 + 7) / 8 = 1 byte.
    const int rowBytes = int((int64_t(bitmap.Width()) * bitmap.BitsPerPixel() + 7) / 8);
    for (int y = 0; y < bitmap.Height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(bitmap.ScanLine(y)), rowBytes));
    for (uint32_t entry : bitmap.ColorTable())
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&entry), 4));
    return hash.result().toHex();
}

// The value reads as 0xAARRGGBB. Neither this nor SetPx32 checks depth or bounds, so the bitmap
// must be 32-bit and x, y inside it.
inline uint32_t Px32(const TBitmap& bitmap, int x, int y) {
    uint32_t v;
    std::memcpy(&v, bitmap.ScanLine(y) + size_t(x) * 4, 4);
    return v;
}
inline void SetPx32(TBitmap& bitmap, int x, int y, uint32_t v) { std::memcpy(bitmap.ScanLine(y) + size_t(x) * 4, &v, 4); }

} // namespace glint::testing_resample
