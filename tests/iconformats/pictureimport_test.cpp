// Picture files into icon images: ImageMagick's files through the dispatcher, data URIs, SVG
// sizing and the Inkscape bridge against the real program.
#include "iconformats/pictureimport.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "picturetestutil.h"
#include "platform/bitmap.h"
#include "platform/graphic.h"
#include "support/Oracle.h"
#include "support/Raises.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

// Most pictures here are written by this ImageMagick program; data URIs and SVG drawings are put
// together as text by the tests and saved with WriteText. Imports are then judged by image count,
// reported size, pixels or the exception raised.
const char* const kIm = "convert-im6.q16";
const char* const kImPackage = "imagemagick-6.q16";

// Reads one bit of a mask row, with the leftmost pixel in the high bit of its byte. A set bit
// means the pixel is transparent, and x and y must lie inside the mask.
bool Masked(const TBitmap& mask, int x, int y) { return (mask.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1; }

struct TImage {
    TBitmap colour, mask;
};

// Fills both bitmaps of out with one image. The caller must make sure that the index exists.
void ImageOf(const TIcon& icon, int index, TImage& out) {
    icon.Images()[index]->Render(nullptr, &out.colour, clNone, &out.mask);
}

// Writes the bytes as given and returns the path, so a call can stand directly in an import's
// argument list. The file lasts as long as dir, which deletes its contents when destroyed.
QString WriteText(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    test::WriteWholeFile(path, text);
    return path;
}

TEST(PictureDispatcher, LargePicturesAreRefusedWithTheirSizeUnlessAllowed) {
    QTemporaryDir dir;
    const QString jpg = dir.filePath("wide.jpg");
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "300x200", "gradient:red-blue", jpg}, kImPackage));
    for (const bool allow : {false, true}) {
        SCOPED_TRACE(allow);
        TIcon icon;
        int w = 0, h = 0;
        LoadImageFileToIcon(icon, jpg, allow, w, h);
        // The size is reported whether or not the picture is accepted, so a caller can tell the
        // user why no image came.
        EXPECT_EQ(w, 300);
        EXPECT_EQ(h, 200);
        ASSERT_EQ(icon.Images().Count(), allow ? 1 : 0);
        // A refused picture leaves no image to render.
        if (!allow) continue;
        TImage image;
    ImageOf(icon, 0, image);
        ASSERT_EQ(image.colour.Width(), 300);
        ASSERT_EQ(image.colour.Height(), 200);
        // Every seventh pixel in both directions is enough, 29 rows of 43 samples. JPEG has no
        // transparency, so none may be masked.
        for (int y = 0; y < 200; y += 7)
            for (int x = 0; x < 300; x += 7) ASSERT_FALSE(Masked(image.mask, x, y)) << x << "," << y;
    }
}

// A refused large PNG is judged by its header alone: damaged pixel data raise only when the
// picture is to be added.
TEST(PictureDispatcher, RefusedLargePngIsNotDecoded) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.png");
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "300x200", "xc:red", "PNG24:" + good}, kImPackage));
    QByteArray bytes = test::ReadWholeFile(good);
    // The chunk type is followed directly by its data, so the damage starts four bytes after this
    // position. The header chunk comes earlier in a PNG and keeps the size readable.
    const qsizetype idat = bytes.indexOf("IDAT");
    // A failed search gives -1, which would make the loop below overwrite the wrong bytes.
    ASSERT_GT(idat, 0);
    for (qsizetype i = idat + 4; i < idat + 24 && i < bytes.size(); ++i) bytes[i] = char(0xA5);
    const QString damaged = WriteText(dir, "damaged.png", bytes);
    TIcon icon;
    int w = 0, h = 0;
    // This call must not throw although the pixel data are broken, which shows that they were not
    // decoded.
    LoadImageFileToIcon(icon, damaged, false, w, h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(icon.Images().Count(), 0);
    EXPECT_THROW(LoadImageFileToIcon(icon, damaged, true, w, h), Exception);
}

TEST(PictureDispatcher, PartlyTransparentPixelsKeepTheirAlpha) {
    QTemporaryDir dir;
    // Opaque red, half-transparent green, fully transparent blue.
    const QString png = dir.filePath("alpha.png");
    // The +append option joins the three single pixels into one row, 3 x 1, in the order given.
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "1x1", "xc:#FF0000FF", "xc:#00FF0080", "xc:#0000FF00", "+append",
                                      "PNG32:" + png},
                                kImPackage));
    TIcon icon;
    int w = 0, h = 0;
    LoadImageFileToIcon(icon, png, false, w, h);
    ASSERT_EQ(icon.Images().Count(), 1);
    EXPECT_EQ(icon.Images()[0]->GetBitsPerPixel(), 32);
    TImage image;
    ImageOf(icon, 0, image);
    ASSERT_EQ(image.colour.Width(), 3);
    ASSERT_EQ(image.colour.PixelFormat(), pf32bit);
    EXPECT_FALSE(Masked(image.mask, 0, 0));
    // Half transparency is carried by the alpha channel, so the mask leaves this pixel visible;
    // just the pixel with alpha 0 is masked.
    EXPECT_FALSE(Masked(image.mask, 1, 0));
    EXPECT_TRUE(Masked(image.mask, 2, 0));
    const uint32_t* row = reinterpret_cast<const uint32_t*>(image.colour.ScanLine(0));
    EXPECT_EQ(row[0], 0xFFFF0000u);  // 0xAARRGGBB
    // The green stays at full strength beside alpha 0x80, so the colour is not multiplied by its
    // alpha.
    EXPECT_EQ(row[1], 0x8000FF00u);
    // The file has blue under the fully transparent pixel; the import clears colour and alpha
    // together.
    EXPECT_EQ(row[2], 0u);
}

TEST(PictureDispatcher, UnknownExtensionRaises) {
    QTemporaryDir dir;
    const QString path = WriteText(dir, "notes.qqq", "text");
    TIcon icon;
    int w = 0, h = 0;
    // The file exists and can be read, so its extension is what raises the error; the message text
    // is checked as well as the type.
    EXPECT_EQ(test::MessageOf<Exception>([&] { LoadImageFileToIcon(icon, path, true, w, h); }),
              QStringLiteral("Unknown file format"));
}

// A 2 x 1 PNG made by ImageMagick, as a data URI text.
QByteArray DataUriPng(const QTemporaryDir& dir) {
    const QString png = dir.filePath("uri.png");
    // Returns empty data on failure, because a gtest ASSERT cannot be used in a function with a
    // result; callers check for it. The first pixel has alpha 128, the second is opaque.
    if (!test::RunOracle(kIm, {"-size", "1x1", "xc:#FF000080", "xc:#00FF00", "+append", "PNG32:" + png}, kImPackage))
        return {};
    return test::ReadWholeFile(png).toBase64();
}

TEST(DataUri, SplitEscapedTextDecodesAsOnePng) {
    QTemporaryDir dir;
    const QByteArray b64 = DataUriPng(dir);
    ASSERT_FALSE(b64.isEmpty());
    QByteArray escaped = b64;
    // Base64 uses + and /, which are escaped here with an upper-case and a lower-case hex digit;
    // both forms must decode.
    escaped.replace("+", "%2B").replace("/", "%2f");
    // The text has blanks and a tab around the separators, and its data are split after 10 and 35
    // characters, with blank lines and indents in between. All of that has to be dropped before
    // decoding.
    QByteArray text = "  data:image/png;\tbase64 , " + escaped.left(10) + "\n\n   " + escaped.mid(10, 25) + "  \n" +
                      escaped.mid(35) + "\n";
    // Even the colon of the prefix is escaped, so unescaping has to come before the prefix is
    // recognised. Base64 contains no colon, so the replacement touches nothing else.
    text.replace("data:", "data%3A");
    TIcon icon;
    LoadDataUriToIcon(WriteText(dir, "a.b64", text), DataUriAlphaThreshold, icon);
    ASSERT_EQ(icon.Images().Count(), 1);
    TImage image;
    ImageOf(icon, 0, image);
    ASSERT_EQ(image.colour.Width(), 2);
    // Alpha 128 is above the data-URI threshold of 96: opaque.
    EXPECT_FALSE(Masked(image.mask, 0, 0));
    EXPECT_FALSE(Masked(image.mask, 1, 0));
}

TEST(DataUri, TextsThatDoNotMatchAddNothingAndBadEscapesRaise) {
    QTemporaryDir dir;
    const QByteArray b64 = DataUriPng(dir);
    ASSERT_FALSE(b64.isEmpty());
    // These texts must be passed over without an exception. The entry with four bytes is well
    // formed, but AAAAAA== decodes to 4 bytes, too few for a PNG.
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"no image/", "data:text/plain;base64," + b64},
        {"png before image/", "png data:image/x;base64," + b64},
        {"no comma", "data:image/png;base64 " + b64},
        {"four bytes", "data:image/png;base64,AAAAAA=="},
        {"empty", "\n  \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIcon icon;
        LoadDataUriToIcon(WriteText(dir, "x.b64", c.text), DataUriAlphaThreshold, icon);
        EXPECT_EQ(icon.Images().Count(), 0);
    }
    TIcon icon;
    // The letters zz are not hex digits, so unescaping fails; this raises, unlike a text that
    // merely does not match.
    const QString bad = WriteText(dir, "bad.b64", "data:image/png;base64," + b64.left(8) + "%zz" + b64.mid(8));
    EXPECT_THROW(LoadDataUriToIcon(bad, DataUriAlphaThreshold, icon), EConvertError);
    // Through the dispatcher the images arrive in the icon.
    int w = -1, h = -1;
    LoadImageFileToIcon(icon, WriteText(dir, "ok.b64", "data:image/png;base64," + b64), false, w, h);
    EXPECT_EQ(icon.Images().Count(), 1);
    // For a data URI the dispatcher leaves w alone, so it still has its starting value and a
    // caller cannot rely on it for the size.
    EXPECT_EQ(w, -1);
}

TEST(SvgRendering, SizesFollowViewBoxAttributesAndText) {
    QTemporaryDir dir;
    // A width or height of 0 means that the file decides. The units are ignored and the numbers
    // rounded, so 12.5mm by 7.4mm gives 13 x 7. A given width of 20 replaces just that side, the
    // height staying 48 from the view box, and a drawing without any size becomes 1 x 1.
    const struct {
        const char* svg;
        int width, height;
        QSize expected;
    } cases[] = {
        {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 48 48"><rect width="48" height="48"/></svg>)", 0, 0, {48, 48}},
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="32"><rect width="4" height="4"/></svg>)", 0, 0, {64, 32}},
        {R"(<svg xmlns="http://www.w3.org/2000/svg"><circle r="3"/></svg>)", 0, 0, {1, 1}},
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="12.5mm" height="7.4mm"/>)", 0, 0, {13, 7}},
        {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 48 48"/>)", 20, 0, {20, 48}},
        // A size only in a child element's text is found by the text fallback.
        {R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="9" height="5"/></svg>)", 0, 0, {9, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.svg);
        const QString path = WriteText(dir, "s.svg", c.svg);
        TBitmap bitmap;
        RenderSvgToBitmap(path, c.width, c.height, bitmap);
        EXPECT_EQ(QSize(bitmap.Width(), bitmap.Height()), c.expected);
        EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
    }
}

TEST(SvgRendering, ViewBoxOffsetDoesNotShiftTheDrawing) {
    QTemporaryDir dir;
    // The view box starts at (10, 10), exactly where the square does, so the square must land in
    // the top left 10 x 10 pixels of the bitmap.
    const QString path = WriteText(dir, "off.svg",
                                   R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="10 10 20 20">)"
                                   R"(<rect x="10" y="10" width="10" height="10" fill="#ff0000"/></svg>)");
    TBitmap bitmap;
    RenderSvgToBitmap(path, 0, 0, bitmap);
    ASSERT_EQ(bitmap.Width(), 20);
    // Inside the square if the offset is taken away; the next two points lie below it and must
    // stay transparent.
    EXPECT_EQ(GetPixel32(bitmap, 2, 2), 0xFFFF0000u);
    EXPECT_EQ(GetPixel32(bitmap, 15, 15) >> 24, 0u);
    EXPECT_EQ(GetPixel32(bitmap, 5, 15) >> 24, 0u);
}

TEST(SvgRendering, OversizedPictureRaisesInsteadOfAllocating) {
    QTemporaryDir dir;
    const QString path = WriteText(dir, "big.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="900000" height="2"/>)");
    TBitmap bitmap;
    // Here a single side is beyond what a bitmap can have, although the other is just 2.
    EXPECT_THROW(RenderSvgToBitmap(path, 0, 0, bitmap), EInvalidGraphic);
    // Each side is far smaller than in the case above, but together they make 3.6 billion pixels,
    // about 14 GB at four bytes each, so the area has to be limited too.
    const QString huge = WriteText(dir, "huge.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="60000" height="60000"/>)");
    EXPECT_THROW(RenderSvgToBitmap(huge, 0, 0, bitmap), EInvalidGraphic);
}

} // namespace
} // namespace glint

namespace glint {
namespace {

// Every format of the picture registry, written by ImageMagick (or Inkscape for metafiles, and
// our own writers for ICPR and ANI, which have their own tests) and read through the dispatcher.
TEST(PictureDispatcher, EveryRegisteredFormatGivesOneImageOfItsSize) {
    QTemporaryDir dir;
    const QString source = dir.filePath("source.png");
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "8x6", "gradient:red-blue", "PNG24:" + source}, kImPackage));
    // These formats are not written by ImageMagick here and are skipped in the loop.
    const QStringList elsewhere = {"ICPR", "ANI", "WMF", "EMF"};
    // The list comes from the registry itself, so a newly registered format is tested without a
    // change here, and fails if ImageMagick cannot write it.
    for (const TPictureFormat& format : TPicture::FileFormats()) {
        const QString ext = format.extension.toUpper();
        SCOPED_TRACE(ext.toStdString());
        if (elsewhere.contains(ext)) continue;
        const QString file = dir.filePath("picture." + ext.toLower());
        QStringList args = {source};
        // Both formats hold one bit per pixel, so the gradient is reduced to black and white
        // first.
        if (ext == "XBM" || ext == "WBMP") args << "-monochrome";
        if (ext == "CUR") {
            ASSERT_TRUE(test::RunOracle("icotool", {"-c", "--cursor", "-o", file, source}, "icoutils"));
        } else {
            // The prefix names the encoder where the extension is an alias: PDD is written as PSD,
            // JPE and JFIF as JPEG. With an empty prefix ImageMagick goes by the extension.
            const QString prefix = ext == "PDD" ? "PSD:" : ext == "JPE" || ext == "JFIF" ? "JPEG:" : "";
            ASSERT_TRUE(test::RunOracle(kIm, args << prefix + file, kImPackage));
        }
        TIcon icon;
        int w = 0, h = 0;
        // An exception is recorded as a failure of this format, and the loop goes on to the others
        // instead of ending the test.
        try {
            LoadImageFileToIcon(icon, file, false, w, h);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        ASSERT_EQ(icon.Images().Count(), 1);
        EXPECT_EQ(icon.Images()[0]->GetWidth(), 8);
        EXPECT_EQ(icon.Images()[0]->GetHeight(), 6);
    }
}

} // namespace
} // namespace glint
