// The colour text of the status bar.
#include "appbase/model/iconapputils.h"

#include "graphics/bitmapops.h"
#include "iconformats/iconimage.h"
#include "platform/arith.h"

namespace glint {

namespace {

// Pads with leading zeros up to digits, so 10 at two digits gives "0A". A longer value is not cut,
// so callers mask it first.
QString Hex(uint32_t value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// Inverted wins over zero and both win over the range check, so these two texts replace the old
// one whatever the format is.
void ColorToDisplayText(uint32_t color, bool inverted, int format, QString& text)
{
    if (inverted) {
        text = QStringLiteral("Inverted");
        return;
    }
    // Only the value 0 as a whole reads as transparent. 0x000000FF (alpha 0, red 255) goes on and
    // in format 2 gives "0% #FF0000".
    if (color == 0) {
        text = QStringLiteral("Transparent");
        return;
    }
    if (format < 0 || format > 9)
        return;
    const uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF, a = color >> 24;
    const TColor rgb = color & 0xFFFFFF;
    // The division cuts, so alpha 128 gives "50% " and 254 gives "99% "; full opacity gets no
    // prefix.
    const QString prefix = a == 255 ? QString() : QString::number(a * 100 / 255) + QStringLiteral("% ");
    const QString hexRgb = QLatin1Char('#') + Hex(r, 2) + Hex(g, 2) + Hex(b, 2);
    QString body;
    bool withPrefix = true;
    switch (format) {
    case 0:
        body = ColorToText(rgb);
        break;
    case 1: {
        const QString name = ColorToText(rgb);
        body = name.compare(hexRgb, Qt::CaseInsensitive) == 0 ? hexRgb : hexRgb + QLatin1Char('-') + name;
        break;
    }
    case 2:
        body = hexRgb;
        break;
    case 3:
        // Alpha is already among the digits, so the percentage is left out; mid(1) drops the
        // second '#'.
        body = QLatin1Char('#') + Hex(a, 2) + hexRgb.mid(1);
        withPrefix = false;
        break;
    case 4:
        // Red sits in the low byte, so these digits run blue, green, red: pure red reads
        // "#0000FF".
        body = QLatin1Char('#') + Hex(rgb, 6);
        break;
    case 5:
        body = ColorValueToText(rgb);
        break;
    case 6:
        body = QStringLiteral("R:%1 G:%2 B:%3").arg(r).arg(g).arg(b);
        break;
    case 7:
        body = QStringLiteral("R:%1 G:%2 B:%3 A:%4").arg(r).arg(g).arg(b).arg(a);
        withPrefix = false;
        break;
    case 8: {
        const uint32_t cmyk = ColorToCMYK(rgb);
        body = QStringLiteral("C:%1 M:%2 Y:%3 K:%4")
                   .arg(cmyk & 0xFF)
                   .arg((cmyk >> 8) & 0xFF)
                   .arg((cmyk >> 16) & 0xFF)
                   .arg(cmyk >> 24);
        break;
    }
    case 9: {
        double h, s, l;
        ColorToHSL(rgb, h, s, l);
        body = QStringLiteral("H:%1 S:%2 L:%3").arg(Round(h * 240)).arg(Round(s * 240)).arg(Round(l * 240));
        break;
    }
    }
    text = withPrefix ? prefix + body : body;
}

} // namespace glint
