/*
 * Maps bit depths to pixel formats and prepares the black bitmap of a new image. MakeBlankImage
 * settles format, palette and size before it writes pixels, because the fill value comes from the
 * colour table. ResizeImageCanvasOf passes its arguments on unchanged.
 */
#include "editors/model/iconeditor_images_model.h"

#include "iconformats/imageadjust.h"
#include "iconformats/palettesources.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace glint {

TPixelFormat FormatOfBits(int bits)
{
    switch (bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 16: return pf16bit;
    case 24: return pf24bit;
    case 32: return pf32bit;
    // Zero and negative depths fall to 1 bit, other unlisted ones to 24: 2 or 48 gives pf24bit.
    default: return bits < 2 ? pf1bit : pf24bit;
    }
}

void MakeBlankImage(TBitmap& bitmap, int width, int height, int bits, const QString& palette, bool iconEditor)
{
    const TPixelFormat format = FormatOfBits(bits);
    bitmap.SetSize(0, 0);
    bitmap.SetPixelFormat(format);
    if (format == pf8bit && !palette.isEmpty()) {
        if (iconEditor)
            SetBitmapPaletteByName(bitmap, palette);
        else if (QFileInfo::exists(palette))
            LoadBitmapPaletteFile(bitmap, palette);
    }
    bitmap.SetSize(width, height);
    // Index 0 is black in the default palettes; fill explicitly with black's index otherwise.
    int black = 0;
    const std::span<const uint32_t> table = bitmap.ColorTable();
    // The mask ignores the top byte, so 0xFF000000 counts as black. The first match wins; with
    // none, index 0 stays.
    for (size_t i = 0; i < table.size(); ++i)
        if ((table[i] & 0xFFFFFF) == 0) {
            black = int(i);
            break;
        }
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        // Only at 8 bits is one byte one palette index, so memset can repeat it; other depths get
        // zero bytes.
        if (format == pf8bit)
            std::memset(row, black, size_t(bitmap.RowBytes()));
        else
            std::memset(row, 0, size_t(bitmap.RowBytes()));
    }
}

void ResizeImageCanvasOf(const TBitmap& image, const TBitmap* mask, TBitmap& target, TBitmap* targetMask, int width,
                         int height, char horizontal, char vertical, int left, int top, int mode)
{
    ResizeImageCanvas(image, mask, target, targetMask, width, height, horizontal, vertical, left, top, mode);
}

} // namespace glint
