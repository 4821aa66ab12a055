#pragma once
// A digest of a picture's pixels, for reports that two programs showed the same images.
#include <QImage>

namespace glint {

// FNV-1a over an image's pixels as premultiplied ARGB, the form they are painted in, from h on
// (Qt's ICO reader gives premultiplied pixels, whose straight colour has lost precision).
inline quint64 PixelDigest(const QImage& image, quint64 h)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = row[x];
            for (int b = 0; b < 4; ++b)
                h = (h ^ ((p >> (8 * b)) & 0xFF)) * 0x100000001B3ull;
        }
    }
    return h;
}

} // namespace glint
