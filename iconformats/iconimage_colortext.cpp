// Drawing colours as texts, and the colour notations a user may type or paste.
#include "foundation/clipboard.h"
#include "graphics/bitmapops.h"
#include "iconformats/iconimage.h"
#include "platform/arith.h"

namespace glint {

namespace {

// The clipboard text that failed last; asked again, it is refused without parsing.
QString gLastFailedColorText = QStringLiteral("Err");

// The mask lets callers pass a colour shifted by 8 or 16 without trimming it first. Zero padding
// keeps two digits, so 5 gives "05".
QString HexByte(uint32_t value) { return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QChar(u'0')); }

// Hex letters count in lower case only, so text must be lower-cased before it gets here. Empty
// text is not a number.
bool AllDigits(const QString& text, int base) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (base == 16 && u >= u'a' && u <= u'f'))) return false;
    }
    return !text.isEmpty();
}

// Decimal digits as a number; -1 for anything else or more than any field may hold.
int DigitsValue(const QString& digits) {
    // Nine digits at most, 999999999, still fit an int, so toInt cannot overflow.
    if (digits.size() > 9 || !AllDigits(digits, 10)) return -1;
    return digits.toInt();
}

// A byte field of the "r=" and "c=" notations: required, and refused above 255 rather than wrapped.
bool ByteField(const QString& text, QChar letter, int& value) {
    value = DigitsValue(GetKeyDigits(text, letter));
    return value >= 0 && value <= 255;
}

// The first byte is red and lands in the low byte, the order of TColor.
uint32_t FromRGB(const uint8_t* rgb) { return uint32_t(rgb[0]) | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]) << 16; }

bool AllowedColorChar(QChar c) {
    const char16_t u = c.unicode();
    return u == u'#' || u == u'$' || u == u'%' || u == u'=' || (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z');
}

} // namespace

// A colour with a name loses its two-letter prefix, which TextToColor puts back. Others are
// written red first: 0x030201 gives "#010203".
QString ColorToText(TColor c) {
    if (c == ColorTransparent) return STransparent;
    if (c == ColorInverted) return SInverted;
    QString ident;
    if (ColorToIdent(c, ident)) return ident.mid(2);
    return QStringLiteral("#") + HexByte(c) + HexByte(c >> 8) + HexByte(c >> 16);
}

// Alpha leads the digits: 0x030201 with alpha 128 gives "#80010203", the nine-character form
// TextToColor splits again. Full opacity falls back to the shorter text.
QString ColorAlphaToText(TColor c, uint8_t alpha) {
    if (c == ColorTransparent || c == ColorInverted) return ColorToText(c);
    if (alpha == 255) return ColorToText(c & 0xFFFFFF);
    return QStringLiteral("#") + HexByte(alpha) + HexByte(c) + HexByte(c >> 8) + HexByte(c >> 16);
}

// The signed cast makes a value with its top bit set negative: 0xFF000005 becomes "-16777211".
QString ColorValueToText(TColor c) {
    if (c == ColorTransparent) return STransparent;
    if (c == ColorInverted) return SInverted;
    return QString::number(int32_t(c));
}

// Unlike ColorToText there is no hex fallback: a colour without a name gives empty text.
QString ColorToIdentText(TColor c) {
    if (c == ColorTransparent) return STransparent;
    if (c == ColorInverted) return SInverted;
    QString ident;
    if (ColorToIdent(c, ident)) return ident.mid(2);
    return {};
}

// Takes the first match, so "r=12g=5" with 'g' gives "5". A missing key and a key without digits
// both come back empty.
QString GetKeyDigits(const QString& text, QChar letter) {
    const QString key = QString(letter) + u'=';
    const qsizetype at = text.indexOf(key);
    if (at < 0) return {};
    qsizetype end = at + 2;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') ++end;
    return text.mid(at + 2, end - at - 2);
}

// The result holds red in the low byte and alpha in the top one. A refusal leaves color at 0, and
// so do the transparent and inverted words, which return true.
bool TextToColor(const QString& text, uint32_t& color, bool& inverted) {
    color = 0;
    inverted = false;
    QString s = text;
    // What follows a dash or parenthesis is dropped as a remark: "red (note)" reads as "red". A
    // leading minus therefore leaves nothing and is refused.
    if (const qsizetype dash = s.indexOf(u'-'); dash >= 0) s.truncate(dash);
    if (const qsizetype paren = s.indexOf(u'('); paren >= 0) s.truncate(paren);
    s = s.toLower();
    s.removeIf([](QChar c) { return c.isSpace(); });
    s.replace(u':', u'=');

    // Both words are compared before the character filter, so they may contain letters the filter
    // would refuse.
    if (s == SInverted.toLower()) {
        inverted = true;
        return true;
    }
    if (s == STransparent.toLower()) return true;
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (!AllowedColorChar(c)) return false;

    // An opacity percentage leads the text: "50%red".
    bool hasPercent = false;
    QString percent;
    // One to three characters may precede the sign: "50%red" splits into "50" and "red". Without
    // this removal the rest would match none of the notations below.
    if (const qsizetype at = s.indexOf(u'%'); at >= 1 && at <= 3) {
        hasPercent = true;
        percent = s.left(at);
        s.remove(0, at + 1);
    }

    uint32_t rgb = 0;
    int alpha = 255;
    if (s.contains(QLatin1String("r="))) {
        int r, g, b;
        if (!ByteField(s, u'r', r) || !ByteField(s, u'g', g) || !ByteField(s, u'b', b)) return false;
        rgb = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
        // Alpha is optional here; without digits after "a=" it stays 255.
        if (const QString a = GetKeyDigits(s, u'a'); !a.isEmpty()) {
            alpha = DigitsValue(a);
            if (alpha < 0 || alpha > 255) return false;
        }
    } else if (s.contains(QLatin1String("c="))) {
        int c, m, y, k;
        if (!ByteField(s, u'c', c) || !ByteField(s, u'm', m) || !ByteField(s, u'y', y) || !ByteField(s, u'k', k))
            return false;
        uint8_t bytes[3];
        CMYKToRGBBytes(uint32_t(c) | uint32_t(m) << 8 | uint32_t(y) << 16 | uint32_t(k) << 24, bytes);
        rgb = FromRGB(bytes);
    } else if (s.contains(QLatin1String("h="))) {
        const int h = DigitsValue(GetKeyDigits(s, u'h'));
        const int sat = DigitsValue(GetKeyDigits(s, u's'));
        const int l = DigitsValue(GetKeyDigits(s, u'l'));
        if (h < 0 || sat < 0 || l < 0) return false;
        uint8_t bytes[3];
        // The three fields are on a scale of 240, so 120 becomes 0.5.
        HSLToRGB(bytes, h / 240.0, sat / 240.0, l / 240.0);
        rgb = FromRGB(bytes);
    } else if (s.size() == 9 && s[0] == u'#') {
        if (!AllDigits(s.mid(1), 16)) return false;
        // Eight hex digits fill 32 bits exactly. "#80ff0000" gives alpha 128, and swapping turns
        // 0xFF0000 into 0x0000FF, red in TColor order.
        const uint32_t argb = s.mid(1).toUInt(nullptr, 16);
        alpha = int(argb >> 24);
        rgb = SwapRedBlue(argb & 0xFFFFFF);
    } else if (!s.isEmpty() && (s[0] == u'#' || s[0] == u'$' || s[0].isDigit())) {
        try {
            rgb = ColorToRGB(StrToColorEx(s));
        } catch (const EConvertError&) {
            return false;
        }
    } else {
        TColor named;
        // "red" is looked up as "clred". A bare "50%" also arrives here with s empty, which is why
        // the branch above tests for that before reading s[0].
        if (!IdentToColor(s.startsWith(QLatin1String("cl")) ? s : QStringLiteral("cl") + s, named)) return false;
        // System colours carry a flag in the top byte, where the alpha goes.
        rgb = ColorToRGB(named);
    }

    // A percentage replaces any alpha read from the notation itself: 20 gives 51. A prefix that is
    // not a number means opaque.
    if (hasPercent) {
        const int value = DigitsValue(percent);
        if (value > 100) return false;
        if (value >= 0) alpha = Round(value * 255 / 100.0);
        else alpha = 255;
    }
    color = (rgb & 0xFFFFFF) | uint32_t(alpha) << 24;
    return true;
}

bool ClipboardHasColor() {
    constexpr int Limit = 24;
    try {
        if (!RusClipboard().HasFormat(QStringLiteral("text/plain"))) return false;
        const QString read = RusClipboard().GetText().left(Limit);
        // A read that fills the limit may have been cut, so text of 24 characters or more is
        // refused unparsed.
        if (read.size() >= Limit) return false;
        const QString text = read.trimmed().toLower();
        if (text.isEmpty() || text == gLastFailedColorText) return false;
        uint32_t color;
        bool inverted;
        if (TextToColor(text, color, inverted)) return true;
        // Stored trimmed and in lower case, the same form the test above compares.
        gLastFailedColorText = text;
        return false;
    } catch (...) {
        return false;
    }
}

} // namespace glint
