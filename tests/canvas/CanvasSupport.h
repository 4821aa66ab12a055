#pragma once
// Helpers of the canvas tests: fixtures, the canvas's picture as RGBA, and Pillow's reading of a
// PNG, so that edits are checked against an independent reader.
#include "canvas/model/pixelcanvas.h"

#include "graphics/bitmapops.h"
#include "platform/colormatch.h"
#include "support/Oracle.h"

#include "iconformats/icon.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <vector>

namespace glint {

// Binds image on the canvas, each image keeping its own history, as an editor's document
// switches them: what floats is written into the image left, which gives up its pixels.
inline void ShowImage(TPixelCanvas& box, TEditHistory& history, TIconImage* image)
{
    history.Rebind(box.IconImage(), image, [&] {
        box.Selection().CommitSelection();
        box.SetIconImage(image);
    });
}

// Shows list (null: image itself) on the canvas as an editor's document switches its layer view:
// undo never crosses the switch.
inline void ShowLayers(TPixelCanvas& box, TEditHistory& history, TIconLayersList* list, TIconImage* image)
{
    history.List().Clear();
    box.SetLayers(list, image);
}

inline QString Fixture(const char* name) { return QStringLiteral(GLINT_TEST_DATA "/canvas/") + QLatin1String(name); }

// The canvas's picture as straight RGBA (red in byte 0): the mask's white pixels read as alpha 0.
inline std::vector<uint32_t> CanvasRGBA(const TPixelCanvas& box)
{
    const TBitmap& image = *box.Image();
    std::vector<uint32_t> out;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            if (image.PixelFormat() == pf32bit) {
                const uint32_t p = GetStored(image.ScanLine(y), x, pf32bit);
                out.push_back(SwapRB(p & 0xFFFFFF) | (p & 0xFF000000u));
            } else if ((ReadColor(*box.Mask(), x, y) & 0xFFFFFF) != 0) {
                out.push_back(0);
            } else {
                out.push_back((ReadColor(image, x, y) & 0xFFFFFF) | 0xFF000000u);
            }
        }
    return out;
}

// Pillow's reading of a PNG as RGBA, transparent pixels as 0.
inline std::vector<uint32_t> PillowRGBA(const QString& png)
{
    QByteArray out;
    const QString script = QStringLiteral(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGBA')\n"
        "for r, g, b, a in im.getdata():\n    print(0 if a == 0 else (a << 24) | (b << 16) | (g << 8) | r)\n");
    if (!test::RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, png}, "python3-pil", &out))
        return {};
    std::vector<uint32_t> result;
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty())
            result.push_back(uint32_t(line.toLongLong()));
    return result;
}

// The icon (of one image) saved by our writer, extracted by icotool and read by Pillow.
inline std::vector<uint32_t> IcotoolPillowRGBA(const TIcon& icon)
{
    QTemporaryDir dir;
    const QString ico = dir.filePath(QStringLiteral("edited.ico"));
    icon.SaveToFile(ico);
    if (!test::RunOracle(QStringLiteral("icotool"), {QStringLiteral("-x"), QStringLiteral("-o"), dir.path(), ico},
                         "icoutils"))
        return {};
    const QStringList pngs = QDir(dir.path()).entryList({QStringLiteral("*.png")});
    if (pngs.size() != 1)
        return {};
    return PillowRGBA(dir.filePath(pngs[0]));
}

} // namespace glint
