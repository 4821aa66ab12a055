#pragma once
// The benchmarks' ten-image icon (16 to 256 pixels, 32-bit, the 256 image PNG-packed), every
// image of an icon decoded into 32-bit pixels by us and by Qt's ICO reader (the reference the icon
// benchmarks compare against), and the check that both decoded the same pixels.
#include "bench/compare.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_masks.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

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
        TIcon icon;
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

// The same icon as a file, written once, for the benchmarks that open files.
inline const QString& TenImageIconPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("ten.ico"));
        QFile file(p);
        file.open(QIODevice::WriteOnly);
        file.write(TenImageIcon());
        return p;
    }();
    return path;
}

using TPixelsList = std::vector<std::unique_ptr<TBitmap>>;

// Every image of the icon as 32-bit pixels with straight alpha, as the canvas takes it (colour
// and mask), images without alpha getting theirs from the mask; empty when the icon did not load.
inline TPixelsList DecodeImages(const TIcon& icon)
{
    TPixelsList out;
    for (const auto& image : icon.Images()) {
        auto pixels = std::make_unique<TBitmap>();
        TBitmap mask;
        image->Render(nullptr, pixels.get(), ColorNone, &mask);
        if (pixels->PixelFormat() != pf32bit) ImageMaskToBitmap32(*pixels, &mask, *pixels);
        out.push_back(std::move(pixels));
    }
    return out;
}

inline TPixelsList OursDecodeAll(const QByteArray& bytes)
{
    TSpanStream s(bytes);
    TIcon icon;
    if (!icon.LoadFromStream(s)) return {};
    return DecodeImages(icon);
}

// Every image Qt's ICO reader decodes from the bytes.
inline std::vector<QImage> QtDecodeAll(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    std::vector<QImage> out;
    for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i) out.push_back(reader.read());
    return out;
}

inline int QtLoadAll(const QByteArray& bytes) { return int(QtDecodeAll(bytes).size()); }

// Empty when both lists hold the same pictures (bench/compare.h); else what differs first.
// Qt's reader gives 24-bit images no transparency: it leaves their AND mask out, where icotool
// and Pillow apply it as we do. For those (noMask) only the pixels we leave opaque are compared.
inline QString SamePictures(const TPixelsList& ours, const std::vector<QImage>& qt, const std::vector<bool>& noMask = {})
{
    if (ours.size() != qt.size())
        return QStringLiteral("%1 images against Qt's %2").arg(ours.size()).arg(qt.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        if (ours[i]->PixelFormat() != pf32bit) return QStringLiteral("image %1 is not 32-bit").arg(i);
        const QImage mine = ToQImage(*ours[i]);
        QImage theirs = qt[i];
        if (i < noMask.size() && noMask[i] && theirs.size() == mine.size()) {
            theirs = theirs.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < mine.height(); ++y)
                for (int x = 0; x < mine.width(); ++x)
                    if (qAlpha(mine.pixel(x, y)) == 0) theirs.setPixel(x, y, 0);
        }
        const QString differs = DiffPictures(mine, theirs);
        if (!differs.isEmpty()) return QStringLiteral("image %1: %2").arg(i).arg(differs);
    }
    return {};
}

// The check on the bytes of an icon: our decoding of every image against Qt's.
inline QString SameAsQt(const QByteArray& bytes)
{
    TSpanStream s(bytes);
    TIcon icon;
    if (!icon.LoadFromStream(s)) return QStringLiteral("we could not load the icon");
    std::vector<bool> noMask;
    for (const auto& image : icon.Images()) noMask.push_back(!image->IsPNG() && image->GetBitsPerPixel() == 24);
    return SamePictures(DecodeImages(icon), QtDecodeAll(bytes), noMask);
}

} // namespace glint::bench
