/*
 * Checks the pixel formats, size arithmetic, bitmap creation and direct pixel access that the
 * other bitmap routines build on. Size tests compare plain numbers; creation tests fill a bitmap
 * and read it back through ReadColor, which gives a TColor, or GetPixel32, which gives the raw
 * pixel. Using both readers shows whether a fill value was taken as a colour or as a pixel, since
 * red and blue change places between the two.
 */
#include "graphics/bitmapops.h"
#include "platform/colormatch.h"
#include "platform/streams.h"
#include <gtest/gtest.h>

using namespace glint;

TEST(PixelModel, FormatTables) {
    struct Case {
        TPixelFormat f;
        int bits, colors;
        const char *name, *shortName;
    };
    // 15-bit pixels are stored in 16 bits but have only 32768 colours, and 32-bit ones count the
    // same colours as 24-bit because alpha adds none.
    const Case cases[] = {{pfDevice, 0, 0, "Device", "Dev"},
                          {pf1bit, 1, 2, "2 colors", "2"},
                          {pf4bit, 4, 16, "16 colors", "16"},
                          {pf8bit, 8, 256, "256 colors", "256"},
                          {pf15bit, 16, 32768, "High Color (15 bpp)", "15b"},
                          {pf16bit, 16, 65536, "High Color (16 bpp)", "65k"},
                          {pf24bit, 24, 16777216, "True Color (24 bpp)", "16M"},
                          {pf32bit, 32, 16777216, "True Color (32 bpp)", "32b"},
                          {pfCustom, 0, 0, "Custom", "Custom"}};
    for (const auto& c : cases) {
        EXPECT_EQ(PixelFormatBits(c.f), c.bits);
        EXPECT_EQ(PixelFormatColors(c.f), c.colors);
        EXPECT_EQ(PixelFormatName(c.f), c.name);
        EXPECT_EQ(PixelFormatShortName(c.f), c.shortName);
    }
    // This is not a full inverse of PixelFormatBits: pf15bit reports 16 bits, and 16 leads to
    // pf16bit. Depths without a format of their own give pfDevice.
    const std::pair<int, TPixelFormat> bits[] = {{1, pf1bit}, {4, pf4bit}, {8, pf8bit}, {15, pf15bit}, {16, pf16bit},
                                                 {24, pf24bit}, {32, pf32bit}, {2, pfDevice}, {0, pfDevice}, {64, pfDevice}};
    for (auto [b, f] : bits) EXPECT_EQ(BitsToPixelFormat(b), f) << b;
}

TEST(PixelModel, RowAndHeaderSizes) {
    // The last argument is the alignment in bits. Three 24-bit pixels take 72 bits, rounded up to
    // 80 for 16-bit alignment, which is 10 bytes; DIB rows round to 32 bits, giving 96 bits or 12
    // bytes.
    EXPECT_EQ(CalcRowBytes(3, 1, 8), 1);
    EXPECT_EQ(CalcRowBytes(9, 1, 8), 2);
    EXPECT_EQ(CalcRowBytes(3, 24, 16), 10);
    EXPECT_EQ(CalcDibRowBytes(3, 24), 12);
    EXPECT_EQ(CalcDibRowBytes(1, 1), 4);
    EXPECT_EQ(GetBitmapRowBytes(TBitmap(5, 1, pf4bit)), 4);
    auto header = [](int bits, uint32_t compression, uint32_t used) {
        TBitmapInfoHeader h;
        h.biBitCount = uint16_t(bits);
        h.biCompression = compression;
        h.biClrUsed = used;
        return h;
    };
    // The size is the 40-byte header plus 4 bytes for each palette entry. A used count of 0 means
    // the full palette, 40 + 256 * 4 = 1064, while 16 gives 40 + 64 = 104. Compression 3 adds
    // three 4-byte colour masks instead, making 52, and the used count of 7 in the last case adds
    // nothing.
    EXPECT_EQ(GetDibHeaderSize(header(8, 0, 0)), 1064);
    EXPECT_EQ(GetDibHeaderSize(header(8, 0, 16)), 104);
    EXPECT_EQ(GetDibHeaderSize(header(1, 0, 0)), 48);
    EXPECT_EQ(GetDibHeaderSize(header(32, 3, 0)), 52);
    EXPECT_EQ(GetDibHeaderSize(header(32, 0, 0)), 40);
    EXPECT_EQ(GetDibHeaderSize(header(16, 3, 7)), 52);
}

TEST(PixelModel, MonoTemplateByteForByte) {
    const uint8_t expect[66] = {0x42, 0x4D, 0x42, 0, 0, 0, 0, 0, 0, 0, 0x3E, 0, 0, 0, 0x28, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                                0,    0,    1,    0, 1, 0, 0, 0, 0, 0, 4,    0, 0, 0, 0xCE, 0x0E, 0, 0, 0xD8, 0x0E, 0, 0,
                                0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,    0, 0xFF, 0xFF, 0xFF, 0, 0x80, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(MonoBitmapTemplate.data(), expect, 66));
    auto m = NewMonoBitmap();
    EXPECT_EQ(m->PixelFormat(), pf1bit);
    EXPECT_EQ(m->Width(), 1);
    EXPECT_EQ(m->Height(), 1);
    // The order matters: with black at index 0 and white at index 1, a set bit means white.
    EXPECT_EQ(m->PaletteColors(), (std::vector<TColor>{clBlack, clWhite}));
    EXPECT_EQ(ReadColor(*m, 0, 0), clWhite);
    MakeMonoBitmap(nullptr); // nothing happens
    auto clone = CloneBitmap(*m);
    // A clone that copied the bits without the palette could show another colour for the same
    // index.
    EXPECT_EQ(clone->PaletteColors(), (std::vector<TColor>{clBlack, clWhite}));
    EXPECT_EQ(ReadColor(*clone, 0, 0), clWhite);
}

TEST(PixelModel, NewBitmapFills) {
    auto white = NewBitmap(pf1bit, 16, 16, 0x00FFFFFF);
    auto black = NewBitmap(pf1bit, 16, 16, 0);
    EXPECT_EQ(white->PaletteColors(), (std::vector<TColor>{clBlack, clWhite}));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(ReadColor(*white, x, y), clWhite);
            ASSERT_EQ(ReadColor(*black, x, y), clBlack);
        }
    struct Case {
        uint32_t fill;
        uint32_t pixel;
    };
    // On 32 bits the fill is a raw pixel, alpha included, and is stored unchanged. ColorNone is
    // the exception and leaves the pixels at 0.
    for (auto c : {Case{0, 0}, Case{0xFFFF0000, 0xFFFF0000}, Case{ColorNone, 0}}) {
        auto b = NewBitmap(pf32bit, 4, 4, c.fill);
        ASSERT_EQ(b->PixelFormat(), pf32bit);
        for (int i = 0; i < 16; ++i) ASSERT_EQ(GetPixel32(*b, i % 4, i / 4), c.pixel) << std::hex << c.fill;
    }
    // The raw pixel holds red in its third byte; as a colour it moves to the lowest, and the alpha
    // of 0xFF stays on top.
    auto red = GetPixel32AsColor(*NewBitmap(pf32bit, 1, 1, 0xFFFF0000), 0, 0);
    EXPECT_EQ(red, 0xFF0000FFu);
    // Here the fill is a TColor, unlike on 32 bits, where the number of clRed would be stored as a
    // blue pixel with alpha 0.
    auto b8 = NewBitmap(pf8bit, 3, 2, clRed);
    EXPECT_EQ(ReadColor(*b8, 2, 1), clRed);
    auto dev = NewBitmap(pfDevice, 3, 2, 0x123456);
    EXPECT_EQ(dev->PixelFormat(), pfDevice);
    EXPECT_EQ(ReadColor(*dev, 0, 0), TColor(0x123456));
    EXPECT_EQ(NewBitmap32(5, 6)->PixelFormat(), pf32bit);
}

TEST(PixelModel, RawPixelAccess) {
    auto b = NewBitmap32(3, 2);
    SetPixel32(*b, 0, 0, 0x11223344);
    // Row 0 is stored last, so x = 3 in it would land past the end of the pixel block if it were
    // not refused.
    SetPixel32(*b, 3, 0, 0xFFFFFFFF); // outside: ignored
    SetPixel32(*b, 0, -1, 0xFFFFFFFF);
    EXPECT_EQ(GetPixel32(*b, 0, 0), 0x11223344u);
    EXPECT_EQ(b->Bits()[b->RowBytes()], 0x44); // the top row is the last row of the block
    EXPECT_EQ(GetPixel32(*b, -1, 0), 0u);
    EXPECT_EQ(GetPixel32(*b, 3, 0), 0u);
    EXPECT_EQ(GetPixel32AsColor(*b, 0, 0), 0x11443322u);

    uint8_t row[2] = {0, 0};
    // Even positions use the high half of a byte and odd ones the low half. Each write must keep
    // the other half: 0xA then 0x5 gives 0xA5, and position 3 alone gives 0x0F.
    SetNibble(row, 0, 0xA);
    SetNibble(row, 1, 0x5);
    SetNibble(row, 3, 0xF);
    EXPECT_EQ(row[0], 0xA5);
    EXPECT_EQ(row[1], 0x0F);
    EXPECT_EQ(GetNibble(row, 0), 0xA);
    EXPECT_EQ(GetNibble(row, 3), 0xF);

    TBitmap t(3, 3, pf24bit);
    // The function gets the address of the top row, not the bitmap, and must find row 2 itself.
    // Rows are 12 bytes apart although their pixels fill only 9, so ReadColor would expose a step
    // that forgot the padding.
    SetPixel24At(t.ScanLine(0), 3, 1, 2, 0x332211);
    EXPECT_EQ(ReadColor(t, 1, 2), TColor(0x332211));
    EXPECT_EQ(GetPixel24At(t.ScanLine(0), 3, 1, 2), TColor(0x332211));
}
