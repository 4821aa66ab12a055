// Importing resource files into libraries and icons: hand-built RES files in both orders of
// groups and images, bitmaps, the raw walk, and the 16-bit DCR layout with its checks.
#include "iconformats/componentresources.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconlist_testutil.h"
#include "res_builder.h"
#include "support/Oracle.h"
#include "support/Raises.h"
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint::test {
namespace {

// Cursor resource data is two little-endian words, the hot spot's x and y, followed by the DIB.
// Those 4 bytes are why the cursor test below compares against c1.mid(4).
QByteArray CursorData(int x, int y, const QByteArray& dib) {
    QByteArray b;
    Put16(b, uint16_t(x));
    Put16(b, uint16_t(y));
    return b + dib;
}

// name: image count, and the first image's width.
QStringList Summary(const TIconList& list) {
    // Images()[0] is read without checking the count, so a list holding an icon with no images
    // must not be passed in.
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << QString("%1:%2x%3").arg(list.Name(i)).arg(list.GetIcon(i)->Images().Count())
                   .arg(list.GetIcon(i)->Images()[0]->GetWidth());
    return out;
}

// Imports through the general stream entry point, which takes 32-bit RES data as well as 16-bit
// DCR data. The call's result is dropped and exceptions pass through, so tests judge by the
// library's contents or by what is thrown. The library is new on each call, so its count comes
// from these bytes alone.
std::unique_ptr<TIconLibrary> ImportBytes(const QByteArray& bytes) {
    auto library = std::make_unique<TIconLibrary>();
    TMemoryStream s(bytes);
    LoadDcrStreamToIconLibrary(s, *library);
    return library;
}

// Each image has its own width, so the width in the summary tells which image came first in an
// icon. Types are the Windows resource numbers: 3 icon image, 14 icon group, 2 bitmap. In the
// first case image "4" belongs to no group and becomes "Icon 3": the number is its place among the
// imported icons, not its resource name.
TEST(ResImport, GroupsTakeTheImagesTheirDirectoriesName) {
    const QByteArray i16 = SeededDib(16, 4, 1), i32 = SeededDib(32, 8, 2), i48 = SeededDib(48, 8, 3),
                     i24 = SeededDib(24, 1, 4);
    // Where two images are both named 1, only the language separates them: group DE (1031) gets
    // the 48-pixel one and EN (1033) the 16-pixel one. In the case of the image claimed twice, B
    // is left with nothing and yields no icon at all, rather than an empty one.
    struct Case {
        const char* what;
        std::vector<QByteArray> entries;
        QStringList expected;
    } cases[] = {
        {"each group after its images, trailing images by position",
         {ResEntry("3", "1", i16), ResEntry("3", "2", i32), ResEntry("14", "FIRST", GroupDir({1, 2})),
          ResEntry("3", "3", i48), ResEntry("14", "SECOND", GroupDir({3})), ResEntry("3", "4", i24)},
         {"FIRST:2x16", "SECOND:1x48", "Icon 3:1x24"}},
        {"images first, groups after (as sorted by type)",
         {ResEntry("3", "1", i16), ResEntry("3", "2", i32), ResEntry("3", "3", i48),
          ResEntry("14", "FIRST", GroupDir({1, 2})), ResEntry("14", "SECOND", GroupDir({3}))},
         {"FIRST:2x16", "SECOND:1x48"}},
        {"directory order, not file order",
         {ResEntry("3", "1", i16), ResEntry("3", "2", i32), ResEntry("14", "G", GroupDir({2, 1}))},
         {"G:2x32"}},
        {"the group's language first",
         {ResEntry("3", "1", i16, 1033), ResEntry("3", "1", i48, 1031), ResEntry("14", "DE", GroupDir({1}), 1031),
          ResEntry("14", "EN", GroupDir({1}), 1033)},
         {"DE:1x48", "EN:1x16"}},
        {"a directory naming nothing present: images since the previous group",
         {ResEntry("3", "1", i16), ResEntry("14", "G", GroupDir({9}))},
         {"G:1x16"}},
        {"an image claimed twice goes to the first group",
         {ResEntry("3", "1", i16), ResEntry("14", "A", GroupDir({1})), ResEntry("14", "B", GroupDir({1}))},
         {"A:1x16"}},
        {"damaged image left out, group kept",
         {ResEntry("3", "1", "junk"), ResEntry("3", "2", i32), ResEntry("14", "G", GroupDir({1, 2}))},
         {"G:1x32"}},
        {"bitmaps one icon each, ending the images before them",
         {ResEntry("3", "1", i16), ResEntry("2", "LOGO", BitmapInfo(8, 2, 8, 0, 0, QByteArray(16, 7))),
          ResEntry("2", "7", BitmapInfo(4, 4, 1, 0, 0, QByteArray(16, '\xAA')))},
         {"Icon 1:1x16", "LOGO:1x8", "7:1x4"}},
    };
    for (const Case& c : cases) {
        TIconLibrary library;
        TMemoryStream s(ResFile(c.entries));
        // The result reports whether anything was added. Every case here expects at least one
        // icon, so it must be true each time, even with a damaged image in the file.
        EXPECT_EQ(LoadResIconsToLibrary(s, library), !c.expected.isEmpty()) << c.what;
        EXPECT_EQ(Summary(library.Icons), c.expected) << c.what;
    }
}

// Types 1 and 12 are cursor images and cursor groups. The file also has an icon image named 1, so
// a lookup by name that ignored the type would mix up the icon and the cursor.
TEST(ResImport, CursorsKeepHotSpotsAndCursorLibrariesTakeOnlyCursors) {
    const QByteArray c1 = CursorData(3, 5, SeededDib(32, 1, 1)), c2 = CursorData(7, 9, SeededDib(16, 4, 2));
    const QByteArray file = ResFile({ResEntry("3", "1", SeededDib(16, 4, 3)), ResEntry("14", "ICON", GroupDir({1})),
                                     ResEntry("1", "1", c1), ResEntry("1", "2", c2),
                                     ResEntry("12", "ARROW", GroupDir({2, 1}, 2))});
    TCursorLibrary cursors;
    TMemoryStream s(file);
    ASSERT_TRUE(LoadResCursorsToLibrary(s, cursors));
    ASSERT_EQ(Summary(cursors.Cursors), QStringList{"ARROW:2x16"});
    const TIconImageList& images = cursors.GetCursor(0)->Images();
    // The directory lists cursor 2 before cursor 1, so c2 with its hot spot 7,9 comes first
    // although c1 is earlier in the file.
    EXPECT_EQ(QPoint(images[0]->HotSpotX, images[0]->HotSpotY), QPoint(7, 9));
    EXPECT_EQ(QPoint(images[1]->HotSpotX, images[1]->HotSpotY), QPoint(3, 5));
    // The hot spot moves into the image's fields, and the data kept is the DIB without those 4
    // leading bytes.
    EXPECT_EQ(images[1]->Data(), c1.mid(4));

    // An icon library takes cursor groups as well as icon groups, in file order; only the cursor
    // library filters by kind.
    EXPECT_EQ(Summary(ImportBytes(file)->Icons), (QStringList{"ICON:1x16", "ARROW:2x16"}));
}

TEST(ResImport, FilesOfOtherKindsOrTooShortAddNothing) {
    const QByteArray res = ResFile({ResEntry("3", "1", SeededDib(16, 4, 1)), ResEntry("14", "G", GroupDir({1}))});
    // Three ways to be no resource file: one byte under the minimum size, long enough but of
    // unknown content, and empty. All must end quietly with nothing added, not with an exception.
    for (const QByteArray& bytes : {res.left(MinDcrFileSize - 1), QByteArray(200, 'x'), QByteArray()}) {
        EXPECT_EQ(ImportBytes(bytes)->GetCount(), 0);
        TCursorLibrary cursors;
        TMemoryStream s(bytes);
        LoadDcrStreamToCursorLibrary(s, cursors);
        EXPECT_EQ(cursors.GetCount(), 0);
    }
    // The same bytes uncut do import, so the first input above was turned away for its length and
    // not for its content.
    EXPECT_EQ(ImportBytes(res)->GetCount(), 1);
}

TEST(ResImport, RawWalkFindsBitmapsTheResourceReaderSkips) {
    // A bitmap kept as raw data: the resource reader adds nothing, the walk finds it by its header.
    const QByteArray dib = BitmapInfo(8, 8, 8, 0, 0, QByteArray(64, 3));
    // Type 10 is raw application data. Two entries are used so that the walk must also step
    // correctly from the first one to the next.
    const QByteArray file = ResFile({ResEntry("10", "PALETTEIMG", dib), ResEntry("10", "SECOND", dib)});
    EXPECT_EQ(Summary(ImportBytes(file)->Icons), (QStringList{"PALETTEIMG:1x8", "SECOND:1x8"}));

    // A header size below its own fields ends the walk instead of reading backwards.
    QByteArray bad = EmptyResEntry();
    // An entry begins with its data size and then its header size. These two fields alone take 8
    // bytes, so a header size of 4 cannot be true, and stepping by it would land inside the entry
    // itself.
    Put32(bad, 200);
    Put32(bad, 4);
    // More than the 200 data bytes claimed are present, so the data size gives no reason to stop
    // and the header size has to.
    bad += QByteArray(300, '\0');
    EXPECT_EQ(ImportBytes(bad)->GetCount(), 0);
    // A bitmap whose header fails reaches the caller.
    const QByteArray badDib = ResFile({ResEntry("10", "X", BitmapInfo(0, 8, 8, 0, 0, QByteArray(64, 3)))});
    // The bitmap has width 0. Unlike a damaged icon image, which is left out silently, this
    // failure is raised.
    EXPECT_THROW(ImportBytes(badDib), Exception);
}

// 8x2 pixels, index 5 in the bottom row and 7 in the top one, in each form.
const QByteArray Rows8 = QByteArray(8, 5) + QByteArray(8, 7);

// Run-length input must come out as the same plain rows as uncompressed input, at the same depth.
TEST(Dcr16, EachDepthAndCompressionGivesOneNamedIcon) {
    // Pairs of count and value: 08 05 is eight pixels of index 5, 00 00 ends the row, 08 07 is
    // eight of index 7, and 00 01 ends the bitmap. The explicit length 8 is needed because the
    // literal contains zero bytes.
    const QByteArray rle8("\x08\x05\x00\x00\x08\x07\x00\x01", 8);
    // At 4 bits the value byte holds two alternating indices, so 08 12 gives pixels 1,2,1,2 and so
    // on, which pack into the four bytes 12 12 12 12 of rows4.
    const QByteArray rle4("\x08\x12\x00\x00\x08\x33\x00\x01", 8);
    const QByteArray rows4 = QByteArray("\x12\x12\x12\x12", 4) + QByteArray("\x33\x33\x33\x33", 4);
    struct Case {
        int bits;
        uint32_t compression;
        QByteArray pixels, plainRows;
    } cases[] = {
        {1, 0, QByteArray("\x80\0\0\0\x01\0\0\0", 8), QByteArray("\x80\0\0\0\x01\0\0\0", 8)},
        {4, 0, rows4, rows4},
        {8, 0, Rows8, Rows8},
        {8, 1, rle8, Rows8},
        {4, 2, rle4, rows4},
    };
    for (const Case& c : cases) {
        const QByteArray info = BitmapInfo(8, 2, c.bits, c.compression, uint32_t(c.pixels.size()), c.pixels);
        // The 40 zero bytes after the bitmap must not turn into a second icon; the count below
        // checks that.
        const auto library = ImportBytes(Dcr16("TBUTTON", info) + QByteArray(40, '\0'));
        ASSERT_EQ(library->GetCount(), 1) << c.bits;
        EXPECT_EQ(library->Icons.Name(0), "TBUTTON");
        const TIconImage& image = *library->GetIcon(0)->Images()[0];
        EXPECT_EQ(image.GetBitsPerPixel(), c.bits);
        // Icon data by convention states twice the picture's height in its header, to cover the
        // mask. GetHeight has to give the picture's own 2 rows.
        EXPECT_EQ(image.GetHeight(), 2);
        // The colour rows follow the header and colour table of the image's data.
        const QByteArray& data = image.Data();
        // Byte 32 is the low byte of the header's count of used colours, where 0 stands for the
        // full table. A stored count of 256 also has a low byte of 0 and gives 1 << 8 = 256. With
        // a full table the rows start at 40 + 16 * 4 = 104 for 4 bits and at 1064 for 8 bits.
        const int colours = data.at(32) ? uint8_t(data.at(32)) : 1 << c.bits;
        // Only as many bytes as the colour rows take are compared, which leaves out the mask that
        // follows them.
        EXPECT_EQ(data.mid(40 + colours * 4, c.plainRows.size()), c.plainRows) << c.bits << " " << c.compression;
    }
}

TEST(Dcr16, ChecksRaiseTheirMessages) {
    // The valid bitmap: 8x2 at 8 bits with its true image size of 16. The header cases below each
    // depart from it in the field under test.
    const QByteArray ok = BitmapInfo(8, 2, 8, 0, 16, Rows8);
    const QByteArray pad(80, '\0');
    // The order of these cases matters: the 24-bit one is used again after the loop as cases[5],
    // so a case inserted before it shifts that index.
    struct Case {
        QByteArray file;
        QString message;
    } cases[] = {
        {QByteArray("\xFF\x03\x00", 3) + pad, "Header bad: is this a DCR?"},
        {Dcr16("", ok) + pad, "DCR name is unrecoverable"},
        {Dcr16(QByteArray(65, 'N'), ok) + pad, "DCR name is unrecoverable"},
        {Dcr16("B", BitmapInfo(8, 2, 8, 0, 16, Rows8, 12)) + pad, "Bad TBITMAPINFOHEADER biSize: 12"},
        {Dcr16("B", BitmapInfo(8, 2, 8, 0, 16, Rows8, 40, 2)) + pad, "Bad biPlanes"},
        {Dcr16("B", BitmapInfo(8, 2, 24, 0, 48, QByteArray(48, 1))) + pad, "Bad biBitCount"},
        {Dcr16("B", BitmapInfo(8, 2, 4, 1, 8, QByteArray(8, 1))) + pad, "RLE8 mismatch"},
        {Dcr16("B", BitmapInfo(8, 2, 8, 2, 8, QByteArray(8, 1))) + pad, "RLE4 mismatch"},
        {Dcr16("B", BitmapInfo(8, 2, 8, 4, 8, QByteArray(8, 1))) + pad, "Bad biCompression"},
    };
    for (const Case& c : cases) {
        // The reader is called directly here, so the message is its own and not something the
        // import added. Both streams are new for each case.
        TMemoryStream file(c.file), copy;
        EXPECT_EQ(MessageOf<Exception>([&] { ReadDcr16Bitmap(file, copy); }), c.message);
    }
    // A name of 64 characters is the longest accepted.
    EXPECT_EQ(ImportBytes(Dcr16(QByteArray(64, 'N'), ok) + pad)->GetCount(), 1);
    // The import lets the 16-bit messages through.
    EXPECT_EQ(MessageOf<Exception>([&] { ImportBytes(cases[5].file); }), "Bad biBitCount");
}

TEST(Dcr16, PixelBlockIsCompletedFromTheSidesWhateverTheImageSizeSays) {
    // 8x2 at 8 bits: 16 pixel bytes whatever biSizeImage says; a cut block is completed with zeros.
    const QByteArray complete = Dcr16("B", BitmapInfo(8, 2, 8, 0, 16, Rows8));
    // The cut case drops 5 of the 16 pixel bytes. The 11 left are eight of value 5 and three of
    // value 7, and five zeros fill the rest.
    struct Case {
        const char* what;
        QByteArray file;
        QByteArray pixels;
    } cases[] = {
        {"as stated", complete + QByteArray(8, 'x'), Rows8},
        {"image size 0", Dcr16("B", BitmapInfo(8, 2, 8, 0, 0, Rows8)), Rows8},
        {"image size 4 GB", Dcr16("B", BitmapInfo(8, 2, 8, 0, 0xFFFFFFF0u, Rows8)), Rows8},
        {"cut short", complete.left(complete.size() - 5), Rows8.left(11) + QByteArray(5, '\0')},
    };
    for (const Case& c : cases) {
        TMemoryStream file(c.file), copy;
        ReadDcr16Bitmap(file, copy);
        // Bytes before the pixels: 3 for the type, 2 for the name "B" and its terminator, 6 for
        // flags and data size, 40 for the header and 1024 for the colour table, 1075 in all.
        const int prefix = 3 + 2 + 6 + 40 + 256 * 4;
        // The copy is 1075 + 16 = 1091 bytes in every case, so the eight 'x' bytes after the first
        // bitmap are not taken along.
        EXPECT_EQ(copy.Size(), prefix + 16) << c.what;
        EXPECT_EQ(copy.Bytes().mid(prefix), c.pixels) << c.what;
        // Compares just the first 11 bytes, the resource header. The bitmap header is left out
        // because the stated image size differs between cases.
        EXPECT_EQ(copy.Bytes().left(prefix - 1024 - 40), complete.left(prefix - 1024 - 40)) << c.what;
    }
    // Run-length data is copied as far as the file holds it, not as far as the header claims.
    const QByteArray rle8("\x08\x05\x00\x00\x08\x07\x00\x01", 8);
    TMemoryStream file(Dcr16("B", BitmapInfo(8, 2, 8, 1, 0xFFFFFFF0u, rle8))), copy;
    // The length of run-length data cannot be worked out from the sides, so the end of the file
    // has to limit the copy when the header claims almost 4 GB.
    ReadDcr16Bitmap(file, copy);
    EXPECT_EQ(copy.Bytes().right(8), rle8);
    EXPECT_EQ(copy.Size(), 3 + 2 + 6 + 40 + 1024 + 8);
}

TEST(DcrFiles, OpenedAsAnIconTheImagesAreAppended) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/two.res";
    WriteWholeFile(path, ResFile({ResEntry("3", "1", SeededDib(16, 4, 1)), ResEntry("14", "A", GroupDir({1})),
                                  ResEntry("3", "2", SeededDib(32, 8, 2)), ResEntry("14", "B", GroupDir({2}))}));
    auto icon = IconOf({{48, 8, 5}});
    // A single icon has no place for groups, so the images of A and B are joined behind the
    // 48-pixel image already there, in file order.
    LoadDcrFileToIcon(path, *icon);
    ASSERT_EQ(icon->Images().Count(), 3);
    EXPECT_EQ(icon->Images()[0]->GetWidth(), 48);
    EXPECT_EQ(icon->Images()[1]->GetWidth(), 16);
    EXPECT_EQ(icon->Images()[2]->GetWidth(), 32);

    TIconLibrary library;
    library.Icons.AddIcon("KEPT", IconOf({{16, 4, 9}}));
    // Importing into a library that already holds icons adds to it; KEPT must stay first.
    LoadDcrFileToIconLibrary(path, library);
    EXPECT_EQ(NamesOf(library.Icons), (QStringList{"KEPT", "A", "B"}));
}

TEST(DcrFiles, ProbeListsEntriesAndImportedIcons) {
    const QString probe = QString(GLINT_BINARY_DIR) + "/tools/glint-probe";
    // The probe is a separate executable, so it has to be built before this test runs. The
    // assertion stops here with a hint instead of failing later on an empty listing.
    ASSERT_TRUE(QFile::exists(probe)) << "build the glint-probe tool first";
    QTemporaryDir dir;
    const QString res = dir.path() + "/a.res", dcr = dir.path() + "/b.dcr";
    WriteWholeFile(res, ResFile({ResEntry("3", "1", SeededDib(16, 4, 1)), ResEntry("14", "MAIN", GroupDir({1}), 1031)}));
    WriteWholeFile(dcr, Dcr16("TBUTTON", BitmapInfo(8, 2, 8, 0, 16, Rows8)) + QByteArray(40, '\0'));
    QByteArray listing;
    ASSERT_TRUE(RunOracle(probe, {"-o", dir.path() + "/out", res, dcr}, "(built here)", &listing));
    const QString text = QString::fromLatin1(listing);
    // The group is entry 1 because its image is entry 0. Its size of 20 is a 6-byte directory
    // header plus one 14-byte entry.
    EXPECT_NE(text.indexOf("  entry 1: type 14, name MAIN, language 1031, size 20\n  import: 1 icons\n  item 0: MAIN\n"
                           "  item0-image 0: 16x16, 4 bpp"), -1) << text.toStdString();
    // Size 1080 is the 40-byte header, 256 * 4 bytes of colours and 16 pixel bytes.
    EXPECT_NE(text.indexOf("  entry 0: type 2, name TBUTTON, size 1080\n  import: 1 icons\n  item 0: TBUTTON\n"
                           "  item0-image 0: 8x2, 8 bpp"), -1) << text.toStdString();
    // One PNG for each imported image: one from the RES file and one from the DCR file.
    EXPECT_EQ(QDir(dir.path() + "/out").entryList({"*.png"}).size(), 2);
}

} // namespace
} // namespace glint::test
