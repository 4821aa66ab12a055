/*
 * Checks colour conversions and the reading of PNG headers from raw bytes. Two layouts meet here:
 * a TColor keeps red in its lowest byte, while a 32-bit pixel keeps blue there and alpha on top,
 * so many expected values are the same colour with its bytes turned round. The PNG tests build
 * small files in memory from a signature and chunks, then damage or reorder them to see the
 * readers give zero instead of reading on.
 */
#include "graphics/bitmapops.h"
#include "platform/exception.h"
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

using namespace glint;

TEST(ColorValues, ByteOrders) {
    EXPECT_EQ(ClampByte(-3), 0);
    EXPECT_EQ(ClampByte(300), 255);
    EXPECT_EQ(ClampByte(77), 77);
    EXPECT_EQ(SwapRedBlue(0xAA112233), 0x00332211u);
    EXPECT_EQ(SwapRedBlueKeepAlpha(0xAA112233), 0xAA332211u);
    uint32_t arr[2] = {0x01020304, 0xFF0000FF};
    SwapRedBlueArray(arr, 2);
    // Each element loses its top byte as well as swapping: 0x01020304 exchanges 02 and 04 and
    // becomes 0x00040302.
    EXPECT_EQ(arr[0], 0x00040302u);
    EXPECT_EQ(arr[1], 0x00FF0000u);
    uint8_t three[3] = {1, 2, 3};
    SwapRedBlue3(three);
    EXPECT_EQ(three[0], 3);
    EXPECT_EQ(StripAlpha(0xFF123456), 0x123456u);
    // Alpha comes from the first argument and the colour from the second; the 0x11 on top of the
    // second is dropped.
    EXPECT_EQ(CombineAlphaRGB(0x80FFFFFF, 0x11123456), 0x80123456u);
    ColorToBytes(0x00332211, three);
    EXPECT_EQ(three[0], 0x11);
    ColorToBytesReversed(0x00332211, three);
    EXPECT_EQ(three[0], 0x33);
    EXPECT_EQ(ColorToPixel(clRed), 0x00FF0000u);
    EXPECT_EQ(ColorToPixel(clWindow), 0x00FFFFFFu); // resolved
    EXPECT_EQ(ColorToOpaquePixel(clRed), 0xFFFF0000u);
}

TEST(ColorValues, ColourTexts) {
    struct Case {
        const char* text;
        TColor color;
    };
    // The "#" form is read as red, green, blue and turned into a TColor, while "$", "0x" and plain
    // decimal are taken as the number itself. So "#FF0000" is red but "0xff0000" is blue. Names
    // match in any case, with or without "cl".
    const Case cases[] = {{"#FF0000", 0x0000FF}, {"#00ff00", 0x00FF00}, {"$FF", 0xFF},
                          {"255", 255},          {"0xff0000", 0xFF0000}, {"Default", ColorDefault},
                          {"clDefault", ColorDefault}, {"CLDEFAULT", ColorDefault}, {"clRed", clRed},
                          {"Red", clRed},        {"RED", clRed},        {"clwindow", clWindow},
                          {"btnface", clBtnFace}, {"clNone", ColorNone}};
    for (const auto& c : cases) EXPECT_EQ(StrToColorEx(c.text), c.color) << c.text;
    for (const char* bad : {"nothing", "clNothing", "#xyz", "12ab", "$"})
        EXPECT_THROW(StrToColorEx(bad), EConvertError) << bad;
    // EXPECT_THROW cannot look at the message, hence the try block; ADD_FAILURE is reached only if
    // nothing was thrown.
    try {
        StrToColorEx("");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'' is not a valid integer value");
    }
}

TEST(ColorValues, Cmyk) {
    EXPECT_EQ(RGBToCMYK(clWhite), 0u);
    EXPECT_EQ(RGBToCMYK(clBlack), 0xFF000000u);
    EXPECT_EQ(RGBToCMYK(0x0080FF), 0x00FF7F00u); // C 0, M 127, Y 255, K 0
    EXPECT_EQ(ColorToCMYK(0xAA0080FF), 0x00FF7F00u);
    uint8_t rgb[3];
    // Cyan is the lowest byte and black the highest. Red is 255 - 200 - 100, which falls below
    // zero and must stop at 0, while green and blue lose only the black: 255 - 100 = 155.
    CMYKToRGBBytes(200 | 100u << 24, rgb);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 155);
    EXPECT_EQ(rgb[2], 155);
}

TEST(ColorValues, HslAndHsv) {
    double h, s, l;
    RGBToHSL(h, s, l, clLime);
    EXPECT_DOUBLE_EQ(h, 1.0 / 3);
    EXPECT_DOUBLE_EQ(s, 1);
    EXPECT_DOUBLE_EQ(l, 0.5);
    ColorToHSL(0x808080, h, s, l);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);
    uint8_t a[3], b[3];
    // Hue runs from 0 to 1 and wraps, so -0.25 is the same as 0.75. Saturation does not wrap: the
    // 1.5 further down counts as 1.
    HSLToRGB(a, -0.25, 1, 0.5);
    HSLToRGB(b, 0.75, 1, 0.5);
    EXPECT_EQ(0, std::memcmp(a, b, 3));
    HSLToRGB(a, 0.75, 1.5, 0.5);
    EXPECT_EQ(0, std::memcmp(a, b, 3));
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[2], 255);
    // Every colour of a grid survives RGB -> HSL -> RGB.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int bl = 0; bl < 256; bl += 7) {
                RGBToHSL(h, s, l, TColor(r | g << 8 | bl << 16));
                HSLToRGB(a, h, s, l);
                // ASSERT ends the test at the first bad colour; the grid has over 160,000 of them.
                ASSERT_TRUE(a[0] == r && a[1] == g && a[2] == bl) << r << " " << g << " " << bl;
            }
    int hh, ss, vv;
    // Hue is in whole degrees here, and saturation and value end at 99, not 100. Black has no hue
    // or saturation to compute, so both must come back as 0.
    ColorToHSV99(hh, ss, vv, clBlue);
    EXPECT_EQ(hh, 240);
    EXPECT_EQ(ss, 99);
    EXPECT_EQ(vv, 99);
    ColorToHSV99(hh, ss, vv, clFuchsia);
    EXPECT_EQ(hh, 300);
    ColorToHSV99(hh, ss, vv, clBlack);
    EXPECT_EQ(hh, 0);
    EXPECT_EQ(ss, 0);
    int mx, mn;
    MaxMin3(3, -1, 2, mx, mn);
    EXPECT_EQ(mx, 3);
    EXPECT_EQ(mn, -1);
}

namespace {
// Lays out a PNG chunk: length with the highest byte first, type, data, then four bytes for the
// checksum. Those stay zero, so the tests below hold only while the readers ignore the checksum.
QByteArray Chunk(const char* type, const QByteArray& data) {
    QByteArray out;
    const uint32_t n = uint32_t(data.size());
    out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    return out + QByteArray(type, 4) + data + QByteArray(4, '\0');
}
QByteArray Header(uint32_t w, uint32_t h, int depth, int type) {
    QByteArray d(13, '\0');
    // Writes both sizes highest byte first; a width of 300 becomes 0, 0, 1, 44. The last three of
    // the 13 bytes stay 0.
    for (int i = 0; i < 4; ++i) {
        d[i] = char(w >> (24 - 8 * i));
        d[4 + i] = char(h >> (24 - 8 * i));
    }
    d[8] = char(depth);
    d[9] = char(type);
    return Chunk("IHDR", d);
}
const QByteArray kSig("\x89PNG\r\n\x1a\n", 8);
} // namespace

TEST(ColorValues, PngHeaderPeek) {
    struct Case {
        int depth, type, bits;
    };
    // Type 2 triples the depth and type 6 multiplies it by four; the other types here give the
    // depth itself. Depth 5 with type 2 is expected as 5 + 512 = 517, not 15.
    const Case cases[] = {{8, 2, 24}, {16, 2, 48}, {4, 3, 4}, {8, 4, 8}, {16, 4, 16}, {8, 6, 32},
                          {16, 6, 64}, {16, 0, 16}, {1, 0, 1}, {8, 3, 8}, {5, 2, 5 + 512}};
    for (const auto& c : cases) {
        const QByteArray png = kSig + Header(300, 20, c.depth, c.type) + Chunk("IEND", {});
        const auto* p = reinterpret_cast<const uint8_t*>(png.constData());
        EXPECT_EQ(GetPngBitsPerPixel(p, png.size()), c.bits) << c.depth << "/" << c.type;
        EXPECT_EQ(GetPngWidth(p, png.size()), 300u);
        EXPECT_EQ(GetPngHeight(p, png.size()), 20u);
    }
    // The header found behind another chunk; none after IEND, without signature, or cut short.
    const QByteArray later = kSig + Chunk("tEXt", "abc") + Header(7, 9, 8, 6);
    EXPECT_EQ(GetPngWidth(reinterpret_cast<const uint8_t*>(later.constData()), later.size()), 7u);
    // The result is the offset of the chunk's length field: 8 signature bytes, then 4 + 4 + 3 + 4
    // = 15 for the text chunk.
    EXPECT_EQ(FindPngHeaderChunk(reinterpret_cast<const uint8_t*>(later.constData()), later.size()), 8 + 15);
    // The third entry lacks just the last checksum byte and is still refused. In the fourth,
    // left(40) cuts the chunk alone, so its length promises 100 bytes but only 32 follow.
    const QByteArray cases2[] = {kSig + Chunk("IEND", {}) + Header(7, 9, 8, 6), QByteArray("GIF89a....."),
                                 later.left(later.size() - 1), kSig + Chunk("tEXt", QByteArray(100, 'x')).left(40),
                                 kSig.left(5), kSig + Chunk("IHDR", "short")};
    for (const auto& d : cases2) {
        const auto* p = reinterpret_cast<const uint8_t*>(d.constData());
        EXPECT_EQ(GetPngWidth(p, d.size()), 0u);
        EXPECT_EQ(GetPngHeight(p, d.size()), 0u);
        EXPECT_EQ(GetPngBitsPerPixel(p, d.size()), 0);
    }
    EXPECT_EQ(FindPngHeaderChunk(nullptr, 0), -1);
    // A real PNG written by Qt.
    QImage img(5, 3, QImage::Format_Grayscale16);
    // QImage does not clear new pixels, so this gives the file defined content.
    img.fill(0);
    QByteArray real;
    QBuffer buf(&real);
    ASSERT_TRUE(img.save(&buf, "PNG"));
    const auto* rp = reinterpret_cast<const uint8_t*>(real.constData());
    EXPECT_EQ(GetPngWidth(rp, real.size()), 5u);
    EXPECT_EQ(GetPngBitsPerPixel(rp, real.size()), 16);
    EXPECT_EQ(ReadBigEndian32(rp + 8), 13u);
}
