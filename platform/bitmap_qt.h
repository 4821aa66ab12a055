#pragma once
// The bridge between bitmaps and QImage, for showing, the clipboard, text and vector rendering.
// 1 bit <-> Mono, 4 and 8 bits -> Indexed8, 15 bits <-> RGB555, 16 bits <-> RGB16,
// 24 bits <-> BGR888, 32 bits <-> ARGB32 (straight alpha), device -> RGB32.
#include "platform/colors.h"
#include "platform/bitmap.h"
#include <QColor>
#include <QImage>

namespace glint {

QImage BitmapToQImage(const TBitmap& bitmap);
// Indexed8 becomes 8 bits, RGB888 24 bits, RGB32 32 bits with alpha 255; any other format goes
// through ARGB32 into 32 bits. A null image gives an empty bitmap.
void QImageToBitmap(const QImage& image, TBitmap& bitmap);

// Colour values <-> QColor; system colours are resolved first, alpha is dropped.
inline QColor ToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(int(rgb & 0xFF), int(rgb >> 8 & 0xFF), int(rgb >> 16 & 0xFF));
}
inline TColor FromQColor(const QColor& c) { return TColor(c.red() | c.green() << 8 | c.blue() << 16); }

} // namespace glint
