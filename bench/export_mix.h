#pragma once
// Icons like real ones for the export benchmarks: icon-like pictures (a shaded shape with a soft
// edge and an outline on a clear ground) drawn by Pillow, held as bitmaps of every depth (1, 4,
// 8, 24 and 32 bits, sizes 16 to 128 and odd ones) written by our icon writer, beside PNG images
// of every colour type Pillow writes (palette of 1, 2, 4 and 8 bits with and without tRNS, grey
// of 1, 8 and 16 bits, grey with a tRNS key, grey+alpha, RGB with and without a tRNS key, RGBA),
// mostly 256 x 256 and some of odd sizes, put into the same files as they are. The sizes of one
// icon differ, so that every image's export name is "ITEM-WxH.png". No 24-bit bitmap is 4n + 1
// pixels wide: icotool reads those rows shifted.
#include "iconformats/icon.h"
#include "iconformats/pngimage.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace glint::bench {

struct TExportMix {
    QStringList files;
    int images = 0;
    QString error;
};

namespace exportmix {

// Writes the pictures into the folder given as argument 1 for argument 2 icons, and prints a line
// "ICON KIND FILE [MASK]" for each image: KIND bmpN (a bitmap of N bits, MASK its 1-bit mask, white
// transparent) or png (the PNG file goes into the icon as it is).
inline const char* Script()
{
    return R"PY(
import random, sys
from PIL import Image, ImageDraw, ImageFilter
folder, count = sys.argv[1], int(sys.argv[2])

def picture(w, h, rnd):
    s = 4
    big = Image.new('RGBA', (w * s, h * s), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    c1 = tuple(rnd.randrange(256) for _ in range(3))
    c2 = tuple(rnd.randrange(256) for _ in range(3))
    m = rnd.randrange(1, max(2, min(w, h) // 6)) * s
    box = [m, m, w * s - m - 1, h * s - m - 1]
    shade = Image.new('RGBA', big.size)
    sd = ImageDraw.Draw(shade)
    for y in range(big.size[1]):
        t = y / max(1, big.size[1] - 1)
        sd.line([(0, y), (big.size[0], y)], fill=tuple(int(c1[i] * (1 - t) + c2[i] * t) for i in range(3)) + (255,))
    mask = Image.new('L', big.size, 0)
    md = ImageDraw.Draw(mask)
    if rnd.random() < 0.5:
        md.rounded_rectangle(box, radius=max(1, (box[2] - box[0]) // 5), fill=255)
    else:
        md.ellipse(box, fill=255)
    big.paste(shade, (0, 0), mask)
    width = max(s, (min(w, h) * s) // 24)
    if rnd.random() < 0.5:
        d.rounded_rectangle(box, radius=max(1, (box[2] - box[0]) // 5), outline=(20, 20, 40, 255), width=width)
    else:
        d.ellipse(box, outline=(20, 20, 40, 255), width=width)
    for _ in range(3):
        x0, y0 = rnd.randrange(w * s), rnd.randrange(h * s)
        x1, y1 = rnd.randrange(w * s), rnd.randrange(h * s)
        d.line([(x0, y0), (x1, y1)], fill=(255, 255, 255, 200), width=width)
    return big.resize((w, h), Image.LANCZOS)

def opaque(img, ground=(255, 255, 255)):
    flat = Image.new('RGBA', img.size, ground + (255,))
    flat.alpha_composite(img)
    return flat.convert('RGB')

def save_bitmap(k, n, bits, img):
    name = '%s/b%d_%d.png' % (folder, k, n)
    mask = '%s/m%d_%d.png' % (folder, k, n)
    if bits == 32:
        img.save(name)
        print(k, 'bmp32', name)
        return
    rgb = opaque(img)
    if bits == 24:
        rgb.save(name)
    else:
        rgb.quantize(colors=1 << bits, method=Image.Quantize.MEDIANCUT).save(name, bits=bits)
    img.getchannel('A').point(lambda a: 255 if a < 128 else 0).convert('1').save(mask)
    print(k, 'bmp%d' % bits, name, mask)

def save_png(k, n, kind, img):
    name = '%s/p%d_%d.png' % (folder, k, n)
    rgb = opaque(img, (200, 30, 160))
    key = (200, 30, 160)
    if kind == 'RGBA':
        img.save(name)
    elif kind == 'RGB':
        rgb.save(name)
    elif kind == 'RGB+tRNS':
        rgb.save(name, transparency=key)
    elif kind == 'LA':
        img.convert('LA').save(name)
    elif kind == 'L':
        rgb.convert('L').save(name)
    elif kind == 'L+tRNS':
        g = rgb.convert('L')
        g.save(name, transparency=g.getpixel((0, 0)))
    elif kind == 'L16':
        rgb.convert('L').point(lambda v: v * 256 + v, 'I').convert('I;16').save(name)
    elif kind == '1':
        rgb.convert('1').save(name)
    else:
        bits = int(kind[1])
        q = rgb.quantize(colors=1 << bits, method=Image.Quantize.MEDIANCUT)
        if kind.endswith('tRNS'):
            alpha = img.getchannel('A')
            # The ground's entry clear, the others opaque: a palette with a tRNS chunk.
            pal = q.getpalette()[:3 * (1 << bits)]
            q2 = Image.new('P', img.size)
            q2.putpalette(pal + [0, 0, 0] * (256 - len(pal) // 3))
            q2.putdata([0 if a < 128 else max(1, p) for p, a in zip(q.getdata(), alpha.getdata())])
            q2.save(name, bits=bits, transparency=0)
        else:
            q.save(name, bits=bits)
    print(k, 'png', name)

kinds = ['RGBA', 'P8+tRNS', 'RGB', 'LA', 'P4', 'L', 'RGB+tRNS', 'P8', 'L+tRNS', 'P2', 'L16', '1', 'P1+tRNS', 'P4+tRNS']
sides = [16, 20, 24, 32, 40, 48, 64, 96, 128]
depths = [32, 32, 8, 4, 24, 32, 1, 8, 32, 4]
for k in range(count):
    rnd = random.Random(k + 1)
    chosen = sorted(rnd.sample(sides, rnd.randrange(4, 8)))
    odd = rnd.randrange(13, 90) | 1
    if odd not in chosen:
        chosen.append(odd)
    n = 0
    for i, side in enumerate(chosen):
        h = side if side != odd else side + 2 * rnd.randrange(-3, 4)
        bits = depths[(k + i) % len(depths)]
        # icotool misreads 24-bit rows of a width of 4n + 1 (their padding): such sizes are left out.
        w = side + 2 if bits == 24 and side % 4 == 1 else side
        save_bitmap(k, n, bits, picture(w, h, rnd))
        n += 1
    if k % 4 != 3:
        save_png(k, n, kinds[k % len(kinds)], picture(256, 256, rnd))
        n += 1
    if k % 3 == 0:
        w = rnd.randrange(129, 250) | 1
        save_png(k, n, kinds[(k // 3 + 5) % len(kinds)], picture(w, w - 2 * rnd.randrange(0, 5), rnd))
        n += 1
)PY";
}

// A little-endian value put into bytes.
inline void PutLE(QByteArray& bytes, qsizetype at, uint32_t v, int size)
{
    for (int i = 0; i < size; ++i) bytes[at + i] = char((v >> (8 * i)) & 0xFF);
}

inline uint32_t GetLE(const QByteArray& bytes, qsizetype at, int size)
{
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + i]);
    return v;
}

inline uint32_t GetBE32(const QByteArray& bytes, qsizetype at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | uint8_t(bytes[at + i]);
    return v;
}

} // namespace exportmix

// Makes the icons in folder (i000.ico, ...); on failure error says why.
inline TExportMix MakeExportMix(const QString& folder, int icons)
{
    using namespace exportmix;
    TExportMix mix;
    QTemporaryDir pictures;
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(Script()), pictures.path(), QString::number(icons)});
    if (!python.waitForFinished(1200000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        mix.error = "Pillow did not draw the pictures (python3-pil): " +
                    QString::fromLocal8Bit(python.readAllStandardError()).trimmed();
        return mix;
    }
    QMap<int, QList<QStringList>> lines;
    for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
        const QStringList f = QString::fromLocal8Bit(line).split(u' ', Qt::SkipEmptyParts);
        if (f.size() >= 3) lines[f[0].toInt()].append(f);
    }
    try {
        for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
            // The bitmaps through our icon writer, then the PNG files put beside them.
            TIcon icon;
            QList<QByteArray> pngs;
            for (const QStringList& f : it.value()) {
                if (f[1] == u"png") {
                    QFile file(f[2]);
                    if (!file.open(QIODevice::ReadOnly)) throw Exception("cannot read " + f[2]);
                    pngs.append(file.readAll());
                    continue;
                }
                TPNGImage colourPng;
                colourPng.LoadFromFile(f[2]);
                TBitmap colour;
                colourPng.AssignTo(colour);
                if (f.size() > 3) {
                    TPNGImage maskPng;
                    maskPng.LoadFromFile(f[3]);
                    TBitmap mask;
                    maskPng.AssignTo(mask);
                    icon.Images().AddBitmap(colour, &mask);
                } else {
                    icon.Images().AddBitmap(colour, nullptr);
                }
            }
            TMemoryStream written;
            icon.SaveToStream(written);
            const QByteArray ours(written.Memory(), qsizetype(written.Size()));
            const int bitmaps = int(GetLE(ours, 4, 2));
            const int count = bitmaps + int(pngs.size());
            QByteArray head(6 + 16 * count, '\0');
            QByteArray body;
            PutLE(head, 2, 1, 2);
            PutLE(head, 4, uint32_t(count), 2);
            auto add = [&](int index, const QByteArray& entry, const QByteArray& data) {
                head.replace(6 + 16 * index, 16, entry);
                PutLE(head, 6 + 16 * index + 8, uint32_t(data.size()), 4);
                PutLE(head, 6 + 16 * index + 12, uint32_t(head.size() + body.size()), 4);
                body += data;
            };
            for (int i = 0; i < bitmaps; ++i) {
                const QByteArray entry = ours.mid(6 + 16 * i, 16);
                add(i, entry, ours.mid(GetLE(entry, 12, 4), GetLE(entry, 8, 4)));
            }
            for (int i = 0; i < pngs.size(); ++i) {
                const QByteArray& png = pngs[i];
                const uint32_t w = GetBE32(png, 16), h = GetBE32(png, 20);
                QByteArray entry(16, '\0');
                entry[0] = char(w >= 256 ? 0 : w);
                entry[1] = char(h >= 256 ? 0 : h);
                PutLE(entry, 4, 1, 2);
                PutLE(entry, 6, 32, 2);
                add(bitmaps + int(i), entry, png);
            }
            const QString path = QDir(folder).filePath(QStringLiteral("i%1.ico").arg(it.key(), 3, 10, QChar(u'0')));
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(head + body) != head.size() + body.size())
                throw Exception("cannot write " + path);
            mix.files << path;
            mix.images += count;
        }
    } catch (const std::exception& e) {
        mix.error = QStringLiteral("the mix was not made: ") + QString::fromUtf8(e.what());
    }
    return mix;
}

} // namespace glint::bench
