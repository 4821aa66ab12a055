#pragma once
// Icons for tests that save through the editor and read the file back with outside tools.
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "platform/bitmap.h"
#include "support/Oracle.h"

#include <QTemporaryDir>

#include <cstdint>
#include <initializer_list>

namespace glint::test {

// A 32-bit icon of 32 x 32 images, each filled with its own colour (0xAARRGGBB), by our writer.
inline QString WriteFilledIcon(const QTemporaryDir& dir, std::initializer_list<uint32_t> fills)
{
    TIcon icon;
    for (uint32_t fill : fills) {
        TBitmap b;
        SetupBitmap32Filled(b, 32, 32, fill);
        icon.Images().AddBitmap(b, nullptr, 0);
    }
    const QString path = dir.filePath(QStringLiteral("two.ico"));
    icon.SaveToFile(path);
    return path;
}

// The RGBA of pixel (x, y) of the file's image number index (from 1), as icotool extracts it and
// Pillow reads it; 0 when either fails.
inline uint32_t SavedPixel(const QString& ico, int index, int x, int y)
{
    QTemporaryDir out;
    const QString png = out.filePath(QStringLiteral("image.png"));
    if (!RunOracle(QStringLiteral("icotool"),
                   {QStringLiteral("-x"), QStringLiteral("-i"), QString::number(index), QStringLiteral("-o"), png, ico},
                   "icoutils"))
        return 0;
    QByteArray text;
    const QString script = QStringLiteral("import sys\nfrom PIL import Image\n"
                                          "r, g, b, a = Image.open(sys.argv[1]).convert('RGBA').getpixel((%1, %2))\n"
                                          "print((r << 24) | (g << 16) | (b << 8) | a)\n")
                               .arg(x)
                               .arg(y);
    if (!RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, png}, "python3-pil", &text))
        return 0;
    return uint32_t(text.trimmed().toULongLong());
}

} // namespace glint::test
