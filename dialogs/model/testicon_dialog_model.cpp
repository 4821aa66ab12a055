/*
 * Lays out and paints one image on four backgrounds in a two by two square, and saves the result.
 * ComposeTestPicture takes its measures from TestPictureLayout and its colours from
 * TestPictureColors, paints each cell as a separate bitmap and copies it into place.
 * TestClientSize uses a lower size limit than the picture does, so a large picture can exceed the
 * window's opening size. SaveTestPicture keeps one backup of a file it replaces.
 */
#include "dialogs/model/testicon_dialog_model.h"

#include "graphics/bitmapops.h"
#include "iconformats/fileformats.h"
#include "iconformats/picturewriters.h"
#include "iconformats/iconimage.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "platform/paintcanvas.h"
#include "appbase/model/iconapputils.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace glint {


TTestPictureLayout TestPictureLayout(int width, int height)
{
    TTestPictureLayout l;
    // A 256 x 256 image gives d = 256, cell 268 and side 536, so two cells fill the side exactly.
    l.d = std::clamp(std::max(width, height), 160, 1000);
    l.cell = l.d + 12;
    l.side = 2 * l.d + 24;
    return l;
}

QSize TestClientSize(int width, int height, int panelWidth)
{
    const int s = std::clamp(std::max(width, height), 160, 300);
    const int side = 2 * 6 + 2 * s + 24;
    return QSize(side + panelWidth, side);
}

void TestPictureColors(uint32_t chosen, TColor& middle, TColor& light)
{
    // The top byte is only a flag: 0xFF000000 chooses black, while plain 0 means no choice. It is
    // masked off before the colour is used.
    if ((chosen >> 24) != 0) {
        middle = chosen & 0xFFFFFF;
        light = AverageColors(middle, clWhite);
    } else {
        middle = 0x808080;
        light = 0xC0C0C0;
    }
}

void ComposeTestPicture(TIconImage& image, uint32_t chosen, TBitmap& picture)
{
    TColor middle, light;
    TestPictureColors(chosen, middle, light);
    const int W = image.GetWidth(), H = image.GetHeight();
    const TTestPictureLayout l = TestPictureLayout(W, H);
    const int c = l.cell, e = l.side;
    SetupBitmapFilled(picture, e, e, pf24bit, clWhite);
    // Each cell is drawn on its own so that a picture larger than the cell is cut by it; the
    // image sits (d - W) div 2 + 6 from the cell's corner.
    const int ox = (l.d - W) / 2 + 6, oy = (l.d - H) / 2 + 6;
    struct Cell {
        int x, y;
        TColor back; // ColorNone: the chessboard
    };
    const Cell cells[] = {{0, 0, clBlack}, {0, c, ColorNone}, {c, 0, middle}, {c, c, clWhite}};
    for (const Cell& cell : cells) {
        const int cw = std::min(c, e - cell.x), ch = std::min(c, e - cell.y);
        TBitmap piece(cw, ch, pf24bit);
        if (cell.back == ColorNone) {
            FillPatternRect(piece, TRect{0, 0, cw, ch}, bgSmallChess, light, clWhite, -cell.x, -cell.y);
            DrawIconImageStretched(nullptr, piece, ox, oy, W, H, image, bgSolid, ColorNone, ColorNone,
                                 SharedScratchBitmap());
        } else {
            FillBitmap(piece, cell.back);
            DrawIconImageFitted(piece, ox, oy, W, H, image, cell.back, true, false);
        }
        picture.Canvas().Draw(cell.x, cell.y, piece);
    }
}

QString SaveTestPicture(const TBitmap& picture, const QString& fileName, const QString& ext)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    // Only the last suffix goes: a.b.png gives the base a.b.
    const QString base = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    const QString lower = ext.toLower();
    const QString target = base + QLatin1Char('.') + lower;
    if (QFile::exists(target)) {
        const QString backup = base + QStringLiteral(".bak");
        // QFile::copy does not overwrite, so an older backup has to go first. The backup name
        // drops the extension, so icon.png and icon.bmp share icon.bak.
        QFile::remove(backup);
        if (!QFile::copy(target, backup))
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\".").arg(backup));
    }
    // An extension that WritePictureOfExtension turns down is written as PNG under the same target
    // name.
    if (!WritePictureOfExtension(picture, lower, target))
        SaveBitmapAsPng(picture, target);
    return target;
}

} // namespace glint
