#pragma once
// An icon image as the straight-alpha RGBA picture other programs decode: 32-bit images with
// their alpha, other depths opaque except where the AND mask is set.
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"

#include <QImage>
#include <QString>

namespace glint::test {

inline QImage RgbaOf(const TIconImage& image) {
    TBitmap colour, mask;
    image.Render(nullptr, &colour, 0, &mask);
    QImage out = BitmapToQImage(colour).convertToFormat(QImage::Format_ARGB32);
    if (colour.PixelFormat() == pf32bit)
        return out;
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uint8_t* m = y < mask.Height() ? mask.ScanLine(y) : nullptr;
        for (int x = 0; x < out.width(); ++x) {
            const bool transparent =
                m && x < mask.Width() && mask.PaletteColor((m[x >> 3] >> (7 - (x & 7))) & 1) != 0;
            row[x] = transparent ? qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), 0)
                                 : (row[x] | 0xFF000000u);
        }
    }
    return out;
}

// Pixels that differ: alpha anywhere, colour where the pixel is not fully transparent.
inline int CountRgbaDifferences(const QImage& a0, const QImage& b0, QString* first = nullptr) {
    const QImage a = a0.convertToFormat(QImage::Format_ARGB32);
    const QImage b = b0.convertToFormat(QImage::Format_ARGB32);
    if (a.size() != b.size())
        return -1;
    int diff = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const bool same = qAlpha(p) == qAlpha(q) && (qAlpha(p) == 0 || (p & 0xFFFFFF) == (q & 0xFFFFFF));
            if (!same && diff++ == 0 && first)
                *first = QString::asprintf("(%d,%d) %08X vs %08X", x, y, p, q);
        }
    return diff;
}

} // namespace glint::test
