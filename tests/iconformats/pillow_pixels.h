#pragma once
// Pixels of a picture file as Pillow decodes it, and our bitmaps in the same form, for tests that
// compare our readers and writers with independent ones.
#include "platform/bitmap.h"
#include "support/Oracle.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

namespace glint::test {

// Samples row by row, top first, 4 per pixel: R, G, B, A.
struct TPixels {
    int width = 0;
    int height = 0;
    int bands = 0;
    std::vector<int> v;
    int At(int x, int y, int band) const { return v[size_t((y * width + x) * bands + band)]; }
};

// Pillow's decoding of path; with an ICNS size (w, h, scale) that element is selected.
inline TPixels PillowPixels(const QString& path, const QString& icnsSize = QString()) {
    static const char* script = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
if len(sys.argv) > 2:
    im.size = tuple(int(v) for v in sys.argv[2].split(','))
im.load()
im = im.convert('RGBA')
print(im.size[0], im.size[1], 4)
print(' '.join(str(v) for v in im.tobytes()))
)";
    QStringList args{"-c", QString::fromLatin1(script), path};
    if (!icnsSize.isEmpty()) args << icnsSize;
    QByteArray out;
    TPixels p;
    if (!RunOracle("/usr/bin/python3", args, "python3-pil", &out)) return p;
    const QList<QByteArray> lines = out.split('\n');
    const QList<QByteArray> head = lines.value(0).split(' ');
    p.width = head.value(0).toInt();
    p.height = head.value(1).toInt();
    p.bands = head.value(2).toInt();
    for (const QByteArray& s : lines.value(1).split(' '))
        if (!s.isEmpty()) p.v.push_back(s.toInt());
    EXPECT_EQ(p.v.size(), size_t(p.width) * size_t(p.height) * size_t(p.bands)) << path.toStdString();
    return p;
}

// Our bitmap as R, G, B, A samples; formats without alpha give 255.
inline TPixels BitmapPixels(const TBitmap& source) {
    TPixels p;
    p.width = source.Width();
    p.height = source.Height();
    p.bands = 4;
    const bool alpha = source.PixelFormat() == pf32bit;
    TBitmap b;
    b.Assign(source);
    b.SetPixelFormat(pf32bit);
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = row + 4 * x;
            p.v.insert(p.v.end(), {px[2], px[1], px[0], alpha ? px[3] : 255});
        }
    }
    return p;
}

} // namespace glint::test
