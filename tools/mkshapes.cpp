// Writes the two shape files beside the program: the circle shapes (outline and filled ellipses of
// every square side 1 to 64, as the platform's ellipse draws them) and a few soft round brushes.
//   mkshapes CIRCLES-FILE BRUSHES-FILE
#include "foundation/binarystreams.h"
#include "graphics/bitmapops_collect.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "platform/paintcanvas.h"

#include <QFile>
#include <QString>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace glint;

namespace {

constexpr int kLargestCircle = 64;

QByteArray ShapeFile(const char* kind, const std::vector<QByteArray>& entries)
{
    TMemoryStream stream;
    stream.WriteBuffer("SHPS", 4);
    WriteCompactString(stream, QLatin1String(kind));
    stream.WriteI32LE(int32_t(entries.size()));
    for (const QByteArray& e : entries) {
        stream.WriteI32LE(int32_t(e.size()));
        stream.WriteBytes(e);
    }
    return stream.Bytes();
}

// Byte 3 is 0: every outline may be filled from its centre.
QByteArray Circle(int side, bool filled)
{
    auto bitmap = NewGrayBitmap8();
    bitmap->SetSize(side, side);
    TCanvas& canvas = bitmap->Canvas();
    canvas.Pen.Color = clWhite;
    canvas.Brush.Color = clWhite;
    canvas.Brush.Style = filled ? bsSolid : bsClear;
    canvas.Ellipse(0, 0, side, side);
    QByteArray entry;
    entry += char(side);
    entry += char(side);
    entry += char(filled ? 255 : 0);
    entry += char(0);
    for (int y = 0; y < side; ++y)
        entry.append(reinterpret_cast<const char*>(bitmap->ScanLine(y)), side);
    return entry;
}

// Full strength in the middle, falling off with the square of the distance to the rim.
QByteArray SoftBrush(int side)
{
    QByteArray entry;
    const double c = (side - 1) / 2.0, r = side / 2.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double d = std::hypot(x - c, y - c) / r;
            entry += char(d >= 1 ? 0 : int(std::lround(255 * (1 - d * d))));
        }
    return entry;
}

void Write(const char* path, const QByteArray& bytes)
{
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Cannot write ") + f.fileName());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkshapes CIRCLES-FILE BRUSHES-FILE\n");
        return 2;
    }
    try {
        std::vector<QByteArray> circles, brushes;
        for (int side = 1; side <= kLargestCircle; ++side) {
            circles.push_back(Circle(side, false));
            circles.push_back(Circle(side, true));
        }
        for (int side = 3; side <= 15; side += 2)
            brushes.push_back(SoftBrush(side));
        Write(argv[1], ShapeFile("CIRCLE", circles));
        Write(argv[2], ShapeFile("BRUSH", brushes));
    } catch (const Exception& e) {
        std::fprintf(stderr, "mkshapes: %s\n", e.what());
        return 1;
    }
    return 0;
}
