// The raw scan keeps each PNG picture it finds as the bytes it found: the image made of them
// when used is the one the scan used to make at once (AssignToBitmapMask and AddBitmap, alpha
// threshold 80), and writing it stores that image without keeping it.
#include "iconformats/icon.h"
#include "iconformats/iconcollection.h"
#include "iconformats/iconimage.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/modulepieces.h"
#include "iconlist_testutil.h"
#include "icontestutil.h"
#include "pngtestutil.h"
#include "platform/bitmap.h"
#include "platform/streams.h"
#include "support/Oracle.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace glint;
using namespace glint::pngtest;

namespace {

// What the scan made of a PNG picture when it found it, before it kept the bytes instead.
std::unique_ptr<TIconImage> MadeAtOnce(const QByteArray& bytes)
{
    TPNGImage png;
    LoadBytes(png, bytes);
    TBitmap colour, mask;
    png.AssignToBitmapMask(&colour, &mask, 80);
    TIcon icon;
    icon.Images().AddBitmap(colour, &mask, 80);
    return icon.Images().DeleteAt(0, false);
}

QByteArray Record(const TIconImage& image)
{
    TMemoryStream s;
    image.WriteToStream(s);
    return s.Bytes();
}

QByteArray HotSpotAndData(const TIconImage& image)
{
    TMemoryStream s;
    image.SaveDataToStream(s);
    return s.Bytes();
}

// Pictures written by Qt's encoder (another than ours) of the kinds whose depth the scan tells
// only from their pixels: soft and hard alpha, a palette with alpha, grey.
std::vector<std::pair<QString, QByteArray>> QtPictures()
{
    auto picture = [](int side, bool soft) {
        QImage image(side, side, QImage::Format_ARGB32);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const int a = soft ? (x * 3 + y) % 256 : ((x / 4 + y / 4) % 3 == 0 ? 0 : 255);
                image.setPixel(x, y, qRgba(x * 7 % 256, y * 5 % 256, (x + y) % 256, a));
            }
        return image;
    };
    return {
        {"argb soft 256", test::PngOf(picture(256, true))},
        {"argb hard 48", test::PngOf(picture(48, false))},
        {"indexed hard 40", test::PngOf(picture(40, false).convertToFormat(QImage::Format_Indexed8))},
        {"grey 32", test::PngOf(picture(32, true).convertToFormat(QImage::Format_Grayscale8))},
        {"rgb 24", test::PngOf(picture(24, true).convertToFormat(QImage::Format_RGB888))},
    };
}

std::vector<std::pair<QString, QByteArray>> EveryKind()
{
    std::vector<std::pair<QString, QByteArray>> out = QtPictures();
    for (const QString& name : SuiteFiles(false))
        out.emplace_back(name, ReadFile(kSuite + QLatin1Char('/') + name));
    return out;
}

int64_t HeldBytes(const TIconList& list)
{
    int64_t held = 0;
    for (int i = 0; i < list.Count(); ++i)
        for (const auto& image : list.GetIcon(i)->Images()) {
            held += image->HeldData().size();
            EXPECT_EQ(image->EditImage(), nullptr);
        }
    return held;
}

} // namespace

// Every kind of PNG picture: held as found, the image answers as the one made at once, writes
// its record, data and file data without keeping them, compares equal to it, and once used is
// it; untouched, it is held as found again.
TEST(RawScanPictures, ScannedBytesActAsTheImageTheScanMadeOfThem)
{
    for (const auto& [what, bytes] : EveryKind()) {
        SCOPED_TRACE(what.toStdString());
        const std::unique_ptr<TIconImage> made = MadeAtOnce(bytes);
        TFileIconImage image;
        image.LoadScannedPng(bytes);
        const auto waits = [&] {
            EXPECT_TRUE(image.UnpackDeferred());
            EXPECT_EQ(image.HeldData(), bytes);
        };
        waits();
        EXPECT_EQ(image.GetWidth(), made->GetWidth());
        EXPECT_EQ(image.GetHeight(), made->GetHeight());
        EXPECT_EQ(image.GetBitsPerPixel(), made->GetBitsPerPixel());
        EXPECT_EQ(image.IsPNG(), made->IsPNG());
        EXPECT_EQ(image.Packed, made->Packed);
        EXPECT_EQ(image.GetDescription(), made->GetDescription());
        EXPECT_EQ(image.StoredPng(), nullptr);
        waits();

        TIconDirEntry entry, madeEntry;
        EXPECT_EQ(image.FileData(entry), made->FileData(madeEntry));
        EXPECT_EQ(entry, madeEntry);
        EXPECT_EQ(Record(image), Record(*made));
        EXPECT_EQ(HotSpotAndData(image), HotSpotAndData(*made));
        EXPECT_TRUE(image.IsSameImage(*made));
        EXPECT_TRUE(made->IsSameImage(image));
        const std::unique_ptr<TIconImage> copy = image.CreateCopy();
        waits();
        EXPECT_TRUE(copy->UnpackDeferred());
        EXPECT_TRUE(SameIconImages(*copy, *made));

        EXPECT_EQ(image.Data(), made->Data());
        EXPECT_EQ(image.Entry(), made->Entry());
        EXPECT_FALSE(image.UnpackDeferred());
        image.HoldAsRead();
        waits();
        EXPECT_EQ(image.GetBitsPerPixel(), made->GetBitsPerPixel());
        EXPECT_TRUE(SameIconImages(image, *made));

        // Changed pixels are the image's own: nothing takes them back to the bytes found.
        image.UnpackPixels();
        image.EditImage()->ScanLine(0)[0] ^= 0xFF;
        image.PixelsChanged();
        image.ReleasePixels();
        image.HoldAsRead();
        EXPECT_FALSE(image.UnpackDeferred());
        EXPECT_NE(image.Data(), made->Data());
    }
}

// Bytes whose chunks are whole and whose sums are right but whose compressed pixels are damaged
// are found when the image is made: it keeps them as PNG data that cannot be drawn.
TEST(RawScanPictures, DamageInsideTheCompressedPixelsIsFoundWhenMade)
{
    const QByteArray raw = GreyRows(16, 16);
    QByteArray deflated = Deflate(raw);
    deflated[deflated.size() / 2] = char(deflated[deflated.size() / 2] ^ 0x55);
    const QByteArray bytes = Png({Ihdr(16, 16, 8, 0), Chunk("IDAT", deflated), Chunk("IEND", {})});
    TFileIconImage image;
    image.LoadScannedPng(bytes);
    EXPECT_EQ(image.GetWidth(), 16);
    EXPECT_EQ(image.Data(), bytes);
    EXPECT_TRUE(image.IsPNG());
    TBitmap colour;
    EXPECT_THROW(image.Render(nullptr, &colour, 0, nullptr), Exception);
}

// The scan of a file of pictures between junk, read whole and through the file: it holds the
// bytes of the pictures it found and no more, and a library saved from it is the library of
// the images made at once, the images still waiting afterwards.
TEST(RawScan, KeepsEachPictureAsTheBytesItFound)
{
    const QByteArray junk(700, '\x5A');
    QByteArray file = junk;
    TIconList expected;
    int64_t found = 0;
    for (const auto& [what, bytes] : QtPictures()) {
        file += bytes + junk;
        found += bytes.size();
        auto icon = std::make_unique<TIcon>();
        icon->Images().Add(MadeAtOnce(bytes));
        expected.AddIcon(QString(), std::move(icon));
    }
    // A bitmap image, which the scan copies as it is.
    const QByteArray dib = test::SeededDib(32, 8, 3);
    file += dib + junk;
    found += dib.size();
    {
        TSpanStream s(dib);
        TIconDirEntry e{32, 32, 0, 0, 1, 8, uint32_t(dib.size())};
        auto icon = std::make_unique<TIcon>();
        icon->Images().Add(IconImageFromEntryData<TFileIconImage>(s, e));
        expected.AddIcon(QString(), std::move(icon));
    }
    TMemoryStream expectedSaved;
    WriteIconCollectionStream(expectedSaved, expected, TLibrarySources(), {});

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/scan.bin");
    test::WriteWholeFile(path, file);
    for (const bool piecewise : {false, true}) {
        SCOPED_TRACE(piecewise);
        TIconLibrary library;
        TModulePieces pieces(path);
        if (piecewise)
            ScanRawFile(library, pieces);
        else
            ScanRawFile(library, file);
        ASSERT_EQ(library.GetCount(), expected.Count());
        EXPECT_EQ(HeldBytes(library.Icons), found);
        TMemoryStream saved;
        WriteIconCollectionStream(saved, library.Icons, TLibrarySources(), {});
        EXPECT_EQ(saved.Bytes(), expectedSaved.Bytes());
        EXPECT_EQ(HeldBytes(library.Icons), found);
        for (int i = 0; i + 1 < library.GetCount(); ++i)
            EXPECT_TRUE(library.GetIcon(i)->Images()[0]->UnpackDeferred()) << i;
    }
}

// The first pass a picture at a time: the pictures in the scan's order, each found again where
// it starts, the file read only as far as the pictures asked for lie.
TEST(RawScan, PicturesOneAtATimeReadTheFileOnlyAsFarAsAsked)
{
    const auto pictures = QtPictures();
    constexpr qint64 kMiB = 1 << 20;
    QByteArray file(12 * kMiB, '\0');
    std::vector<qint64> starts;
    for (size_t k = 0; k < pictures.size(); ++k) {
        starts.push_back(qint64(k) * 2 * kMiB + 1000);
        file.replace(starts.back(), pictures[k].second.size(), pictures[k].second);
    }
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/scan.bin");
    test::WriteWholeFile(path, file);
    TModulePieces pieces(path);
    TRawScanPictures pass(pieces);
    std::vector<int64_t> at;
    for (size_t k = 0; k < pictures.size(); ++k) {
        int64_t where = -1;
        const std::unique_ptr<TIcon> icon = pass.Next(&where);
        ASSERT_TRUE(icon) << k;
        EXPECT_EQ(where, starts[k]);
        EXPECT_EQ(icon->Images()[0]->HeldData(), pictures[k].second) << k;
        // Read up to the picture and the step it lies in.
        EXPECT_LE(pieces.BytesRead(), starts[k] + 2 * pictures[k].second.size() + RawScanStep) << k;
        at.push_back(where);
    }
    EXPECT_FALSE(pass.Next());
    const std::unique_ptr<TIcon> again = pass.At(at[1]);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Images()[0]->HeldData(), pictures[1].second);
    EXPECT_FALSE(pass.At(at[1] + 1));
}

// The first pass through a file of pictures larger than a step's quarter, back to back: each
// byte is read once. A picture that starts near the end of the step read last is read on from
// where it starts, not in pieces and then once more whole to keep.
TEST(RawScan, PicturesOneAtATimeReadEachByteOnce)
{
    const QByteArray junk(500, '\x5A');
    QByteArray file(3000, '\x5A');
    std::vector<QByteArray> pictures;
    uint32_t seed = 7;
    for (int k = 0; k < 16; ++k) {
        // Noise does not compress: some 300 KB each.
        QImage image(320, 320, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                image.setPixel(x, y, 0xFF000000u | (seed >> 8));
            }
        pictures.push_back(test::PngOf(image));
        file += pictures.back() + junk;
    }
    ASSERT_GT(pictures[0].size(), RawScanStep / 4);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/scan.bin");
    test::WriteWholeFile(path, file);
    TModulePieces pieces(path);
    const int64_t before = pieces.BytesRead();
    TRawScanPictures pass(pieces);
    for (size_t k = 0; k < pictures.size(); ++k) {
        const std::unique_ptr<TIcon> icon = pass.Next();
        ASSERT_TRUE(icon) << k;
        EXPECT_EQ(icon->Images()[0]->HeldData(), pictures[k]) << k;
    }
    EXPECT_FALSE(pass.Next());
    EXPECT_LE(pieces.BytesRead() - before, file.size());
}
