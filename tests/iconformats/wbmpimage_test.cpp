// Wireless bitmaps: netpbm's and ImageMagick's files read by us and ours read by them.
#include "iconformats/wbmpimage.h"
#include "graphics/bitmapops.h"
#include "picturetestutil.h"
#include "platform/streams.h"
#include "support/Raises.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

const char* const kIm = "convert-im6.q16";
const char* const kImPackage = "imagemagick-6.q16";

// The width field is the part under test. The height stays at 5, which fits in one byte, so a
// misread width also puts the height and the rows out of place.
TEST(WbmpReader, ReadsWhatNetpbmWritesAtEveryIntegerLength) {
    QTemporaryDir dir;
    // Integers are stored in groups of 7 bits, high group first, with the top bit set on every
    // byte but the last. 127 is the largest one-byte value; 300 is 2 * 128 + 44, so it becomes
    // 0x82 0x2C.
    struct Case { int width; const char* encoded; } cases[] = {
        {127, "7f"}, {128, "8100"}, {255, "817f"}, {256, "8200"}, {300, "822c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const QString pbm = dir.filePath(QString("%1.pbm").arg(c.width));
        // The diagonal line breaks the regular pattern, so that shifted or swapped rows show up in
        // the pixel comparison.
        ASSERT_TRUE(test::RunOracle(kIm, {"-size", QString("%1x5").arg(c.width), "pattern:checkerboard", "-threshold",
                                          "50%", "-draw", "line 0,0 200,4", pbm},
                                    kImPackage));
        QByteArray wbmp;
        ASSERT_TRUE(test::RunOracle("pbmtowbmp", {pbm}, "netpbm", &wbmp));
        // Skips the type byte and the fixed header byte. Two hex digits stand for one byte, hence
        // the division by 2. This proves that netpbm's file really has the integer length the case
        // is meant to cover.
        EXPECT_EQ(wbmp.mid(2, qsizetype(std::strlen(c.encoded) / 2)).toHex(), QByteArray(c.encoded));
        TWapBitmap picture;
        TSpanStream s(wbmp);
        picture.LoadFromStream(s);
        ASSERT_EQ(picture.Width(), c.width);
        ASSERT_EQ(picture.Height(), 5);
        EXPECT_EQ(pictest::Rgb(picture.Bitmap()).toHex(), pictest::ImPixels(pbm, "rgb").toHex());
    }
}

TEST(WbmpWriter, NetpbmAndImageMagickReadOurFiles) {
    QTemporaryDir dir;
    // A 24-bit picture comes out black and white at its size; 9 wide gives 2-byte rows.
    auto colour = NewBitmap(pf24bit, 9, 3, 0xFFFFFF);
    WriteColor(*colour, 0, 0, 0x000000);
    // Only pure white stays white, so both this colour and the dark grey below must come out
    // black.
    WriteColor(*colour, 8, 1, 0x0000FF);
    WriteColor(*colour, 4, 2, 0x202020);
    // A 1-bit picture with white at entry 0 keeps its look.
    auto inverted = NewMonoBitmap();
    inverted->SetSize(300, 2);
    inverted->SetPaletteColors(std::vector<TColor>{0xFFFFFF, 0x000000});
    // Black dots fall in every third column, in alternate rows: x = 0 in row 0, x = 3 in row 1, x
    // = 6 in row 0.
    for (int x = 0; x < 300; x += 3) WriteColor(*inverted, x, x % 2, 0x000000);
    for (const TBitmap* image : {colour.get(), inverted.get()}) {
        SCOPED_TRACE(image->Width());
        const QString file = dir.filePath(QString("%1.wbmp").arg(image->Width()));
        SaveBitmapAsWbmp(*image, file);
        TBitmap expected;
        expected.Assign(*image);
        for (int y = 0; y < image->Height(); ++y)
            for (int x = 0; x < image->Width(); ++x)
                WriteColor(expected, x, y, ReadColor(*image, x, y) == 0xFFFFFF ? 0xFFFFFF : 0);
        const QByteArray rgb = pictest::Rgb(expected);
        EXPECT_EQ(pictest::ImPixels(file, "rgb").toHex(), rgb.toHex());
        QByteArray pbm;
        ASSERT_TRUE(test::RunOracle("wbmptopbm", {file}, "netpbm", &pbm));
        const QString pbmFile = dir.filePath("back.pbm");
        test::WriteWholeFile(pbmFile, pbm);
        EXPECT_EQ(pictest::ImPixels(pbmFile, "rgb").toHex(), rgb.toHex());
    }
    // Four header bytes (type, fixed header, width 9, height 3), then three rows of (9 + 7) / 8 =
    // 2 bytes, 10 in all.
    EXPECT_EQ(test::ReadWholeFile(dir.filePath("9.wbmp")).size(), 4 + 3 * 2);
}

TEST(WbmpReader, DamagedFilesKeepThePicture) {
    TWapBitmap picture;
    // Type 0, fixed header 0, width 8, height 2, then one byte for each row: 0x80 and 0xFF.
    const QByteArray good = QByteArray::fromHex("0000080280ff");
    TSpanStream s(good);
    picture.LoadFromStream(s);
    ASSERT_EQ(picture.Width(), 8);
    // In the fourth case 84 80 00 decodes to 4 * 16384 = 65536. In the fifth 83 FF 7F is 3 * 16384
    // + 127 * 128 + 127 = 65535 for both sides. The last case ends while the top bit of 0x88 still
    // promises another byte.
    struct Case { const char* hex; const char* message; } cases[] = {
        {"0100080280ff", "Invalid file header"},         // another type
        {"0080080280ff", "Invalid file header"},         // an extension header
        {"0000ffffffff7f0101", "Invalid file header"},   // five-byte width
        {"0000848000020000", "Invalid file header"},     // 65536 wide
        {"000083ff7f83ff7f", "Invalid file header"},     // sides within bounds, the pixels beyond the cap
        {"00000802ff", "Stream read error"},             // a row short
        {"000088", "Stream read error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        const QByteArray bytes = QByteArray::fromHex(c.hex);
        EXPECT_EQ(test::MessageOf<Exception>([&] {
                      TSpanStream in(bytes);
                      picture.LoadFromStream(in);
                  }),
                  QString::fromLatin1(c.message));
        // The same object goes through all the cases, so a failed load that changed the size or
        // the pixels before throwing would be caught here.
        EXPECT_EQ(picture.Width(), 8);
        EXPECT_EQ(picture.Height(), 2);
        EXPECT_EQ(picture.Bitmap().ScanLine(0)[0], 0x80);
    }
}

TEST(WbmpImage, AssignTakesOnlyOneBitImages) {
    TWapBitmap picture;
    auto mono = NewMonoBitmap();
    mono->SetSize(3, 2);
    picture.Assign(*mono);
    EXPECT_EQ(picture.Width(), 3);
    TBitmap colour(2, 2, pf24bit);
    EXPECT_FALSE(test::MessageOf<EConvertError>([&] { picture.Assign(colour); }).isEmpty());
    const TPictureFormat* f = TPicture::FindFileFormat("wbmp");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->description, "WAP Bitmap");
}

} // namespace
} // namespace glint
