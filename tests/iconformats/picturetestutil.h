#pragma once
// Helpers of the picture-class tests: pixels as the byte strings ImageMagick's and Pillow's raw
// outputs give, and those oracles' decodes.
#include "graphics/bitmapops.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "support/Oracle.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace glint::pictest {

// R, G, B, A per pixel, rows top first: 32-bit images with their alpha, others opaque.
inline QByteArray Rgba(const TBitmap& b) {
    QByteArray out;
    out.reserve(qsizetype(b.Width()) * b.Height() * 4);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const uint32_t v = b.PixelFormat() == pf32bit ? GetPixel32(b, x, y)
                                                          : (SwapRB(ReadColor(b, x, y)) | 0xFF000000u);
            out += char(v >> 16);
            out += char(v >> 8);
            out += char(v);
            out += char(v >> 24);
        }
    return out;
}

// R, G, B per pixel, rows top first.
inline QByteArray Rgb(const TBitmap& b) {
    QByteArray out;
    const QByteArray rgba = Rgba(b);
    for (qsizetype i = 0; i < rgba.size(); i += 4) out += rgba.mid(i, 3);
    return out;
}

// Pixels with alpha 0 as 0, 0, 0, 0, as ImageMagick composes them.
inline QByteArray ZeroTransparent(QByteArray rgba) {
    for (qsizetype i = 0; i + 3 < rgba.size(); i += 4)
        if (rgba[i + 3] == 0) rgba.replace(i, 4, QByteArray(4, '\0'));
    return rgba;
}

// ImageMagick's 8-bit decode of file in the raw layout given ("rgba" or "rgb").
inline QByteArray ImPixels(const QString& file, const char* layout = "rgba") {
    QByteArray out;
    test::RunOracle("convert-im6.q16", {file, "-depth", "8", QString::fromLatin1(layout) + ":-"},
                    "imagemagick-6.q16", &out);
    return out;
}

// Pillow's RGBA decode of file (its first frame).
inline QByteArray PillowRgba(const QString& file) {
    QByteArray out;
    test::RunOracle("/usr/bin/python3",
                    {"-c", "import sys; from PIL import Image; "
                           "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGBA').tobytes())",
                     file},
                    "python3-pil", &out);
    return out;
}

// The largest difference of two equally long byte strings; 256 when the lengths differ.
inline int MaxDifference(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (qsizetype i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))));
    return worst;
}

} // namespace glint::pictest
