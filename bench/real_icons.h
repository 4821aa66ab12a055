#pragma once
// Icons like the ones modules and icon sets really ship, made once per run: bitmap images of every
// depth (1, 4, 8, 24 and 32 bits, written by our own icon writer) beside PNG images of every colour
// type and bit depth (palette at 1, 2, 4 and 8 bits, grey at 1 to 16, grey with alpha, RGB and RGBA
// at 8 and 16, keyed with tRNS or not, written by Pillow or, where Pillow cannot, by
// bench/support/make_pngs.py), at the usual sides and odd ones, with directory entries naming 32,
// 0 or the PNG's own depth as icon writers do. Nine layouts of images, each with several pictures.
#include "bench/compare.h"
#include "bench/smoke.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "iconformats/icontransparency.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace glint::bench {

struct TRealIconMix {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    std::vector<QByteArray> files;  // contents, distinct icons
    QStringList paths;
    int images = 0;
    QString error;  // why they could not be made
};

namespace realmix {

// One image: a bitmap of a depth, or a PNG of a kind (make_pngs.py) with the entry's bit count.
struct TSpec {
    int bmpBits;       // 0 for a PNG
    const char* kind;  // PNG kind
    int side;
    int entryBits;
};

inline const std::vector<std::vector<TSpec>>& Layouts()
{
    static const std::vector<std::vector<TSpec>> layouts = {
        // An application icon: 4-, 8- and 32-bit bitmaps and a 256 PNG.
        {{4, "", 16, 0}, {4, "", 32, 0}, {4, "", 48, 0}, {8, "", 16, 0}, {8, "", 32, 0}, {8, "", 48, 0},
         {32, "", 16, 0}, {32, "", 32, 0}, {32, "", 48, 0}, {0, "RGBA8", 256, 32}},
        // Old ones: monochrome and 16 colours.
        {{1, "", 32, 0}, {4, "", 16, 0}, {4, "", 32, 0}, {1, "", 16, 0}},
        // True colour without alpha.
        {{24, "", 16, 0}, {24, "", 32, 0}, {24, "", 48, 0}, {8, "", 32, 0}, {0, "RGB8", 256, 32}},
        // Palette PNGs, keyed and not.
        {{0, "P8t", 256, 32}, {0, "P4t", 48, 32}, {0, "P2", 32, 0}, {0, "P1t", 16, 32}, {0, "P8", 64, 8},
         {0, "P4", 24, 4}, {0, "P1", 20, 32}, {0, "P2t", 40, 32}},
        // Grey PNGs.
        {{0, "G8", 128, 32}, {0, "G16", 64, 32}, {0, "G4t", 32, 32}, {0, "G1", 16, 32}, {0, "G2", 24, 0},
         {0, "G8t", 48, 32}, {0, "G16t", 40, 32}, {0, "G1t", 20, 32}, {0, "G2t", 21, 32}, {0, "G4", 37, 32}},
        // Grey with alpha.
        {{0, "GA8", 256, 32}, {0, "GA16", 48, 32}, {32, "", 32, 0}},
        // 16-bit and keyed colour.
        {{0, "RGBA16", 96, 32}, {0, "RGB16t", 64, 32}, {0, "RGB16", 40, 32}, {0, "RGB8t", 72, 32}, {32, "", 16, 0}},
        // Odd sides. (icotool, the export benchmark's peer, misreads 24-bit bitmaps whose rows
        // need padding, so the 24-bit one is 28 pixels wide.)
        {{32, "", 13, 0}, {32, "", 21, 0}, {32, "", 37, 0}, {32, "", 57, 0}, {24, "", 28, 0}, {8, "", 37, 0},
         {4, "", 13, 0}, {1, "", 21, 0}, {0, "RGBA8", 57, 32}, {0, "P8t", 21, 32}, {0, "RGB8", 33, 32}},
        // A modern icon: 32-bit bitmaps and large PNGs.
        {{32, "", 16, 0}, {32, "", 20, 0}, {32, "", 24, 0}, {32, "", 32, 0}, {32, "", 40, 0}, {32, "", 48, 0},
         {32, "", 64, 0}, {0, "RGBA8", 128, 32}, {0, "RGBA8", 256, 32}},
    };
    return layouts;
}

// A 32-bit picture of the seed: gradients and a checker, a round shape with soft edges.
inline void Picture(TBitmap& b, int side, int seed)
{
    b.SetPixelFormat(pf32bit);
    b.SetSize(side, side);
    const double c = side / 2.0, r = side * (0.36 + 0.02 * (seed % 5));
    for (int y = 0; y < side; ++y) {
        uint8_t* p = b.ScanLine(y);
        for (int x = 0; x < side; ++x, p += 4) {
            p[0] = uint8_t(((x / 4 + y / 4 + seed) & 1) ? 40 + 30 * (seed % 5) : 220);
            p[1] = uint8_t((255 * y / side + 37 * seed) & 0xFF);
            p[2] = uint8_t((255 * x / side + 71 * seed) & 0xFF);
            p[3] = uint8_t(std::clamp(int((r - std::hypot(x - c, y - c)) * 96), 0, 255));
        }
    }
}

// The bitmap image of the depth with an AND mask from the picture's alpha, black where the mask
// shows the screen (as icon writers leave it: other colours there the editor offers to repair,
// asking at open), written by our writer.
inline void AddBitmapImage(TIcon& icon, int bits, int side, int seed)
{
    TBitmap picture;
    Picture(picture, side, seed);
    if (bits == 32) {
        icon.Images().AddBitmap(picture, nullptr);
        return;
    }
    TBitmap mask(side, side, pf1bit);
    mask.SetColorTable(std::vector<uint32_t>{0x000000, 0xFFFFFF});
    for (int y = 0; y < side; ++y) {
        uint8_t* m = mask.ScanLine(y);
        const uint8_t* p = picture.ScanLine(y);
        std::fill(m, m + (side + 7) / 8, 0);
        uint8_t* q = picture.ScanLine(y);
        for (int x = 0; x < side; ++x)
            if (p[4 * x + 3] < 128) {
                m[x / 8] |= uint8_t(0x80 >> (x % 8));
                q[4 * x] = q[4 * x + 1] = q[4 * x + 2] = 0;
            }
    }
    TBitmap colour;
    colour.Assign(picture);
    colour.SetPixelFormat(bits == 1 ? pf1bit : bits == 4 ? pf4bit : bits == 8 ? pf8bit : pf24bit);
    icon.Images().AddBitmapKeepDepth(colour, &mask);
}

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace realmix

// Qt's PNG reader decodes 16-bit RGB PNGs with a colour key wrongly (colours and alpha, not the
// same from one run to the next); it decodes them rightly without the key. For such PNG data:
// true, with the data without its tRNS chunk and the key's colour taken to 8 bits.
inline bool SixteenBitRgbKey(const QByteArray& data, QByteArray& plain, uint32_t& keyRgb)
{
    if (data.size() < 33 || !data.startsWith("\x89PNG") || data[24] != 16 || data[25] != 2) return false;
    const qsizetype trns = data.indexOf("tRNS");
    if (trns < 12 || trns + 10 > data.size()) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(data.constData());
    plain = data;
    plain.remove(trns - 4, 12 + qsizetype((uint32_t(p[trns - 4]) << 24) | (uint32_t(p[trns - 3]) << 16) |
                                          (uint32_t(p[trns - 2]) << 8) | p[trns - 1]));
    keyRgb = uint32_t(p[trns + 4]) << 16 | uint32_t(p[trns + 6]) << 8 | p[trns + 8];
    return true;
}

// Each layout with this many pictures (one in smoke mode), layout by layout.
inline const TRealIconMix& RealIconMix()
{
    static const TRealIconMix mix = [] {
        TRealIconMix t;
        const QString d = t.dir->path() + u'/';
        const int pictures = Scale(5, 1);
        const auto& layouts = realmix::Layouts();
        QByteArray lines;
        for (int p = 0; p < pictures; ++p)
            for (size_t l = 0; l < layouts.size(); ++l)
                for (size_t k = 0; k < layouts[l].size(); ++k)
                    if (!layouts[l][k].bmpBits)
                        lines += QStringLiteral("%1p%2-%3-%4.png %5 %6 %6 %7\n")
                                     .arg(d).arg(p).arg(l).arg(k)
                                     .arg(QString::fromLatin1(layouts[l][k].kind))
                                     .arg(layouts[l][k].side)
                                     .arg(p * 31 + int(l) * 7 + int(k) + 1)
                                     .toUtf8();
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(GLINT_SOURCE_DIR "/bench/support/make_pngs.py")});
        python.write(lines);
        python.closeWriteChannel();
        if (!python.waitForFinished(600000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
            t.error = "Pillow could not make the PNG images (python3-pil): " +
                      QString::fromLocal8Bit(python.readAllStandardError()).trimmed();
            return t;
        }
        for (int p = 0; p < pictures; ++p)
            for (size_t l = 0; l < layouts.size(); ++l) {
                TIcon icon;
                for (size_t k = 0; k < layouts[l].size(); ++k) {
                    const realmix::TSpec& s = layouts[l][k];
                    const int seed = p * 31 + int(l) * 7 + int(k) + 1;
                    if (s.bmpBits) {
                        realmix::AddBitmapImage(icon, s.bmpBits, s.side, seed);
                        continue;
                    }
                    const QByteArray png = realmix::ReadAll(QStringLiteral("%1p%2-%3-%4.png").arg(d).arg(p).arg(l).arg(k));
                    TIconDirEntry entry;
                    entry.bWidth = uint8_t(s.side > 255 ? 0 : s.side);
                    entry.bHeight = entry.bWidth;
                    entry.wPlanes = s.entryBits ? 1 : 0;
                    entry.wBitCount = uint16_t(s.entryBits);
                    auto image = std::make_unique<TFileIconImage>();
                    try {
                        // Unpacked here; saved as the bytes read.
                        image->LoadFromEntryBytes(entry, png);
                    } catch (const Exception& e) {
                        t.error = QStringLiteral("we cannot read the PNG %1 (%2)").arg(QString::fromLatin1(s.kind), e.Message());
                        return t;
                    }
                    icon.Images().Add(std::move(image));
                }
                // Opened in the editor, an icon the editor would offer to repair stops at the
                // question: the rows timing an open would wait for it.
                if (!HasValidTransparency(icon)) {
                    t.error = QStringLiteral("mix-%1-%2 has masked pixels the editor would repair").arg(l).arg(p);
                    return t;
                }
                TMemoryStream out;
                icon.SaveToStream(out);
                const QString path = QStringLiteral("%1mix-%2-%3.ico").arg(d).arg(l).arg(p);
                QFile f(path);
                if (!f.open(QIODevice::WriteOnly) || f.write(out.Bytes()) != out.Size()) {
                    t.error = "cannot write " + path;
                    return t;
                }
                t.files.push_back(out.Bytes());
                t.paths << path;
                t.images += icon.Images().Count();
            }
        return t;
    }();
    return mix;
}

// Empty when ours (a picture of the PNG data png, straight ARGB) shows what Qt decodes from the
// data (qt), where the readers differ by rule Qt's picture first taken to ours: 16-bit samples
// may differ by one when taken to 8 bits (rounding); and Qt decodes 16-bit RGB PNGs with a colour key wrongly, so those are compared
// with Qt's decoding of the PNG without its key, the key's pixels transparent in ours and only
// those. Else what differs first.
inline QString SameAsPngByRule(const QImage& ours, const QByteArray& png, QImage qt)
{
    const bool isPng = png.size() > 33 && png.startsWith("\x89PNG");
    const int depth = isPng ? uint8_t(png[24]) : 0;
    QByteArray plain;
    uint32_t key = 0;
    if (SixteenBitRgbKey(png, plain, key)) {
        qt = QImage::fromData(plain, "png").convertToFormat(QImage::Format_ARGB32);
        const QImage mine = ours.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < qt.height() && y < mine.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(qt.scanLine(y));
            const auto* m = reinterpret_cast<const QRgb*>(mine.constScanLine(y));
            for (int x = 0; x < qt.width() && x < mine.width(); ++x) {
                const bool keyed = (row[x] & 0xFFFFFFu) == key;
                if ((qAlpha(m[x]) == 0) != keyed) return QStringLiteral("the colour key at %1, %2").arg(x).arg(y);
                if (keyed) row[x] = 0;
            }
        }
    }
    return DiffPictures(ours, qt, depth == 16 ? 1 : 0);
}

} // namespace glint::bench
