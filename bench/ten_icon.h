#pragma once
// The benchmarks' ten-image icon (16 to 256 pixels, 32-bit, the 256 image PNG-packed) and Qt's
// ICO reader decoding every image of it: the reference the icon benchmarks compare against.
#include "iconformats/AdvancedIcon.h"
#include "platform/Streams.h"
#include "platform/TBitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace glint::bench {

inline void PaintTestPicture(TBitmap& b)
{
    const int w = b.Width(), h = b.Height();
    const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) * 0.45;
    for (int y = 0; y < h; ++y) {
        uint8_t* p = b.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 4) {
            p[0] = uint8_t(((x / 8 + y / 8) & 1) ? 200 : 60);
            p[1] = uint8_t(255 * y / h);
            p[2] = uint8_t(255 * x / w);
            p[3] = uint8_t(std::clamp(int((r - std::hypot(x - cx, y - cy)) * 64), 0, 255));
        }
    }
}

inline const QByteArray& TenImageIcon()
{
    static const QByteArray bytes = [] {
        TAdvancedIcon icon;
        for (int side : {16, 20, 24, 32, 40, 48, 64, 96, 128, 256}) {
            TBitmap b(side, side, pf32bit);
            PaintTestPicture(b);
            icon.Images().AddBitmap(b, nullptr);
        }
        icon.Images()[9]->Packed = true;
        TMemoryStream s;
        icon.SaveToStream(s);
        return s.Bytes();
    }();
    return bytes;
}

// Images Qt's ICO reader decodes from the bytes.
inline int QtLoadAll(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    int n = 0;
    for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i)
        n += reader.read().isNull() ? 0 : 1;
    return n;
}

} // namespace glint::bench
