// ICO and CUR files against icoutils, ImageMagick and Qt in both directions, and the reader
// checks that matter for damaged and hostile data.
#include "iconformats/icon.h"
#include "iconformats/iconstream.h"
#include "icon_rgba.h"
#include "module_builder.h"
#include "pngtestutil.h"
#include "support/AllocWatch.h"
#include "support/Oracle.h"
#include "support/OrdinaryUser.h"
#include "graphics/bitmapops.h"
#include "platform/colormatch.h"

#include "platform/endian.h"
#include "platform/streams.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace glint;
using namespace glint::test;

namespace {

// Checks icon and cursor reading and writing by comparing pixels, depths and hot spots with what
// independent tools and Qt make of the same bytes. A fixture builds a set of sample files once per
// test suite in a shared temporary folder, and the tests load them, save variations beside them
// and compare through one pixel-by-pixel helper. The reader checks patch single fields of a real
// file, or assemble small files by hand, and state how many images must survive or which error
// must come. The last tests run the separately built probe program on the same samples, so the
// order in which images are put into the sample files fixes the indexes used throughout.
struct Listed {
    // hotX and hotY are -1 when the listing line carries no hot spot, which keeps them apart from
    // a real hot spot at 0,0.
    int width, height, depth, hotX, hotY;
};

// The images as icotool lists them.
std::vector<Listed> IcotoolList(const QString& file) {
    QByteArray out;
    std::vector<Listed> list;
    // A failed run gives an empty list, so callers compare the size before they index into it.
    if (!RunOracle("icotool", {"-l", file}, "icoutils", &out))
        return list;
    // The multiline option lets $ match at each line end, and [^\n] keeps a match inside one line.
    // The lazy middle part stops as soon as a hot spot pair ends the line; without such a pair it
    // runs on to the line end and groups 4 and 5 stay empty.
    const QRegularExpression re(
        "--width=(\\d+) --height=(\\d+) --bit-depth=(\\d+)[^\\n]*?(?:--hotspot-x=(\\d+) --hotspot-y=(\\d+))?$",
        QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(QString::fromLatin1(out)); it.hasNext();) {
        const auto m = it.next();
        list.push_back({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                        m.captured(4).isEmpty() ? -1 : m.captured(4).toInt(),
                        m.captured(5).isEmpty() ? -1 : m.captured(5).toInt()});
    }
    return list;
}

// Extracts one image through a PNG in the scratch folder. The index counts from 0 as in our image
// list, while icotool counts from 1, hence the + 1.
QImage IcotoolImage(const QString& file, int index, const QString& scratch) {
    const QString png = scratch + QString("/icotool_%1.png").arg(index);
    // A file left by an earlier call with the same index would pass for this result; with it gone,
    // a failed extraction yields a null image.
    QFile::remove(png);
    RunOracle("icotool", {"-x", "-i", QString::number(index + 1), "-o", png, file}, "icoutils");
    return QImage(png);
}

// Same contract as IcotoolImage, but the bracketed frame number already counts from 0 and goes in
// unchanged.
QImage MagickImage(const QString& file, int index, const QString& scratch) {
    const QString png = scratch + QString("/magick_%1.png").arg(index);
    QFile::remove(png);
    // The PNG32: prefix forces 8-bit RGBA output, so images with few colours or no transparency
    // are not stored as palette or grey PNGs.
    RunOracle("convert-im6.q16", {QString("%1[%2]").arg(file).arg(index), "PNG32:" + png},
              "imagemagick");
    return QImage(png);
}

// Decodes every image in order with Qt's own ICO plugin, named explicitly so that the content is
// not probed for another format.
std::vector<QImage> QtImages(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    std::vector<QImage> images;
    for (int i = 0; i < reader.imageCount(); ++i) {
        // Stopping here leaves the result shorter than the directory, which the callers' size
        // checks turn into a failure.
        if (!reader.jumpToImage(i))
            break;
        images.push_back(reader.read());
    }
    return images;
}

// Holds the sample files that the tests share. The folder is static because it belongs to the
// suite and not to a single test object; tests add files under names of their own and leave the
// samples unchanged.
class IcoInterop : public ::testing::Test {
protected:
    // Runs once before the first test of a suite, and again for the derived IcoReaderChecks suite,
    // which then gets a fresh folder.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<QTemporaryDir>();
        const QString d = dir_->path() + "/";
        auto convert = [](QStringList args) { RunOracle("convert-im6.q16", args, "imagemagick"); };
        // Sources whose colour counts make icotool choose 1, 4, 8, 24 and 32 bits.
        convert({"-size", "16x16", "xc:none", "-fill", "red", "-draw", "rectangle 2,2 10,10",
                 "PNG32:" + d + "b1.png"});
        // The fixed seeds make the plasma pictures repeatable, so a failing pixel can be found
        // again in the next run.
        convert({"-seed", "1", "-size", "32x32", "plasma:fractal", "-colors", "12",
                 "PNG32:" + d + "b4.png"});
        convert({"-seed", "2", "-size", "48x48", "plasma:fractal", "-colors", "200",
                 "PNG32:" + d + "b8.png"});
        convert({"-seed", "3", "-size", "64x64", "plasma:fractal", "PNG32:" + d + "b24.png"});
        convert({"-size", "24x24", "radial-gradient:red-none", "PNG32:" + d + "b32.png"});
        // Every pixel gets the same partial alpha, so the large image tests translucency and not
        // just clear against opaque.
        convert({"-seed", "4", "-size", "256x256", "plasma:fractal", "-alpha", "set",
                 "-channel", "A", "-evaluate", "set", "60%", "+channel", "PNG32:" + d + "big.png"});
        // The order gives the indexes the tests rely on: 0 to 4 are the 1, 4, 8, 24 and 32-bit
        // images, and 5 is big.png. The -r before it stores that PNG as it is instead of
        // converting it to a bitmap.
        RunOracle("icotool", {"-c", "-o", d + "icotool.ico", d + "b1.png", d + "b4.png",
                              d + "b8.png", d + "b24.png", d + "b32.png", "-r", d + "big.png"},
                  "icoutils");
        // Both cursor images get the hot spot 3,5. x and y differ so that swapped coordinates
        // would show.
        RunOracle("icotool", {"-c", "--cursor", "-X", "3", "-Y", "5", "-o", d + "icotool.cur",
                              d + "b1.png", d + "b32.png"},
                  "icoutils");
        // Here the big image has index 3, since b4 and b8 are left out.
        convert({d + "b1.png", d + "b24.png", d + "b32.png", d + "big.png", d + "magick.ico"});
    }
    // Destroying the QTemporaryDir deletes the folder with everything the tests wrote into it.
    static void TearDownTestSuite() { dir_.reset(); }
    static QString Path(const char* name) { return dir_->path() + "/" + name; }
    static std::unique_ptr<QTemporaryDir> dir_;
};
std::unique_ptr<QTemporaryDir> IcoInterop::dir_;

// Every image equals what icotool and ImageMagick decode from the same file.
void ExpectSamePixels(const TIcon& icon, const QString& file, const QString& scratch,
                      bool withMagick = true) {
    // The loop follows our own image list, so an icon without images compares nothing; the number
    // of images has to be checked apart from this.
    for (int i = 0; i < icon.Images().Count(); ++i) {
        const QImage ours = RgbaOf(*icon.Images()[i]);
        QString where;
        EXPECT_EQ(CountRgbaDifferences(ours, IcotoolImage(file, i, scratch), &where), 0)
            << "icotool, image " << i << " " << where.toStdString();
        // The cursor tests switch this comparison off and rely on icotool, partly together with
        // Qt.
        if (withMagick)
            EXPECT_EQ(CountRgbaDifferences(ours, MagickImage(file, i, scratch), &where), 0)
                << "ImageMagick, image " << i << " " << where.toStdString();
    }
}

TEST_F(IcoInterop, ReadsIcotoolFiles) {
    TIcon icon;
    ASSERT_TRUE(icon.LoadFromFile(Path("icotool.ico")));
    const auto listed = IcotoolList(Path("icotool.ico"));
    // This has to stop the test on a mismatch, because the loop below indexes the listing by our
    // image number.
    ASSERT_EQ(icon.Images().Count(), int(listed.size()));
    // Follows the order of the files given to icotool in SetUpTestSuite; the last 32 is the
    // PNG-compressed image.
    const int depths[] = {1, 4, 8, 24, 32, 32};
    for (int i = 0; i < icon.Images().Count(); ++i) {
        const TIconImage& im = *icon.Images()[i];
        EXPECT_EQ(im.GetWidth(), listed[size_t(i)].width) << i;
        EXPECT_EQ(im.GetHeight(), listed[size_t(i)].height) << i;
        EXPECT_EQ(im.GetBitsPerPixel(), depths[i]) << i;
    }
    EXPECT_TRUE(icon.Images()[5]->Packed) << "the PNG-compressed 256 image";
    ExpectSamePixels(icon, Path("icotool.ico"), dir_->path());
}

TEST_F(IcoInterop, ReadsImageMagickFiles) {
    TIcon icon;
    ASSERT_TRUE(icon.LoadFromFile(Path("magick.ico")));
    ASSERT_EQ(icon.Images().Count(), 4);
    // Index 3 is big.png. A directory entry has one byte for the width and stores 256 as 0, so
    // this also covers that special value.
    EXPECT_EQ(icon.Images()[3]->GetWidth(), 256);
    ExpectSamePixels(icon, Path("magick.ico"), dir_->path());
}

TEST_F(IcoInterop, CursorHotSpots) {
    TIcon cursor;
    ASSERT_TRUE(cursor.LoadFromCursorFile(Path("icotool.cur")));
    ASSERT_EQ(cursor.Images().Count(), 2);
    for (const auto& im : cursor.Images()) {
        EXPECT_EQ(im->HotSpotX, 3);
        EXPECT_EQ(im->HotSpotY, 5);
    }
    ExpectSamePixels(cursor, Path("icotool.cur"), dir_->path(), false);

    // The icon reader never takes hot spots.
    TIcon asIcon;
    // Reads the same cursor file through the icon entry point: the images must arrive, the hot
    // spots must stay 0.
    ASSERT_TRUE(asIcon.LoadFromFile(Path("icotool.cur")));
    ASSERT_EQ(asIcon.Images().Count(), 2);
    for (const auto& im : asIcon.Images())
        EXPECT_EQ(std::make_pair(im->HotSpotX, im->HotSpotY), std::make_pair(int16_t(0), int16_t(0)));
    // In a cursor entry the word where an icon keeps its bit count holds the hot spot's y, here 5.
    // A depth of 32 shows that it was taken from the image data.
    EXPECT_EQ(asIcon.Images()[1]->GetBitsPerPixel(), 32);
}

// A PNG image in a cursor file: its hot spot words must not be taken for its depth (a hot spot
// y of 4 would otherwise turn it into a 4-bit image).
TEST_F(IcoInterop, PngCursorKeepsItsDepth) {
    const QString file = Path("png.cur");
    RunOracle("icotool", {"-c", "--cursor", "-X", "2", "-Y", "4", "-o", file, "-r", Path("b32.png")},
              "icoutils");
    // Both readers get the same bytes; they may differ in the hot spot but not in depth or pixels.
    for (bool asCursor : {true, false}) {
        TIcon cursor;
        ASSERT_TRUE(asCursor ? cursor.LoadFromCursorFile(file) : cursor.LoadFromFile(file));
        ASSERT_EQ(cursor.Images().Count(), 1);
        const TIconImage& im = *cursor.Images()[0];
        EXPECT_EQ(im.GetBitsPerPixel(), 32);
        EXPECT_EQ(im.HotSpotX, asCursor ? 2 : 0);
        EXPECT_EQ(im.HotSpotY, asCursor ? 4 : 0);
        QString where;
        // The -r option stored b32.png unchanged, so the source file itself serves as the
        // reference and no tool has to decode the cursor.
        EXPECT_EQ(CountRgbaDifferences(RgbaOf(im), QImage(Path("b32.png")), &where), 0)
            << where.toStdString();
    }
}

// What we write is listed and extracted by icotool and read by ImageMagick and Qt to the pixels
// we hold.
TEST_F(IcoInterop, WrittenFilesReadByTools) {
    TIcon icon;
    ASSERT_TRUE(icon.LoadFromFile(Path("icotool.ico")));
    const QString out = Path("ours.ico");
    icon.SaveToFile(out);
    const auto listed = IcotoolList(out);
    // Six images must be listed before the loop below may index the list.
    ASSERT_EQ(listed.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(listed[size_t(i)].width, icon.Images()[i]->GetWidth()) << i;
        EXPECT_EQ(listed[size_t(i)].depth, icon.Images()[i]->GetBitsPerPixel()) << i;
    }
    ExpectSamePixels(icon, out, dir_->path());
    // Qt gets the bytes from memory, so the comparison covers exactly what SaveToFile left on
    // disk.
    const auto qt = QtImages(ReadWholeFile(out));
    ASSERT_EQ(qt.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        QString where;
        EXPECT_EQ(CountRgbaDifferences(RgbaOf(*icon.Images()[i]), qt[size_t(i)], &where), 0)
            << "Qt, image " << i << " " << where.toStdString();
    }
}

// An image flagged packed but held as a bitmap is written as PNG; the icon is not changed.
// (Checked with ImageMagick and Qt: icotool mixes up images that follow a PNG image.)
TEST_F(IcoInterop, PackedFlagWritesPng) {
    TIcon icon;
    ASSERT_TRUE(icon.LoadFromFile(Path("icotool.ico")));
    // Index 3 is the 24-bit 64x64 image, held as a bitmap until the flag is set.
    TIconImage& flagged = *icon.Images()[3];
    // Kept to show that saving compresses on the way out and does not replace the bitmap data held
    // in the icon.
    const QByteArray before = flagged.Data();
    flagged.Packed = true;
    const QString out = Path("flagged.ico");
    icon.SaveToFile(out);
    EXPECT_EQ(flagged.Data(), before);
    EXPECT_TRUE(flagged.Packed);

    // The directory is read back to learn where each image starts, since the compressed size of
    // image 3 shifts the ones behind it.
    const QByteArray bytes = ReadWholeFile(out);
    TSpanStream s(bytes);
    TIconDirHeader h;
    ASSERT_TRUE(ReadIconDirHeader(s, h));
    const auto items = ReadIconDirItems(s, 0, h.idCount);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(bytes.mid(items[3].offset, 8), QByteArray("\x89PNG\r\n\x1A\n"));
    // A bitmap image starts with its header size, 40, stored as 28 00 00 00. The neighbour without
    // the flag must stay a bitmap. The explicit length is needed because the literal contains zero
    // bytes.
    EXPECT_EQ(bytes.mid(items[2].offset, 4), QByteArray("\x28\0\0\0", 4));
    EXPECT_EQ(IcotoolList(out).size(), 6u);
    const auto qt = QtImages(bytes);
    ASSERT_EQ(qt.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const QImage ours = RgbaOf(*icon.Images()[i]);
        QString where;
        EXPECT_EQ(CountRgbaDifferences(ours, MagickImage(out, i, dir_->path()), &where), 0)
            << "ImageMagick, image " << i << " " << where.toStdString();
        EXPECT_EQ(CountRgbaDifferences(ours, qt[size_t(i)], &where), 0)
            << "Qt, image " << i << " " << where.toStdString();
    }
    TIcon again;
    ASSERT_TRUE(again.LoadFromFile(out));
    ASSERT_EQ(again.Images().Count(), 6);
    // The flag has no field of its own in the file; it comes back because the stored data is a
    // PNG.
    EXPECT_TRUE(again.Images()[3]->Packed);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(CountRgbaDifferences(RgbaOf(*icon.Images()[i]), RgbaOf(*again.Images()[i])), 0) << i;
}

// An image of each depth flagged packed is written as PNG that the tools decode to its pixels.
TEST_F(IcoInterop, PackedImagesOfEveryDepth) {
    TIcon source;
    ASSERT_TRUE(source.LoadFromFile(Path("icotool.ico")));
    // The first five images cover each depth once; the sixth is a PNG already and would prove
    // nothing here.
    for (int i = 0; i < 5; ++i) {
        TIcon one;
        // Flagging a copy leaves the source images as bitmaps, and these give the expected pixels
        // below.
        one.Images().Add(source.Images()[i]->CreateCopy());
        one.Images()[0]->Packed = true;
        const QString out = Path("packed.ico");
        one.SaveToFile(out);
        const QByteArray bytes = ReadWholeFile(out);
        // With a single image the data begins right after the 6-byte header and one 16-byte entry,
        // at 22.
        EXPECT_EQ(bytes.mid(22, 4), QByteArray("\x89PNG")) << i;
        const QImage ours = RgbaOf(*source.Images()[i]);
        QString where;
        // icotool can be used here because no image follows the PNG in the file.
        EXPECT_EQ(CountRgbaDifferences(ours, IcotoolImage(out, 0, dir_->path()), &where), 0)
            << "icotool, depth of image " << i << " " << where.toStdString();
        EXPECT_EQ(CountRgbaDifferences(ours, MagickImage(out, 0, dir_->path()), &where), 0)
            << "ImageMagick, image " << i << " " << where.toStdString();
        const auto qt = QtImages(bytes);
        ASSERT_EQ(qt.size(), 1u);
        EXPECT_EQ(CountRgbaDifferences(ours, qt[0], &where), 0)
            << "Qt, image " << i << " " << where.toStdString();
    }
}

TEST_F(IcoInterop, WrittenCursorsKeepHotSpots) {
    TIcon cursor;
    ASSERT_TRUE(cursor.LoadFromCursorFile(Path("icotool.cur")));
    // Only the first image is changed. The second must keep 3,5, which shows that hot spots are
    // written per image and not once per file.
    cursor.Images()[0]->HotSpotX = 7;
    cursor.Images()[0]->HotSpotY = 9;
    const QString out = Path("ours.cur");
    cursor.SaveToCursorFile(out);
    const auto listed = IcotoolList(out);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(std::make_pair(listed[0].hotX, listed[0].hotY), std::make_pair(7, 9));
    EXPECT_EQ(std::make_pair(listed[1].hotX, listed[1].hotY), std::make_pair(3, 5));
    ExpectSamePixels(cursor, out, dir_->path(), false);
    const auto qt = QtImages(ReadWholeFile(out));
    ASSERT_EQ(qt.size(), 2u);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(CountRgbaDifferences(RgbaOf(*cursor.Images()[i]), qt[size_t(i)]), 0) << i;

    TIcon back;
    ASSERT_TRUE(back.LoadFromCursorFile(out));
    EXPECT_EQ(back.Images()[0]->HotSpotX, 7);
    EXPECT_EQ(back.Images()[0]->HotSpotY, 9);

    // The packed value has x in the low word and y in the high word: 12 << 16 | 4 means x 4, y 12.
    // It goes to every image in the file and overrides their own values.
    cursor.SaveToCursorFileWithHotSpot(out, (12u << 16) | 4u);
    for (const auto& l : IcotoolList(out))
        EXPECT_EQ(std::make_pair(l.hotX, l.hotY), std::make_pair(4, 12));
    EXPECT_EQ(cursor.Images()[0]->HotSpotX, 7) << "the icon itself keeps its hot spots";
}

// ---- reader checks, on hand-made variations of a real file ------------------------------------

class IcoReaderChecks : public IcoInterop {};

// Overwrites 32 bits of one directory entry and returns the changed copy; the file is passed by
// value, so the caller's bytes stay intact. `field` is the byte offset within the 16-byte entry: 8
// is the data size, 12 the data offset. Index 1 with field 12 patches byte 6 + 16 + 12 = 34.
QByteArray WithEntry(QByteArray file, int index, int field, uint32_t value) {
    Put32(file, 6 + 16 * index + field, value);
    return file;
}

TEST_F(IcoReaderChecks, DamagedEntries) {
    const QByteArray good = ReadWholeFile(Path("icotool.ico")); // 6 images
    // Where the second image's data begins, needed for the case whose size is a single byte too
    // long.
    const uint32_t secondOffset = GetU32LE(reinterpret_cast<const uint8_t*>(good.constData()) + 6 + 16 + 12);
    // A wrong offset ends the reading, so just the first image remains. A wrong size costs that
    // one entry, so five remain. The offset 20 lies inside the directory, which for six entries
    // ends at 6 + 16 x 6 = 102. The size good.size() - secondOffset + 1 reaches exactly one byte
    // past the end, which pins down the boundary.
    struct {
        const char* name;
        QByteArray file;
        int fileImages;   // LoadFromFile
        int streamImages; // LoadFromStream: the same checks
    } const cases[] = {
        {"intact", good, 6, 6},
        {"second entry points back into the directory", WithEntry(good, 1, 12, 20), 1, 1},
        {"second entry points past the end", WithEntry(good, 1, 12, uint32_t(good.size())), 1, 1},
        {"second entry of 40 bytes", WithEntry(good, 1, 8, 40), 5, 5},
        {"second entry larger than the file", WithEntry(good, 1, 8, uint32_t(good.size()) + 1), 5, 5},
        {"second entry's data past the end",
         WithEntry(good, 1, 8, uint32_t(good.size()) - secondOffset + 1), 5, 5},
        {"count beyond the directory", [&] { QByteArray f = good; Put16(f, 4, 65535); return f; }(), 6, 6},
    };
    QTemporaryDir tmp;
    for (const auto& c : cases) {
        const QString path = tmp.path() + "/case.ico";
        WriteWholeFile(path, c.file);
        TIcon icon;
        EXPECT_EQ(icon.LoadFromFile(path), c.fileImages > 0) << c.name;
        EXPECT_EQ(icon.Images().Count(), c.fileImages) << c.name;
        TSpanStream s(c.file);
        TIcon fromStream;
        fromStream.LoadFromStream(s);
        EXPECT_EQ(fromStream.Images().Count(), c.streamImages) << c.name;
        // An entry takes 16 bytes, so a file cannot hold more than size / 16 of them. The bound
        // catches a reader that reserves room for the claimed 65535 images before looking at the
        // data.
        EXPECT_LE(fromStream.Images().Capacity(), int(c.file.size() / 16)) << c.name;
    }
}

TEST_F(IcoReaderChecks, DamagedImageSkippedByFileReaderOnly) {
    QByteArray file = ReadWholeFile(Path("icotool.ico"));
    const uint32_t offset = GetU32LE(reinterpret_cast<const uint8_t*>(file.constData()) + 6 + 16 + 12);
    // The bit count follows the header size, width, height and planes: 4 + 4 + 4 + 2 = 14 bytes
    // into the bitmap header.
    Put16(file, int(offset) + 14, 64); // second image: 64 bits per pixel
    QTemporaryDir tmp;
    WriteWholeFile(tmp.path() + "/d.ico", file);
    TIcon icon;
    EXPECT_TRUE(icon.LoadFromFile(tmp.path() + "/d.ico"));
    // The file reader drops the damaged image and keeps the other five.
    EXPECT_EQ(icon.Images().Count(), 5);
    TSpanStream s(file);
    TIcon fromStream;
    // The stream reader accepts the directory, whose entries are intact, and then fails on the
    // image itself, so the error reaches the caller.
    EXPECT_THROW(fromStream.LoadFromStream(s), Exception);
}

TEST_F(IcoReaderChecks, OldSingleImageLayout) {
    const QByteArray ico = ReadWholeFile(Path("icotool.ico"));
    const uint8_t* p = reinterpret_cast<const uint8_t*>(ico.constData());
    // Size and offset come from the third entry, index 2, which is the 8-bit image.
    const uint32_t size = GetU32LE(p + 6 + 16 * 2 + 8), offset = GetU32LE(p + 6 + 16 * 2 + 12);
    // The old head is 18 bytes, with the word 1 at its start where a present-day file has 0, and
    // the data size at 10. The image follows immediately.
    QByteArray old(18, '\0');
    Put16(old, 0, 1);
    Put32(old, 10, size);
    old += ico.mid(offset, size); // the 8-bit image
    QTemporaryDir tmp;
    WriteWholeFile(tmp.path() + "/old.ico", old);
    TIcon icon;
    ASSERT_TRUE(icon.LoadFromFile(tmp.path() + "/old.ico"));
    ASSERT_EQ(icon.Images().Count(), 1);
    TIcon reference;
    reference.LoadFromFile(Path("icotool.ico"));
    // The embedded image is the same data, so it must match image 2 of the normal file.
    EXPECT_EQ(CountRgbaDifferences(RgbaOf(*icon.Images()[0]), RgbaOf(*reference.Images()[2])), 0);
    // The stream reader knows no old layout.
    TSpanStream s(old);
    TIcon fromStream;
    EXPECT_FALSE(fromStream.LoadFromStream(s));
}

// Icons written into the middle of other data (projects, RES data, the clipboard) and read back
// from there.
TEST_F(IcoReaderChecks, StreamsInsideOtherData) {
    TIcon icon;
    ASSERT_TRUE(icon.LoadFromFile(Path("icotool.ico")));
    TIcon cursor;
    ASSERT_TRUE(cursor.LoadFromCursorFile(Path("icotool.cur")));
    TMemoryStream s;
    s.WriteBytes("some data before");
    // The positions are noted while writing, because the stream readers below start wherever the
    // stream stands.
    const int64_t iconAt = s.Position();
    icon.SaveToStream(s);
    const int64_t cursorAt = s.Position();
    cursor.SaveCursorToStream(s);
    s.WriteBytes("and after");

    // Writing left the position at the end, so it has to be set back before each read.
    s.SetPosition(iconAt);
    TIcon a;
    ASSERT_TRUE(a.LoadFromStreamAt(s));
    EXPECT_TRUE(a.IsSameAs(icon));
    s.SetPosition(cursorAt);
    TIcon c;
    ASSERT_TRUE(c.LoadCursorFromStreamAt(s));
    ASSERT_EQ(c.Images().Count(), 2);
    // The cursor starts far into the stream, yet its second image still has its hot spot y, so
    // both directory and data were found from the cursor's own start.
    EXPECT_EQ(c.Images()[1]->HotSpotY, 5);
    // The same bytes on their own are the plain file.
    TMemoryStream alone;
    icon.SaveToStream(alone);
    // The data offsets count from the start of the icon, not of the stream. The 16 bytes written
    // before it therefore change nothing in its own bytes.
    EXPECT_EQ(s.Bytes().mid(iconAt, alone.Size()), alone.Bytes());
    // LoadFromStreamAt appends.
    s.SetPosition(iconAt);
    a.LoadFromStreamAt(s);
    // Six images from the first read and six from this one.
    EXPECT_EQ(a.Images().Count(), 12);
}

TEST_F(IcoReaderChecks, InvalidDirectoriesAndEmptyIcons) {
    // In turn: type 3, which is neither icon (1) nor cursor (2); a first word that is not 0; and a
    // header cut off after two bytes. The lengths are given because the literals contain zero
    // bytes.
    for (const QByteArray& bytes : {QByteArray("\0\0\3\0\1\0", 6), QByteArray("\1\0\1\0\1\0", 6),
                                    QByteArray("\0\0", 2)}) {
        TSpanStream s(bytes);
        TIcon icon;
        EXPECT_FALSE(icon.LoadFromStream(s));
        // The reader before may have consumed part of the header, so each attempt starts again
        // from 0.
        s.SetPosition(0);
        EXPECT_FALSE(icon.LoadCursorFromStreamAt(s));
        s.SetPosition(0);
        EXPECT_EQ(icon.ReadDirectory(s), -1);
    }
    TIcon empty;
    QTemporaryDir tmp;
    try {
        empty.SaveToFile(tmp.path() + "/e.ico");
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        // Unlike the stream writers further down, the file writers report an empty icon as an
        // error.
        EXPECT_STREQ(e.what(), "No images in icon");
    }
    try {
        empty.SaveToCursorFile(tmp.path() + "/e.cur");
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "No images in cursor");
    }
    // The error must come without leaving an empty file behind.
    EXPECT_FALSE(QFile::exists(tmp.path() + "/e.ico"));
    TMemoryStream s;
    empty.SaveToStream(s);
    empty.SaveCursorToStream(s);
    // Saving an empty icon to a stream writes nothing at all, not even a directory with a count of
    // 0.
    EXPECT_EQ(s.Size(), 0);
}

// An icon or cursor directory of `count` entries all pointing at the one data block.
QByteArray SharedDataIcon(const QByteArray& data, int count, uint16_t type = 1, uint16_t bitCount = 32) {
    // Width and height stay 0 in every entry, which the format reads as 256.
    QByteArray f(6 + 16 * count, '\0');
    Put16(f, 2, type);
    Put16(f, 4, uint16_t(count));
    for (int i = 0; i < count; ++i) {
        // For type 1 these two words are planes and bit count. For type 2 the same words are the
        // hot spot, so a cursor made here gets x 1 and y equal to bitCount.
        Put16(f, 6 + 16 * i + 4, 1);
        Put16(f, 6 + 16 * i + 6, bitCount);
        Put32(f, 6 + 16 * i + 8, uint32_t(data.size()));
        // f has its full length before the loop, so its size is the offset where the data gets
        // appended: 6 + 16 x 3 = 54 for three entries.
        Put32(f, 6 + 16 * i + 12, uint32_t(f.size()));
    }
    return f + data;
}

TEST_F(IcoReaderChecks, HugePngClaimsAreRefusedCheaply) {
    const QByteArray png = pngtest::HugeClaimPng();
    // Twenty entries sharing the block repeat the claim at almost no cost in file size, so
    // refusing it must stay cheap for each entry too.
    for (int count : {1, 20}) {
        const QByteArray file = SharedDataIcon(png, count);
        QTemporaryDir tmp;
        WriteWholeFile(tmp.path() + "/huge.ico", file);
        // Created after the file is built and written, so that the limit below is about reading
        // it.
        AllocWatch watch;
        TIcon icon;
        // The file reader skips what it cannot decode and reports false because no image is left;
        // the stream reader throws for the same data.
        EXPECT_FALSE(icon.LoadFromFile(tmp.path() + "/huge.ico")) << count;
        TSpanStream s(file);
        TIcon fromStream;
        EXPECT_THROW(fromStream.LoadFromStream(s), EIconImageError) << count;
        // No single allocation may reach 16 MiB, which shows that the claimed dimensions are
        // refused before a pixel buffer is made for them.
        EXPECT_LT(watch.Largest(), size_t(16) << 20) << count;
    }
}

TEST_F(IcoReaderChecks, EntriesSharingPngDataEachGetTheImage) {
    const QByteArray png = ReadWholeFile(Path("big.png"));
    const QByteArray file = SharedDataIcon(png, 3);
    TSpanStream s(file);
    TIcon icon;
    ASSERT_TRUE(icon.LoadFromStream(s));
    ASSERT_EQ(icon.Images().Count(), 3);
    // Converted to ARGB32 so that the reference has one fixed pixel layout whatever format Qt
    // picks for the PNG.
    const QImage expected = QImage::fromData(png).convertToFormat(QImage::Format_ARGB32);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(icon.Images()[i]->Packed);
        EXPECT_EQ(CountRgbaDifferences(RgbaOf(*icon.Images()[i]), expected), 0) << i;
    }
}

TEST_F(IcoReaderChecks, GreyPngWithColourKeyIsTransparent) {
    // 256 x 256, 1-bit grey, every sample 0 and the tRNS key 0: nothing is drawn.
    QByteArray rows;
    // Each row is a filter byte of 0 and 256 / 8 = 32 bytes of 1-bit samples.
    for (int y = 0; y < 256; ++y) rows += QByteArray(1 + 32, '\0');
    // For a grey PNG the tRNS chunk is a single 16-bit sample value, hence the two bytes.
    const QByteArray png = pngtest::Png({pngtest::Ihdr(256, 256, 1, 0), pngtest::Chunk("tRNS", QByteArray(2, '\0')),
                                        pngtest::Chunk("IDAT", pngtest::Deflate(rows)), pngtest::Chunk("IEND", {})});
    // The entry's bit count is 0, so the entry gives the reader no depth and the PNG has to supply
    // it.
    const QByteArray file = SharedDataIcon(png, 1, 1, 0);
    TSpanStream s(file);
    TIcon icon;
    ASSERT_TRUE(icon.LoadFromStream(s));
    ASSERT_EQ(icon.Images().Count(), 1);
    const QImage rgba = RgbaOf(*icon.Images()[0]);
    ASSERT_EQ(rgba.size(), QSize(256, 256));
    int opaque = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) opaque += qAlpha(rgba.pixel(x, y)) != 0;
    EXPECT_EQ(opaque, 0);

    // Checks the drawing path as well: the mask or alpha must also work when the image is put on a
    // 24-bit bitmap that has no alpha of its own.
    TBitmap flat;
    flat.SetPixelFormat(pf24bit);
    flat.SetSize(256, 256);
    FillBitmap(flat, 0x00FF00);
    DrawIconImageOnBitmap(icon.Images()[0], &flat, 0, 0);
    EXPECT_EQ(ReadColor(flat, 128, 128), TColor(0x00FF00)) << "the background shows through";
}

TEST_F(IcoReaderChecks, CursorFileWithoutReadableImagesSaysSo) {
    // A valid cursor directory whose one entry is too short to be an image.
    QByteArray file = SharedDataIcon(QByteArray(20, 'x'), 1, 2);
    QTemporaryDir tmp;
    WriteWholeFile(tmp.path() + "/empty.cur", file);
    TIcon cursor;
    // A good directory without a usable image raises an error, while a bad directory, further
    // down, just returns false. Callers have to handle both.
    try {
        cursor.LoadFromCursorFile(tmp.path() + "/empty.cur");
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "No images in cursor");
    }
    WriteWholeFile(tmp.path() + "/bad.cur", QByteArray("\0\0\5\0\1\0", 6));
    EXPECT_FALSE(cursor.LoadFromCursorFile(tmp.path() + "/bad.cur")) << "not a directory: no error";
}

TEST_F(IcoReaderChecks, ResourceScripts) {
    TIcon icon;
    ASSERT_TRUE(icon.LoadFromFile(Path("icotool.ico")));
    QTemporaryDir tmp;
    // The name becomes a resource identifier: upper case, with the hyphen and the space dropped,
    // so "Icon-1 a" gives ICON1A.
    icon.SaveToRCFile(tmp.path() + "/a.rc", "Icon-1 a");
    const QByteArray text = ReadWholeFile(tmp.path() + "/a.rc");
    // The first six bytes are the icon directory header: 0, type 1 and a count of 6, each a
    // little-endian word.
    ASSERT_TRUE(text.startsWith("ICON1A ICON\r\n{\r\n'00 00 01 00 06 00 "));
    EXPECT_TRUE(text.endsWith("'\r\n}\r\n"));
    // The hex lines give back the ICO stream.
    QByteArray stream;
    // Takes what stands between the first and the last quote of a line. For '00 01' the last quote
    // is at 6, so mid(1, 5) gives 00 01; a carriage return after the quote falls away with it.
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith('\''))
            stream += QByteArray::fromHex(line.mid(1, line.lastIndexOf('\'') - 1).replace(' ', ""));
    TMemoryStream written;
    icon.SaveToStream(written);
    EXPECT_EQ(stream, written.Bytes());

    TIcon cursor;
    cursor.LoadFromCursorFile(Path("icotool.cur"));
    // Nothing usable remains of this name, so the writer falls back to CURSOR1. The header then
    // shows type 2 and two images.
    cursor.SaveToCursorRCFile(tmp.path() + "/c.rc", "- -");
    EXPECT_TRUE(ReadWholeFile(tmp.path() + "/c.rc").startsWith("CURSOR1 CURSOR\r\n{\r\n'00 00 02 00 02 00 "));
}

// Builds a RIFF file of form ACON: a zeroed 36-byte anih chunk, then a LIST of type fram with one
// icon chunk per given file. Each size field sits 4 bytes into its chunk and is filled in once the
// contents are known.
QByteArray AniOf(const std::vector<QByteArray>& icons) {
    QByteArray frames = "fram";
    for (const QByteArray& icon : icons) {
        QByteArray chunk = "icon" + QByteArray(4, '\0') + icon;
        Put32(chunk, 4, uint32_t(icon.size()));
        // RIFF chunks start at even offsets, and the pad byte is not counted in the size. An icon
        // of 101 bytes makes a chunk of 109, padded to 110, while its size field stays 101.
        if (chunk.size() % 2)
            chunk += '\0';
        frames += chunk;
    }
    QByteArray list = "LIST" + QByteArray(4, '\0') + frames;
    // The size covers the fram tag and the chunks, but not the LIST tag and the size field
    // themselves.
    Put32(list, 4, uint32_t(frames.size()));
    QByteArray anih = "anih" + QByteArray(4, '\0') + QByteArray(36, '\0');
    Put32(anih, 4, 36);
    QByteArray body = "ACON" + anih + list;
    QByteArray riff = "RIFF" + QByteArray(4, '\0') + body;
    Put32(riff, 4, uint32_t(body.size()));
    return riff;
}

TEST_F(IcoReaderChecks, AnimatedCursorFrames) {
    const QByteArray ico = ReadWholeFile(Path("icotool.ico"));
    const QByteArray cur = ReadWholeFile(Path("icotool.cur"));
    QTemporaryDir tmp;
    const QString ani = tmp.path() + "/a.ani";
    // The icon in the middle has six images and the cursors two, so the order of the frames can be
    // told from the image counts.
    WriteWholeFile(ani, AniOf({cur, ico, cur}));

    std::vector<std::unique_ptr<TIcon>> list;
    TIcon unused;
    // The second argument limits how many icon chunks are read, and 0 sets no such limit. With a
    // list given, each frame becomes an icon in it and the object called stays empty.
    ASSERT_TRUE(unused.LoadFromAniFile(ani, 0, &list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]->Images().Count(), 6);
    EXPECT_EQ(unused.Images().Count(), 0);

    TIcon first;
    // Without a list the images go into the object itself: two from the first cursor, and nothing
    // from the frames behind it.
    ASSERT_TRUE(first.LoadFromAniFile(ani, 1, nullptr));
    EXPECT_EQ(first.Images().Count(), 2) << "stops after the first icon chunk";
    list.clear();
    ASSERT_TRUE(unused.LoadFromAniFile(ani, 2, &list));
    EXPECT_EQ(list.size(), 2u);

    QByteArray big = AniOf({cur});
    // One byte more than the largest size accepted. The filling lies behind the LIST chunk, so the
    // frames themselves stay readable.
    big.resize(2000001, '\0');
    // The RIFF size is kept in step with the file, total minus the 8 bytes of tag and size, so
    // that the length alone decides between refusal here and success at 2000000.
    Put32(big, 4, uint32_t(big.size() - 8));
    WriteWholeFile(ani, big);
    TIcon none;
    EXPECT_FALSE(none.LoadFromAniFile(ani, 0, nullptr));
    big.resize(2000000);
    Put32(big, 4, uint32_t(big.size() - 8));
    WriteWholeFile(ani, big);
    EXPECT_TRUE(none.LoadFromAniFile(ani, 0, nullptr));
}

} // namespace

namespace {

// The probe tool lists each image and writes it as a 32-bit PNG (through our PNG writer) that
// equals icotool's extraction.
TEST_F(IcoInterop, ProbeDumpsImages) {
    // The probe is a separate program in the build folder, so building this test alone need not
    // bring it up to date.
    const QString probe = QString(GLINT_BINARY_DIR) + "/tools/glint-probe";
    ASSERT_TRUE(QFile::exists(probe)) << "build the glint-probe tool first";
    QTemporaryDir out;
    QByteArray listing;
    ASSERT_TRUE(RunOracle(probe, {"-o", out.path(), Path("icotool.ico"), Path("icotool.cur")},
                          "(built here)", &listing));
    const QString text = QString::fromLatin1(listing);
    EXPECT_TRUE(text.contains("icotool.ico: kind 1 (icon) sub 1")) << text.toStdString();
    // Image 5 is the PNG stored with -r, which is why its line says packed and the cursor's bitmap
    // image below does not.
    EXPECT_TRUE(text.contains("image 5: 256x256, 32 bpp, packed, hot spot 0,0")) << text.toStdString();
    EXPECT_TRUE(text.contains("icotool.cur: kind 1 (icon) sub 2")) << text.toStdString();
    EXPECT_TRUE(text.contains("image 1: 24x24, 32 bpp, hot spot 3,5")) << text.toStdString();
    // Dumps are named after the input file with the image index added.
    for (int i = 0; i < 6; ++i) {
        const QImage dumped(out.path() + QString("/icotool.ico-%1.png").arg(i));
        ASSERT_FALSE(dumped.isNull()) << i;
        // The alpha channel must be there even for the opaque images, as each dump is a 32-bit
        // PNG.
        EXPECT_TRUE(dumped.hasAlphaChannel()) << i;
        QString where;
        EXPECT_EQ(CountRgbaDifferences(dumped, IcotoolImage(Path("icotool.ico"), i, dir_->path()),
                                       &where),
                  0)
            << i << " " << where.toStdString();
    }
}

// The probe run on a picture with -o into a folder of the test's own: its exit code, and its
// listing in *out.
int RunProbe(const QString& outDir, const QString& file, QByteArray* out) {
    QProcess probe;
    // Error output is merged in, so the tests can look for messages in the listing whichever
    // channel the probe used.
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QString(GLINT_BINARY_DIR) + "/tools/glint-probe", {"-o", outDir, file});
    EXPECT_TRUE(probe.waitForFinished(test::kToolHangMs));
    *out = probe.readAll();
    // A crash gives -1, so it cannot be mistaken for the exit code 1 that the failure tests
    // expect.
    return probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
}

// An image the picture import adds that cannot be written makes the probe fail: a folder stands
// where it goes (no user may write there), and a file the user may not write is left as it was,
// as a single save leaves it.
TEST_F(IcoInterop, ProbeFailsWhenAnImportCannotBeWritten) {
    QTemporaryDir out;
    // The name the probe gives the first imported image. A folder there blocks the write even for
    // root, so this test needs no ordinary user.
    const QString target = out.path() + "/b24.png-import-0.png";
    ASSERT_TRUE(QDir().mkpath(target));
    QByteArray listing;
    // Reading the picture works, so the exit code 1 must come from the failed write, and the
    // listing must say so.
    EXPECT_EQ(RunProbe(out.path(), Path("b24.png"), &listing), 1) << listing.constData();
    EXPECT_TRUE(listing.contains("import error")) << listing.constData();
    // Without the folder in the way the same run succeeds.
    ASSERT_TRUE(QDir(target).removeRecursively());
    EXPECT_EQ(RunProbe(out.path(), Path("b24.png"), &listing), 0) << listing.constData();
    EXPECT_TRUE(QFileInfo(target).isFile());
}

TEST_F(IcoInterop, ProbeLeavesAnImageTheUserMayNotWrite) {
    // Permission bits do not stop root, so the check means something only for an ordinary user;
    // the rest runs only if this returns true.
    if (!glint::test::RunAsOrdinaryUser()) return;
    QTemporaryDir out;
    const QString target = out.path() + "/b24.png-import-0.png";
    // Known contents make any truncation or replacement visible afterwards.
    WriteWholeFile(target, "kept");
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(target, readOnly));
    QByteArray listing;
    EXPECT_EQ(RunProbe(out.path(), Path("b24.png"), &listing), 1) << listing.constData();
    EXPECT_TRUE(listing.contains("not writable")) << listing.constData();
    EXPECT_EQ(ReadWholeFile(target), QByteArray("kept"));
    // Qt also reports separate bits for the current user, which readOnly does not contain. The
    // mask 0x7077 leaves these out and compares owner, group and other, so a file replaced or made
    // writable by the probe would show.
    EXPECT_EQ(QFileInfo(target).permissions() & 0x7077, readOnly);
}

} // namespace
