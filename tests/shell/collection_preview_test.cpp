// The icon-collection reader behind the file dialogs' grid: lazy, resuming, and safe on lying
// counts; and the small preview helpers.
#include "dialogs/model/iconfiledialogs_preview.h"

#include "foundation/binarystreams.h"
#include "iconformats/icon.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

// Lets the image list write its own record, so the good records in these tests follow the
// library's format without spelling it out here.
QByteArray ImageRecord(int size)
{
    TBitmap b(size, size, pf24bit);
    TIcon holder;
    holder.Images().AddBitmapKeepDepth(b, nullptr);
    TMemoryStream s;
    holder.Images().Get(0)->WriteToStream(s);
    return s.Bytes();
}

// count items, item i holding (i % 3) + 1 images of 16 pixels; countField overrides the header.
QByteArray Collection(int count, int64_t countField = -2, int imageCountOverride = -1)
{
    // The header takes 16 bytes: two tags of four, a version and the item count. Each item is a
    // name, an image count, the image records and two more 32-bit numbers.
    TMemoryStream s;
    s.WriteBytes("ICC0");
    s.WriteI32LE(1);
    s.WriteBytes("ICON");
    // -2 means that the true count is written, so that value itself can't be passed as a false
    // one; -5 serves as the negative count.
    s.WriteI32LE(int32_t(countField == -2 ? count : countField));
    const QByteArray image = ImageRecord(16);
    for (int i = 0; i < count; ++i) {
        WriteCompactString(s, QStringLiteral("item%1").arg(i));
        const int images = i % 3 + 1;
        // The override changes only the number written; the item still carries its one to three
        // real records.
        s.WriteI32LE(imageCountOverride >= 0 ? imageCountOverride : images);
        for (int k = 0; k < images; ++k)
            s.WriteBytes(image);
        s.WriteI32LE(0);
        s.WriteI32LE(i);
    }
    return s.Bytes();
}

std::unique_ptr<TCollectionReader> Reader(const QByteArray& bytes)
{
    return std::make_unique<TCollectionReader>(std::make_unique<TMemoryStream>(bytes));
}

TEST(CollectionReader, WalkingForwardsReadsEachItemOnce)
{
    auto reader = Reader(Collection(5000));
    ASSERT_EQ(reader->Count(), 5000);
    QString name;
    TIcon icon;
    for (int i = 0; i < 5000; ++i) {
        ASSERT_TRUE(reader->ReadItem(i, name, icon)) << i;
        // Name and image count are compared at every 997th item only, six in all, while the
        // reading itself is checked for each.
        if (i % 997 == 0) {
            EXPECT_EQ(name, QStringLiteral("item%1").arg(i));
            EXPECT_EQ(icon.Images().Count(), i % 3 + 1);
        }
    }
    EXPECT_EQ(reader->ItemsParsed(), 5000);
    // Going back reads from the start again; a skip forwards parses only what lies between.
    ASSERT_TRUE(reader->ReadItem(2, name, icon));
    // Items 0, 1 and 2 are parsed again, three more than 5000.
    EXPECT_EQ(reader->ItemsParsed(), 5003);
    ASSERT_TRUE(reader->ReadItem(10, name, icon));
    // The reader stands after item 2, so items 3 to 10 add eight.
    EXPECT_EQ(reader->ItemsParsed(), 5011);
    EXPECT_EQ(name, QStringLiteral("item10"));
    EXPECT_FALSE(reader->Fetch(10).isNull());
}

TEST(CollectionReader, HostileHeadersAndCounts)
{
    struct Row {
        const char* what;
        QByteArray bytes;
        int count;     // the grid's item count
        int readable;  // items that read
    };
    QByteArray badMagic = Collection(2);
    badMagic[3] = '1';
    QByteArray badVersion = Collection(2);
    badVersion[4] = 2;
    // Item 3 ends the collection with one image. The 30 bytes cut off are its two closing numbers,
    // 8 bytes, and the last 22 of the image, so items 0 to 2 remain readable.
    const QByteArray cut = Collection(4).left(Collection(4).size() - 30);
    // The 13 in the bound is the least an item can take: one byte for an empty name and 12 for its
    // three numbers.
    const Row rows[] = {
        {"good", Collection(3), 3, 3},
        {"magic", badMagic, 0, 0},
        {"version", badVersion, 0, 0},
        {"negative count", Collection(2, -5), 0, 0},
        // A count far beyond the bytes is bounded by (size - 16) / 13.
        {"huge count", Collection(2, 0x7FFFFFFF), int((Collection(2).size() - 16) / 13), 2},
        {"image count past the end", Collection(3, -2, 0x40000000), 3, 0},
        {"cut in the last item", cut, 4, 3},
        {"header only", Collection(0).left(10), 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto reader = Reader(row.bytes);
        EXPECT_EQ(reader->Count(), row.count);
        int readable = 0;
        QString name;
        TIcon icon;
        for (int i = 0; i < reader->Count(); ++i)
            readable += reader->ReadItem(i, name, icon) ? 1 : 0;
        EXPECT_EQ(readable, row.readable);
        // Items past a damaged one stay empty pictures, never a crash.
        for (int i = 0; i < reader->Count(); ++i)
            (void)reader->Fetch(i);
    }
}

TEST(CollectionReader, DamagedPngImageGivesAnEmptyCell)
{
    // An image record whose data claims to be PNG but is not.
    TMemoryStream record;
    record.WriteU8(12);
    // The first eight bytes are the PNG signature, but the 40 that follow form no chunk, so the
    // data passes for PNG and can't be decoded.
    const QByteArray data = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, '\x7f');
    record.WriteBytes(QByteArray("\x10\x10\x00\x00\x01\x00\x20\x00", 8));
    record.WriteU32LE(uint32_t(data.size()));
    record.WriteBytes(data);
    TMemoryStream s;
    s.WriteBytes("ICC0");
    s.WriteI32LE(1);
    s.WriteBytes("ICON");
    s.WriteI32LE(1);
    WriteCompactString(s, QStringLiteral("bad"));
    s.WriteI32LE(1);
    s.WriteBytes(record.Bytes());
    s.WriteI32LE(0);
    s.WriteI32LE(0);
    auto reader = Reader(s.Bytes());
    ASSERT_EQ(reader->Count(), 1);
    QImage picture;
    // The damage has to surface as a null picture and not as an exception. picture is declared
    // outside the macro because its value is needed after it.
    EXPECT_NO_THROW(picture = reader->Fetch(0));
    EXPECT_TRUE(picture.isNull());
}

// An image record whose bitmap header claims sides and a depth no icon has, beside a good image:
// the record is refused where it is read, so choosing the image to show never does arithmetic on
// its numbers.
TEST(CollectionReader, NonsenseBitmapHeaderIsRefused)
{
    struct Row {
        const char* what;
        // storedHeight is twice the picture's height, as icon bitmaps count colour and mask rows
        // together. In the last row 32 therefore means 16, and the depth is the only thing wrong.
        uint32_t width, storedHeight;
        uint16_t planes, bits;
    };
    const Row rows[] = {
        {"huge sides and depth", 1953393004u, 1229272368u, 0x3232, 0xFFFF},
        {"huge sides", 1953393004u, 1229272368u, 1, 32},
        {"no width, a height above the cap", 0, 20000, 1, 32},
        {"depth above 32 bits", 16, 32, 1, 33},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TMemoryStream header;
        header.WriteU32LE(40);
        header.WriteU32LE(row.width);
        header.WriteU32LE(row.storedHeight);
        header.WriteU16LE(row.planes);
        header.WriteU16LE(row.bits);
        // 16 bytes are written so far; these 24 zeros complete the 40 that the header's first
        // field states.
        header.WriteBytes(QByteArray(24, '\0'));
        TMemoryStream s;
        s.WriteBytes("ICC0");
        s.WriteI32LE(1);
        s.WriteBytes("ICON");
        s.WriteI32LE(1);
        WriteCompactString(s, QStringLiteral("odd"));
        // Two images are announced, the refused one first and the good one behind it, which shows
        // that refusing a record doesn't lose the place in the stream.
        s.WriteI32LE(2);
        s.WriteU8(12);
        s.WriteBytes(QByteArray("\x10\x10\x00\x00\x01\x00\x20\x00", 8));
        s.WriteU32LE(uint32_t(header.Bytes().size()));
        s.WriteBytes(header.Bytes());
        s.WriteBytes(ImageRecord(16));
        s.WriteI32LE(0);
        s.WriteI32LE(0);
        auto reader = Reader(s.Bytes());
        ASSERT_EQ(reader->Count(), 1);
        QString name;
        TIcon icon;
        ASSERT_TRUE(reader->ReadItem(0, name, icon));
        ASSERT_EQ(icon.Images().Count(), 1);
        EXPECT_EQ(icon.Images().Get(0)->GetWidth(), 16);
        const QImage picture = reader->Fetch(0);
        EXPECT_EQ(picture.size(), QSize(16, 16));
    }
}

TEST(FilePreview, PictureDescriptions)
{
    struct Row {
        const char* ext;
        int w, h, bits;
        bool bitmap;
        const char* label;
    } rows[] = {
        {"bmp", 32, 32, 24, true, "Picture 32x32x16M"},
        {"bmp", 8, 4, 4, true, "Picture 8x4x16"},
        {"bmp", 8, 4, 8, true, "Picture 8x4x256"},
        {"bmp", 8, 4, 1, true, "Picture 8x4x2"},
        {"bmp", 8, 4, 32, true, "Picture 8x4x32bpp"},
        {"xpm", 5, 6, 8, false, "XPM 5x6x16M"},
        {"gif", 5, 6, 8, false, "GIF 5x6"},
        {"jpeg", 5, 6, 24, true, "JPEG 5x6x16M"},
        {"tga", 5, 6, 32, false, "Picture 5x6"},
    };
    // Where a depth is shown it is a number of colours, 2 to the power of bits: 4 gives 16 and 24
    // gives 16M. 32 bits are named as bpp instead, and the XPM row reads 16M although 8 bits are
    // passed.
    for (const Row& row : rows)
        EXPECT_EQ(PictureDescription(QLatin1String(row.ext), row.w, row.h, row.bits, row.bitmap),
                  QLatin1String(row.label));
}

TEST(FilePreview, IgnoredFileTypes)
{
    // Case doesn't matter, and only the last extension of the file name counts: a.txt.ico is not
    // ignored, and the .txt of a folder says nothing about readme.
    EXPECT_TRUE(IsIgnoredFileType(QStringLiteral("/x/a.TXT")));
    EXPECT_TRUE(IsIgnoredFileType(QStringLiteral("b.lnk")));
    EXPECT_FALSE(IsIgnoredFileType(QStringLiteral("a.txt.ico")));
    EXPECT_FALSE(IsIgnoredFileType(QStringLiteral("/x.txt/readme")));
}

TEST(FilePreview, ImageSheetLayout)
{
    TIcon icon;
    for (int size : {16, 32, 8}) {
        TBitmap b(size, size, pf24bit);
        icon.Images().AddBitmapKeepDepth(b, nullptr);
    }
    TBitmap sheet;
    BuildImageSheet(icon, 0xFFFFFF, sheet);
    // Three images add 2 * 3 - 1 = 5 pixels to their widths: 56 + 5 = 61. The height is that of
    // the tallest.
    EXPECT_EQ(sheet.Width(), 16 + 32 + 8 + 2 * 3 - 1);
    EXPECT_EQ(sheet.Height(), 32);
    // A wide image stacks them.
    TIcon wide;
    for (int w : {64, 10}) {
        TBitmap b(w, 10, pf24bit);
        wide.Images().AddBitmapKeepDepth(b, nullptr);
    }
    BuildImageSheet(wide, 0xFFFFFF, sheet);
    EXPECT_EQ(sheet.Width(), 64);
    // Stacked, the same rule runs downwards: 20 + 2 * 2 - 1 = 23, and the widest image gives the
    // width.
    EXPECT_EQ(sheet.Height(), 10 + 10 + 2 * 2 - 1);
}

} // namespace
} // namespace glint
