// TPNGImage with bitmaps, masks, files and the clipboard.
#include "foundation/clipboard.h"
#include "foundation/valuelists.h"
#include "iconformats/pngimage.h"
#include "iconformats/pngtestutil.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "platform/paintcanvas.h"
#include "support/ClipboardFixture.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace glint;
using namespace glint::pngtest;

namespace {

// Random pixels; paletted formats get a palette of random colours (none of them black).
std::unique_ptr<TBitmap> MakeBitmap(TPixelFormat format, int w, int h, unsigned seed) {
    // The same seed gives the same bitmap, so a failing case can be repeated. The palette gets one
    // entry for each index the format can store, such as 16 for 4 bits, so that random pixel bits
    // always name an existing entry.
    auto bmp = std::make_unique<TBitmap>(w, h, format);
    std::mt19937 rng(seed);
    if (IsPaletteFormat(format)) {
        std::vector<uint32_t> table(size_t(1) << StorageBits(format));
        // Setting the low bit of each channel keeps it at 1 or more, which is what rules out
        // black. The top byte stays 0.
        for (auto& c : table) c = (rng() & 0xFFFFFF) | 0x010101;
        bmp->SetColorTable(table);
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bmp->ScanLine(y);
        // Whole row bytes are filled, not pixels: in a 1-bit row 7 pixels wide the spare bit is
        // random too, and in 32-bit bitmaps so is the alpha byte. Comparisons should therefore go
        // pixel by pixel, as Pixels and Indices do, and not over raw rows.
        for (int i = 0; i < bmp->RowBytes(); ++i) row[i] = uint8_t(rng());
    }
    return bmp;
}

// Pixels of a bitmap as colours in pixel order with alpha (32-bit) or 255.
std::vector<uint32_t> Pixels(const TBitmap& bmp) {
    std::vector<uint32_t> out;
    std::vector<uint32_t> row(size_t(bmp.Width()));
    for (int y = 0; y < bmp.Height(); ++y) {
        ReadRowBGRA(bmp, y, row.data());
        // Formats other than 32-bit get alpha 255 so that the result can be compared directly with
        // decoders that report opaque pixels that way.
        for (uint32_t v : row) out.push_back(bmp.PixelFormat() == pf32bit ? v : (v | 0xFF000000u));
    }
    return out;
}

std::vector<uint32_t> Indices(const TBitmap& bmp) {
    // These are the raw stored values: palette indices for paletted formats, and the whole pixel
    // word for the others, so a 32-bit pixel shows its alpha in the top byte and nothing is filled
    // in as Pixels does.
    std::vector<uint32_t> out;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) out.push_back(GetStored(bmp.ScanLine(y), x, bmp.PixelFormat()));
    return out;
}

// libpng's RGBA of a PNG stream in pixel order (blue in byte 0).
std::vector<uint32_t> LibpngPixels(const QByteArray& file) {
    LibpngOut out = LibpngDecode(file);
    // A failed decode is recorded but does not stop the helper, so callers go on with whatever
    // pixels came out, and their own comparison is then likely to fail as well.
    EXPECT_TRUE(out.ok) << out.error;
    // The four bytes R, G, B, A are packed to match Pixels: 10 20 30 80 in hex becomes 0x80102030.
    std::vector<uint32_t> px;
    for (size_t i = 0; i + 3 < out.img.px.size(); i += 4)
        px.push_back(uint32_t(out.img.px[i + 2]) | uint32_t(out.img.px[i + 1]) << 8 |
                     uint32_t(out.img.px[i]) << 16 | uint32_t(out.img.px[i + 3]) << 24);
    return px;
}

std::unique_ptr<TPNGImage> FromChunks(const std::vector<QByteArray>& chunks) {
    auto png = std::make_unique<TPNGImage>();
    LoadBytes(*png, Png(chunks));
    return png;
}

// Mask pixel states: true = white (transparent).
std::vector<bool> MaskBits(const TBitmap& mask) {
    // Only pure white counts as transparent. The top byte is masked off first, so the same test
    // works for 1-bit and 24-bit masks.
    std::vector<bool> out;
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x) out.push_back((ReadColor(mask, x, y) & 0xFFFFFF) == clWhite);
    return out;
}

} // namespace

TEST(PngBitmap, EveryBitmapFormatRoundTripsExactly) {
    struct Case {
        TPixelFormat format;
        int colorType, bitDepth;
    };
    // The expected header values use PNG's colour types: 3 is palette, 2 is RGB and 6 is RGBA.
    // Paletted bitmaps keep their depth, while the 15-bit, 16-bit and device formats have no PNG
    // counterpart and are written as RGB with 8 bits a channel.
    const Case cases[] = {{pf1bit, 3, 1},  {pf4bit, 3, 4},  {pf8bit, 3, 8},  {pf15bit, 2, 8},
                          {pf16bit, 2, 8}, {pf24bit, 2, 8}, {pf32bit, 6, 8}, {pfDevice, 2, 8}};
    for (const Case& c : cases) {
        // The odd widths make packed rows end inside a byte: 7 pixels at 4 bits take 28 bits, and
        // 33 pixels at 1 bit take 33. Mistakes in padding or row length would show here and not at
        // widths that are multiples of 8.
        for (auto [w, h] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{33, 17}}) {
            SCOPED_TRACE(testing::Message() << "format " << c.format << " " << w << "x" << h);
            auto src = MakeBitmap(c.format, w, h, unsigned(c.format * 100 + w));
            TPNGImage png;
            png.Assign(*src);
            const QByteArray file = SaveBytes(png);
            const std::vector<ChunkInfo> chunks = ParseChunks(file);
            ASSERT_GE(chunks.size(), 3u);
            // In the header chunk's 13 data bytes, width and height take the first 8, then come
            // bit depth at 8, colour type at 9 and the interlace method at 12.
            EXPECT_EQ(uint8_t(chunks[0].data[8]), c.bitDepth);
            EXPECT_EQ(uint8_t(chunks[0].data[9]), c.colorType);
            EXPECT_EQ(uint8_t(chunks[0].data[12]), 0) << "not interlaced";

            // libpng sees the bitmap's colours (and its alpha).
            EXPECT_EQ(LibpngPixels(file), Pixels(*src));
            std::string report;

            TPNGImage back;
            LoadBytes(back, file);
            TBitmap out;
            back.AssignTo(out);
            // The 15-bit, 16-bit and device bitmaps come back as 24-bit, since the file holds only
            // 8-bit RGB and nothing about the format it came from. Their colours must still match
            // exactly.
            const TPixelFormat expected = c.format == pf15bit || c.format == pf16bit || c.format == pfDevice
                                              ? pf24bit
                                              : c.format;
            ASSERT_EQ(out.PixelFormat(), expected);
            EXPECT_EQ(Pixels(out), Pixels(*src));
            if (IsPaletteFormat(c.format)) {
                // Equal colours alone would also pass if the palette had been reordered and the
                // pixels renumbered to suit, so indices and table are compared too.
                EXPECT_EQ(Indices(out), Indices(*src));
                EXPECT_TRUE(std::equal(out.ColorTable().begin(), out.ColorTable().end(), src->ColorTable().begin()));
            }
        }
    }
}

TEST(PngBitmap, WrittenBitmapsPassPngfixAndQt) {
    for (TPixelFormat f : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(int(f));
        auto src = MakeBitmap(f, 19, 11, 7);
        TPNGImage png;
        png.Assign(*src);
        const QByteArray file = SaveBytes(png);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.png"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file);
        // The file must be closed before pngfix starts, or buffered bytes might not have reached
        // the disk when the other process reads it.
        out.close();
        QProcess proc;
        proc.start(QStringLiteral("pngfix"), {path});
        // The wait also returns false when the program could not be started, which is why the
        // message speaks of a missing package.
        ASSERT_TRUE(proc.waitForFinished(test::kToolHangMs)) << "pngfix missing: install the Debian package libpng-tools";
        EXPECT_EQ(proc.exitCode(), 0) << proc.readAllStandardOutput().toStdString();

        // ARGB32 holds straight alpha, and QImage::pixel returns 0xAARRGGBB, the same layout that
        // Pixels gives. No conversion is needed before the two lists are compared.
        QImage qt = QImage::fromData(file, "PNG").convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(qt.isNull());
        std::vector<uint32_t> px;
        for (int y = 0; y < qt.height(); ++y)
            for (int x = 0; x < qt.width(); ++x) px.push_back(uint32_t(qt.pixel(x, y)));
        EXPECT_EQ(px, Pixels(*src));
    }
}

TEST(PngBitmap, TransparentEverywhereStaysTransparent) {
    // The colours stay random while each alpha byte, the fourth of its pixel, is set to 0. A
    // writer or reader that took an alpha channel of zeros for a missing one would turn this
    // picture opaque.
    auto src = MakeBitmap(pf32bit, 6, 4, 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) src->ScanLine(y)[4 * x + 3] = 0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clear.png"));
    SavePngFile(*src, path);
    for (uint32_t v : LibpngPixels(ReadFile(path))) ASSERT_EQ(v >> 24, 0u);

    TBitmap back;
    LoadPngFile(back, path);
    ASSERT_EQ(back.PixelFormat(), pf32bit);
    EXPECT_EQ(Pixels(back), Pixels(*src)) << "straight alpha: colours kept under alpha 0";
}

TEST(PngBitmap, FilesLoadWithAlphaAndErrorsPropagate) {
    TBitmap bmp;
    LoadPngFile(bmp, kSuite + QStringLiteral("/basn6a08.png"));
    EXPECT_EQ(bmp.PixelFormat(), pf32bit);
    TPNGImage png;
    png.LoadFromFile(kSuite + QStringLiteral("/basn6a08.png"));
    // The bitmap keeps alpha as the fourth byte of each pixel, hence 4 * 7 + 3, while
    // AlphaScanline has one byte a pixel, hence 7. Both name column 7 of row 5.
    EXPECT_EQ(bmp.ScanLine(5)[4 * 7 + 3], png.AlphaScanline(5)[7]);

    LoadPngFile(bmp, kSuite + QStringLiteral("/basn4a08.png"));
    EXPECT_EQ(bmp.PixelFormat(), pf32bit);

    EXPECT_THROW(LoadPngFile(bmp, kSuite + QStringLiteral("/no such file.png")), EFOpenError);
    // This PngSuite picture has a wrong chunk check sum on purpose. The error must reach the
    // caller with its own type, apart from the one for a file that cannot be opened.
    EXPECT_THROW(LoadPngFile(bmp, kSuite + QStringLiteral("/xcsn0g01.png")), EPngInvalidCRC);
    QTemporaryDir dir;
    EXPECT_THROW(SavePngFile(bmp, dir.filePath(QStringLiteral("missing/folder/x.png"))), EStreamError);
}

TEST(PngBitmap, DecodingGivesTheHeldDepthAndTable) {
    struct Case {
        const char* file;
        TPixelFormat format;
        int paletteSize;
    };
    // Bitmaps have no 2-bit format, so 2-bit pictures widen to 4 bits, and 16-bit samples shrink
    // to 8. Grey pictures get a full ramp of 16 or 256 entries above 1 bit, but a 2-bit palette
    // picture keeps its own 4 entries. A palette size of 0 here means that it is not checked.
    const Case cases[] = {{"basn0g01.png", pf1bit, 2},  {"basn0g02.png", pf4bit, 16}, {"basn0g04.png", pf4bit, 16},
                          {"basn0g16.png", pf8bit, 256}, {"basn3p02.png", pf4bit, 4},  {"basn3p08.png", pf8bit, 256},
                          {"basn2c16.png", pf24bit, 0},  {"basi6a16.png", pf32bit, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TPNGImage png;
        LoadBytes(png, ReadFile(kSuite + QLatin1Char('/') + QLatin1String(c.file)));
        TBitmap bmp;
        png.AssignTo(bmp);
        EXPECT_EQ(bmp.PixelFormat(), c.format);
        if (c.paletteSize) EXPECT_EQ(bmp.PaletteSize(), c.paletteSize);
    }
    // 2-bit grey: the levels 0, 85, 170, 255 at indices 0, 5, 10, 15 (no gamma chunk here).
    auto png = FromChunks({Ihdr(4, 1, 2, 0), Chunk("IDAT", Deflate(QByteArray("\0\x1b", 2))), Chunk("IEND", {})});
    TBitmap bmp;
    png->AssignTo(bmp);
    // The data byte 0x1b is 00 01 10 11 in binary, the samples 0 to 3. Each is multiplied by 5 to
    // reach its place in the 16-entry ramp, whose steps are 17: sample 2 becomes index 10, which
    // is level 170.
    ASSERT_EQ(bmp.PixelFormat(), pf4bit);
    EXPECT_EQ(Indices(bmp), (std::vector<uint32_t>{0, 5, 10, 15}));
    std::vector<uint32_t> levels;
    for (uint32_t px : Pixels(bmp)) levels.push_back(px & 0xFF);
    EXPECT_EQ(levels, (std::vector<uint32_t>{0, 85, 170, 255}));
}

TEST(PngBitmap, PaletteTransparencyBelow80TakesIndexZero) {
    // Four entries; tRNS 0, 79, 80, 255.
    const QByteArray plte("\x10\x10\x10\x20\x20\x20\x30\x30\x30\x40\x40\x40", 12);
    // The limit is exact: alpha 0x4f is 79 and its pixel moves to index 0, while 0x50 is 80 and
    // its pixel keeps index 2. The third and fourth pixels show that entries at or above the limit
    // are left alone.
    auto png = FromChunks({Ihdr(4, 1, 8, 3), Chunk("PLTE", plte), Chunk("tRNS", QByteArray("\x00\x4f\x50\xff", 4)),
                                Chunk("IDAT", Deflate(QByteArray("\0\x00\x01\x02\x03", 5))), Chunk("IEND", {})});
    TBitmap bmp;
    png->AssignTo(bmp);
    // AssignTo keeps the palette format although two of the alphas are partial. AssignToBitmapMask
    // turns such a picture into 32 bits, as PartialPaletteAlphaGives32Bits shows.
    ASSERT_EQ(bmp.PixelFormat(), pf8bit);
    EXPECT_EQ(bmp.PaletteSize(), 4);
    EXPECT_EQ(Indices(bmp), (std::vector<uint32_t>{0, 0, 2, 3}));
}

// 256 palette entries, none black, one of them transparent: the transparent entry, which no shown
// pixel uses, takes black for the transparent pixels. Opaque pixels are what Pillow reads.
TEST(PngBitmap, FullPaletteInUseKeepsPillowsColours) {
    QByteArray plte, rows;
    // Red is the index itself, so all entries differ, and the low bit set in blue keeps each one
    // from being black.
    for (int i = 0; i < 256; ++i) plte += char(i) + QByteArray(1, char(255 - i)) + char((i * 37) % 256 | 1);
    for (int y = 0; y < 16; ++y) {
        rows += '\0';
        for (int x = 0; x < 16; ++x) rows += char(x + 16 * y);
    }
    // The table stops at index 5, the one transparent entry. PNG treats palette entries beyond the
    // end of tRNS as opaque.
    const QByteArray trns = QByteArray(5, '\xff') + '\0';
    const QByteArray file = Png({Ihdr(16, 16, 8, 3), Chunk("PLTE", plte), Chunk("tRNS", trns),
                                 Chunk("IDAT", Deflate(rows)), Chunk("IEND", {})});
    QTemporaryDir dir;
    const QString path = dir.filePath("full.png");
    {
        // The inner block ends the life of the QFile, which closes it, before Python opens the
        // same path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    QByteArray out;
    ASSERT_TRUE(test::RunOracle("/usr/bin/python3",
                                {"-c",
                                 "import sys; from PIL import Image\n"
                                 "im = Image.open(sys.argv[1]).convert('RGBA')\n"
                                 "print(' '.join('%02x%02x%02x%02x' % (a, r, g, b) for r, g, b, a in im.getdata()))",
                                 path},
                                "python3-pil", &out));
    const QList<QByteArray> words = out.trimmed().split(' ');
    // Python prints one word of eight hex digits for each pixel, alpha first, in row order. The
    // pixel at x, y is therefore word y * 16 + x.
    ASSERT_EQ(words.size(), 256);

    TPNGImage png;
    LoadBytes(png, file);
    TBitmap bmp, mask(1, 1, pf1bit);
    png.AssignToBitmapMask(&bmp, &mask, 80);
    ASSERT_EQ(bmp.PixelFormat(), pf8bit);
    ASSERT_EQ(bmp.PaletteSize(), 256);
    const std::vector<uint32_t> table(bmp.ColorTable().begin(), bmp.ColorTable().end());
    auto has = [&](uint32_t c) { return std::any_of(table.begin(), table.end(), [c](uint32_t e) { return (e & 0xFFFFFF) == c; }); };
    EXPECT_TRUE(has(0x000000));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const uint32_t oracle = words[y * 16 + x].toUInt(nullptr, 16);
            const uint32_t ours = ReadColor(bmp, x, y); // 0x00BBGGRR
            const bool maskWhite = (ReadColor(mask, x, y) & 0xFFFFFF) == 0xFFFFFF;
            EXPECT_EQ(maskWhite, (oracle >> 24) == 0);
            if (maskWhite) {
                EXPECT_EQ(ours & 0xFFFFFF, 0u);
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                // The two words hold their channels in opposite order. For red, k is 0 and the
                // shifts are 16 and 0; for blue, k is 2 and they are 0 and 16.
                const int o = int((oracle >> (16 - 8 * k)) & 255), u = int((ours >> (8 * k)) & 255);
                EXPECT_EQ(o, u) << "channel " << k;
            }
        }
}

TEST(PngBitmap, MaskFromAlpha) {
    const QByteArray iend = Chunk("IEND", {});
    const QByteArray plte2("\x10\x20\x30\x40\x50\x60", 6);  // no black entry
    // Grey with alpha: 79, 80, 0, 255; and with hard alpha only: 0, 255, 0, 255.
    const QByteArray greyAlpha = Png({Ihdr(4, 1, 8, 4),
                                      Chunk("IDAT", Deflate(QByteArray("\0\x11\x4f\x22\x50\x33\x00\x44\xff", 9))), iend});
    const QByteArray greyHard = Png({Ihdr(4, 1, 8, 4),
                                     Chunk("IDAT", Deflate(QByteArray("\0\x11\x00\x22\xff\x33\x00\x44\xff", 9))), iend});
    // Palette, fully transparent index 1.
    const QByteArray palette = Png({Ihdr(4, 1, 8, 3), Chunk("PLTE", plte2), Chunk("tRNS", QByteArray("\xff\x00", 2)),
                                    Chunk("IDAT", Deflate(QByteArray("\0\x00\x01\x00\x01", 5))), iend});
    // RGBA: alpha 0, 1, 255, 0.
    QByteArray rgbaRow("\0", 1);
    // The four pixels share one colour and differ only in alpha, so differences in the results
    // come from alpha alone.
    for (int a : {0, 1, 255, 0}) rgbaRow += QByteArray("\x11\x22\x33", 3) + char(a);
    const QByteArray rgba = Png({Ihdr(4, 1, 8, 6), Chunk("IDAT", Deflate(rgbaRow)), iend});
    const QByteArray rgb = Png({Ihdr(4, 1, 8, 2), Chunk("IDAT", Deflate(QByteArray(1, '\0') + QByteArray(12, '\x40'))), iend});

    struct Case {
        const char* what;
        QByteArray file;
        int threshold;
        TPixelFormat bitmapFormat;
        std::vector<bool> mask;
        std::vector<uint32_t> stored;  // bitmap's stored values
    };
    // With palettes and hard alpha, a pixel is masked when its alpha is below the threshold, so
    // threshold 0 masks nothing, not even alpha 0. With 32-bit results the threshold has no
    // effect: alpha 1 stays visible at 80, and alpha 0 is masked at 0.
    const Case cases[] = {
        // Soft alpha is kept as an RGBA picture keeps it: 32 bits, alpha 0 cleared and masked.
        {"grey alpha 80", greyAlpha, 80, pf32bit, {false, false, true, false}, {0x4F111111, 0x50222222, 0, 0xFF444444}},
        {"grey alpha 0", greyAlpha, 0, pf32bit, {false, false, true, false}, {0x4F111111, 0x50222222, 0, 0xFF444444}},
        // Hard alpha: the grey levels with the mask cut at the threshold.
        {"grey hard alpha 80", greyHard, 80, pf8bit, {true, false, true, false}, {0, 0x22, 0, 0x44}},
        {"grey hard alpha 0", greyHard, 0, pf8bit, {false, false, false, false}, {0x11, 0x22, 0x33, 0x44}},
        // Transparent pixels take the first entry beyond the PLTE count: black.
        {"palette", palette, 80, pf8bit, {false, true, false, true}, {0, 2, 0, 2}},
        {"palette threshold 0", palette, 0, pf8bit, {false, false, false, false}, {0, 1, 0, 1}},
        // Alpha 0 is transparent at any threshold and its colour cleared.
        {"rgba 80", rgba, 80, pf32bit, {true, false, false, true}, {0, 0x01112233, 0xFF112233, 0}},
        {"rgba 0", rgba, 0, pf32bit, {true, false, false, true}, {0, 0x01112233, 0xFF112233, 0}},
        {"rgb", rgb, 80, pf24bit, {false, false, false, false}, {0x404040, 0x404040, 0x404040, 0x404040}},
    };
    for (const Case& c : cases) {
        for (TPixelFormat maskFormat : {pf1bit, pf24bit}) {
            SCOPED_TRACE(testing::Message() << c.what << " mask format " << maskFormat);
            TPNGImage png;
            LoadBytes(png, c.file);
            // The mask starts at 1 x 1 in the wanted format. The call must give it the picture's
            // size but leave its format as the caller chose it.
            TBitmap bmp, mask(1, 1, maskFormat);
            png.AssignToBitmapMask(&bmp, &mask, c.threshold);
            EXPECT_EQ(bmp.PixelFormat(), c.bitmapFormat);
            EXPECT_EQ(mask.PixelFormat(), maskFormat);
            EXPECT_EQ(mask.Width(), 4);
            EXPECT_EQ(MaskBits(mask), c.mask);
            EXPECT_EQ(Indices(bmp), c.stored);
        }
    }
    // No bitmap: nothing happens; no mask: the bitmap alone.
    TPNGImage png;
    LoadBytes(png, greyHard);
    png.AssignToBitmapMask(nullptr, nullptr, 80);
    TBitmap bmp;
    png.AssignToBitmapMask(&bmp, nullptr, 80);
    EXPECT_EQ(Indices(bmp), (std::vector<uint32_t>{0, 0x22, 0, 0x44}));
}

TEST(PngBitmap, PartialPaletteAlphaGives32Bits) {
    const QByteArray plte("\x10\x20\x30\x40\x50\x60\x70\x80\x90", 9);
    auto png = FromChunks({Ihdr(3, 1, 8, 3), Chunk("PLTE", plte), Chunk("tRNS", QByteArray("\xff\x80\x00", 3)),
                                Chunk("IDAT", Deflate(QByteArray("\0\x00\x01\x02", 4))), Chunk("IEND", {})});
    TBitmap bmp, mask(1, 1, pf1bit);
    // Threshold 200 lies above the middle alpha of 0x80, or 128, so that pixel is masked although
    // the bitmap keeps its colour and alpha. RGBA pictures differ here: there only alpha 0 is
    // masked, and its colour is cleared.
    png->AssignToBitmapMask(&bmp, &mask, 200);
    ASSERT_EQ(bmp.PixelFormat(), pf32bit);
    // Colours kept under every alpha (straight), alpha from the tRNS table.
    EXPECT_EQ(Indices(bmp), (std::vector<uint32_t>{0xFF102030, 0x80405060, 0x00708090}));
    EXPECT_EQ(MaskBits(mask), (std::vector<bool>{false, true, true}));

    // An index beyond the palette has no colour to give.
    auto beyond = FromChunks({Ihdr(2, 1, 8, 3), Chunk("PLTE", plte), Chunk("tRNS", QByteArray("\xff\x80", 2)),
                                   Chunk("IDAT", Deflate(QByteArray("\0\x01\x09", 3))), Chunk("IEND", {})});
    // Index 9 is past the three palette entries. The partial alpha in tRNS leads to 32-bit output,
    // where each pixel needs a real colour, so the call must throw.
    EXPECT_THROW(beyond->AssignToBitmapMask(&bmp, &mask, 80), EPngError);
}

TEST(PngBitmap, FullPaletteWithoutBlackMakesRoomForIt) {
    // 256 entries, none black; index 5 transparent.
    QByteArray plte;
    // Blue is at least 128 in each entry, so none is black, and with all 256 places taken the
    // table cannot grow to add it.
    for (int i = 0; i < 256; ++i) plte += QByteArray(1, char(i)) + char(255 - i) + char(128 | i);
    QByteArray trns(256, '\xff');
    trns[5] = 0;
    QByteArray raw("\0", 1);
    for (int i : {5, 7, 200, 5, 255}) raw += char(i);
    auto png = FromChunks({Ihdr(5, 1, 8, 3), Chunk("PLTE", plte), Chunk("tRNS", trns), Chunk("IDAT", Deflate(raw)),
                                Chunk("IEND", {})});
    TBitmap bmp, mask(1, 1, pf1bit);
    png->AssignToBitmapMask(&bmp, &mask, 80);
    ASSERT_EQ(bmp.PixelFormat(), pf8bit);
    EXPECT_EQ(bmp.PaletteSize(), 256);
    // The first and fourth pixels use index 5, whose alpha is 0. They must be white in the mask
    // and black in the bitmap, while the table stays at 256 entries.
    EXPECT_EQ(MaskBits(mask), (std::vector<bool>{true, false, false, true, false}));
    const std::vector<uint32_t> px = Pixels(bmp);
    EXPECT_EQ(px[0] & 0xFFFFFF, 0u);
    EXPECT_EQ(px[3] & 0xFFFFFF, 0u);
    // Opaque pixels keep their colours.
    for (int i : {1, 2, 4}) {
        // The first byte of the raw row is the filter, so pixel i is at raw[i + 1]. For index 7
        // the expected colour is red 7, green 248 and blue 135, or 0x07F887.
        const int index = uint8_t(raw[i + 1]);
        EXPECT_EQ(px[size_t(i)] & 0xFFFFFF, uint32_t(((128 | index) & 0xFF) | (255 - index) << 8 | index << 16));
    }
}

TEST(PngBitmap, PaletteColorsAndHasAlpha) {
    const QByteArray iend = Chunk("IEND", {});
    const QByteArray plte2("\x10\x20\x30\x40\x50\x60", 6);
    struct Case {
        const char* what;
        QByteArray file;
        int colors;
        bool alpha;
    };
    // A tRNS chunk alone does not mean alpha: for palettes at least one entry must be below 255,
    // and 0xfe is enough. Palette pictures and grey with alpha report 256 colours; grey without an
    // alpha channel and RGBA report none.
    const Case cases[] = {
        {"grey alpha", Png({Ihdr(1, 1, 8, 4), Chunk("IDAT", Deflate(QByteArray(3, '\0'))), iend}), 256, true},
        {"palette", Png({Ihdr(1, 1, 8, 3), Chunk("PLTE", plte2), Chunk("IDAT", Deflate(QByteArray(2, '\0'))), iend}), 256,
         false},
        {"palette tRNS opaque",
         Png({Ihdr(1, 1, 8, 3), Chunk("PLTE", plte2), Chunk("tRNS", QByteArray("\xff\xff", 2)),
              Chunk("IDAT", Deflate(QByteArray(2, '\0'))), iend}),
         256, false},
        {"palette tRNS", Png({Ihdr(1, 1, 8, 3), Chunk("PLTE", plte2), Chunk("tRNS", QByteArray("\xff\xfe", 2)),
                              Chunk("IDAT", Deflate(QByteArray(2, '\0'))), iend}),
         256, true},
        {"grey tRNS", Png({Ihdr(1, 1, 8, 0), Chunk("tRNS", QByteArray(2, '\0')), Chunk("IDAT", Deflate(QByteArray(2, '\0'))), iend}),
         0, true},
        {"rgba", Png({Ihdr(1, 1, 8, 6), Chunk("IDAT", Deflate(QByteArray(5, '\0'))), iend}), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPNGImage png;
        LoadBytes(png, c.file);
        TListLongint colors;
        // The leftover entry shows that the list is replaced and not added to: otherwise the count
        // would be 257 or 1 instead of 256 or 0.
        colors.Add(99);
        png.GetPaletteColors(colors);
        EXPECT_EQ(colors.Count(), c.colors);
        EXPECT_EQ(png.HasAlpha(), c.alpha);
        if (c.colors && QByteArray(c.what).startsWith("palette")) {
            // The colours have red in the low byte, so the entry 10 20 30 becomes 0x302010.
            // Entries past the two in the file are filled with 0.
            EXPECT_EQ(colors.GetItem(0), 0x302010);
            EXPECT_EQ(colors.GetItem(1), 0x605040);
            EXPECT_EQ(colors.GetItem(2), 0);
        } else if (c.colors) {
            EXPECT_EQ(colors.GetItem(200), 200 * 0x010101);
        }
    }
}

TEST(PngBitmap, TransparentIndexGoesThroughTrns) {
    auto src = MakeBitmap(pf4bit, 9, 5, 11);
    TPNGImage png;
    png.AssignWithTransparentIndex(*src, 3);
    EXPECT_TRUE(png.HasAlpha());
    const QByteArray file = SaveBytes(png);
    std::vector<QByteArray> names;
    for (const ChunkInfo& c : ParseChunks(file)) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<QByteArray>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}));
    // The table ends at the transparent index: three opaque entries, then 0 for index 3. The other
    // 12 entries need no bytes, because missing ones count as opaque.
    EXPECT_EQ(ParseChunks(file)[2].data, QByteArray("\xff\xff\xff\x00", 4));

    // Only the alpha of the pixels with index 3 may change. Their colour is still expected in the
    // file, so the comparison clears just the top byte.
    const std::vector<uint32_t> px = LibpngPixels(file), want = Pixels(*src);
    const std::vector<uint32_t> idx = Indices(*src);
    ASSERT_EQ(px.size(), want.size());
    for (size_t i = 0; i < px.size(); ++i)
        EXPECT_EQ(px[i], idx[i] == 3 ? (want[i] & 0xFFFFFF) : want[i]) << i;
}

// ---- clipboard

namespace {
class PngClipboardTest : public test::ClipboardFixture {
protected:
    static void Put(const std::vector<std::pair<QString, QByteArray>>& formats) {
        TRusClipboard& clip = RusClipboard();
        // The clipboard stays open until Put returns, so that clearing it and setting the formats
        // happen in one opening.
        const TClipboardOpen open(clip);
        clip.Clear();
        for (const auto& [mime, data] : formats) clip.SetFormat(mime, data);
    }
};
} // namespace

TEST_F(PngClipboardTest, PngIsFoundByContentUnderAnyName) {
    const QByteArray png = ReadFile(kSuite + QStringLiteral("/basn6a08.png"));
    // These 16 bytes are the 8-byte signature and the length and type of the header chunk. They
    // look like a PNG but are too short to be accepted, so the search has to pass over them.
    const QByteArray sixteen = png.left(16);
    Put({{QStringLiteral("application/x-short"), sixteen}, {QStringLiteral("text/plain"), "hello world, plain"},
         {QStringLiteral("application/x-some-program-png"), png}});
    EXPECT_EQ(FindPngClipboardFormat(), QStringLiteral("application/x-some-program-png"));
    TPNGImage image;
    ASSERT_TRUE(LoadPngFromClipboard(image));
    EXPECT_EQ(image.Width(), 32);

    // The remembered format no longer holds PNG data: the formats are searched again.
    Put({{QStringLiteral("application/x-some-program-png"), "not a png any more, longer than 16"},
         {QStringLiteral("application/x-other"), png}});
    EXPECT_EQ(FindPngClipboardFormat(), QStringLiteral("application/x-other"));

    // Exactly 16 bytes with the signature is not taken.
    Put({{QStringLiteral("application/x-short"), sixteen}});
    // An empty name means that no format was found, and loading then returns false without an
    // exception.
    EXPECT_EQ(FindPngClipboardFormat(), QString());
    EXPECT_FALSE(LoadPngFromClipboard(image));
}

TEST_F(PngClipboardTest, DamagedPngGivesFalseQuietly) {
    QByteArray png = ReadFile(kSuite + QStringLiteral("/basn6a08.png"));
    // The signature takes 8 bytes and the header chunk 25, so the second chunk starts at 33 and
    // byte 40 is the last letter of its type. Changing it breaks the chunk's check sum but leaves
    // the signature whole: the format is still found, and it is the decoding that fails.
    png[40] = char(png[40] ^ 0xFF);
    Put({{QStringLiteral("image/png"), png}});
    TPNGImage image;
    EXPECT_FALSE(LoadPngFromClipboard(image));
}

TEST(PngBitmap, DrawBlendsAtOwnSizeOrStretchesWithoutAlpha) {
    // RGBA 2 x 1: (R 200, G 100, B 0, a 128) and (0, 0, 255, 0).
    QByteArray raw("\0", 1);
    raw += QByteArray("\xc8\x64\x00\x80\x00\x00\xff\x00", 8);
    auto rgba = FromChunks({Ihdr(2, 1, 8, 6), Chunk("IDAT", Deflate(raw)), Chunk("IEND", {})});
    for (TPixelFormat f : {pf24bit, pf32bit}) {
        SCOPED_TRACE(int(f));
        TBitmap canvas(4, 3, f);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) PutStored(canvas.ScanLine(y), x, f, 0x7F102030);  // R 0x10 G 0x20 B 0x30
        rgba->Draw(canvas.Canvas(), TRect{1, 1, 4, 3});
        // Each channel is (a * source + (255 - a) * canvas + 255) / 256, rounded down. For red
        // that is (25600 + 2032 + 255) / 256 = 108; with green 66 and blue 24 the pixel becomes
        // 0x6C4218.
        const uint32_t blended = ((128 * 200 + 127 * 0x10 + 255) / 256) << 16 |
                                 ((128 * 100 + 127 * 0x20 + 255) / 256) << 8 | ((128 * 0 + 127 * 0x30 + 255) / 256);
        // Blending must leave the fourth byte of a 32-bit canvas at its 0x7F. A 24-bit canvas has
        // no such byte, so nothing is added for it.
        const uint32_t keep = f == pf32bit ? 0x7F000000u : 0u;
        EXPECT_EQ(GetStored(canvas.ScanLine(1), 1, f), keep | blended);
        EXPECT_EQ(GetStored(canvas.ScanLine(1), 2, f), keep | 0x102030u) << "alpha 0 leaves the canvas";
        EXPECT_EQ(GetStored(canvas.ScanLine(1), 3, f), keep | 0x102030u) << "own size, not the rectangle's";
        EXPECT_EQ(GetStored(canvas.ScanLine(2), 1, f), keep | 0x102030u);
    }

    // Without transparency: stretched over the whole rectangle.
    auto rgb = FromChunks({Ihdr(2, 1, 8, 2), Chunk("IDAT", Deflate(QByteArray("\0\xff\x00\x00\x00\x00\xff", 7))),
                           Chunk("IEND", {})});
    // The picture of 2 x 1 fills 4 x 2, so each source pixel covers a block of 2 x 2: two red and
    // two blue pixels in both rows, with no mixing at the border.
    TBitmap canvas(4, 2, pf24bit);
    rgb->Draw(canvas.Canvas(), TRect{0, 0, 4, 2});
    EXPECT_EQ(Pixels(canvas), (std::vector<uint32_t>{0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFFFF0000,
                                                     0xFFFF0000, 0xFF0000FF, 0xFF0000FF}));

    TPNGImage empty;
    empty.Draw(canvas.Canvas(), TRect{0, 0, 4, 2});  // nothing to draw
}
