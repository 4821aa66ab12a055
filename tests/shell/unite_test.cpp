// Uniting picture files into one icon: the sources read from files made by ImageMagick, the
// proposed name, the default source of each row, building the rows and the stored choices.
#include "dialogs/model/uniteimages_dialog_model.h"

#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "platform/colormatch.h"
#include "platform/exception.h"
#include "platform/inifile.h"
#include "platform/bitmap.h"
#include "support/Oracle.h"
#include "support/Raises.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

// One entry per (size, depth), images of flat colour.
void AddEntry(TIconLibrary& lib, int w, int h, int depth, bool packed = false)
{
    // Each call adds one icon with a single image, so an entry's index in the library is the order
    // of the calls. The tests below rely on that when they name a source by number.
    TBitmap b(w, h, BitsToPixelFormat(depth));
    // The 32-bit fill carries its alpha in the top byte, 0xFF for opaque. The other depths have no
    // alpha here and are filled through a TColor.
    if (depth == 32)
        FillBitmap32(b, 0xFF336699);
    else
        FillBitmap(b, clRed);
    auto icon = std::make_unique<TIcon>();
    icon->Images().AddBitmap(b, nullptr, 0);
    icon->Images()[0]->Packed = packed;
    // The name takes the count before the icon is added, so the first entry is "e0". The library
    // takes over the icon.
    lib.Icons.AddIcon(QStringLiteral("e%1").arg(lib.GetCount()), std::move(icon));
}

TEST(Unite, ProposedNames)
{
    // The name is the common start of the file names without their last extension, after a leading
    // "Copy of" in either letter case is removed. With no common start the folder's name is used,
    // and for files in the root, which have none, "Icon".
    const struct {
        QStringList files;
        QString name;
    } cases[] = {
        {{"/p/abc.png", "/p/abcdef.png"}, "abc"},
        {{"/p/abcdef.png", "/p/abc.png"}, "abc"},
        {{"/p/Copy of star.png", "/p/star.ico"}, "star"},
        {{"/p/COPY OFstar.png", "/p/star.ico"}, "star"},
        {{"/Art/a1.png", "/Art/b2.png"}, "Art"},
        {{"/a1.png", "/b2.png"}, "Icon"},
        {{"/p/Star.png", "/p/star.png"}, "p"},  // letter case counts
        {{"/p/sun.big.png"}, "sun.big"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProposeUniteName(c.files), c.name) << c.files.join(" ").toStdString();
    EXPECT_EQ(UniteFolderName({"/Art/a1.png"}), "Art");
    EXPECT_EQ(UniteFolderName({"/a1.png"}), "Icon");
}

TEST(Unite, DefaultSources)
{
    // size and depth describe the row to fill, chosen is the index of the expected entry. For a
    // 48-pixel row a 40-pixel source is about 17 % short and accepted, a 32-pixel one about 33 %
    // short and passed over. In the 24-bit row depth outweighs nearness: the 40-pixel 24-bit image
    // beats the 44-pixel 32-bit one.
    const struct {
        const char* name;
        std::vector<std::array<int, 3>> entries;
        int size, depth;
        int chosen;
    } cases[] = {
        {"24-bit row takes an exact 32-bit image", {{16, 16, 32}, {32, 32, 32}}, 32, 24, 1},
        {"exact depth wins", {{32, 32, 32}, {32, 32, 24}}, 32, 24, 1},
        {"8-bit row: 32 before 24", {{16, 16, 24}, {16, 16, 32}}, 16, 8, 1},
        {"4-bit row: 8 before 24", {{16, 16, 24}, {16, 16, 8}}, 16, 4, 1},
        {"nearest smaller within 30 %", {{32, 32, 32}, {40, 40, 32}}, 48, 32, 1},
        {"gap too large: the largest 32-bit instead", {{32, 32, 32}, {64, 64, 32}}, 48, 32, 1},
        {"nearest smaller, the first on ties", {{40, 40, 32}, {40, 30, 32}}, 48, 32, 0},
        {"24-bit row: smaller 24 before smaller 32", {{44, 44, 32}, {40, 40, 24}}, 48, 24, 1},
        {"largest 32-bit by its longer side", {{64, 16, 32}, {100, 20, 32}, {24, 24, 8}}, 48, 8, 1},
        {"only a small 8-bit image: the best by ratio", {{16, 16, 8}}, 256, 32, 0},
    };
    for (const auto& c : cases) {
        TIconLibrary lib;
        for (const auto& e : c.entries)
            AddEntry(lib, e[0], e[1], e[2]);
        EXPECT_EQ(ChooseDefaultSource(lib, c.size, c.depth), c.chosen) << c.name;
    }
    TIconLibrary none;
    // An empty library yields -1, so a caller has to check the result before using it as an index.
    EXPECT_EQ(ChooseDefaultSource(none, 16, 32), -1);
}

TEST(Unite, RowsAndTheirNames)
{
    // The order of the rows is part of what is checked: position 19 closes the 32-bit rows and 20
    // opens the 4-bit ones. The box names also go into the stored settings, so renaming one would
    // make earlier choices unrecognised.
    const auto& rows = UniteRows();
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows.front().BoxName(), "cb16_8bit");
    EXPECT_EQ(rows.front().SourceName(), "cbsrc16_8bit");
    EXPECT_EQ(rows[19].BoxName(), "cb512_32bit");
    EXPECT_EQ(rows[20].BoxName(), "cb16_4bit");
    EXPECT_EQ(rows.back().BoxName(), "cb256_24bit");
    QStringList on;
    // The names are collected in row order, so the comparison covers the order as well as the six
    // rows that are on by default.
    for (const auto& r : rows)
        if (r.DefaultOn)
            on << r.BoxName();
    EXPECT_EQ(on, QStringList({"cb16_8bit", "cb32_8bit", "cb48_8bit", "cb16_32bit", "cb32_32bit", "cb48_32bit"}));
}

TEST(Unite, BuildingRows)
{
    // The four sources are used below by index: a small one, an exact fit marked as packed, a
    // larger one, and one that is wider but lower than its row.
    TIconLibrary lib;
    AddEntry(lib, 16, 16, 32);
    AddEntry(lib, 256, 256, 32, true);
    AddEntry(lib, 64, 64, 24);
    AddEntry(lib, 40, 10, 8);

    TIcon icon;
    // A smaller source is centred unscaled on a transparent square.
    BuildUniteRow(*lib.GetIcon(0), 32, 32, 1, ColorNone, icon);
    // An exact copy keeps its packed flag; with a background it becomes opaque.
    BuildUniteRow(*lib.GetIcon(1), 256, 32, 1, ColorNone, icon);
    // A larger source is scaled, then brought to the row's depth.
    BuildUniteRow(*lib.GetIcon(2), 32, 8, 2, ColorNone, icon);
    // Wider than the row: cut evenly, lower: centred.
    BuildUniteRow(*lib.GetIcon(3), 32, 8, 1, ColorNone, icon);
    // Each build appends one image to the icon, so the images stand in the order of the calls. The
    // checks below index them, which is why a wrong count stops the test.
    ASSERT_EQ(icon.Images().Count(), 4);

    TBitmap centred, mask;
    icon.Images()[0]->Render(nullptr, &centred, ColorNone, &mask);
    EXPECT_EQ(centred.Width(), 32);
    // (32 - 16) / 2 = 8, so the source covers 8 to 23 in both directions. The pixels just outside,
    // 7 and 24, must have alpha 0.
    EXPECT_EQ(GetPixel32(centred, 8, 8), 0xFF336699u);
    EXPECT_EQ(GetPixel32(centred, 23, 23), 0xFF336699u);
    EXPECT_EQ(GetPixel32(centred, 7, 8) >> 24, 0u);
    EXPECT_EQ(GetPixel32(centred, 24, 24) >> 24, 0u);
    // In the mask white stands for transparent and black for opaque.
    EXPECT_EQ(ReadColor(mask, 7, 7), clWhite);
    EXPECT_EQ(ReadColor(mask, 8, 8), clBlack);

    EXPECT_TRUE(icon.Images()[1]->Packed);
    EXPECT_EQ(icon.Images()[2]->GetBitsPerPixel(), 8);
    EXPECT_EQ(icon.Images()[2]->GetWidth(), 32);

    // An 8-bit image has no alpha, so the mask is what tells the empty rows from the picture. The
    // source is 10 rows high and fills rows 11 to 20.
    TBitmap cut, cutMask;
    icon.Images()[3]->Render(nullptr, &cut, ColorNone, &cutMask);
    EXPECT_EQ(icon.Images()[3]->GetBitsPerPixel(), 8);
    EXPECT_EQ(ReadColor(cut, 0, 11), clRed);  // (32 - 10) div 2 = 11 rows above
    EXPECT_EQ(ReadColor(cutMask, 0, 11), clBlack);
    EXPECT_EQ(ReadColor(cutMask, 0, 10), clWhite);

    // With a background colour transparent pixels take it, for exact copies and scaled ones.
    TIconLibrary holed;
    AddEntry(holed, 32, 32, 32);
    AddEntry(holed, 64, 64, 32);
    for (int k = 0; k < 2; ++k) {
        TIconImage& image = *holed.GetIcon(k)->Images()[0];
        TBitmap b;
        image.Render(nullptr, &b, ColorNone, nullptr);
        // Clears a 4 by 4 corner to alpha 0, so that the background colour has somewhere to show
        // through.
        FillRect32(b, 0, TRect{0, 0, 4, 4});
        ReplaceImagePicture(image, b, nullptr);
    }
    TIcon merged;
    // Scaling 64 to 32 shrinks the hole to about 2 by 2 pixels, which still covers (0, 0). A
    // centred cut would start at column 16 and miss it.
    BuildUniteRow(*holed.GetIcon(0), 32, 32, 1, clYellow, merged);
    BuildUniteRow(*holed.GetIcon(1), 32, 32, 1, clYellow, merged);
    ASSERT_EQ(merged.Images().Count(), 2);
    for (int k = 0; k < 2; ++k) {
        TBitmap flat;
        merged.Images()[k]->Render(nullptr, &flat, ColorNone, nullptr);
        EXPECT_EQ(merged.Images()[k]->GetBitsPerPixel(), 32);
        // clYellow is a TColor, while the pixel is read with alpha first and then red, green and
        // blue; opaque yellow is therefore 0xFFFFFF00. The pixel at (16, 16) lies outside the hole
        // and keeps the source's colour.
        EXPECT_EQ(GetPixel32(flat, 0, 0), 0xFFFFFF00u) << k;
        EXPECT_EQ(GetPixel32(flat, 16, 16), 0xFF336699u) << k;
    }
}

TEST(Unite, SourcesFromPictureFiles)
{
    QTemporaryDir dir;
    const auto make = [&](const QStringList& args) { return test::RunOracle("convert-im6.q16", args, "imagemagick"); };
    const QString png = dir.filePath("star.png"), bmp = dir.filePath("star.bmp"), gif = dir.filePath("star.gif"),
                  ico = dir.filePath("stars.ico");
    // The canvas is transparent and the circle does not reach the corners. The PNG32 prefix makes
    // the tool write an alpha channel.
    ASSERT_TRUE(make({"-size", "32x32", "xc:none", "-fill", "red", "-draw", "circle 16,16 16,4",
                      "PNG32:" + png}));
    ASSERT_TRUE(make({"-size", "48x48", "xc:blue", "BMP3:" + bmp}));
    ASSERT_TRUE(make({"-size", "20x20", "xc:green", gif}));
    // Two images go into one icon file, so that a single file has to give two sources.
    ASSERT_TRUE(make({"-size", "16x16", "xc:yellow", "-size", "24x24", "xc:white", ico}));

    TIconLibrary sources;
    LoadUniteSources({png, bmp, gif, ico}, sources);
    QStringList names;
    for (int i = 0; i < sources.GetCount(); ++i)
        names << sources.Icons.Name(i);
    // Four files give five sources, in the order of the files and then of the images inside them.
    ASSERT_EQ(names.size(), 5) << names.join(", ").toStdString();
    EXPECT_EQ(names[0], "32x32x32bpp - star.png");
    EXPECT_EQ(names[1], "48x48x16M - star.bmp");
    // The depth of the GIF and the icon images depends on how the tool stores them, so just the
    // size and the file name are checked.
    EXPECT_TRUE(names[2].startsWith("20x20x")) << names[2].toStdString();
    EXPECT_TRUE(names[2].endsWith(" - star.gif"));
    EXPECT_TRUE(names[3].startsWith("16x16x") && names[3].endsWith(" - stars.ico"));
    EXPECT_TRUE(names[4].startsWith("24x24x"));

    // The PNG's alpha is kept: its corner is transparent.
    TBitmap png32;
    sources.GetIcon(0)->Images()[0]->Render(nullptr, &png32, ColorNone, nullptr);
    EXPECT_EQ(GetPixel32(png32, 0, 0) >> 24, 0u);
    EXPECT_EQ(ChooseDefaultSource(sources, 32, 32), 0);
    // No source is 32 pixels at 24 bits, so the 32-bit PNG of the exact size serves. The 48-pixel
    // row finds the 24-bit BMP as an exact match.
    EXPECT_EQ(ChooseDefaultSource(sources, 32, 24), 0);
    EXPECT_EQ(ChooseDefaultSource(sources, 48, 24), 1);
    EXPECT_EQ(ProposeUniteName({png, bmp, gif, ico}), "star");

    // Three bytes of text hold no picture. The good PNG before it does not prevent the exception,
    // whose message names the failing file with its full path.
    const QString tiny = dir.filePath("tiny.xyz");
    test::WriteWholeFile(tiny, "abc");
    TIconLibrary more;
    EXPECT_EQ(test::MessageOf<Exception>([&] { LoadUniteSources({png, tiny}, more); }),
              "Can't found image in file: " + tiny);
}

TEST(Unite, StoredChoices)
{
    QTemporaryDir dir;
    TMemIniFile ini(dir.filePath("config.ini"));
    TUniteSettings read;
    // Nothing has been stored yet, so this reads the defaults: no rows, mode 0 and no colour.
    ReadUniteSettings(ini, read);
    EXPECT_TRUE(read.Size.isEmpty());
    EXPECT_EQ(read.ConvMode, 0);
    EXPECT_FALSE(read.HasColor);

    TUniteSettings s;
    s.Size = UniteSizeText({"cb16_32bit"});
    s.ConvMode = 1;
    s.HasColor = true;
    s.Color = 0x123456;
    WriteUniteSettings(ini, s);
    // A ";" follows the name even when it is the last one.
    EXPECT_EQ(ini.ReadString("UniteIcons", "Size", ""), "cb16_32bit;");
    ReadUniteSettings(ini, read);
    EXPECT_EQ(read.ConvMode, 1);
    EXPECT_TRUE(read.HasColor);
    EXPECT_EQ(read.Color, TColor(0x123456));
    // Goes through all the rows to show that the stored text switches on its own box and no other,
    // though many names share parts such as "cb16_" or "_32bit".
    for (const auto& row : UniteRows())
        EXPECT_EQ(UniteSizeHasBox(read.Size, row.BoxName()), row.BoxName() == "cb16_32bit") << row.BoxName().toStdString();

    s.HasColor = false;
    s.Color = clFuchsia;
    WriteUniteSettings(ini, s);
    // Without HasColor an empty value is written and the colour in the settings is ignored. The
    // default "x" tells an empty value from a missing key.
    EXPECT_EQ(ini.ReadString("UniteIcons", "Color", "x"), "");
    s.HasColor = true;
    WriteUniteSettings(ini, s);
    // A colour with a known name is stored by that name, not as a number.
    EXPECT_EQ(ini.ReadString("UniteIcons", "Color", ""), "clFuchsia");
}

} // namespace
} // namespace glint
