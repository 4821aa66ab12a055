// Icons on the clipboard: copying beside a plain bitmap, and what a paste takes first.
#include "foundation/clipboard.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/picturewriters.h"
#include "iconformats/pngimage.h"
#include "platform/paintcanvas.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "support/GuiApp.h"
#include "support/ClipboardFixture.h"
#include "support/Oracle.h"
#include "tests/iconformats/icontestutil.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>

namespace glint {
namespace {

using test::PngOf;
using test::THandMadeIcon;

// Sends icons through the clipboard and checks what comes back. Content gets there either by
// copying an image built in memory or by raw formats that the fixture puts up. Two readers then
// take it: LoadFromClipboard fills a whole icon, while PasteImageAndMask gives separate flat,
// colour and mask bitmaps, and much of the checking is that both agree on which format wins. The
// clipboard is shared by the whole process, so a test sets it before it pastes.
std::unique_ptr<TIconImage> DepthImage(int bits, int w = 13, int h = 11) {
    std::vector<uint32_t> palette;
    // Deeper images have no palette. The multiplier is odd, so its multiples stay distinct modulo
    // 2^24 and no two entries share a colour, even though entries from 26 on wrap past 24 bits.
    if (bits <= 8)
        for (int i = 0; i < (1 << bits); ++i) palette.push_back(uint32_t(i * 0x0A1B2D) & 0xFFFFFF);
    // At the default 13 by 11 the products fit their bytes: x * 19 peaks at 228 and y * 23 at 230.
    // At 256 by 256 they carry into the next colour channel, which does not matter because tests
    // compare two renderings of the same image.
    const auto pixel = [bits](int x, int y) -> uint32_t {
        switch (bits) {
        case 1: return uint32_t((x + y) % 2);
        case 4: return uint32_t((x * 3 + y) % 16);
        case 8: return uint32_t((x * 7 + y * 13) % 256);
        case 24: return uint32_t(x * 19 | (y * 23) << 8 | ((x + y) * 5) << 16);
        default: return uint32_t(x * 19 | (y * 23) << 8 | 0x40 << 16 | uint32_t((x * 37 + y) % 256) << 24);
        }
    };
    // With 32 bits the mask must agree with the alpha, which at 13 by 11 is 0 at (0, 0) alone.
    // Lower depths have no alpha, so a pattern decides: (1, 2) gives 1 + 4 = 5 and is transparent.
    const auto masked = [bits, &pixel](int x, int y) {
        return bits == 32 ? (pixel(x, y) >> 24) == 0 : (x + 2 * y) % 5 == 0;
    };
    TMemoryStream s(test::BuildIconDib(THandMadeIcon{w, h, bits, palette, pixel, masked}));
    return IconImageFromStream(s);
}

// QImage equality also compares the pixel format, so both sides are brought to one format first.
// It also lets 1-bit masks be checked against plain colours.
QImage Argb(const TBitmap& b) { return BitmapToQImage(b).convertToFormat(QImage::Format_ARGB32); }

// Compares raw bytes, not colours. The size check has to come before std::equal, which reads as
// many bytes from b as a holds and would otherwise run past the end of a smaller b.
bool SameBits(const TBitmap& a, const TBitmap& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() && a.PixelFormat() == b.PixelFormat() &&
           a.BitsSize() == b.BitsSize() && std::equal(a.Bits(), a.Bits() + a.BitsSize(), b.Bits());
}

class IconClipboard : public test::ClipboardFixture {
protected:
    // Replaces the clipboard with exactly these formats.
    static void Offer(const std::vector<std::pair<QString, QByteArray>>& formats, const QImage* image = nullptr) {
        // Not deleted here: setMimeData hands the object over to the clipboard.
        auto* data = new QMimeData;
        for (const auto& [mime, bytes] : formats) data->setData(mime, bytes);
        if (image) data->setImageData(*image);
        QGuiApplication::clipboard()->setMimeData(data);
    }
    // The result has a 6-byte header, one 16-byte directory entry and the image from byte 22 on.
    // The damaged blocks further down are made by patching these offsets.
    static QByteArray OneImageIco(int bits) {
        TIcon icon;
        icon.Images().Add(DepthImage(bits));
        TMemoryStream s;
        icon.SaveToStream(s);
        return s.Bytes();
    }
};

TEST_F(IconClipboard, EveryDepthComesBackIdentical) {
    for (int bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bits);
        const auto image = DepthImage(bits);
        // Copied over lime but pasted over yellow below. A paste that took the flattened bitmap
        // instead of the private icon would show lime in the transparent pixels and fail.
        CopyIconImageToClipboard(*image, clLime, true);

        // The plain bitmap other programs read is the image flattened over the background as
        // the saved pictures are: the background itself, not a palette's nearest colour.
        TBitmap flat;
        FlattenIconImage(*image, flat, clLime);
        EXPECT_EQ(RusClipboard().GetImage().convertToFormat(QImage::Format_ARGB32), Argb(flat));

        TIcon icon;
        icon.LoadFromClipboard();
        ASSERT_EQ(icon.Images().Count(), 1);
        EXPECT_TRUE(SameIconImages(*icon.Images()[0], *image));
        EXPECT_FALSE(icon.Images()[0]->Packed);

        TBitmap f1, c1, m1, f2, c2, m2;
        ASSERT_TRUE(PasteImageAndMask(&f1, &c1, &m1, clYellow));
        // The arguments are ordered differently from PasteImageAndMask: here the background comes
        // before the mask.
        image->Render(&f2, &c2, clYellow, &m2);
        EXPECT_TRUE(SameBits(f1, f2));
        EXPECT_TRUE(SameBits(c1, c2));
        EXPECT_TRUE(SameBits(m1, m2));
    }
}

TEST_F(IconClipboard, PackedImageComesBackPackedFromPng) {
    auto image = DepthImage(32, 256, 256);
    // The flag is what asks for PNG storage; the pixels are the same kind as in the unpacked test.
    image->Packed = true;
    CopyIconImageToClipboard(*image, clWhite, true);

    // The block is an ICO stream with the image as PNG, as icotool reads it.
    const QByteArray block = RusClipboard().GetFormat(IconClipboardFormat());
    // 22 bytes of header and entry, then the 8-byte PNG signature. Stopping here keeps the next
    // check from comparing a shortened slice.
    ASSERT_GT(block.size(), 22 + 8);
    EXPECT_EQ(block.mid(22, 8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    QTemporaryDir dir;
    test::WriteWholeFile(dir.filePath("c.ico"), block);
    QByteArray listed;
    ASSERT_TRUE(test::RunOracle("icotool", {"-l", dir.filePath("c.ico")}, "icoutils", &listed));
    EXPECT_TRUE(listed.contains("--width=256 --height=256 --bit-depth=32")) << listed.constData();

    TIcon icon;
    icon.LoadFromClipboard();
    ASSERT_EQ(icon.Images().Count(), 1);
    const TIconImage& back = *icon.Images()[0];
    EXPECT_TRUE(back.Packed);
    TBitmap c1, m1, c2, m2;
    // Compares the decoded colour and mask rather than stored bytes. Null skips the flat picture,
    // which is not needed here.
    back.Render(nullptr, &c1, 0, &m1);
    image->Render(nullptr, &c2, 0, &m2);
    EXPECT_TRUE(SameBits(c1, c2));
    EXPECT_TRUE(SameBits(m1, m2));
}

TEST_F(IconClipboard, PrivateFormatDecidesEvenWhenEmpty) {
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // An icon header with an image count of 0. The length is given because the literal starts with
    // zero bytes and would otherwise end up empty.
    const QByteArray emptyIco("\0\0\1\0\0\0", 6);
    for (const QByteArray& block : {emptyIco, QByteArray()}) {
        SCOPED_TRACE(block.size());
        // Red is offered both as PNG and as a plain image, so a reader that fell back from the
        // empty private format would find a picture and fail the checks.
        Offer({{IconClipboardFormat(), block}, {"image/png", PngOf(red)}}, &red);
        TIcon icon;
        // The icon starts with one image, so a count of 0 afterwards proves that it was emptied
        // and not just left unfilled.
        icon.Images().Add(DepthImage(8));
        icon.LoadFromClipboard();
        EXPECT_EQ(icon.Images().Count(), 0); // replaced by what the private format holds
        TBitmap c, m;
        EXPECT_FALSE(PasteImageAndMask(nullptr, &c, &m, clWhite));
    }
    // A private icon beside another picture pastes the icon.
    Offer({{IconClipboardFormat(), OneImageIco(4)}, {"image/png", PngOf(red)}}, &red);
    TIcon icon;
    icon.LoadFromClipboard();
    ASSERT_EQ(icon.Images().Count(), 1);
    EXPECT_EQ(icon.Images()[0]->GetBitsPerPixel(), 4);
}

TEST_F(IconClipboard, PngUnderAnyNameMasksOnlyFullTransparency) {
    // Grey with alpha (written by Pillow) and RGB with alpha (written by Qt) alike: their soft
    // alpha is kept, so only alpha 0 is transparent in the mask.
    QTemporaryDir dir;
    const QString grey = dir.filePath("la.png");
    ASSERT_TRUE(test::RunOracle("/usr/bin/python3",
                                {"-c",
                                 "import sys; from PIL import Image\n"
                                 "im = Image.new('LA', (4, 1)); im.putdata([(200, a) for a in (0, 79, 80, 255)])\n"
                                 "im.save(sys.argv[1])",
                                 grey},
                                "python3-pil"));
    QImage rgba(4, 1, QImage::Format_ARGB32);
    // Alpha 1 is the closest value to transparent that must still count as opaque in the mask.
    const int alphas[] = {0, 1, 79, 255};
    for (int x = 0; x < 4; ++x) rgba.setPixel(x, 0, qRgba(200, 200, 200, alphas[x]));
    struct Case {
        QByteArray png;
        std::array<bool, 4> transparent;
    };
    const Case cases[] = {
        {test::ReadWholeFile(grey), {true, false, false, false}},
        {PngOf(rgba), {true, false, false, false}},
    };
    for (const Case& c : cases) {
        // The PNG has a made-up name and stands beside text, so a reader that looked only for
        // image/png would find nothing.
        Offer({{"application/x-other-program-picture", c.png}, {"text/plain", "x"}});
        TBitmap f, col, m;
        ASSERT_TRUE(PasteImageAndMask(&f, &col, &m, clBlue));
        ASSERT_EQ(m.Width(), 4);
        EXPECT_EQ(f.PixelFormat(), pf24bit);
        const QImage mask = Argb(m), flat = Argb(f);
        // White in the mask means transparent, black opaque.
        for (int x = 0; x < 4; ++x) EXPECT_EQ(mask.pixel(x, 0) == qRgb(255, 255, 255), c.transparent[x]) << x;
        EXPECT_EQ(flat.pixel(0, 0), qRgb(0, 0, 255)); // the background where alpha is 0
        EXPECT_EQ(flat.pixel(3, 0), qRgb(200, 200, 200));

        TIcon icon;
        icon.LoadFromClipboard();
        ASSERT_EQ(icon.Images().Count(), 1);
        TBitmap mask2;
        icon.Images()[0]->Render(nullptr, nullptr, 0, &mask2);
        const QImage iconMask = Argb(mask2);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(iconMask.pixel(x, 0) == qRgb(255, 255, 255), c.transparent[x]) << x;
    }
}

TEST_F(IconClipboard, PlainImageWithoutPng) {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    Offer({}, &image);
    // These two checks make sure the test takes the plain image path: a PNG put up along with the
    // image would be pasted instead and hide a fault here.
    ASSERT_TRUE(RusClipboard().HasImage());
    ASSERT_TRUE(FindPngClipboardFormat().isEmpty());

    TBitmap f, c, m;
    ASSERT_TRUE(PasteImageAndMask(&f, &c, &m, clWhite));
    EXPECT_EQ(Argb(c).pixel(1, 1), qRgb(10, 20, 30));
    EXPECT_EQ(Argb(m).pixel(1, 1), qRgb(0, 0, 0)); // opaque
    EXPECT_EQ(m.Width(), 3);
    // Without a colour bitmap asked for, the mask is white.
    TBitmap f2, m2;
    ASSERT_TRUE(PasteImageAndMask(&f2, nullptr, &m2, clWhite));
    EXPECT_EQ(Argb(f2).pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(Argb(m2).pixel(2, 1), qRgb(255, 255, 255));

    TIcon icon;
    icon.LoadFromClipboard();
    ASSERT_EQ(icon.Images().Count(), 1);
    EXPECT_EQ(icon.Images()[0]->GetWidth(), 3);

    // Nothing usable: false, and a paste leaves the icon alone.
    Offer({{"text/plain", "words"}});
    EXPECT_FALSE(PasteImageAndMask(&f, &c, &m, clWhite));
    // Unlike an empty private format, which empties the icon, a clipboard without any picture
    // leaves the image pasted before in place.
    icon.LoadFromClipboard();
    EXPECT_EQ(icon.Images().Count(), 1);
}

TEST_F(IconClipboard, SvgAloneGivesOneImageOfItsSize) {
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='7' height='5'>"
                           "<rect x='0' y='0' width='7' height='5' fill='#ff0000'/></svg>";
    Offer({{"image/svg+xml", svg}});
    TIcon icon;
    icon.LoadFromClipboard();
    ASSERT_EQ(icon.Images().Count(), 1);
    const TIconImage& image = *icon.Images()[0];
    EXPECT_EQ(image.GetWidth(), 7);
    EXPECT_EQ(image.GetHeight(), 5);
    EXPECT_EQ(image.GetBitsPerPixel(), 32);
    TBitmap c;
    image.Render(nullptr, &c, 0, nullptr);
    // The middle of the 7 by 5 picture, away from edges that smoothing could touch. The alpha is
    // checked too, since the image has 32 bits.
    EXPECT_EQ(Argb(c).pixel(3, 2), qRgba(255, 0, 0, 255));

    // Damaged SVG is no picture: the icon stays as it was.
    Offer({{"image/svg+xml", "<svg broken"}});
    icon.LoadFromClipboard();
    EXPECT_EQ(icon.Images().Count(), 1);
    EXPECT_EQ(icon.Images()[0]->GetWidth(), 7);
}

TEST_F(IconClipboard, CopyWithoutClearingKeepsOtherFormats) {
    const QString item = RegisterClipboardFormat(QStringLiteral("library item"));
    Offer({{"text/plain", "a note"}, {item, "item bytes"}});
    const auto image = DepthImage(24);
    // The last argument says whether the clipboard is emptied first. With false the icon formats
    // join the text and the library item; the second copy below passes true and both disappear.
    CopyIconImageToClipboard(*image, clWhite, false);
    TRusClipboard& clip = RusClipboard();
    EXPECT_EQ(clip.GetText(), QStringLiteral("a note"));
    EXPECT_EQ(clip.GetFormat(item), QByteArray("item bytes"));
    EXPECT_TRUE(clip.HasFormat(IconClipboardFormat()));
    EXPECT_TRUE(clip.HasImage());

    CopyIconImageToClipboard(*image, clWhite, true);
    EXPECT_FALSE(clip.HasFormat(item));
    EXPECT_TRUE(clip.GetText().isEmpty());
    EXPECT_TRUE(clip.HasFormat(IconClipboardFormat()));
}

TEST_F(IconClipboard, BitmapAndMaskCopiedAsIcon) {
    // The sizes tell the two roles apart: the 5 by 5 display bitmap must come back as the plain
    // picture, the 2 by 2 colour and mask as the icon.
    TBitmap colour(2, 2, pf24bit), mask, display(5, 5, pf24bit);
    colour.ScanLine(0)[0] = 0x11; // blue of the top-left pixel
    // Starts all black, so opaque, and then one white pixel makes (1, 1) transparent. Both states
    // are checked after the paste.
    mask.Assign(*NewBitmap(pf1bit, 2, 2, clBlack));
    mask.Canvas().SetPixel(1, 1, clWhite);
    display.Assign(*NewBitmap(pf24bit, 5, 5, clRed));
    const QString item = RegisterClipboardFormat(QStringLiteral("other"));
    Offer({{item, "x"}});
    CopyBitmapToClipboardAsIcon(display, colour, &mask);
    EXPECT_FALSE(RusClipboard().HasFormat(item)); // always emptied
    EXPECT_EQ(RusClipboard().GetImage().size(), QSize(5, 5));

    TBitmap c, m;
    ASSERT_TRUE(PasteImageAndMask(nullptr, &c, &m, clWhite));
    EXPECT_EQ(c.Width(), 2);
    EXPECT_EQ(Argb(c).pixel(0, 0), qRgb(0, 0, 0x11));
    EXPECT_EQ(Argb(m).pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(Argb(m).pixel(0, 1), qRgb(0, 0, 0));
}

TEST_F(IconClipboard, HostileBlocksRaiseOrGiveNothing) {
    QByteArray hugeEntry = OneImageIco(8);
    // The byte count is a little-endian number at bytes 8 to 11 of the entry. Setting its lowest
    // and highest byte makes it at least 0x7F0000FF, about two thousand million, yet still
    // positive as a signed number.
    hugeEntry[6 + 8] = char(0xFF); // byte count far past the block
    hugeEntry[6 + 11] = char(0x7F);
    // Promises 65535 entries; the 64 bytes added below have room for four.
    QByteArray manyEntries("\0\0\1\0\xFF\xFF", 6);
    QByteArray pastEnd = OneImageIco(8);
    // This is the highest byte of the image offset, which becomes at least 0x7F000000.
    pastEnd[6 + 15] = char(0x7F); // offset past the end
    const QByteArray cases[] = {
        QByteArray("\0\0\1\0\1\0", 6),
        OneImageIco(8).left(40),
        hugeEntry,
        manyEntries + QByteArray(64, '\xFF'),
        pastEnd,
        QByteArray(300, '\xAB'),
    };
    for (const QByteArray& block : cases) {
        TIcon icon;
        // Raising and returning quietly are both accepted. What counts is the check afterwards: no
        // half-read image may stay in the icon.
        try {
            LoadIconFromClipboardBlock(icon, block);
        } catch (const Exception&) {
        }
        EXPECT_EQ(icon.Images().Count(), 0);
        Offer({{IconClipboardFormat(), block}});
        TBitmap f, c, m;
        // Here too an Exception is fine, but a result of true would mean that a picture was made
        // from damaged data.
        try {
            EXPECT_FALSE(PasteImageAndMask(&f, &c, &m, clWhite));
        } catch (const Exception&) {
        }
    }
}

} // namespace
} // namespace glint
