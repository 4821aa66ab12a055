// The library exports on libraries the tests build: file names, filters, counts, errors and stop,
// every format read back by outside tools, the developer sets' image choice and backgrounds, and
// the portfolio.
#include "libraries/model/library_export.h"

#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "libraries/model/library_imageops.h"
#include "platform/colormatch.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "appbase/model/settings.h"
#include "support/Oracle.h"
#include "support/ProgramSettings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace glint {
namespace {

using test::PillowRgba;
using test::RunOracle;

// Both are stored pixels with alpha in the top byte, then red, green and blue. A background colour
// in the developer-set settings runs the other way, so red is 0x0000FF there and 0xFFFF0000 here.
constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

// A square image of the depth: the left half red, the right half blue, a transparent frame.
void AddImage(TIcon& icon, int side, int bits, int hotX = 0, int hotY = 0)
{
    // The picture is drawn at 32 bits first whatever depth is wanted. In the mask white marks a
    // transparent pixel and black a visible one.
    TBitmap b(side, side, pf32bit), mask(side, side, pf1bit);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // For side 16 this holds for x and y from 1 to 14, so rows and columns 0 and 15 form
            // the frame. Later tests probe (0,0) and (15,15) as transparent points.
            const bool inside = x > 0 && y > 0 && x < side - 1 && y < side - 1;
            // With side 16, columns 1 to 7 are red and 8 to 14 blue. Later checks rely on it:
            // (4,8) must read red and (12,8) blue. Frame pixels are stored as 0, so their alpha
            // agrees with the mask.
            PutStored(b.ScanLine(y), x, pf32bit, inside ? (x < side / 2 ? kRed : kBlue) : 0);
            WriteColor(mask, x, y, inside ? clBlack : clWhite);
        }
    // A 32-bit image goes in as drawn, with its alpha. The lower depths have no alpha, so there
    // the mask alone carries the transparency.
    if (bits == 32) {
        icon.Images().AddBitmap(b, &mask, 0);
    } else {
        // A depth other than 1, 4, 8 or 32 becomes 24 bits.
        TBitmap c(side, side, bits == 1 ? pf1bit : bits == 4 ? pf4bit : bits == 8 ? pf8bit : pf24bit);
        // Colours are copied, not stored values: in a bitmap of 8 bits or fewer a stored pixel is
        // an index into the colour table, so the 32-bit value would mean nothing there.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                WriteColor(c, x, y, ReadColor(b, x, y));
        icon.Images().AddBitmap(c, &mask, 0);
    }
    // The image just added is taken to be the last one in the list, so this has to follow
    // AddBitmap directly.
    TIconImage& added = *icon.Images()[icon.Images().Count() - 1];
    added.HotSpotX = int16_t(hotX);
    added.HotSpotY = int16_t(hotY);
}

// Side is in pixels, width and height alike; Bits is the depth in bits per pixel.
struct Img {
    int Side, Bits;
};

// Builds one item and hands it to the list. An empty image list is allowed and gives an item
// without images, which the export has to pass over.
void AddItem(TIconList& list, const QString& name, std::initializer_list<Img> images, bool selected = true,
             bool cursor = false)
{
    // Both branches become a unique_ptr to TIcon, because a pointer to the derived cursor type
    // converts to one to its base.
    std::unique_ptr<TIcon> icon = cursor ? std::make_unique<TAdvancedCursor>() : std::make_unique<TIcon>();
    // The hot spot is derived from the side, so images of one item differ in it: side 32 gives
    // (8,16), side 16 gives (4,8). The cursor test looks for just these numbers.
    for (const Img& i : images)
        AddImage(*icon, i.Side, i.Bits, i.Side / 4, i.Side / 2);
    // Selected has to be set before the move, which leaves this pointer empty.
    icon->Selected = selected;
    list.AddIcon(name, std::move(icon));
}

// Googletest builds a new fixture object for each test, so a test starts with an empty folder of
// its own and need not clean up for the next.
class LibraryExport : public ::testing::Test {
protected:
    // The settings are shared by the whole test program. Putting the defaults back keeps what an
    // earlier test changed there from altering the files written here.
    void SetUp() override { test::AppSettings() = TGeneralSettings(); }
    // Ends in a slash, because file names are appended to it as they are and the export settings
    // take the folder in this form.
    QString Folder() const { return dir_.path() + u'/'; }
    // The names come sorted, not in the order of writing, so expected lists must be sorted too:
    // "name.png" stands before "name1.png", and "x32b" before "x8b".
    QStringList Files() const
    {
        QStringList names = QDir(dir_.path()).entryList(QDir::Files, QDir::Name);
        return names;
    }
    // The settings are taken by value, so filling in the folder leaves the caller's copy alone; a
    // folder the caller has set is replaced. Without hooks the run reports nothing on the way and
    // is not asked to stop.
    TExportRun Export(const TIconList& items, TExportSettings s, bool cursor = false, uint32_t hotSpot = 0,
                      TExportHooks hooks = {})
    {
        s.Folder = Folder();
        return ExportLibraryItems(items, cursor, s, hotSpot, hooks);
    }
    QString Path(const QString& name) const { return Folder() + name; }
    QString Identify(const QString& name, const QString& format)
    {
        // EXPECT is used because googletest's ASSERT macros return without a value and so cannot
        // stand in a function that returns a string. When the tool fails the test is marked as
        // failed and goes on.
        QByteArray out;
        EXPECT_TRUE(RunOracle(QStringLiteral("identify-im6.q16"), {QStringLiteral("-format"), format, Path(name)},
                              "imagemagick", &out));
        return QString::fromUtf8(out).trimmed();
    }
    // icotool prints one line of options per image, such as --icon, --width=16 and, for cursors,
    // --hotspot-x=5. The tests count and search those words instead of parsing the file.
    QString IcotoolList(const QString& name)
    {
        QByteArray out;
        EXPECT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), Path(name)}, "icoutils", &out));
        return QString::fromUtf8(out);
    }
    // The folder and its files are deleted when the fixture goes away at the end of the test.
    QTemporaryDir dir_;
};

// Everything but the format stays at its default. Overwrite is off in that state, so a second run
// into the same folder meets its own files as errors unless they are removed first.
TExportSettings Format(const char* format)
{
    TExportSettings s;
    s.Format = QString::fromLatin1(format);
    return s;
}

// Pins how the images of one item share its name. Without the size they are numbered from the
// second on. With the size, a number is needed just where two images have the same one, and
// appending the depth makes those names differ by themselves. A single image keeps the bare name
// unless the size is asked for there too.
TEST_F(LibraryExport, FileNamesFollowTheNamingChoices)
{
    // Resolution, OneImage and Depth go into UseResolution, ApplyToOneImage and AppendDepth.
    // Expected is in sorted order, as Files() returns it, not in the order of the images.
    struct Case {
        const char* Name;
        bool Resolution, OneImage, Depth;
        std::vector<Img> Images;
        QStringList Expected;
    };
    const std::vector<Case> cases = {
        {"plain", false, false, false, {{16, 8}, {16, 32}, {32, 32}}, {"name.png", "name1.png", "name2.png"}},
        {"resolution",
         true,
         false,
         false,
         {{16, 8}, {16, 32}, {32, 32}},
         {"name-16x16-.png", "name-16x16-1.png", "name-32x32.png"}},
        {"depth",
         true,
         false,
         true,
         {{16, 8}, {16, 32}, {32, 32}},
         {"name-16x16x32b.png", "name-16x16x8b.png", "name-32x32x32b.png"}},
        {"one image", true, false, false, {{16, 32}}, {"name.png"}},
        {"one image named", true, true, false, {{16, 32}}, {"name-16x16.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Files of the case before would show up in Files() and block equal names, as overwriting
        // is off. removeRecursively deletes the folder itself as well, so it has to be made again.
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        TIconList items;
        auto icon = std::make_unique<TIcon>();
        for (const Img& i : c.Images)
            AddImage(*icon, i.Side, i.Bits);
        icon->Selected = true;
        items.AddIcon(QStringLiteral("name"), std::move(icon));
        TExportSettings s = Format("png");
        s.UseResolution = c.Resolution;
        s.ApplyToOneImage = c.OneImage;
        s.AppendDepth = c.Depth;
        const TExportRun run = Export(items, s);
        // Saved counts files and Processed counts items: three images in one item give 3 and 1.
        EXPECT_EQ(Files(), c.Expected);
        EXPECT_EQ(run.Saved, c.Expected.size());
        EXPECT_EQ(run.Processed, 1);
    }
}

// Two items share a name, one is not selected and one has no images, so the file list and both
// counts show which items take part and how equal names are told apart.
TEST_F(LibraryExport, ItemsOfOneNameGetNumbersAndFirstKeepsOneImage)
{
    TIconList items;
    AddItem(items, QStringLiteral("Folder"), {{16, 32}, {32, 32}, {48, 8}});
    AddItem(items, QStringLiteral("Folder"), {{32, 4}, {16, 32}});
    AddItem(items, QStringLiteral("skipped"), {{16, 32}}, false);
    AddItem(items, QStringLiteral("empty"), {});
    TExportSettings s = Format("ico");
    // This mode keeps one image per item, the first in the item's own order. The first item starts
    // with its smallest image and the second with its larger one, so a choice by size could not
    // give the widths 16 and 32 expected below.
    s.FilterMode = 1;
    const TExportRun run = Export(items, s);
    EXPECT_EQ(Files(), (QStringList{"Folder.ico", "Folder1.ico"}));
    // The item without images is neither processed nor counted.
    EXPECT_EQ(run.Processed, 2);
    EXPECT_EQ(run.Saved, 2);
    // One --icon line means that the file holds a single image.
    for (const QString& name : {QStringLiteral("Folder.ico"), QStringLiteral("Folder1.ico")})
        EXPECT_EQ(IcotoolList(name).count(QStringLiteral("--icon")), 1) << name.toStdString();
    EXPECT_TRUE(IcotoolList(QStringLiteral("Folder.ico")).contains(QStringLiteral("--width=16")));
    EXPECT_TRUE(IcotoolList(QStringLiteral("Folder1.ico")).contains(QStringLiteral("--width=32")));
    EXPECT_EQ(ExportSummary(run), QStringLiteral("Processed icons: 2\nSaved files: 2"));
}

// An icon library gives one hot spot for the whole run, whereas cursors bring a hot spot with each
// image. Both paths are checked with images of two sizes.
TEST_F(LibraryExport, CursorsCarryTheirHotSpots)
{
    TIconList icons;
    AddItem(icons, QStringLiteral("icon"), {{32, 32}, {16, 32}});
    // The hot spot is packed with x in the low 16 bits and y in the high 16, so this is x 5, y 7.
    // AddItem gave the images (8,16) and (4,8); finding 5 and 7 twice shows that the run's value
    // is the one written.
    Export(icons, Format("cur"), false, 5 | 7u << 16);
    const QString fromIcon = IcotoolList(QStringLiteral("icon.cur"));
    EXPECT_EQ(fromIcon.count(QStringLiteral("--hotspot-x=5 --hotspot-y=7")), 2) << fromIcon.toStdString();

    TIconList cursors;
    AddItem(cursors, QStringLiteral("arrow"), {{32, 32}, {16, 32}}, true, true);
    TExportSettings s = Format("cur");
    s.FilterMode = 1; // the cursor file keeps every image of the item all the same
    // No hot spot is passed, so it is 0 for the run, and the values found below can come from the
    // images alone.
    Export(cursors, s, true);
    const QString own = IcotoolList(QStringLiteral("arrow.cur"));
    EXPECT_TRUE(own.contains(QStringLiteral("--width=32 --height=32 --bit-depth=32 --palette-size=0 --hotspot-x=8 --hotspot-y=16")))
        << own.toStdString();
    EXPECT_TRUE(own.contains(QStringLiteral("--hotspot-x=4 --hotspot-y=8"))) << own.toStdString();
}

// The same collision is met in both kinds of library. In the icon library it goes into Errors and
// the run continues; in the cursor library it goes into Fatal and ends the run.
TEST_F(LibraryExport, AnExistingFileIsAnErrorOfItsOwnInTheIconLibrary)
{
    TIconList items;
    AddItem(items, QStringLiteral("a"), {{16, 32}});
    AddItem(items, QStringLiteral("b"), {{16, 32}});
    AddItem(items, QStringLiteral("c"), {{16, 32}});
    // The content is a marker that shows afterwards whether the file was touched. It lies in the
    // middle of three items, so that there is one to write before the error and one after it.
    test::WriteWholeFile(Path(QStringLiteral("b.ico")), "keep");
    const TExportRun run = Export(items, Format("ico"));
    EXPECT_EQ(run.Processed, 3);
    EXPECT_EQ(run.Saved, 2);
    ASSERT_EQ(run.Errors.size(), 1);
    EXPECT_EQ(run.Errors[0], QStringLiteral("File %1 already exists").arg(Path(QStringLiteral("b.ico"))));
    EXPECT_EQ(test::ReadWholeFile(Path(QStringLiteral("b.ico"))), QByteArray("keep"));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("c.ico"))));
    EXPECT_TRUE(run.Fatal.isEmpty());

    // The cursor library stops at the first error; the counts tell what was done.
    QFile::remove(Path(QStringLiteral("a.ico")));
    // Without these removals the cursor run would already stop at "a", and the check that "c" was
    // not written would find the file of the first run.
    QFile::remove(Path(QStringLiteral("c.ico")));
    TIconList cursors;
    AddItem(cursors, QStringLiteral("a"), {{16, 32}}, true, true);
    AddItem(cursors, QStringLiteral("b"), {{16, 32}}, true, true);
    AddItem(cursors, QStringLiteral("c"), {{16, 32}}, true, true);
    const TExportRun stopped = Export(cursors, Format("ico"), true);
    // The item that failed counts as processed: "a" and "b" make 2, while only "a" was saved.
    EXPECT_EQ(stopped.Processed, 2);
    EXPECT_EQ(stopped.Saved, 1);
    EXPECT_EQ(stopped.Fatal, QStringLiteral("File %1 already exists").arg(Path(QStringLiteral("b.ico"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("c.ico"))));
    // With overwrite on the file is replaced.
    TExportSettings s = Format("ico");
    s.Overwrite = true;
    // All three are written anew, including "a", which the stopped run left behind.
    EXPECT_EQ(Export(cursors, s, true).Saved, 3);
    EXPECT_NE(test::ReadWholeFile(Path(QStringLiteral("b.ico"))), QByteArray("keep"));
}

// The first item has two images and so would give two files. Stopping after the first shows that
// the question is put between the images of an item and not just between items.
TEST_F(LibraryExport, StopEndsTheRunAfterTheCurrentFile)
{
    TIconList items;
    AddItem(items, QStringLiteral("a"), {{16, 32}, {32, 32}});
    AddItem(items, QStringLiteral("b"), {{16, 32}});
    int saved = 0;
    TExportHooks hooks;
    // Both hooks hold a reference to the same counter, so Stop answers yes from the first reported
    // file on.
    hooks.Saved = [&saved](const QString&) { ++saved; };
    hooks.Stop = [&saved] { return saved >= 1; };
    const TExportRun run = Export(items, Format("png"), false, 0, hooks);
    EXPECT_EQ(Files(), QStringList{"a.png"});
    EXPECT_EQ(run.Saved, 1);
    // An item cut short still counts as processed.
    EXPECT_EQ(run.Processed, 1);
}

TEST_F(LibraryExport, PictureFormatsReadByImageMagick)
{
    // Query is an ImageMagick format string: %m is the file format, %w and %h the size, %A whether
    // there is alpha and %Q the JPEG quality.
    struct Case {
        const char* Format;
        const char* File;
        const char* Query;
        const char* Expected;
    };
    // One item with a 16 x 16 32-bit image.
    const std::vector<Case> cases = {
        {"bmp", "i.bmp", "%m %w %h %A", "BMP3 16 16 True"},
        {"png", "i.png", "%m %w %h %A", "PNG 16 16 True"},
        {"gif", "i.gif", "%m %w %h %A", "GIF 16 16 True"},
        {"jpg", "i.jpg", "%m %w %h %Q", "JPEG 16 16 100"},
        {"psd", "i.psd", "%m %w %h", "PSD 16 16"},
        {"xpm", "i.xpm", "%m %w %h", "XPM 16 16"},
        {"xbm", "i.xbm", "%m %w %h", "XBM 16 16"},
        {"wbmp", "i.wbmp", "%m %w %h", "WBMP 16 16"},
    };
    TIconList items;
    AddItem(items, QStringLiteral("i"), {{16, 32}});
    // Each format has its own file extension, so the runs can share the folder without meeting
    // each other's files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Format);
        const TExportRun run = Export(items, Format(c.Format));
        EXPECT_TRUE(run.Errors.isEmpty()) << run.Errors.join(u'\n').toStdString();
        EXPECT_EQ(run.Saved, 1);
        // The PSD holds a composite and a layer: the first frame is the picture.
        const QString file = QString::fromLatin1(c.File) + (c.Format == std::string("psd") ? "[0]" : "");
        EXPECT_EQ(Identify(file, QString::fromLatin1(c.Query)), QString::fromLatin1(c.Expected));
    }
    // The BMP keeps the alpha: the frame is transparent, the middle opaque red.
    QByteArray out;
    // Reads the i.bmp written in the loop above. (0,0) lies in the frame and (4,8) in the red
    // half.
    ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                          {Path(QStringLiteral("i.bmp")), QStringLiteral("-format"),
                           QStringLiteral("%[pixel:p{0,0}] %[pixel:p{4,8}]"), QStringLiteral("info:")},
                          "imagemagick", &out));
    EXPECT_EQ(QString::fromUtf8(out), QStringLiteral("srgba(0,0,0,0) srgba(255,0,0,1)"));
}

// Pictures of scattered values in every depth, 48 pixels wide so that the compressor has work,
// written as PNG files and read back by Pillow: each opaque pixel keeps its colour (and a 32-bit
// one its alpha), each pixel under the mask reads as transparent.
TEST_F(LibraryExport, PngFilesReadBackByPillowInEveryDepth)
{
    // Gives 48 x 48 = 2,304 pixels a picture, or 9,216 bytes once Pillow has turned it into RGBA.
    constexpr int kSide = 48;
    struct Depth {
        int Bits;
        TPixelFormat Format;
    };
    const Depth depths[] = {{1, pf1bit}, {4, pf4bit}, {8, pf8bit}, {24, pf24bit}, {32, pf32bit}};
    TIconList items;
    std::map<int, std::vector<uint32_t>> expected; // 0xAARRGGBB a pixel, 0 where transparent
    // A fixed start gives the same pictures in every run, so a failure can be repeated. It must
    // not be 0, because the shifts and XORs below would then yield 0 for ever.
    uint32_t seed = 2463534242u;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (const Depth& d : depths) {
        TBitmap colour(kSide, kSide, d.Format), mask(kSide, kSide, pf1bit);
        // A copy of the bitmap's own colour table, used to work out the colour that each index
        // written below has to show.
        const std::vector<uint32_t> table(colour.ColorTable().begin(), colour.ColorTable().end());
        // Fewer indices than entries at 8 bits: the transparent pixels take a free one.
        const size_t used = d.Bits == 8 ? 200 : table.size();
        std::vector<uint32_t>& want = expected[d.Bits];
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const uint32_t r = next();
                // About one pixel in seven becomes transparent.
                const bool clear = r % 7 == 0;
                uint32_t argb = 0;
                if (d.Bits <= 8) {
                    // The bits above the lowest eight choose the index. At 8 bits it runs from 0
                    // to 199, so entries from 200 on stay unused.
                    const uint32_t index = (r >> 8) % uint32_t(used);
                    PutStored(colour.ScanLine(y), x, d.Format, index);
                    // The file may order its palette differently, so the expected value is the
                    // colour behind the index and not the index.
                    argb = 0xFF000000u | (table[index] & 0xFFFFFFu);
                } else if (d.Bits == 24) {
                    argb = 0xFF000000u | (next() & 0xFFFFFFu);
                    PutStored(colour.ScanLine(y), x, d.Format, argb & 0xFFFFFFu);
                } else {
                    // Visible pixels get an alpha from 1 to 255, never 0, which would make them
                    // transparent although the mask shows them.
                    const uint32_t alpha = clear ? 0 : 1 + (r >> 8) % 255;
                    // A transparent pixel keeps a random colour under its alpha of 0. That colour
                    // is not compared later.
                    argb = alpha << 24 | (next() & 0xFFFFFFu);
                    PutStored(colour.ScanLine(y), x, d.Format, argb);
                }
                WriteColor(mask, x, y, clear ? clWhite : clBlack);
                // 0 can mark a transparent pixel because the expected value of a visible one has a
                // non-zero alpha byte at every depth.
                want.push_back(clear ? 0 : argb);
            }
        auto icon = std::make_unique<TIcon>();
        icon->Images().AddBitmap(colour, &mask, 0);
        icon->Selected = true;
        items.AddIcon(QStringLiteral("d%1").arg(d.Bits), std::move(icon));
    }
    const TExportRun run = Export(items, Format("png"));
    ASSERT_TRUE(run.Errors.isEmpty()) << run.Errors.join(u'\n').toStdString();
    for (const Depth& d : depths) {
        SCOPED_TRACE(d.Bits);
        QByteArray out;
        // The pixels are passed as hex text because the output is trimmed before use: in raw form,
        // pixel bytes such as 0x20 or 0x0A at either end would be taken for white space and lost.
        ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"),
                               QStringLiteral("import sys\nfrom PIL import Image\n"
                                              "sys.stdout.write(Image.open(sys.argv[1]).convert('RGBA').tobytes().hex())"),
                               Path(QStringLiteral("d%1.png").arg(d.Bits))},
                              "python3-pil", &out));
        const QByteArray rgba = QByteArray::fromHex(out.trimmed());
        const std::vector<uint32_t>& want = expected[d.Bits];
        // Has to hold before the loop below, which reads four bytes for each expected pixel
        // without a further check.
        ASSERT_EQ(size_t(rgba.size()), want.size() * 4);
        int wrong = 0;
        QString first;
        for (size_t i = 0; i < want.size(); ++i) {
            const auto* p = reinterpret_cast<const uint8_t*>(rgba.constData()) + 4 * i;
            // Pillow's byte order is red, green, blue, alpha. The bytes 10 20 30 FF become
            // 0xFF102030, the form of the expected values.
            const uint32_t got = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            // Under a transparent pixel just the alpha is compared, since the colour stored there
            // is not part of the picture.
            const bool same = want[i] == 0 ? p[3] == 0 : got == want[i];
            // The counter goes up at each mismatch, but the text is made for the first alone, so a
            // broken picture gives one message and not thousands.
            if (!same && wrong++ == 0)
                first = QStringLiteral("pixel %1: %2 instead of %3").arg(i).arg(got, 8, 16, QChar(u'0')).arg(want[i], 8, 16, QChar(u'0'));
        }
        EXPECT_EQ(wrong, 0) << first.toStdString();
    }
}

// An icon file (packed by icotool) whose one image is a PNG written by Python: 8-bit RGBA (or
// RGB with three channels) with a comment chunk, and a gamma chunk unless gamma is 0.
QString PngIconFile(const QString& folder, const QString& name, int gamma, int channels = 4)
{
    // The PNG stays beside the icon file, and the tests read it again under this name as the bytes
    // that the icon is known to contain.
    const QString png = folder + name + QStringLiteral(".source.png"), ico = folder + name + QStringLiteral(".src.ico");
    // The script gets the path, the gamma and the channel count as arguments 1 to 3. A chunk is
    // its length, type and data, then a CRC over type and data. Each row starts with filter byte
    // 0, and its four values per pixel are cut to three for RGB. The comment chunk makes stored
    // bytes recognisable, as a file encoded anew from the pixels would hardly repeat them.
    EXPECT_TRUE(RunOracle(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zlib, struct\n"
                        "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
                        "w = h = 40\n"
                        "n = int(sys.argv[3])\n"
                        "rows = b''.join(b'\\0' + bytes(v for x in range(w) for v in ((x * 6) % 256, (y * 6) % 256,"
                        " (x + y) * 3 % 256, (x * y + 9) % 256)[:n]) for y in range(h))\n"
                        "g = int(sys.argv[2])\n"
                        "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'"
                        " + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6 if n == 4 else 2, 0, 0, 0))"
                        " + (chunk(b'gAMA', struct.pack('>I', g)) if g else b'') + chunk(b'tEXt', b'Comment\\0as stored')"
                        " + chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))\n"),
         png, QString::number(gamma), QString::number(channels)},
        "python3"));
    // The -r option puts the PNG into the icon file as it is. Without it icotool would convert the
    // picture to a bitmap, and there would be no stored PNG to compare with.
    EXPECT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-c"), QStringLiteral("-o"), ico, QStringLiteral("-r"), png},
                          "icoutils"));
    return ico;
}


// Runs the same icon file through the export twice, once with its PNG still packed and once
// unpacked. Both must give the same file, and it must be the stored PNG itself wherever unpacking
// changes no sample.
TEST_F(LibraryExport, PngImageHeldAsReadIsWrittenAsStored)
{
    struct Case {
        const char* name;
        int gamma;       // the gAMA chunk's value, 0 for none
        int channels;    // 4: RGBA, 3: RGB
        bool asStored;   // the file written is the stored PNG itself
    };
    const Case cases[] = {
        {"plain", 0, 4, true},
        {"neutral", 45455, 4, true},  // the standard value changes no sample
        {"gamma", 100000, 4, false},  // samples change when unpacked: written from the picture
        {"rgb", 0, 3, true},
        {"rgbgamma", 100000, 3, false},
    };
    QTemporaryDir sources;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = PngIconFile(sources.path() + u'/', QString::fromLatin1(c.name), c.gamma, c.channels);
        const QByteArray stored = test::ReadWholeFile(sources.path() + u'/' + QString::fromLatin1(c.name) + ".source.png");
        // As a library holds it (read with its PNG left packed where it can be) and as an editor
        // holds it (unpacked).
        TIconList held, unpacked;
        for (TIconList* items : {&held, &unpacked}) {
            // Unpacking is put off while such an object exists, so it has to be there before
            // LoadFromFile. The optional lets the same loop body run with and without it, and it
            // ends with each pass, before the export.
            std::optional<TIconImage::TDeferUnpacking> lazy;
            if (items == &held)
                lazy.emplace();
            auto icon = std::make_unique<TIcon>();
            ASSERT_TRUE(icon->LoadFromFile(file));
            icon->Selected = true;
            items->AddIcon(items == &held ? QStringLiteral("held") : QStringLiteral("unpacked"), std::move(icon));
        }
        // Makes sure that the two lists really hold the image in the two different states;
        // otherwise the comparison below would test one path twice.
        EXPECT_TRUE(held.GetIcon(0)->Images()[0]->UnpackDeferred());
        ASSERT_FALSE(unpacked.GetIcon(0)->Images()[0]->UnpackDeferred());
        ASSERT_TRUE(Export(held, Format("png")).Errors.isEmpty());
        ASSERT_TRUE(Export(unpacked, Format("png")).Errors.isEmpty());
        const QByteArray written = test::ReadWholeFile(Path("held.png"));
        EXPECT_EQ(written == stored, c.asStored);
        EXPECT_EQ(test::ReadWholeFile(Path("unpacked.png")) == stored, c.asStored);
        // Where the stored bytes cannot be used, both ways have to encode the same pixels and so
        // arrive at the same file.
        if (!c.asStored)
            EXPECT_EQ(written, test::ReadWholeFile(Path("unpacked.png")));
        // Either way the picture is the one the unpacked image gives, which is the source's.
        const QByteArray pixels = PillowRgba(Path("held.png"));
        EXPECT_EQ(pixels.size(), 40 * 40 * 4);
        EXPECT_EQ(pixels, PillowRgba(Path("unpacked.png")));
        // Compared for the cases without a gamma chunk. With 100000 unpacking has changed the
        // samples, so they no longer equal those in the source file.
        if (c.gamma == 0)
            EXPECT_EQ(pixels, PillowRgba(sources.path() + u'/' + QString::fromLatin1(c.name) + ".source.png"));
        // The next case writes the same two names, and with overwriting off it would fail on these
        // files.
        QFile::remove(Path("held.png"));
        QFile::remove(Path("unpacked.png"));
    }
}

// A changed image no longer gives the picture its stored bytes hold: it is written from its pixels.
TEST_F(LibraryExport, ChangedPngImageIsWrittenFromItsPixels)
{
    QTemporaryDir sources;
    struct Case {
        int channels;
        bool held;  // read as a library reads it, its PNG left packed
    };
    // The four combinations matter because a held image still has its packed PNG when the change
    // is applied, while the other one has been unpacked already.
    for (const Case c : {Case{4, false}, Case{3, false}, Case{4, true}, Case{3, true}}) {
        SCOPED_TRACE(c.channels);
        SCOPED_TRACE(c.held);
        // Gives c4, c3, c4held and c3held, so the cases do not collide in the folders they share.
        const QString name = QStringLiteral("c%1%2").arg(c.channels).arg(c.held ? "held" : "");
        const QString file = PngIconFile(sources.path() + u'/', name, 0, c.channels);
        const QString source = sources.path() + u'/' + name + ".source.png";
        TIconList items;
        {
            // The inner block ends the deferral before the image is changed and exported, so what
            // follows works on an image that was left packed, not under a rule that keeps it so.
            std::optional<TIconImage::TDeferUnpacking> lazy;
            if (c.held)
                lazy.emplace();
            auto icon = std::make_unique<TIcon>();
            ASSERT_TRUE(icon->LoadFromFile(file));
            icon->Selected = true;
            items.AddIcon(name, std::move(icon));
        }
        // Checks the starting state. If a held image were already unpacked here, its case would
        // repeat the other one.
        ASSERT_EQ(items.GetIcon(0)->Images()[0]->UnpackDeferred(), c.held);
        // Mirrors left to right. The count of 1 shows that the image was really changed, without
        // which the comparisons below would mean little.
        ASSERT_EQ(ApplyToSelectedItems(items, FlipOp('H')).Images, 1);
        ASSERT_TRUE(Export(items, Format("png")).Errors.isEmpty());
        const QString out = Path(name + ".png");
        EXPECT_NE(test::ReadWholeFile(out), test::ReadWholeFile(source));
        // Pillow's mirror of the source is the picture written.
        QByteArray mirrored;
        ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"),
                               QStringLiteral("import sys\nfrom PIL import Image, ImageOps\n"
                                              "sys.stdout.write(ImageOps.mirror(Image.open(sys.argv[1]).convert('RGBA')).tobytes().hex())"),
                               source},
                              "python3-pil", &mirrored));
        // The source is not symmetric: its red value is 6 times x, from 0 at the left edge to 234
        // at column 39. After the flip a row has to start with 234, so an image written unflipped
        // is noticed.
        EXPECT_EQ(PillowRgba(out), QByteArray::fromHex(mirrored.trimmed()));
    }
}

TEST_F(LibraryExport, OneBitImageGoesIntoTiffAsFourBits)
{
    TIconList items;
    AddItem(items, QStringLiteral("mono"), {{16, 1}});
    ASSERT_EQ(Export(items, Format("tif")).Saved, 1);
    QByteArray out;
    ASSERT_TRUE(RunOracle(QStringLiteral("tiffinfo"), {Path(QStringLiteral("mono.tif"))}, "libtiff-tools", &out));
    const QString info = QString::fromUtf8(out);
    EXPECT_TRUE(info.contains(QStringLiteral("Image Width: 16 Image Length: 16"))) << info.toStdString();
    // The image has 1 bit per pixel, but the file must say 4.
    EXPECT_TRUE(info.contains(QStringLiteral("Bits/Sample: 4"))) << info.toStdString();
}

TEST_F(LibraryExport, IcnsListedByIcns2png)
{
    TIconList items;
    AddItem(items, QStringLiteral("mac"), {{32, 32}, {16, 32}});
    // Both images go into one file, hence one saved file for two sizes.
    ASSERT_EQ(Export(items, Format("icns")).Saved, 1);
    QByteArray out;
    ASSERT_TRUE(RunOracle(QStringLiteral("icns2png"), {QStringLiteral("-l"), Path(QStringLiteral("mac.icns"))},
                          "icnsutils", &out));
    const QString list = QString::fromUtf8(out);
    EXPECT_TRUE(list.contains(QStringLiteral("32x32"))) << list.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("16x16"))) << list.toStdString();
    // An image the format cannot hold is left out, and the run's list names it.
    TIconList odd;
    // 20 x 20 is the size without a place in the format, while 32 x 32 has one. The file is
    // therefore still saved, and Errors is filled although Saved is 1.
    AddItem(odd, QStringLiteral("odd"), {{32, 32}, {20, 32}});
    const TExportRun oddRun = Export(odd, Format("icns"));
    EXPECT_EQ(oddRun.Saved, 1);
    EXPECT_EQ(oddRun.Errors, QStringList{QStringLiteral("odd.icns: 20x20, 32 bpp: a Mac icon has no image of this size")});
    // A cursor library writes no ICNS file but counts the item.
    TIconList cursors;
    AddItem(cursors, QStringLiteral("arrow"), {{32, 32}}, true, true);
    const TExportRun run = Export(cursors, Format("icns"), true);
    EXPECT_EQ(run.Processed, 1);
    EXPECT_EQ(run.Saved, 0);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("arrow.icns"))));
}

TEST_F(LibraryExport, ResourceScriptHoldsTheIcon)
{
    TIconList items;
    AddItem(items, QStringLiteral("res"), {{32, 32}, {16, 8}});
    ASSERT_EQ(Export(items, Format("rc")).Saved, 1);
    // The hex lines joined back into bytes give the ICO stream.
    const QString ico = Path(QStringLiteral("joined.ico"));
    // The script collects the hex digits between single quotes, drops the spaces and writes the
    // bytes. Reading as latin-1 cannot fail on any byte, so text outside the quotes does no harm.
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"),
                           QStringLiteral("import re,sys\n"
                                          "t=open(sys.argv[1],encoding='latin-1').read()\n"
                                          "b=bytes.fromhex(''.join(re.findall(r\"'([0-9A-Fa-f ]+)'\",t)).replace(' ',''))\n"
                                          "open(sys.argv[2],'wb').write(b)\n"),
                           Path(QStringLiteral("res.rc")), ico},
                          "python3"));
    // That icotool can list the joined bytes shows that no line of hex is lost or out of order,
    // and both images must appear with their own depth.
    const QString list = IcotoolList(QStringLiteral("joined.ico"));
    EXPECT_TRUE(list.contains(QStringLiteral("--width=32 --height=32 --bit-depth=32"))) << list.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("--width=16 --height=16 --bit-depth=8"))) << list.toStdString();
    const QString text = QString::fromLatin1(test::ReadWholeFile(Path(QStringLiteral("res.rc"))));
    // The item is called "res"; the script names the resource in capitals.
    EXPECT_TRUE(text.startsWith(QStringLiteral("RES ICON"))) << text.left(80).toStdString();
}

// The depth rises first, and within a depth the sizes fall, so 48x4 leads and 48x32 comes before
// 16x32. The 24-pixel image is not one of the pairs and goes last, although it is larger than
// 16x32.
TEST_F(LibraryExport, OrderStandardFormatsPutsTheNinePairsFirst)
{
    TIcon icon;
    for (const Img& i : {Img{16, 32}, Img{24, 32}, Img{48, 32}, Img{32, 4}, Img{48, 4}, Img{16, 8}})
        AddImage(icon, i.Side, i.Bits);
    OrderStandardFormats(icon);
    QStringList order;
    for (const auto& image : icon.Images())
        order << QStringLiteral("%1x%2").arg(image->GetWidth()).arg(image->GetBitsPerPixel());
    EXPECT_EQ(order, (QStringList{"48x4", "32x4", "16x8", "48x32", "16x32", "24x32"}));
}

// ---- developer sets ----

TEST(LibraryDevExport, SizeListCountsItemsOncePerSize)
{
    TIconList items;
    AddItem(items, QStringLiteral("a"), {{16, 32}, {16, 8}, {32, 32}});
    AddItem(items, QStringLiteral("b"), {{16, 32}});
    AddItem(items, QStringLiteral("c"), {{48, 32}}, false);
    // The first item has two images of 16 x 16 but counts once, so with the second item the number
    // is 2, not 3. The 48-pixel item is not selected and is left out.
    EXPECT_EQ(ListExportSizes(items, false),
              (QStringList{"16x16 (found images: 2)", "32x32 (found images: 1)"}));
    // With true the selection is ignored, which adds the 48-pixel size.
    EXPECT_EQ(ListExportSizes(items, true).size(), 3);
    for (int k = 0; k < items.Count(); ++k)
        items.GetIcon(k)->Selected = false;
    EXPECT_TRUE(ListExportSizes(items, false).isEmpty());
}

TEST(LibraryDevExport, ImageChoiceByDepth)
{
    // Side and Depth are what is asked for; ExpectedBits is the depth of the image that should be
    // taken.
    struct Case {
        const char* Name;
        std::vector<Img> Images;
        int Side, Depth;
        int ExpectedBits; // 0: none
    };
    // The choice for 24 bits depends on the size: at 128 the 32-bit image is taken, at 48 the
    // 8-bit one, although a 32-bit one is there too. For 32 bits an exact match wins, and after it
    // 24 comes before 8. In the last case neither image has the size asked for, yet one must still
    // be returned.
    const std::vector<Case> cases = {
        {"8 from 32", {{16, 32}}, 16, 8, 32},
        {"24 at 128 from 32", {{128, 8}, {128, 32}}, 128, 24, 32},
        {"24 at 48 from 8", {{48, 8}, {48, 32}}, 48, 24, 8},
        {"32 exact", {{32, 8}, {32, 32}, {32, 24}}, 32, 32, 32},
        {"32 from 24", {{32, 8}, {32, 24}}, 32, 32, 24},
        {"best size", {{16, 8}, {48, 8}}, 32, 32, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIcon icon;
        for (const Img& i : c.Images)
            AddImage(icon, i.Side, i.Bits);
        const TIconImage* chosen = ChooseDevImage(icon, c.Side, c.Side, c.Depth);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->GetBitsPerPixel(), c.ExpectedBits);
    }
}

class LibraryDevExportFiles : public ::testing::Test {
protected:
    QString Folder() const { return dir_.path() + u'/'; }
    QTemporaryDir dir_;
};

// Pure red wherever the picture is transparent, opaque, in every depth.
TEST_F(LibraryDevExportFiles, BackgroundFillsTransparentPixels)
{
    struct Case {
        const char* Format;
        int Depth;
    };
    // The formats with and without alpha, and the depths with a palette, have to give the same
    // three pixels in the end.
    for (const Case& c : {Case{"png", 8}, Case{"png", 24}, Case{"png", 32}, Case{"bmp", 24}, Case{"bmp", 32},
                          Case{"gif", 8}}) {
        SCOPED_TRACE(std::string(c.Format) + std::to_string(c.Depth));
        TIconList items;
        AddItem(items, QStringLiteral("x"), {{16, 32}});
        TDevExportSettings s;
        s.Format = QString::fromLatin1(c.Format);
        s.Folder = Folder();
        // The same size as the image, so no scaling blurs the edge between picture and background.
        s.Width = s.Height = 16;
        s.Depth = c.Depth;
        s.UseBackground = true;
        // Red is in the low byte here.
        s.Background = 0x0000FF; // red
        // Several cases write the same file, x.png three times and x.bmp twice, so each has to
        // replace the one before.
        s.Overwrite = true;
        const TExportRun run = ExportForDevelopment(items, false, s, {});
        ASSERT_EQ(run.Saved, 1) << run.Errors.join(u'\n').toStdString();
        QByteArray out;
        ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"),
                               QStringLiteral("import sys\nfrom PIL import Image\n"
                                              "i=Image.open(sys.argv[1]).convert('RGBA')\n"
                                              "print(i.getpixel((0,0)), i.getpixel((15,15)), i.getpixel((12,8)))"),
                               Folder() + QStringLiteral("x.") + s.Format},
                              "python3-pil", &out));
        // The two corners lie in the transparent frame and must show the background, fully opaque.
        // The third point is in the blue half, because a point in the red half could not be told
        // from the background.
        EXPECT_EQ(QString::fromUtf8(out).trimmed(),
                  QStringLiteral("(255, 0, 0, 255) (255, 0, 0, 255) (0, 0, 255, 255)"));
    }
}

TEST_F(LibraryDevExportFiles, NamesCountsAndSkippedItems)
{
    TIconList items;
    AddItem(items, QStringLiteral("name"), {{16, 32}});
    AddItem(items, QStringLiteral("name"), {{16, 8}});
    AddItem(items, QStringLiteral("wide"), {{32, 32}});
    TDevExportSettings s;
    s.Format = QStringLiteral("png");
    s.Folder = Folder();
    s.Width = s.Height = 16;
    s.Depth = 32;
    const TExportRun run = ExportForDevelopment(items, false, s, {});
    // The 32 x 32 item has nothing to offer for 16 x 16: it counts as processed but gives no file.
    EXPECT_EQ(run.Processed, 3);
    EXPECT_EQ(run.Saved, 2);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files, QDir::Name), (QStringList{"name.png", "name1.png"}));
    // The converted 8-bit image keeps its transparency as a 32-bit picture.
    QByteArray out;
    ASSERT_TRUE(RunOracle(QStringLiteral("identify-im6.q16"),
                          {QStringLiteral("-format"), QStringLiteral("%w %h %A"), Folder() + QStringLiteral("name1.png")},
                          "imagemagick", &out));
    EXPECT_EQ(QString::fromUtf8(out), QStringLiteral("16 16 True"));
    // An existing file with overwrite off is an error of its own; the rest goes on.
    const TExportRun again = ExportForDevelopment(items, false, s, {});
    // The second run arrives at the same names, name.png and name1.png, instead of going on to
    // higher numbers, so both collide. The item without a fitting image adds no error of its own,
    // hence 2.
    EXPECT_EQ(again.Saved, 0);
    EXPECT_EQ(again.Errors.size(), 2);
}

// ---- portfolio ----

TEST(LibraryPortfolio, NothingSelectedDrawsTheFirstItem)
{
    TIconList items;
    AddItem(items, QStringLiteral("a"), {{32, 32}}, false);
    AddItem(items, QStringLiteral("b"), {{48, 32}}, false);
    TBitmap picture;
    // The index is that of the current item, and -1 means none. With nothing selected the call
    // changes the list as well: it selects the first item and leaves it so.
    BuildPortfolioImage(items, -1, picture);
    EXPECT_TRUE(items.GetIcon(0)->Selected);
    EXPECT_FALSE(items.GetIcon(1)->Selected);
    EXPECT_EQ(picture.PixelFormat(), pf24bit);
    // One sheet: 10 + 32 + 10 wide, 32 + 20 high.
    EXPECT_EQ(picture.Width(), 52);
    EXPECT_EQ(picture.Height(), 52);
    // Both selected: the sheets are stacked, as wide as the widest.
    items.GetIcon(1)->Selected = true;
    BuildPortfolioImage(items, 0, picture);
    // The second sheet is 48 + 20 = 68 wide and high. The width is the larger of 52 and 68, while
    // the heights add up to 120.
    EXPECT_EQ(picture.Width(), 68);
    EXPECT_EQ(picture.Height(), 52 + 68);
    // The current item alone when it is the one selected.
    items.GetIcon(0)->Selected = false;
    BuildPortfolioImage(items, 1, picture);
    EXPECT_EQ(picture.Height(), 68);
}

TEST(LibraryPortfolio, TooLargeImage)
{
    // Five sheets of 2,020 pixels: 10,100 in all.
    TIconList items;
    for (int k = 0; k < 5; ++k) {
        auto icon = std::make_unique<TIcon>();
        // Each sheet is 2,000 + 20 = 2,020 high. The width is small, so the height alone can
        // exceed the limit.
        TBitmap tall(16, 2000, pf32bit);
        icon->Images().AddBitmap(tall, nullptr);
        icon->Selected = true;
        items.AddIcon(QString::number(k), std::move(icon));
    }
    TBitmap picture;
    try {
        BuildPortfolioImage(items, -1, picture);
        // FAIL records the failure and returns from the test. It does not throw, so the handler
        // below cannot swallow it.
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Too large image"));
    }
    // Four of them fit.
    items.GetIcon(4)->Selected = false;
    // 4 x 2,020 = 8,080 is still accepted, so the limit lies between that and 10,100. The same
    // list works again after the error, once an item is deselected.
    BuildPortfolioImage(items, -1, picture);
    EXPECT_EQ(picture.Height(), 4 * 2020);
}

} // namespace
} // namespace glint
