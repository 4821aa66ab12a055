// Colour values: byte orders, colour texts, CMYK, HSL and HSV, and the PNG header peek.
#include "graphics/bitmapops.h"
#include "platform/arith.h"
#include "platform/endian.h"
#include "platform/exception.h"
#include <algorithm>
#include <cstring>

namespace glint {

int ClampByte(int value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

uint32_t SwapRedBlue(uint32_t v) { return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF); }

// Unlike SwapRedBlue, which clears the top byte, this keeps it: 0xAA112233 becomes 0xAA332211 here
// and 0x00332211 there.
uint32_t SwapRedBlueKeepAlpha(uint32_t v) {
    return ((v & 0xFF) << 16) | (v & 0xFF00FF00) | ((v >> 16) & 0xFF);
}

void SwapRedBlueArray(uint32_t* values, int count) {
    for (int i = 0; i < count; ++i) values[i] = SwapRedBlue(values[i]);
}

void SwapRedBlue3(uint8_t* bytes) { std::swap(bytes[0], bytes[2]); }

uint32_t StripAlpha(uint32_t value) { return value & 0x00FFFFFF; }

uint32_t CombineAlphaRGB(uint32_t alphaFrom, uint32_t rgbFrom) {
    return (alphaFrom & 0xFF000000) | (rgbFrom & 0x00FFFFFF);
}

void ColorToBytes(uint32_t value, uint8_t* bytes) {
    bytes[0] = uint8_t(value);
    bytes[1] = uint8_t(value >> 8);
    bytes[2] = uint8_t(value >> 16);
}

void ColorToBytesReversed(uint32_t value, uint8_t* bytes) {
    bytes[0] = uint8_t(value >> 16);
    bytes[1] = uint8_t(value >> 8);
    bytes[2] = uint8_t(value);
}

uint32_t ColorToPixel(TColor color) { return SwapRedBlue(ColorToRGB(color)); }

uint32_t ColorToOpaquePixel(TColor color) { return SwapRedBlue(color) | 0xFF000000; }

// The lower-case copy serves the tests, while names and numbers are passed on as written. A "#"
// text has red first, so its value is swapped: "#FF8000" yields 0x0080FF. A name without the
// prefix gets one, so "Red" is looked up as "clRed"; an empty text throws.
TColor StrToColorEx(const QString& text) {
    if (text.isEmpty()) throw EConvertError(QStringLiteral("'' is not a valid integer value"));
    const QString t = text.toLower();
    if (t.startsWith(u'#')) return ColorToPixel(StringToColor(QStringLiteral("$") + t.mid(1)));
    if (t.startsWith(u'$') || t[0].isDigit()) return StringToColor(text);
    if (t.startsWith(QLatin1String("cl"))) {
        if (t == QLatin1String("cldefault")) return ColorDefault;
        return StringToColor(text);
    }
    if (t == QLatin1String("default")) return ColorDefault;
    return StringToColor(QStringLiteral("cl") + text);
}

// Cyan, magenta and yellow sit in bytes 0 to 2 and black in byte 3. Each result is 255 minus ink
// minus black, held at 0 when the two add up to 255 or more.
void CMYKToRGBBytes(uint32_t cmyk, uint8_t* rgb) {
    const int k = int(cmyk >> 24);
    for (int i = 0; i < 3; ++i) {
        const int c = int((cmyk >> (8 * i)) & 0xFF);
        rgb[i] = c + k >= 255 ? 0 : uint8_t(255 - c - k);
    }
}

uint32_t RGBToCMYK(TColor color) {
    int c = 255 - int(color & 0xFF);
    int m = 255 - int((color >> 8) & 0xFF);
    int y = 255 - int((color >> 16) & 0xFF);
    // The share common to all three inks moves into black. Red 200, green 100, blue 50 give inks
    // 55, 155, 205, so k = 55 leaves 0, 100, 150; CMYKToRGBBytes turns that back into the same
    // colour.
    const int k = std::min({c, m, y});
    if (k > 0) {
        c -= k;
        m -= k;
        y -= k;
    }
    return uint32_t(c) | uint32_t(m) << 8 | uint32_t(y) << 16 | uint32_t(k) << 24;
}

uint32_t ColorToCMYK(TColor color) { return RGBToCMYK(color & 0xFFFFFF); }

void RGBToHSL(double& hue, double& saturation, double& lightness, TColor color) {
    const double r = (color & 0xFF) / 255.0, g = ((color >> 8) & 0xFF) / 255.0, b = ((color >> 16) & 0xFF) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    lightness = (mx + mn) / 2;
    // Greys have no hue, and returning here also keeps d from being a zero divisor below.
    if (mx == mn) {
        hue = saturation = 0;
        return;
    }
    const double d = mx - mn;
    saturation = lightness >= 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    if (mx == r) hue = (g - b) / d;
    else if (mx == g) hue = 2 + (b - r) / d;
    else hue = 4 + (r - g) / d;
    // The hue is counted in sixths up to here and becomes a fraction of a full turn: blue is 4 /
    // 6. A red with more blue than green comes out negative and is moved up by one turn.
    hue /= 6;
    if (hue < 0) hue += 1;
}

void ColorToHSL(TColor color, double& hue, double& saturation, double& lightness) {
    RGBToHSL(hue, saturation, lightness, color);
}

// Gives one channel from its hue offset t: rising from p to q, staying at q, falling back, then
// staying at p. One wrap is enough because HSLToRGB shifts a hue in 0..1 by at most a third.
double HueToRGB(double t, double q, double p) {
    if (t < 0) t += 1;
    else if (t > 1) t -= 1;
    if (6 * t < 1) return p + (q - p) * 6 * t;
    if (2 * t < 1) return q;
    if (3 * t < 2) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

void HSLToRGB(uint8_t* rgb, double h, double s, double l) {
    if (h < 0) h += 1;
    else if (h > 1) h -= 1;
    s = std::clamp(s, 0.0, 1.0);
    l = std::clamp(l, 0.0, 1.0);
    double r, g, b;
    if (s == 0) {
        r = g = b = l;
    } else {
        // q and p are the largest and smallest channel, with l midway between them. Pure red, h =
        // 0, s = 1, l = 0.5, has q = 1 and p = 0.
        const double q = l > 0.5 ? l + s - l * s : l * (1 + s);
        const double p = 2 * l - q;
        r = HueToRGB(h + 1.0 / 3, q, p);
        g = HueToRGB(h, q, p);
        b = HueToRGB(h - 1.0 / 3, q, p);
    }
    rgb[0] = uint8_t(ClampByte(Round(r * 255)));
    rgb[1] = uint8_t(ClampByte(Round(g * 255)));
    rgb[2] = uint8_t(ClampByte(Round(b * 255)));
}

void MaxMin3(int a, int b, int c, int& maximum, int& minimum) {
    maximum = std::max({a, b, c});
    minimum = std::min({a, b, c});
}

void ColorToHSV99(int& hue, int& saturation, int& value, TColor color) {
    const int R = Round((color & 0xFF) / 255.0 * 99);
    const int G = Round(((color >> 8) & 0xFF) / 255.0 * 99);
    const int B = Round(((color >> 16) & 0xFF) / 255.0 * 99);
    int m;
    MaxMin3(R, G, B, value, m);
    saturation = value == 0 ? 0 : (value - m) * 99 / value;
    // value is at most 99, so a difference of even 1 gives a saturation of at least 1. Zero
    // therefore means value == m, and the return avoids a division by d = 0.
    if (saturation == 0) {
        hue = 0;
        return;
    }
    const int d = value - m;
    if (R == value) hue = (G - B) * 60 / d;
    else if (G == value) hue = (B - R) * 60 / d + 120;
    else hue = (R - G) * 60 / d + 240;
    if (hue < 0) hue += 360;
}

uint32_t ReadBigEndian32(const uint8_t* p) { return GetU32BE(p); }

// Returns the offset of the header chunk's length field, or -1. A chunk is a 4-byte length, a
// 4-byte type, the data and a 4-byte checksum, hence the step of 12 + size. A found header has at
// least 13 data bytes within the buffer, so the callers read at pos + 8 to pos + 17 without
// checking the length again.
int64_t FindPngHeaderChunk(const uint8_t* data, int64_t length) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!data || length < 8 || std::memcmp(data, signature, 8) != 0) return -1;
    int64_t pos = 8;
    while (pos + 8 <= length) {
        const int64_t size = GetU32BE(data + pos);
        if (pos + 12 + size > length) return -1; // the chunk would reach past the data
        const uint8_t* type = data + pos + 4;
        if (std::memcmp(type, "IEND", 4) == 0) return -1;
        if (std::memcmp(type, "IHDR", 4) == 0) return size >= 13 ? pos : -1;
        pos += 12 + size;
    }
    return -1;
}

uint32_t GetPngWidth(const uint8_t* data, int64_t length) {
    const int64_t pos = FindPngHeaderChunk(data, length);
    return pos < 0 ? 0 : GetU32BE(data + pos + 8);
}

uint32_t GetPngHeight(const uint8_t* data, int64_t length) {
    const int64_t pos = FindPngHeaderChunk(data, length);
    return pos < 0 ? 0 : GetU32BE(data + pos + 12);
}

int GetPngBitsPerPixel(const uint8_t* data, int64_t length) {
    const int64_t pos = FindPngHeaderChunk(data, length);
    if (pos < 0) return 0;
    const int depth = data[pos + 16], type = data[pos + 17];
    switch (type) {
    case 2:
        if (depth == 8) return 24;
        if (depth == 16) return 48;
        break;
    case 3:
        if (depth == 1 || depth == 2 || depth == 4 || depth == 8) return depth;
        break;
    case 4:
        if (depth == 8) return 8;
        if (depth == 16) return 16;
        break;
    case 6:
        if (depth == 8) return 32;
        if (depth == 16) return 64;
        break;
    default: break;
    }
    // For type 0 this is just the depth. Other combinations give a value above 255 that still
    // carries both numbers: type 2 with depth 4 returns 516.
    return depth + 256 * type;
}

} // namespace glint
