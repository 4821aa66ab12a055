// Export decisions without windows: the resolution filter's stored form, format words, folder
// texts, export file names, the developer export's list texts, the single-image sheet and the
// print picture.
#include "appbase/model/commondialogs_filter.h"
#include "dialogs/model/exportsingleimage_dialog_model.h"
#include "dialogs/model/exportnames.h"
#include "dialogs/model/printoptions_dialog_model.h"

#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/exception.h"
#include "platform/inifile.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "platform/paintcanvas.h"

#include "support/AllocWatch.h"
#include "support/Golden.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/QtPrint.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace glint {
namespace {

using test::RunOracle;

// ---- resolution filter settings ----

TEST(ExportFilterSettings, SizeTwentyAndTwoFiftySixSurviveAndEmptyChoicesMeanAll)
{
    // The filter starts from cleared choices, so only size 20, size 256 and depth index 4 are on.
    // Reading it back therefore shows that picked entries survive and that an unpicked one, index
    // 3, stays off.
    QTemporaryDir dir;
    TMemIniFile ini(dir.filePath(QStringLiteral("c.ini")));
    TResolutionFilter f;
    f.AllSizes = false;
    f.Sizes = {};
    f.Sizes[1] = true; // 20
    f.Sizes[8] = true; // 256
    f.AllDepths = false;
    f.Depths = {};
    f.Depths[4] = true;
    f.KeepOne = false;
    f.Generate = true;
    WriteResolutionFilter(ini, f);
    // Looks at the stored key itself. A round trip alone would still pass if writer and reader
    // agreed on a different key, and then settings saved under this one would no longer be found.
    EXPECT_EQ(ini.ReadString(QStringLiteral("RF"), QStringLiteral("sz20"), {}), QStringLiteral("1"));
    TResolutionFilter back;
    ReadResolutionFilter(ini, back);
    EXPECT_FALSE(back.AllSizes);
    EXPECT_TRUE(back.Sizes[1]);
    EXPECT_TRUE(back.Sizes[8]);
    EXPECT_FALSE(back.Sizes[3]);
    EXPECT_FALSE(back.AllDepths);
    EXPECT_TRUE(back.Depths[4]);
    EXPECT_FALSE(back.KeepOne);
    EXPECT_TRUE(back.Generate);

    // Every size and depth off, all-flags off too: reading turns the all-flags on.
    TResolutionFilter off;
    off.AllSizes = off.AllDepths = false;
    WriteResolutionFilter(ini, off);
    // The first read left both all-flags in `back` false, so the true values expected below can
    // only come from this read. A filter that lets nothing through is never handed back.
    ReadResolutionFilter(ini, back);
    EXPECT_TRUE(back.AllSizes);
    EXPECT_TRUE(back.AllDepths);

    // Nothing stored: the documented defaults.
    TMemIniFile empty(dir.filePath(QStringLiteral("e.ini")));
    ReadResolutionFilter(empty, back);
    EXPECT_TRUE(back.AllSizes);
    EXPECT_TRUE(back.KeepOne);
    EXPECT_FALSE(back.Generate);
}

// The word is the lower-case text before the first blank of a list entry. Lookup ignores case but
// wants the whole word: "ICO" finds index 3, while "ic", though it begins both "ico" and "icns",
// finds nothing. An empty word gives -1 as well and does not fall back to the first entry.
TEST(ExportFormats, StoredWordChoosesByWordAndBlank)
{
    ASSERT_EQ(ExportFormatItems().size(), 13);
    EXPECT_EQ(FindExportFormat(QStringLiteral("ICO")), 3);
    EXPECT_EQ(FindExportFormat(QStringLiteral("icns")), 4);
    EXPECT_EQ(FindExportFormat(QStringLiteral("ic")), -1);
    EXPECT_EQ(FindExportFormat(QString()), -1);
    EXPECT_EQ(ExportFormatWord(ExportFormatItems()[7]), QStringLiteral("rc"));
    EXPECT_EQ(ExportFormatItems()[7], QStringLiteral("RC - Recource Code"));
    EXPECT_EQ(ExportFormatWord(QStringLiteral("PSD - Adobe Photoshop Image")), QStringLiteral("psd"));
}

// Outer blanks go first and then every trailing separator, so "  /tmp/Out/ " and "/tmp/Out//" end
// up the same. The root is the exception: stripping its only separator would leave an empty text,
// which here stands for no folder at all.
TEST(ExportFolderText, TrimmedWithoutTrailingSeparator)
{
    EXPECT_EQ(TrimFolderText(QStringLiteral("  /tmp/Out/ ")), QStringLiteral("/tmp/Out"));
    EXPECT_EQ(TrimFolderText(QStringLiteral("/tmp/Out//")), QStringLiteral("/tmp/Out"));
    EXPECT_EQ(TrimFolderText(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(TrimFolderText(QStringLiteral("   ")), QString());
}

// One namer serves all steps and remembers the names it has handed out, so the order of the table
// matters: a step that expects a number relies on an earlier step having taken the plain name.
TEST(ExportNames, ResolutionDepthRepeatsAndUnsafeNames)
{
    struct Step {
        const char* item;
        bool res, bpp;
        TExportNamer::Image image;
        const char* expected;
    };
    // With the resolution on and the depth off the name ends in a bare dash, "image-16x16-". The
    // next 16 x 16 image makes the same name, and its clash number goes after that dash, giving
    // "image-16x16-1". Path separators, dots-only names and control characters turn into
    // underscores, and a device name such as "con" gets one appended.
    const Step steps[] = {
        {"image", true, true, {32, 32, 8, false}, "/o/image-32x32x8b.ico"},
        {"image", true, false, {16, 16, 32, true}, "/o/image-16x16-.ico"},
        {"image", true, false, {16, 16, 4, true}, "/o/image-16x16-1.ico"},
        {"image", false, false, {}, "/o/image.ico"},
        {"Image", false, false, {}, "/o/Image1.ico"}, // names differ only in case: one file
        {"a/b", false, false, {}, "/o/a_b.ico"},
        {"..", false, false, {}, "/o/__.ico"},
        {"x\ty", false, false, {}, "/o/x_y.ico"},
        {"con", false, false, {}, "/o/con_.ico"},
        {"lpt0", false, false, {}, "/o/lpt0.ico"},
        {"lpt0", false, false, {}, "/o/lpt10.ico"}, // lpt1 to lpt9 are device names
    };
    TExportNamer namer;
    for (const Step& s : steps)
        EXPECT_EQ(namer.Next(QStringLiteral("/o"), QString::fromUtf8(s.item), QStringLiteral("ico"), s.res, s.bpp, s.image),
                  QString::fromUtf8(s.expected))
            << s.item;
}

// A name too long for a file keeps its start, and the resolution, numbers and extension still
// fit the 255 bytes a file name may have, counted in UTF-8.
TEST(ExportNames, NamesTooLongForAFileAreCut)
{
    // The three texts cost one, two and four bytes per character in UTF-8. That separates a limit
    // counted in bytes from one counted in QString units, which would let 200 two-byte letters
    // pass as 200 although they take 400 bytes.
    const QString ascii(300, u'n');
    const QString wide = QString(200, QChar(0x00E9)); // two bytes each
    const QString astral = QString::fromUtf8("\xF0\x9F\x99\x82").repeated(100); // four bytes, two halves
    struct Step {
        QString item;
        bool res;
        TExportNamer::Image image;
        QString keeps, tail;
    };
    // A name is cut only when it does not fit: 251 letters plus ".png" is exactly 255 and stays
    // whole. Once cut, six bytes are kept free for a clash number: 255 - 4 - 6 = 245. The suffix
    // "-32x32x8b" takes nine more, leaving 236. In 245 bytes fit 122 two-byte letters, or 61
    // four-byte characters, which are again 122 QString units, so no surrogate pair is split.
    const Step steps[] = {
        {ascii, false, {}, ascii.left(245), QStringLiteral(".png")},
        {ascii, false, {}, ascii.left(245), QStringLiteral("1.png")}, // the clash's number still fits
        {ascii, true, {32, 32, 8, false}, ascii.left(236), QStringLiteral("-32x32x8b.png")},
        {wide, false, {}, wide.left(122), QStringLiteral(".png")},
        {astral, false, {}, astral.left(122), QStringLiteral(".png")},
        {QString(251, u'k'), false, {}, QString(251, u'k'), QStringLiteral(".png")}, // fits as it is
    };
    TExportNamer namer;
    for (const Step& s : steps) {
        const QString name = QFileInfo(namer.Next(QStringLiteral("/o"), s.item, QStringLiteral("png"), s.res, true,
                                                  s.image))
                                 .fileName();
        SCOPED_TRACE(name.toStdString());
        EXPECT_LE(name.toUtf8().size(), 255);
        // Start and tail must join exactly, so a name cut shorter than necessary fails as well as
        // one cut too late.
        EXPECT_EQ(name, s.keeps + s.tail);
    }
}

// These list texts are both shown to the user and parsed back into values, so changing their
// wording changes what the parsers accept.
TEST(ExportForDevTexts, FormatsSizesAndStoredSize)
{
    struct Case {
        const char* item;
        const char* format;
        int depth;
    };
    for (const Case& c : {Case{"BMP, 8-bit", "bmp", 8}, Case{"PNG, 32-bit", "png", 32}, Case{"GIF, 8-bit", "gif", 8}}) {
        // Fresh outputs for each case, so a parser that left one untouched could not pass on the
        // value of the case before.
        QString format;
        int depth = 0;
        ASSERT_TRUE(ParseDevFormat(QString::fromLatin1(c.item), format, depth));
        EXPECT_EQ(format, QString::fromLatin1(c.format));
        EXPECT_EQ(depth, c.depth);
    }
    QString format;
    int depth = 0;
    // A format without a depth is refused as a whole; no default depth is assumed.
    EXPECT_FALSE(ParseDevFormat(QStringLiteral("PNG"), format, depth));

    int w = 0, h = 0;
    // Width and height differ so that swapped outputs would show.
    ASSERT_TRUE(ParseSizeEntry(QStringLiteral("48x24 (found images: 3)"), w, h));
    EXPECT_EQ(w, 48);
    EXPECT_EQ(h, 24);
    const QStringList entries = {QStringLiteral("16x16 (found images: 3)"), QStringLiteral("24x24 (found images: 1)")};
    // Entries are matched by the size before the blank, not by the full text, so a selection is
    // found again after the count of found images has changed.
    EXPECT_EQ(FindSizeEntry(entries, QStringLiteral("24x24")), 1);
    EXPECT_EQ(FindSizeEntry(entries, QStringLiteral("32x32")), -1);
    EXPECT_EQ(SizeEntryKey(entries[0]), QStringLiteral("16x16"));
}

// ---- single-image sheet ----

std::unique_ptr<TIcon> Solid(int w, int h, TColor color, TPixelFormat format = pf24bit)
{
    // The fill happens at 24 bits, where the colour is stored exactly, and only then is the bitmap
    // brought to the wanted format. The icon gets its single image without a mask.
    TBitmap b;
    SetupBitmapFilled(b, w, h, pf24bit, color);
    b.SetPixelFormat(format);
    auto icon = std::make_unique<TIcon>();
    icon->Images().AddBitmapKeepDepth(b, nullptr);
    return icon;
}

// Keeps the three colour bytes only, so pixels can be compared with the colour constants whatever
// the top byte holds.
TColor At(const TBitmap& b, int x, int y) { return ReadColor(b, x, y) & 0xFFFFFF; }

TEST(ExportSheet, LayoutColumnsRowsAndNumbering)
{
    TSheetValues v;
    struct Case {
        int count, columns, rows, width, height;
        bool numbered;
    };
    // By default a sheet has 20 columns of 32 pixel cells and at most 15 rows. 45 items need 3
    // rows, hence 640 x 96. 400 items exceed the 300 cells of one picture, so the pictures are
    // numbered. 3 items shrink the sheet to 3 columns, 96 pixels wide.
    for (const Case& c : {Case{45, 20, 3, 640, 96, false}, Case{400, 20, 15, 640, 480, true}, Case{3, 3, 1, 96, 32, false}}) {
        const TSheetLayout L = MeasureSheet(v, c.count, QStringLiteral("png"));
        EXPECT_EQ(L.Columns, c.columns) << c.count;
        EXPECT_EQ(L.Rows, c.rows) << c.count;
        EXPECT_EQ(L.Width, c.width) << c.count;
        EXPECT_EQ(L.Height, c.height) << c.count;
        EXPECT_EQ(L.Numbered, c.numbered) << c.count;
    }
    // All six values differ, so a mix-up of sides or directions changes a sum. Gaps lie only
    // between cells, 19 for 20 columns and 2 for 3 rows, which gives 3 + 5 + 38 + 640 = 686 by 7 +
    // 11 + 8 + 96 = 122.
    v.ML = 3;
    v.MR = 5;
    v.MT = 7;
    v.MB = 11;
    v.GH = 2;
    v.GV = 4;
    const TSheetLayout L = MeasureSheet(v, 45, QStringLiteral("bmp"));
    EXPECT_EQ(L.Width, 3 + 5 + 19 * 2 + 20 * 32);
    EXPECT_EQ(L.Height, 7 + 11 + 2 * 4 + 3 * 32);
}

// The size has to be checked before the sheet bitmap is created. Otherwise a few typed numbers
// could ask for a huge block of memory, or leave a partly written file behind.
TEST(ExportSheet, OversizedLayoutRefusedBeforeAnyLargeAllocation)
{
    TSheetValues v;
    v.CW = v.CH = 256;
    v.CC = v.CR = 300;
    std::vector<std::unique_ptr<TIcon>> owned;
    std::vector<const TIcon*> items;
    // `owned` keeps the icons alive, since `items` holds bare pointers. The icons have no images,
    // so they bring no large pixel data of their own into the measurement.
    for (int i = 0; i < 2000; ++i) {
        owned.push_back(std::make_unique<TIcon>());
        items.push_back(owned.back().get());
    }
    QTemporaryDir dir;
    // Set up after the icons are built, so that the export is what gets measured.
    test::AllocWatch watch;
    try {
        ExportSheets(items, v, dir.filePath(QStringLiteral("big")), QStringLiteral("png"));
        ADD_FAILURE() << "no refusal";
    } catch (const Exception& e) {
        // The text must speak of pixels, which tells this refusal from some other failure such as
        // an unwritable path.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("pixels"))) << e.Message().toStdString();
    }
    // No single allocation may reach 1 MiB, and the folder must still be empty.
    EXPECT_LT(watch.Largest(), size_t(1) << 20);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// Without stretching a small image is centred at its own size: (32 - 16) / 2 = 8 gives 8 to 24. A
// larger one is still scaled down in proportion: 48 x 24 becomes 32 x 16 and starts at row 8. In
// the cell from 40 to 72, 24 x 48 becomes 16 x 32 and starts at 40 + 8 = 48. A zero width has no
// proportion to keep, so the cell itself comes back.
TEST(ExportSheet, TargetRectangles)
{
    const TRect cell{0, 0, 32, 32};
    EXPECT_EQ(SheetTargetRect(cell, 16, 16, false), (TRect{8, 8, 24, 24}));
    EXPECT_EQ(SheetTargetRect(cell, 16, 16, true), (TRect{0, 0, 32, 32}));
    EXPECT_EQ(SheetTargetRect(cell, 48, 24, false), (TRect{0, 8, 32, 24}));
    EXPECT_EQ(SheetTargetRect({40, 0, 72, 32}, 24, 48, false), (TRect{48, 0, 64, 32}));
    EXPECT_EQ(SheetTargetRect(cell, 0, 16, true), cell);
}

TEST(ExportSheet, MaskedAndRawDrawing)
{
    // A 16 x 16 red icon whose left column is transparent.
    TBitmap colour, mask;
    // In the mask white means transparent and black means opaque. The colour under the transparent
    // column is set to black because any other colour there would invert the background instead of
    // leaving it alone.
    SetupBitmapFilled(colour, 16, 16, pf24bit, clRed);
    SetupBitmapFilled(mask, 16, 16, pf24bit, clBlack);
    for (int y = 0; y < 16; ++y) {
        mask.Canvas().SetPixel(0, y, clWhite);
        colour.Canvas().SetPixel(0, y, clBlack);
    }
    colour.Canvas().SetPixel(15, 15, clWhite); // under an opaque mask: white, not inverting
    mask.SetPixelFormat(pf1bit);
    TIcon icon;
    icon.Images().AddBitmapKeepDepth(colour, &mask);
    const std::vector<const TIcon*> items{&icon};

    TSheetValues v;
    v.Background = clBlue;
    // The sheet is a single 32 x 32 cell with the 16 x 16 image centred in it, so the image covers
    // 8 to 23. Sheet column 8 is the icon's transparent column 0, and (23, 23) is its white corner
    // pixel (15, 15). Pixels 7 and 24 lie just outside.
    const TSheetLayout L = MeasureSheet(v, 1, QStringLiteral("bmp"));
    TBitmap sheet;
    DrawSheet(items, 0, v, L, sheet);
    EXPECT_EQ(At(sheet, 8, 8), clBlue); // transparent column keeps the background
    EXPECT_EQ(At(sheet, 9, 8), clRed);
    EXPECT_EQ(At(sheet, 7, 7), clBlue);
    EXPECT_EQ(At(sheet, 22, 22), clRed);
    EXPECT_EQ(At(sheet, 23, 23), clWhite);
    EXPECT_EQ(At(sheet, 24, 24), clBlue);

    // At 32 bits the sheet takes another path: it ignores the blue background and copies pixels
    // together with their alpha. The layout is reused because the colour format does not change
    // the measured size.
    v.ColorFormat = 32;
    DrawSheet(items, 0, v, L, sheet);
    ASSERT_EQ(sheet.PixelFormat(), pf32bit);
    // Reads the stored value including alpha, which `At` would drop. The scan line is fetched on
    // each call, so the lambda stays valid when the sheet is drawn again below.
    auto stored = [&](int x, int y) { return GetStored(sheet.ScanLine(y), x, pf32bit); };
    EXPECT_EQ(stored(0, 0), 0u);            // starts transparent black
    EXPECT_EQ(stored(8, 8), 0u);            // the mask's transparent pixel, copied raw
    EXPECT_EQ(stored(9, 8), 0xFFFF0000u);   // opaque red
    // Stretching doubles 16 to 32, so source column 0 covers x = 0 and 1 while x = 3 falls in
    // source column 1, which is red.
    v.StretchToFit = true;
    DrawSheet(items, 0, v, L, sheet);
    EXPECT_EQ(stored(3, 3), 0xFFFF0000u);
    EXPECT_EQ(stored(1, 3), 0u);            // the doubled transparent column
}

// Returns format, width, height and channels as an independent reader sees them, for example "PNG
// 640 480 srgb". The channels part tells whether alpha was really written.
QString Identify(const QString& path)
{
    QByteArray out;
    RunOracle(QStringLiteral("identify-im6.q16"), {QStringLiteral("-format"), QStringLiteral("%m %w %h %[channels]\n"), path},
              "imagemagick", &out);
    return QString::fromLatin1(out).trimmed();
}

TEST(ExportSheet, WrittenPicturesAsImageMagickReadsThem)
{
    QTemporaryDir dir;
    std::vector<std::unique_ptr<TIcon>> owned;
    std::vector<const TIcon*> items;
    for (int i = 0; i < 400; ++i) {
        owned.push_back(Solid(32, 32, i % 2 ? clRed : clLime));
        items.push_back(owned.back().get());
    }
    TSheetValues v;
    v.Backup = false;
    const QString base = dir.filePath(QStringLiteral("sheet"));
    // 400 items at 300 per picture make two pictures, so the typed base name gets the two-digit
    // endings 01 and 02.
    const TSheetResult r = ExportSheets(items, v, base, QStringLiteral("png"));
    EXPECT_EQ(r.Pictures, 2);
    EXPECT_EQ(r.LastPath, base + QStringLiteral("02.png"));
    EXPECT_EQ(Identify(base + QStringLiteral("01.png")), QStringLiteral("PNG 640 480 srgb"));
    // The second picture keeps the full size; its unused cells show the background.
    EXPECT_EQ(Identify(base + QStringLiteral("02.png")), QStringLiteral("PNG 640 480 srgb"));

    // 45 items: one picture under the typed name; 32-bit keeps alpha; 4-bit BMP has 4 bits.
    items.resize(45);
    v.ColorFormat = 32;
    ExportSheets(items, v, dir.filePath(QStringLiteral("alpha")), QStringLiteral("png"));
    EXPECT_EQ(Identify(dir.filePath(QStringLiteral("alpha.png"))), QStringLiteral("PNG 640 96 srgba"));
    v.ColorFormat = 4;
    v.Backup = true;
    const QString four = dir.filePath(QStringLiteral("four.bmp"));
    // An older file under the target name gives the backup something to keep. It must turn up as
    // four.bak with its old content, the extension being replaced and not added to.
    test::WriteWholeFile(four, "old");
    ExportSheets(items, v, dir.filePath(QStringLiteral("four")), QStringLiteral("bmp"));
    EXPECT_EQ(test::ReadWholeFile(dir.filePath(QStringLiteral("four.bak"))), QByteArray("old"));
    QByteArray colours;
    RunOracle(QStringLiteral("identify-im6.q16"), {QStringLiteral("-format"), QStringLiteral("%m %w %h %k"), four},
              "imagemagick", &colours);
    // The three colours are red, lime and the background, which shows in the 15 unused cells of
    // the 60.
    EXPECT_EQ(QString::fromLatin1(colours), QStringLiteral("BMP3 640 96 3"));
    const QByteArray header = test::ReadWholeFile(four);
    ASSERT_GT(header.size(), 30);
    // The colour count would be 3 at a higher depth too, so the depth is read from the header: a
    // 14-byte file header and then offset 14 of the info header, which is byte 28.
    EXPECT_EQ(header[28], 4); // bits per pixel
}

// ---- print picture ----

TEST(PrintPicture, SizeFromThePrinterPage)
{
    // The results fit half the page width after 600 is taken off on both sides: (4960 - 1200) / 2
    // = 1880 and (9000 - 1200) / 2 = 3900. Values outside 2000 to 6000 fall back to 2048, as does
    // a false first argument. A zero resolution takes off 240 per side instead: (5000 - 480) / 2 =
    // 2260.
    EXPECT_EQ(PrintSizeFromPage(true, 4960, 600), 2048); // 1880, below 2000
    EXPECT_EQ(PrintSizeFromPage(false, 9000, 600), 2048);
    EXPECT_EQ(PrintSizeFromPage(true, 9000, 600), 3900);
    EXPECT_EQ(PrintSizeFromPage(true, 5000, 0), 2260);
    EXPECT_EQ(PrintSizeFromPage(true, 20000, 600), 2048); // 9400, above 6000
}

// Callers pass `*White(...)` directly. The temporary lives until the end of the full expression,
// so the bitmap outlasts the render call it is passed to.
std::unique_ptr<TBitmap> White(int w, int h)
{
    auto b = std::make_unique<TBitmap>();
    SetupBitmapFilled(*b, w, h, pf24bit, clWhite);
    return b;
}

bool Black(const TBitmap& b, int x, int y) { return At(b, x, y) == clBlack; }

TEST(PrintPicture, ScaleMarginsAndPixelGrid)
{
    TPrintOptions o;
    o.Grid = true;
    TBitmap page;
    RenderPrintImage(o, false, {}, *White(32, 32), page, 512, 4);
    ASSERT_EQ(page.Width(), 515);
    ASSERT_EQ(page.Height(), 515);
    // 32 columns have 33 lines, at 1, 17 and so on up to 513. Row 2 is checked because it lies in
    // the first inked run of the dots, rows 1 to 3.
    for (int x = 1; x <= 513; x += 16)
        EXPECT_TRUE(Black(page, x, 2)) << x;
    EXPECT_FALSE(Black(page, 18, 5));
    EXPECT_FALSE(Black(page, 17, 4)); // dotted: three on, three off
    EXPECT_TRUE(Black(page, 0, 300)); // frame
    EXPECT_TRUE(Black(page, 514, 300));
    // Offset 511 from the line's start is 1 modulo 6, inside an inked run, so white here proves
    // that the line has ended and not that a gap was hit.
    EXPECT_FALSE(Black(page, 1, 512)); // the line stops before its end point, k x H

    // W + H above 128: never a pixel grid, and no margin for it.
    RenderPrintImage(o, false, {}, *White(100, 40), page, 512, 4);
    // 512 div 100 = 5, and the frame adds 2. With a grid the first inner line would stand at x = 1
    // + 5 = 6, which must stay white.
    EXPECT_EQ(page.Width(), 100 * 5 + 2);
    EXPECT_FALSE(Black(page, 6, 2));
    // Wider than the target: k = 1.
    RenderPrintImage(o, false, {}, *White(600, 20), page, 512, 4);
    EXPECT_EQ(page.Width(), 602);
    // No frame, no grid: the image alone.
    RenderPrintImage(TPrintOptions{false, false, false, false}, false, {}, *White(16, 8), page, 64, 1);
    // 64 div 16 = 4 gives 64 x 32 exactly, since nothing is added without a frame.
    EXPECT_EQ(page.Width(), 64);
    EXPECT_EQ(page.Height(), 32);
}

TEST(PrintPicture, TextsBlock)
{
    // Drawing text with Qt fonts needs a GUI application object, which the other pictures do
    // without.
    test::EnsureGuiApp();
    const TPrintTexts texts{QStringLiteral("a.ico"), QStringLiteral("32x32"), QStringLiteral("24 bit")};
    TPrintOptions o;
    o.Size = o.BPP = true;
    // Only the chosen parts are joined, so a single part carries no stray comma.
    EXPECT_EQ(PrintInfoText(o, texts), QStringLiteral("32x32, 24 bit"));
    o.Size = false;
    EXPECT_EQ(PrintInfoText(o, texts), QStringLiteral("24 bit"));
    TBitmap plain, named;
    TPrintOptions fileOnly;
    fileOnly.FileName = true;
    RenderPrintImage(fileOnly, false, {}, *White(32, 32), plain, 512, 4);
    EXPECT_EQ(plain.Height(), 514); // an empty file name adds no block
    RenderPrintImage(fileOnly, false, texts, *White(32, 32), named, 512, 4);
    // Only the growth and some ink are checked, because the exact height and shape of the text
    // depend on the fonts installed.
    EXPECT_GT(named.Height(), 514 + 4);
    bool ink = false;
    for (int y = 514; y < named.Height(); ++y)
        for (int x = 0; x < named.Width(); ++x)
            ink = ink || At(named, x, y) != clWhite;
    EXPECT_TRUE(ink);
    // 514 is the height without text, so row 513 is the frame's last row and the text block begins
    // below it.
    EXPECT_TRUE(Black(named, 0, 513));   // the frame ends above the text
    EXPECT_FALSE(Black(named, 0, 514 + 2));
}

TEST(PrintPicture, PerspectiveGridLimits)
{
    TPrintOptions persp;
    persp.GridP = true;
    TPrintOptions none;
    TBitmap with, without;
    // W div H = 5: no perspective grid.
    RenderPrintImage(persp, false, {}, *White(200, 40), with, 512, 4);
    RenderPrintImage(none, false, {}, *White(200, 40), without, 512, 4);
    EXPECT_EQ(with.Width(), without.Width());
    EXPECT_EQ(BitmapToQImage(with), BitmapToQImage(without));
    // 32 x 32 at k = 16: seven verticals 64 pixels apart.
    RenderPrintImage(persp, false, {}, *White(32, 32), with, 512, 4);
    int verticals = 0;
    // Skipping two columns on each side keeps the frame, itself a full black column, out of the
    // count.
    for (int x = 2; x < with.Width() - 2; ++x) { // inside the frame
        int ink = 0;
        for (int y = 0; y < with.Height(); ++y)
            ink += Black(with, x, y);
        // Lines that merely cross a column add few black pixels, so only an upright line passes
        // 300. The image starts at x = 1 and 512 / 64 = 8 fields have 7 lines between them, at 65,
        // 129 and so on up to 449.
        if (ink > 300) {
            ++verticals;
            EXPECT_EQ((x - 1) % 64, 0) << x;
        }
    }
    EXPECT_EQ(verticals, 7);
}

TEST(PrintPicture, GoldenPage)
{
    TBitmap source;
    SetupBitmapFilled(source, 32, 32, pf24bit, clWhite);
    // A checkerboard of 4 pixel squares, red on the left half and navy on the right, so a mirrored
    // or shifted image differs from the stored page while black grid lines stay visible on every
    // colour.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if ((x / 4 + y / 4) % 2)
                source.Canvas().SetPixel(x, y, x < 16 ? clRed : clNavy);
    TPrintOptions o;
    o.Grid = o.GridL = o.GridP = true;
    TBitmap page;
    RenderPrintImage(o, true, {}, source, page, 512, 4);
    test::ExpectGoldenFile(BitmapToQImage(page), QStringLiteral(GLINT_TEST_DATA "/export/print32.png"));
}

TEST(PrintPicture, Thumbnail)
{
    TBitmap thumb;
    MakePrintThumbnail(*White(16, 48), thumb);
    // The longer side becomes 32. The width is then 16 * 32 / 48 = 10.67, and both ways of
    // rounding are accepted.
    EXPECT_EQ(thumb.Height(), 32);
    EXPECT_GE(thumb.Width(), 10);
    EXPECT_LE(thumb.Width(), 11);
    // Reuses the bitmap of the narrow thumbnail, so the old size must not linger.
    MakePrintThumbnail(*White(64, 64), thumb);
    EXPECT_EQ(thumb.Width(), 32);
}

} // namespace
} // namespace glint
