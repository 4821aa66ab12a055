// mkglyphs SOURCE_FOLDER OUTPUT_FOLDER
// Renders the glyph pictures of SOURCE_FOLDER (small SVG files and cells.txt) into the picture
// strips beside the program: buttons.png (30-pixel cells), menu.png (16-pixel cells, the same
// glyphs), data/welcome.png (48-pixel cells) and data/blue-bg-64.ico, the picture that fills the
// hot glyphs, with a 32-bit image of each strip's cell size.
#include "iconformats/AdvancedIcon.h"
#include "platform/TBitmap.h"
#include "platform/TBitmapQt.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QSvgRenderer>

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

// The hot picture: a blue from light at the top to deep at the bottom, opaque.
void AddBlue(TAdvancedIcon& icon, int side)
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
    const int count = strip.isEmpty() ? 0 : strip.lastKey() + 1;
    QDir().mkpath(out + QStringLiteral("/data"));
    bool ok = Strip(source, strip, count, 30).save(out + QStringLiteral("/buttons.png"));
    ok = Strip(source, strip, count, 16).save(out + QStringLiteral("/menu.png")) && ok;
    ok = Strip(source, welcome, 10, 48).save(out + QStringLiteral("/data/welcome.png")) && ok;
    TAdvancedIcon blue;
    for (int side : {16, 30, 48})
        AddBlue(blue, side);
    blue.SaveToFile(out + QStringLiteral("/data/blue-bg-64.ico"));
    if (!ok) {
        std::fprintf(stderr, "mkglyphs: cannot write the strips to %s\n", argv[2]);
        return 1;
    }
    return 0;
}
