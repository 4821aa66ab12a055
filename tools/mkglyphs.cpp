// mkglyphs SOURCE_FOLDER OUTPUT_FOLDER
// Renders the glyph pictures of SOURCE_FOLDER (small SVG files, placed by cells.txt and by the
// canvas tools' rows, Tools()) into the picture strips beside the program: buttons.png (30-pixel cells), menu.png (16-pixel cells, the same
// glyphs), data/welcome.png (48-pixel cells) and data/blue-bg-64.ico, the picture that fills the
// hot glyphs, with a 32-bit image of each strip's cell size.
#include "canvas/model/toolmode.h"
#include "iconformats/icon.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QSvgRenderer>

#include <zlib.h>

#include <cstdio>

using namespace glint;

namespace {

QImage Strip(const QString& source, const QMap<int, QString>& cells, int count, int side)
{
    QImage strip(side * count, side, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count; ++i) {
        const QString name = cells.value(i, QStringLiteral("dot"));
        QSvgRenderer svg(source + QLatin1Char('/') + name + QStringLiteral(".svg"));
        if (!svg.isValid()) {
            std::fprintf(stderr, "mkglyphs: cannot read %s.svg\n", qPrintable(name));
            std::exit(1);
        }
        svg.render(&p, QRectF(i * side + side * 0.05, side * 0.05, side * 0.9, side * 0.9));
    }
    return strip;
}

void PutBigEndian(QByteArray& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char(value >> shift);
}

void PutChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    PutBigEndian(out, uint32_t(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    out += body;
    PutBigEndian(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// Writes the strip as an 8-bit RGBA PNG whose rows carry no filter. The program reads the strips
// at every start; unfiltered rows of these mostly empty cells decode in half the time of the
// adaptive filters an ordinary writer picks (and pack smaller too).
bool SavePng(const QImage& image, const QString& fileName)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const int w = rgba.width(), h = rgba.height();
    QByteArray rows;
    rows.reserve(qsizetype(h) * (qsizetype(w) * 4 + 1));
    for (int y = 0; y < h; ++y) {
        rows += char(0);
        rows += QByteArray::fromRawData(reinterpret_cast<const char*>(rgba.constScanLine(y)), qsizetype(w) * 4);
    }
    uLongf packedSize = compressBound(uLong(rows.size()));
    QByteArray packed(qsizetype(packedSize), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.constData()),
                  uLong(rows.size()), Z_BEST_COMPRESSION) != Z_OK)
        return false;
    packed.truncate(qsizetype(packedSize));
    QByteArray header, density, png("\x89PNG\r\n\x1a\n", 8);
    PutBigEndian(header, uint32_t(w));
    PutBigEndian(header, uint32_t(h));
    header += QByteArray("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, filter method 0, no interlace
    PutChunk(png, "IHDR", header);
    PutBigEndian(density, uint32_t(rgba.dotsPerMeterX()));
    PutBigEndian(density, uint32_t(rgba.dotsPerMeterY()));
    density += char(1); // per metre
    PutChunk(png, "pHYs", density);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(png) == png.size() && file.flush();
}

// The hot picture: a blue from light at the top to deep at the bottom, opaque.
void AddBlue(TIcon& icon, int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        const int t = side > 1 ? y * 255 / (side - 1) : 0;
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgba(90 - t / 4, 160 - t / 3, 255 - t / 6, 255));
    }
    TBitmap bitmap;
    QImageToBitmap(image, bitmap);
    bitmap.SetPixelFormat(pf32bit);
    icon.Images().AddBitmap(bitmap, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkglyphs SOURCE_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QFile list(source + QStringLiteral("/cells.txt"));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "mkglyphs: no cells.txt in %s\n", argv[1]);
        return 1;
    }
    QMap<int, QString> strip, welcome;
    while (!list.atEnd()) {
        const QStringList f = QString::fromUtf8(list.readLine()).simplified().split(QLatin1Char(' '));
        if (f.size() != 3 || f[0].startsWith(QLatin1Char('#')))
            continue;
        (f[0] == QLatin1String("welcome") ? welcome : strip)[f[1].toInt()] = f[2];
    }
    // Each tool's glyph stands in the cell its row names.
    for (const TToolRow& tool : Tools()) {
        if (tool.Glyph < 0)
            continue;
        const QString picture = QString::fromLatin1(tool.Picture);
        if (picture.isEmpty() || strip.value(tool.Glyph, picture) != picture) {
            std::fprintf(stderr, "mkglyphs: cell %d is given to %s and to %s\n", tool.Glyph,
                         qPrintable(strip.value(tool.Glyph)), tool.Picture);
            return 1;
        }
        strip[tool.Glyph] = picture;
    }
    const int count = strip.isEmpty() ? 0 : strip.lastKey() + 1;
    QDir().mkpath(out + QStringLiteral("/data"));
    bool ok = SavePng(Strip(source, strip, count, 30), out + QStringLiteral("/buttons.png"));
    ok = SavePng(Strip(source, strip, count, 16), out + QStringLiteral("/menu.png")) && ok;
    ok = SavePng(Strip(source, welcome, 10, 48), out + QStringLiteral("/data/welcome.png")) && ok;
    TIcon blue;
    for (int side : {16, 30, 48})
        AddBlue(blue, side);
    blue.SaveToFile(out + QStringLiteral("/data/blue-bg-64.ico"));
    if (!ok) {
        std::fprintf(stderr, "mkglyphs: cannot write the strips to %s\n", argv[2]);
        return 1;
    }
    return 0;
}
