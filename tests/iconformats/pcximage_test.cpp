// PCX pictures: netpbm's and ImageMagick's files against ImageMagick's decode, and damaged or
// unusual headers and data.
#include "iconformats/pcximage.h"
#include "picturetestutil.h"
#include "platform/endian.h"
#include "platform/streams.h"
#include "support/AllocWatch.h"
#include "support/Raises.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

const char* const kIm = "convert-im6.q16";
const char* const kImPackage = "imagemagick-6.q16";

void Load(TPCXImage& pcx, const QByteArray& bytes) {
    TSpanStream s(bytes);
    pcx.LoadFromStream(s);
}

// A 128-byte header; the 16-colour map holds entry i = (i, 2i, 3i) * 5.
QByteArray Header(int width, int height, int bits, int planes, int bytesPerLine, int encoding = 1,
                  int version = 5, int paletteType = 1) {
    QByteArray h(128, '\0');
    auto* p = reinterpret_cast<uint8_t*>(h.data());
    p[0] = 10;
    p[1] = uint8_t(version);
    p[2] = uint8_t(encoding);
    p[3] = uint8_t(bits);
    PutU16LE(p + 8, uint16_t(width - 1));
    PutU16LE(p + 10, uint16_t(height - 1));
    for (int i = 0; i < 16; ++i) {
        p[16 + 3 * i] = uint8_t(5 * i);
        p[17 + 3 * i] = uint8_t(10 * i);
        p[18 + 3 * i] = uint8_t(15 * i);
    }
    p[65] = uint8_t(planes);
    PutU16LE(p + 66, uint16_t(bytesPerLine));
    PutU16LE(p + 68, uint16_t(paletteType));
    return h;
}

TEST(PcxReader, ReadsWhatNetpbmAndImageMagickWrite) {
    QTemporaryDir dir;
    const QString ppm = dir.filePath("src.ppm"), pbm = dir.filePath("src.pbm"), png = dir.filePath("src.png");
    ASSERT_TRUE(test::RunOracle(kIm, {"rose:", "-resize", "23x15!", "-colors", "16", "+dither", ppm}, kImPackage));
    ASSERT_TRUE(test::RunOracle(kIm, {"rose:", "-resize", "23x15!", "-monochrome", pbm}, kImPackage));
    ASSERT_TRUE(test::RunOracle(kIm, {"rose:", "-resize", "23x15!", "(", "-size", "23x15", "gradient:white-black", ")",
                                      "-alpha", "off", "-compose", "CopyOpacity", "-composite", png},
                                kImPackage));
    struct Case {
        const char* name;
        QString program;
        QStringList args;
        TPixelFormat format;
        const char* error;
        bool netpbmDecode = false;
    } cases[] = {
        {"planes4", "ppmtopcx", {ppm}, pf4bit, nullptr},
        {"packed", "ppmtopcx", {"-packed", ppm}, pf4bit, nullptr},
        {"planes2", "ppmtopcx", {"-planes", "2", ppm}, pfCustom, "Invalid Color Format"},
        {"8bit", "ppmtopcx", {"-8bit", ppm}, pf8bit, nullptr},
        {"24bit", "ppmtopcx", {"-24bit", ppm}, pf24bit, nullptr},
        // ImageMagick shows 1-bit pictures inverted against the file's palette and netpbm.
        {"mono", "ppmtopcx", {pbm}, pf1bit, nullptr, true},
        {"im-rgb", kIm, {"rose:", "-resize", "23x15!", "pcx:-"}, pf24bit, nullptr},
        {"im-palette", kIm, {"rose:", "-resize", "23x15!", "-type", "Palette", "pcx:-"}, pf8bit, nullptr},
        {"im-rgba", kIm, {png, "pcx:-"}, pf32bit, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes;
        ASSERT_TRUE(test::RunOracle(c.program, c.args, c.program == kIm ? kImPackage : "netpbm", &bytes));
        const QString file = dir.filePath(QString::fromLatin1(c.name) + ".pcx");
        test::WriteWholeFile(file, bytes);
        TPCXImage pcx;
        if (c.error) {
            EXPECT_EQ(test::MessageOf<EPCXError>([&] { Load(pcx, bytes); }), QString::fromLatin1(c.error));
            continue;
        }
        Load(pcx, bytes);
        EXPECT_EQ(pcx.Bitmap().PixelFormat(), c.format);
        ASSERT_EQ(pcx.Width(), 23);
        ASSERT_EQ(pcx.Height(), 15);
        if (c.netpbmDecode) {
            QByteArray ppmBytes;
            ASSERT_TRUE(test::RunOracle("pcxtoppm", {file}, "netpbm", &ppmBytes));
            const QString back = dir.filePath("back.ppm");
            test::WriteWholeFile(back, ppmBytes);
            EXPECT_EQ(pictest::Rgb(pcx.Bitmap()).toHex(), pictest::ImPixels(back, "rgb").toHex());
        } else if (c.format == pf32bit)
            EXPECT_EQ(pictest::Rgba(pcx.Bitmap()).toHex(), pictest::ImPixels(file, "rgba").toHex());
        else
            EXPECT_EQ(pictest::Rgb(pcx.Bitmap()).toHex(), pictest::ImPixels(file, "rgb").toHex());
    }
}

TEST(PcxReader, OneBitPicturesTakeTheHeaderColours) {
    QTemporaryDir dir;
    // netpbm writes an all-white picture with white at entry 0 of the header's map.
    const QString pbm = dir.filePath("white.pbm");
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "9x2", "xc:white", pbm}, kImPackage));
    QByteArray bytes;
    ASSERT_TRUE(test::RunOracle("ppmtopcx", {pbm}, "netpbm", &bytes));
    TPCXImage pcx;
    Load(pcx, bytes);
    EXPECT_EQ(pictest::Rgb(pcx.Bitmap()).toHex(), pictest::ImPixels(pbm, "rgb").toHex());
    // A header map of two equal entries is no palette: black and white.
    QByteArray blank = Header(8, 1, 1, 1, 2, 0);
    blank.replace(16, 6, QByteArray(6, '\0'));
    Load(pcx, blank + QByteArray::fromHex("0f00"));
    EXPECT_EQ(ReadColor(pcx.Bitmap(), 0, 0), 0u);
    EXPECT_EQ(ReadColor(pcx.Bitmap(), 7, 0), 0xFFFFFFu);
}

TEST(PcxReader, PalettesAndShortData) {
    // 8 bits with the trailing marker: its palette, and the 769 bytes kept out of the pixels.
    QByteArray tail(769, '\0');
    tail[0] = 12;
    tail[1 + 3 * 2] = char(0xAA);
    tail[1 + 3 * 2 + 2] = char(0x55);
    TPCXImage pcx;
    Load(pcx, Header(2, 1, 8, 1, 2) + QByteArray::fromHex("c202") + tail);
    EXPECT_EQ(ReadColor(pcx.Bitmap(), 1, 0), 0x5500AAu);

    // Without the marker and with palette type 2: grey, and the last bytes are pixels.
    Load(pcx, Header(3, 2, 8, 1, 4, 1, 5, 2) + QByteArray::fromHex("c34001c2ff"));
    EXPECT_EQ(ReadColor(pcx.Bitmap(), 0, 0), 0x404040u);
    // ...the fourth byte of a line is padding; the data ends after (1, 1): the rest stays zero.
    EXPECT_EQ(ReadColor(pcx.Bitmap(), 0, 1), 0xFFFFFFu);
    EXPECT_EQ(ReadColor(pcx.Bitmap(), 1, 1), 0xFFFFFFu);
    EXPECT_EQ(ReadColor(pcx.Bitmap(), 2, 1), 0u);

    // Version 3 has no palette: the default 16 colours.
    Load(pcx, Header(2, 1, 4, 1, 2, 0, 3) + QByteArray::fromHex("9c00"));
    EXPECT_EQ(ReadColor(pcx.Bitmap(), 0, 0), 0x0000FFu);  // entry 9: red
    EXPECT_EQ(ReadColor(pcx.Bitmap(), 1, 0), 0xFF0000u);  // entry 12: blue
    // 16 colours in 4 planes: the header's map, plane 0 the lowest bit.
    Load(pcx, Header(2, 1, 1, 4, 2, 0) + QByteArray::fromHex("8000" "4000" "c000" "0000"));
    EXPECT_EQ(ReadColor(pcx.Bitmap(), 0, 0), TColor(5 * 5) | TColor(50) << 8 | TColor(75) << 16);
    EXPECT_EQ(ReadColor(pcx.Bitmap(), 1, 0), TColor(6 * 5) | TColor(60) << 8 | TColor(90) << 16);
    // 2-bit indices widen to 4 bits.
    Load(pcx, Header(4, 1, 2, 1, 2, 0) + QByteArray::fromHex("1b00"));
    EXPECT_EQ(pcx.Bitmap().PixelFormat(), pf4bit);
    EXPECT_EQ(pcx.Bitmap().ScanLine(0)[0], 0x01);
    EXPECT_EQ(pcx.Bitmap().ScanLine(0)[1], 0x23);
}

TEST(PcxReader, RunsStopAtTheEndOfTheData) {
    // A run across the row boundary continues on the next row; a run whose byte is missing ends
    // the data.
    TPCXImage pcx;
    Load(pcx, Header(3, 2, 8, 1, 4, 1, 5, 2) + QByteArray::fromHex("c620c5"));
    for (int x = 0; x < 2; ++x) EXPECT_EQ(ReadColor(pcx.Bitmap(), x, 1), 0x202020u);
    EXPECT_EQ(ReadColor(pcx.Bitmap(), 2, 1), 0u);
}

TEST(PcxReader, DamagedHeaders) {
    struct Case { QByteArray bytes; const char* message; } cases[] = {
        {QByteArray(128, '\0'), "Invalid file header"},
        {Header(2, 1, 8, 1, 1), "Invalid file header"},  // rows shorter than the width
        {Header(2, 1, 3, 1, 2), "Invalid Color Format"},
        {Header(2, 1, 8, 2, 2), "Invalid Color Format"},
        {Header(2, 1, 8, 1, 2).left(100), "Stream read error"},
    };
    QByteArray inverted = Header(2, 2, 8, 1, 2);
    PutU16LE(reinterpret_cast<uint8_t*>(inverted.data()) + 4, 5);  // Xmin above Xmax
    QByteArray tall = Header(2, 2, 8, 1, 2);
    PutU16LE(reinterpret_cast<uint8_t*>(tall.data()) + 8, 0xFFFF);
    PutU16LE(reinterpret_cast<uint8_t*>(tall.data()) + 10, 0xFFFF);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.left(4).toHex().constData());
        TPCXImage pcx;
        EXPECT_EQ(test::MessageOf<Exception>([&] { Load(pcx, c.bytes); }), QString::fromLatin1(c.message));
    }
    for (const QByteArray& bytes : {inverted, tall}) {
        TPCXImage pcx;
        EXPECT_EQ(test::MessageOf<Exception>([&] { Load(pcx, bytes); }), "Invalid file header");
    }
}

TEST(PcxReader, HeaderClaimingMoreThanItsDataCanYieldIsRefusedCheaply) {
    // 8000 x 8000 pixels from ten bytes of data: refused before the pixel block exists.
    const QByteArray bomb = Header(8000, 8000, 8, 3, 8000) + QByteArray::fromHex("ff00ff00ff00ff00ff00");
    test::AllocWatch watch;
    TPCXImage pcx;
    EXPECT_EQ(test::MessageOf<Exception>([&] { Load(pcx, bomb); }), "Invalid file header");
    EXPECT_LT(watch.Largest(), size_t(1) << 20);
    // Data that runs out after a third of the rows still loads, the rest left black.
    QByteArray rows;
    for (int y = 0; y < 2; ++y) rows += QByteArray::fromHex("c580");
    Load(pcx, Header(5, 6, 8, 1, 5, 1, 5, 2) + rows);
    EXPECT_EQ(ReadColor(pcx.Bitmap(), 4, 1), 0x808080u);
    EXPECT_EQ(ReadColor(pcx.Bitmap(), 4, 5), 0u);
}

TEST(PcxReader, ReportsProgress) {
    TPCXImage pcx;
    QStringList log;
    pcx.OnProgress = [&](TGraphic&, TProgressStage stage, int percent, const QString& message) {
        log << QString("%1 %2 %3").arg(int(stage)).arg(percent).arg(message).trimmed();
    };
    Load(pcx, Header(1, 2, 8, 1, 2, 0) + QByteArray(4, '\0'));
    EXPECT_EQ(log, QStringList({"0 0 Preparing...", "2 0", "0 0 Transfering...", "1 0", "1 50", "2 100"}));
    const TPictureFormat* f = TPicture::FindFileFormat("PCX");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->description, "PCX Image");
}

} // namespace
} // namespace glint

namespace glint {
namespace {

// The tool built with the program registers the class as the program does: it reads the file
// and imports it, at the size ImageMagick gives.
TEST(PcxImage, TheProbeToolReadsAndImportsAPcxFile) {
    const QString probe = QStringLiteral(GLINT_BINARY_DIR "/tools/glint-probe");
    ASSERT_TRUE(QFile::exists(probe)) << "the probe tool is built with the tests";
    const QString file = QStringLiteral(GLINT_TEST_DATA "/pictures/pcx8.pcx");
    QByteArray size;
    ASSERT_TRUE(test::RunOracle("identify-im6.q16", {"-format", "%wx%h", file}, kImPackage, &size));
    QByteArray listing;
    ASSERT_TRUE(test::RunOracle(probe, {file}, "(built here)", &listing));
    const QString text = QString::fromLatin1(listing);
    EXPECT_TRUE(text.contains(QStringLiteral("  TPCXImage: %1,").arg(QString::fromLatin1(size)))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("  import: 1 images"))) << text.toStdString();
}

} // namespace
} // namespace glint
