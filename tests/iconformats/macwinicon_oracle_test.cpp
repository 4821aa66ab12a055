// Mac icons against two independent readers and writers: icnsutils (png2icns, icns2png) and
// Pillow's ICNS plugin. Their files read to the pixels they give; our files read in them to ours.
#include "iconformats/macwinicon.h"
#include "support/Oracle.h"
#include "icns_builder.h"

#include "graphics/bitmapops_palette.h"
#include "graphics/palettenames.h"
#include "iconformats/icon.h"
#include "platform/colormatch.h"
#include "platform/endian.h"
#include "platform/bitmap.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace glint;
using namespace glint::test;

namespace {

// Size and digest of a picture's RGBA bytes, top row first, pixels of alpha 0 counted as 0.
struct TDigest {
    int width = 0;
    int height = 0;
    QByteArray md5;
    friend bool operator==(const TDigest&, const TDigest&) = default;
};

std::ostream& operator<<(std::ostream& os, const TDigest& d) {
    return os << d.width << "x" << d.height << " " << d.md5.toStdString();
}

// Pillow's picture of a file; for ICNS files the element of size (w, h, scale) when given, and
// for 1-bit and indexed PNGs their transparency.
TDigest PillowDigest(const QString& path, const QString& icnsSize = QString()) {
    static const char* script = R"(
import sys, hashlib
from PIL import Image
im = Image.open(sys.argv[1])
if len(sys.argv) > 2:
    im.size = tuple(int(v) for v in sys.argv[2].split(','))
im = im.convert('RGBA')
b = bytearray(im.tobytes())
for i in range(0, len(b), 4):
    if b[i + 3] == 0:
        b[i:i + 4] = b'\0\0\0\0'
print(im.size[0], im.size[1], hashlib.md5(bytes(b)).hexdigest())
)";
    QStringList args{"-c", QString::fromLatin1(script), path};
    if (!icnsSize.isEmpty()) args << icnsSize;
    QByteArray out;
    TDigest d;
    if (!RunOracle("/usr/bin/python3", args, "python3-pil", &out)) return d;
    const QList<QByteArray> parts = out.trimmed().split(' ');
    d.width = parts.value(0).toInt();
    d.height = parts.value(1).toInt();
    d.md5 = parts.value(2);
    return d;
}

// Our picture: a 32-bit bitmap with its alpha, or any bitmap with a 1-bit mask (white transparent).
TDigest OurDigest(const TBitmap& image, const TBitmap* mask) {
    TDigest d{image.Width(), image.Height(), {}};
    QByteArray rgba;
    rgba.reserve(image.Width() * image.Height() * 4);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const TColor c = ReadColor(image, x, y);
            int a = image.PixelFormat() == pf32bit ? image.ScanLine(y)[4 * x + 3] : 255;
            if (mask && ReadColor(*mask, x, y) == 0xFFFFFF) a = 0;
            if (a == 0)
                rgba.append(4, '\0');
            else
                rgba.append(char(c & 0xFF)).append(char((c >> 8) & 0xFF)).append(char(c >> 16)).append(char(a));
        }
    d.md5 = QCryptographicHash::hash(rgba, QCryptographicHash::Md5).toHex();
    return d;
}

class IcnsOracles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Path(const QString& name) const { return dir_.path() + "/" + name; }
    // An RGBA PNG of the size whose colours and alpha (0, partial and full) vary.
    QString SourcePng(int size) {
        const QString path = Path(QString("p%1.png").arg(size));
        const QString script = QStringLiteral(
            "import sys\nfrom PIL import Image\ns = %1\n"
            "im = Image.new('RGBA', (s, s))\n"
            "im.putdata([((x * 7 + y) % 256, (y * 5 + s) % 256, (x * y) % 256,"
            " 0 if (x + y) % 7 == 0 else (255 if x % 3 else 90)) for y in range(s) for x in range(s)])\n"
            "im.save(sys.argv[1])\n").arg(size);
        RunOracle("/usr/bin/python3", {"-c", script, path}, "python3-pil");
        return path;
    }
    QTemporaryDir dir_;
};

// png2icns writes the 24-bit types with 8-bit masks and JPEG 2000 from 256 pixels on.
TEST_F(IcnsOracles, Png2IcnsFilesReadAsIcnsutilsAndPillowReadThem) {
    QStringList args{Path("a.icns")};
    const int sizes[] = {16, 32, 48, 128, 256};
    for (int s : sizes) args << SourcePng(s);
    ASSERT_TRUE(RunOracle("png2icns", args, "icnsutils"));
    ASSERT_TRUE(RunOracle("icns2png", {"-x", "-o", Path(""), Path("a.icns")}, "icnsutils"));

    TIcnsImages ours;
    ReadMacIconFile(Path("a.icns"), ours);
    const QStringList names = {"is32/s8mk", "il32/l8mk", "ih32/h8mk", "it32/t8mk", "ic08"};
    EXPECT_EQ(ours.Types, names);
    for (int i = 0; i < ours.Count() && i < 5; ++i) {
        const int s = sizes[i];
        SCOPED_TRACE(ours.Types[i].toStdString());
        const TDigest got = OurDigest(*ours.Images[size_t(i)], ours.Masks[size_t(i)].get());
        EXPECT_EQ(got, PillowDigest(Path("a.icns"), QString("%1,%1,1").arg(s)));
        EXPECT_EQ(got, PillowDigest(Path(QString("a_%1x%1x32.png").arg(s))));
    }
}

// The elements of a png2icns file with some left out and others added behind them.
QByteArray Rebuilt(const QByteArray& file, const QList<QByteArray>& drop, const QByteArray& add) {
    QByteArray body;
    const auto* p = reinterpret_cast<const uint8_t*>(file.constData());
    for (int pos = 8; pos + 8 <= file.size();) {
        const int length = int(GetU32BE(p + pos + 4));
        if (length < 8) break;
        if (!drop.contains(file.mid(pos, 4))) body += file.mid(pos, length);
        pos += length;
    }
    return "icns" + BigEndian32(uint32_t(body.size() + add.size() + 8)) + body + add;
}

// A 24-bit element without an 8-bit mask: "it32" alone is opaque as Pillow shows it; "il32" with
// only "ICN#" has Pillow's colours and the 1-bit mask as its alpha (Pillow ignores "ICN#", and
// icns2png refuses a 24-bit element without its 8-bit mask).
TEST_F(IcnsOracles, TwentyFourBitElementsWithoutEightBitMasksOpenAsTheirMasksSay) {
    ASSERT_TRUE(RunOracle("png2icns", {Path("t.icns"), SourcePng(128)}, "icnsutils"));
    ASSERT_TRUE(RunOracle("png2icns", {Path("l.icns"), SourcePng(32)}, "icnsutils"));
    QByteArray icn(128, '\xFF');  // all black, opaque where x + y is even in blocks of 8
    for (int y = 0; y < 32; ++y)
        for (int b = 0; b < 4; ++b) icn.append(char(((y / 8 + b) % 2) ? 0x00 : 0xFF));
    WriteWholeFile(Path("it32.icns"), Rebuilt(ReadWholeFile(Path("t.icns")), {"t8mk"}, {}));
    WriteWholeFile(Path("il32.icns"), Rebuilt(ReadWholeFile(Path("l.icns")), {"l8mk"}, IcnsElement("ICN#", icn)));

    TIcon it32;
    QStringList types;
    ImportIcnsFile(Path("it32.icns"), it32, &types);
    ASSERT_EQ(types, QStringList{"it32/?"});
    TBitmap colour;
    it32.Images()[0]->Render(nullptr, &colour, 0, nullptr);
    EXPECT_EQ(OurDigest(colour, nullptr), PillowDigest(Path("it32.icns"), "128,128,1"));

    TIcon il32;
    ImportIcnsFile(Path("il32.icns"), il32, &types);
    ASSERT_EQ(types, (QStringList{"il32/icn#", "icn#"}));
    ASSERT_EQ(il32.Images()[0]->GetBitsPerPixel(), 32);
    TBitmap pixels, mask;
    il32.Images()[0]->Render(nullptr, &pixels, 0, &mask);
    QByteArray rgb;
    ASSERT_TRUE(RunOracle("/usr/bin/python3",
                          {"-c", "import sys\nfrom PIL import Image\nsys.stdout.buffer.write("
                                 "Image.open(sys.argv[1]).convert('RGB').tobytes())",
                           Path("il32.icns")},
                          "python3-pil", &rgb));
    ASSERT_EQ(rgb.size(), 32 * 32 * 3);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool opaque = (y / 8 + x / 8) % 2 == 0;
            const uint8_t* px = pixels.ScanLine(y) + 4 * x;
            const auto* want = reinterpret_cast<const uint8_t*>(rgb.constData()) + 3 * (y * 32 + x);
            ASSERT_EQ(px[3], opaque ? 255 : 0) << x << "," << y;
            ASSERT_EQ(ReadColor(mask, x, y), opaque ? TColor(0) : TColor(0xFFFFFF)) << x << "," << y;
            if (opaque)
                ASSERT_TRUE(px[0] == want[2] && px[1] == want[1] && px[2] == want[0]) << x << "," << y;
        }
}

// Images without an element of their own depth (24-bit ones, an 8-bit one of 256 pixels) are
// written in colour with their masks as alpha: Pillow reads each size of our file to the pixels
// of icotool's icon.
TEST_F(IcnsOracles, ImagesWithoutAnElementOfTheirDepthAreWrittenInColour) {
    const QString script = QStringLiteral(
        "import sys\nfrom PIL import Image\n"
        "for s, n in ((32, 8), (48, 5), (256, 0)):\n"
        "    im = Image.new('RGBA', (s, s))\n"
        "    im.putdata([((x * n if n else x // 32 * 30) % 256, (y * 7 if n else y // 32 * 30) % 256,"
        " (x + y) * 3 % 256 if n else 100, 0 if x < 4 or y < 3 else 255) for y in range(s) for x in range(s)])\n"
        "    im.save(sys.argv[1] + '/c%d.png' % s)\n");
    ASSERT_TRUE(RunOracle("/usr/bin/python3", {"-c", script, dir_.path()}, "python3-pil"));
    ASSERT_TRUE(RunOracle("icotool", {"-c", "-o", Path("c.ico"), "-b", "24", Path("c32.png"), "-b", "24", Path("c48.png"),
                                      "-b", "8", Path("c256.png")},
                          "icoutils"));
    TIcon icon;
    icon.LoadFromFile(Path("c.ico"));
    ASSERT_EQ(icon.Images().Count(), 3);
    ExportIcnsFile(icon, Path("c.icns"));
    for (const auto& image : icon.Images()) {
        const int w = image->GetWidth();
        SCOPED_TRACE(image->GetDescription().toStdString());
        EXPECT_LT(image->GetBitsPerPixel(), 32);
        TBitmap colour, mask;
        image->Render(nullptr, &colour, 0, &mask);
        EXPECT_EQ(PillowDigest(Path("c.icns"), QString("%1,%1,1").arg(w)), OurDigest(colour, &mask));
    }
}

// Pillow writes a table of contents and PNG elements ic07 to ic14.
TEST_F(IcnsOracles, PillowFilesReadAsPillowReadsThem) {
    const QString source = SourcePng(128);
    ASSERT_TRUE(RunOracle("/usr/bin/python3",
                          {"-c", "import sys\nfrom PIL import Image\nImage.open(sys.argv[1]).save(sys.argv[2])", source,
                           Path("p.icns")},
                          "python3-pil"));
    TIcon icon;
    QStringList types;
    ImportIcnsFile(Path("p.icns"), icon, &types);
    EXPECT_EQ(types, QStringList({"ic10", "ic09", "ic14", "ic08", "ic13", "ic07", "ic12", "ic11"}));
    // Pillow's element sizes: (size, scale) for each type.
    const std::map<QString, QString> pillowSize = {{"ic07", "128,128,1"}, {"ic08", "256,256,1"}, {"ic11", "16,16,2"},
                                                   {"ic12", "32,32,2"},   {"ic13", "128,128,2"}, {"ic14", "256,256,2"}};
    for (int i = 0; i < icon.Images().Count(); ++i) {
        const TIconImage& image = *icon.Images()[i];
        SCOPED_TRACE(types.value(i).toStdString());
        EXPECT_TRUE(image.GetIcnsFlag());
        EXPECT_EQ(image.GetIcns2xFlag(), types.value(i) >= "ic10");
        const auto it = pillowSize.find(types.value(i));
        if (it == pillowSize.end()) continue;
        TBitmap colour;
        image.Render(nullptr, &colour, 0, nullptr);
        EXPECT_EQ(OurDigest(colour, nullptr), PillowDigest(Path("p.icns"), it->second));
    }
}

// What we write, icns2png and Pillow read to our pixels: icns2png the 1-bit, 4- and 8-bit and
// 24-bit types, Pillow the 24-bit and PNG types. Two files, as a plain 32-pixel image is either
// "il32" or "icp5".
TEST_F(IcnsOracles, OurFilesReadInIcnsutilsAndPillow) {
    struct Picture {
        int size;
        bool mac, twice;
    };
    const std::vector<Picture> files[] = {
        {{16, false, false}, {32, false, false}, {48, false, false}, {128, false, false}, {64, true, false},
         {64, true, true}, {256, true, false}, {256, true, true}, {512, true, false}, {512, true, true}},
        {{32, true, false}, {32, true, true}, {1024, true, false}},
    };
    for (size_t f = 0; f < 2; ++f) {
        TIcon icon;
        for (const Picture& p : files[f]) {
            TBitmap b(p.size, p.size, pf32bit);
            for (int y = 0; y < p.size; ++y)
                for (int x = 0; x < p.size; ++x) {
                    uint8_t* px = b.ScanLine(y) + 4 * x;
                    px[0] = uint8_t(x * 5), px[1] = uint8_t(y * 3 + p.size), px[2] = uint8_t(x + y * 7);
                    px[3] = uint8_t((x * 11 + y) % 256);
                }
            icon.Images().AddBitmap(b, nullptr, 0);
            TIconImage& image = *icon.Images()[icon.Images().Count() - 1];
            if (p.mac) image.SetIcnsFlag(true);
            if (p.twice) image.SetIcns2xFlag(true);
        }
        // 1-, 4- and 8-bit images of 32 pixels sharing one mask (the 8-bit one decides it), in the
        // Mac palettes and black where masked, as the format keeps them.
        TBitmap mask(32, 32, pf1bit);
        for (int y = 0; y < 32; ++y) mask.ScanLine(y)[1] = 0xF0;
        if (f == 0) {
            TBitmap mono(32, 32, pf1bit), four(32, 32, pf4bit), eight(32, 32, pf8bit);
            TListLongint mac16, mac256;
            GetNamedPalette(mac16, "Mac OS (16 colors)");
            GetNamedPalette(mac256, "Mac OS");
            SetPaletteFromList(four, mac16);
            SetPaletteFromList(eight, mac256);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    if ((x * y) % 5 == 1 && !(x >= 8 && x < 12)) mono.ScanLine(y)[x / 8] |= uint8_t(0x80 >> (x % 8));
                    four.ScanLine(y)[x / 2] |= uint8_t(((x + y) % 16) << (x % 2 ? 0 : 4));
                    eight.ScanLine(y)[x] = uint8_t(x * 8 + y);
                }
            icon.Images().AddBitmap(mono, &mask, 0);
            icon.Images().AddBitmap(four, &mask, 0);
            icon.Images().AddBitmap(eight, &mask, 0);
        }
        const QString name = QString("o%1").arg(f);
        ExportIcnsFile(icon, Path(name + ".icns"));
        ASSERT_TRUE(RunOracle("icns2png", {"-x", "-o", Path(""), Path(name + ".icns")}, "icnsutils"));

        for (const auto& image : icon.Images()) {
            const int w = image->GetWidth(), bits = image->GetBitsPerPixel();
            const bool twice = image->GetIcns2xFlag();
            SCOPED_TRACE(QString("%1 px, %2 bits, %3").arg(w).arg(bits).arg(twice ? "double" : "plain").toStdString());
            TBitmap colour;
            image->Render(nullptr, &colour, 0, nullptr);
            const TDigest ours = OurDigest(colour, bits == 32 ? nullptr : &mask);
            if (bits == 32) {
                const QString pillow = w == 1024 ? QString("512,512,2")
                                       : twice   ? QString("%1,%1,2").arg(w / 2)
                                                 : QString("%1,%1,1").arg(w);
                EXPECT_EQ(PillowDigest(Path(name + ".icns"), pillow), ours);
            }
            if (bits < 32 || !image->GetIcnsFlag() || w == 128)
                EXPECT_EQ(PillowDigest(Path(QString("%1_%2x%2x%3.png").arg(name).arg(w).arg(bits))), ours);
        }
    }
}

} // namespace
