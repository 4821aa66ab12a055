#pragma once
// A module only the raw scan reads, of large pictures: a 32-bit module cut short so that its
// groups are lost.
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "iconformats/iconlibrary.h"
#include "platform/streams.h"
#include "support/Oracle.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace glint::test {

// Pictures of side pixels, the top half noise (some 400 KB as PNG at 512; black without noise,
// a few KB), the bottom half of colour k: icon files of one PNG image each, kinds of them.
inline std::vector<QByteArray> NoisyPictures(int kinds, int side = 512, bool noise = true)
{
    std::vector<QByteArray> out;
    uint32_t seed = 12345;
    for (int k = 0; k < kinds; ++k) {
        QImage picture(side, side, QImage::Format_RGB32);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                seed = seed * 1664525u + 1013904223u;
                picture.setPixel(x, y, y < side / 2 ? 0xFF000000u | (noise ? seed >> 8 : 0) : qRgb(40 * k, 255 - 40 * k, 128));
            }
        TIcon icon;
        TMemoryStream png;
        {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            png.WriteBytes(bytes);
        }
        png.SetPosition(0);
        icon.Images().Add(IconImageFromStream(png));
        TMemoryStream file;
        icon.SaveToStream(file);
        out.push_back(file.Bytes());
    }
    return out;
}

// A module only the raw scan reads, of count pictures (NoisyPictures(kinds, side, noise) in turn): a 32-bit
// module, whose group directories our writer puts after the pictures, cut short inside its last
// picture, so that its groups are lost. Where each picture starts goes into starts.
inline QString CutPictureModule(const QString& folder, int count, int kinds, std::vector<qint64>& starts,
                                int side = 512, bool noise = true)
{
    const std::vector<QByteArray> pictures = NoisyPictures(kinds, side, noise);
    const TIconImage::TDeferUnpacking lazy;
    TIconLibrary library;
    for (int i = 0; i < count; ++i) {
        TMemoryStream bytes(pictures[size_t(i % kinds)]);
        auto icon = std::make_unique<TIcon>();
        EXPECT_TRUE(icon->LoadFromStream(bytes));
        library.Icons.AddIcon(QStringLiteral("n%1").arg(i), std::move(icon));
    }
    const QString path = folder + QStringLiteral("/cut.dll");
    EXPECT_TRUE(library.Write32BitFile(path));
    const QByteArray whole = ReadWholeFile(path);
    for (qsizetype at = whole.indexOf("\x89PNG"); at >= 0; at = whole.indexOf("\x89PNG", at + 1))
        starts.push_back(at);
    EXPECT_EQ(int(starts.size()), count);
    EXPECT_TRUE(QFile::resize(path, starts.back() + 100));
    starts.pop_back();
    return path;
}

} // namespace glint::test
