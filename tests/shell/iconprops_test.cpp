// The facts of the "Icon Properties" window: formats, sizes, the source's icon count (a DLL built
// by mingw, an icon file, a deleted file), the preview and the proposed file name.
#include "dialogs/model/iconproperties_dialog_model.h"

#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "support/Oracle.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

// Appends a square 32-bit image filled with one ARGB pixel value and returns the image now last in
// the list. PreviewIsCutToThePanel keeps the first reference while it adds a second image, so
// images must stay where they are in memory when the list grows.
TIconImage& Add(TIcon& icon, int side, uint32_t pixel)
{
    TBitmap b(side, side, pf32bit);
    FillBitmap32(b, pixel);
    icon.Images().AddBitmap(b, nullptr);
    return *icon.Images().Get(icon.Images().Count() - 1);
}

TEST(IconProps, FormatAndSizeOfTheIcon)
{
    TIcon icon;
    Add(icon, 16, 0xFFFF0000u);
    // An empty path stands for an icon without a source file. With a single image, Format is that
    // image's own description, "16x16" and so on.
    TIconFacts one = GetIconFacts(icon, QString());
    EXPECT_EQ(one.Format, icon.Images().Get(0)->GetDescription());
    EXPECT_TRUE(one.Format.startsWith(QStringLiteral("16x16")));
    Add(icon, 32, 0xFF00FF00u);
    Add(icon, 48, 0x800000FFu);
    const TIconFacts f = GetIconFacts(icon, QString());
    // From several images on, Format turns into a count and the descriptions move to Frames, in
    // the order the images were added.
    EXPECT_EQ(f.Format, QStringLiteral("3 images"));
    ASSERT_EQ(f.Frames.size(), 3);
    EXPECT_TRUE(f.Frames[2].startsWith(QStringLiteral("48x48")));
    // An ICO file: 6 header bytes, 16 per entry, then each image's data.
    int64_t bytes = 6 + 3 * 16;
    for (int i = 0; i < 3; ++i)
        bytes += icon.Images().Get(i)->Data().size();
    // Three images give 6 + 48 = 54 bytes of header and directory, plus the stored data of each
    // image.
    EXPECT_EQ(f.IconSize, QStringLiteral("%1 bytes").arg(bytes));
    EXPECT_EQ(f.SourceSize, QStringLiteral("Not found"));
    // Without a source the total is empty, not "0"; SourceFiles checks the other half of that
    // rule.
    EXPECT_TRUE(f.TotalIcons.isEmpty());
}

// Each step feeds the next: the PNG becomes r.ico, the resource script embeds r.ico, and the
// linker puts the compiled resources into m.dll. The steps use ASSERT because the later ones have
// nothing to work on if one fails.
TEST(IconProps, SourceFiles)
{
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    ASSERT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                {QStringLiteral("-size"), QStringLiteral("16x16"), QStringLiteral("xc:red"),
                                 QStringLiteral("PNG32:") + d + QStringLiteral("r.png")}, "imagemagick-6.q16"));
    ASSERT_TRUE(test::RunOracle(QStringLiteral("icotool"), {QStringLiteral("-c"), QStringLiteral("-o"),
                                d + QStringLiteral("r.ico"), d + QStringLiteral("r.png")}, "icoutils"));
    // Three icon resources, two numbered and one named, all made from the same picture. The
    // expected "3" therefore counts resources, not distinct pictures. windres finds the bare name
    // r.ico through the -I folder.
    test::WriteWholeFile(d + QStringLiteral("res.rc"), "1 ICON \"r.ico\"\n2 ICON \"r.ico\"\nAPP ICON \"r.ico\"\n");
    test::WriteWholeFile(d + QStringLiteral("m.c"), "int f(void) { return 1; }\n");
    ASSERT_TRUE(test::RunOracle(QStringLiteral("x86_64-w64-mingw32-windres"),
                                {QStringLiteral("-I"), dir.path(), d + QStringLiteral("res.rc"), QStringLiteral("-O"),
                                 QStringLiteral("coff"), QStringLiteral("-o"), d + QStringLiteral("res.o")},
                                "binutils-mingw-w64-x86-64"));
    ASSERT_TRUE(test::RunOracle(QStringLiteral("x86_64-w64-mingw32-gcc"),
                                {QStringLiteral("-shared"), QStringLiteral("-o"), d + QStringLiteral("m.dll"),
                                 d + QStringLiteral("m.c"), d + QStringLiteral("res.o")},
                                "gcc-mingw-w64-x86-64-win32"));
    // The DLL's size depends on the toolchain, so the expected number comes from stat at run time;
    // trimmed() drops the newline it prints.
    QByteArray stat;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%s"),
                                d + QStringLiteral("m.dll")}, "coreutils", &stat));
    test::WriteWholeFile(d + QStringLiteral("notes.txt"), "no icons here");

    TIcon icon;
    Add(icon, 16, 0xFFFF0000u);
    // An existing file without icons must report "0", while a file that is gone reports an empty
    // total. The text in notes.txt is 13 characters long, hence its size.
    struct Case {
        const char* file;
        QString size, total;
    } cases[] = {
        {"m.dll", QString::fromLatin1(stat.trimmed()) + QStringLiteral(" bytes"), QStringLiteral("3")},
        {"r.ico", QStringLiteral("%1 bytes").arg(QFileInfo(d + QStringLiteral("r.ico")).size()), QStringLiteral("1")},
        {"notes.txt", QStringLiteral("13 bytes"), QStringLiteral("0")},
        {"deleted.dll", QStringLiteral("Not found"), QString()},
    };
    for (const Case& c : cases) {
        // The same icon is passed every time, so the differences in the results come from the path
        // alone.
        const TIconFacts f = GetIconFacts(icon, d + QLatin1String(c.file));
        EXPECT_EQ(f.SourceSize, c.size) << c.file;
        EXPECT_EQ(f.TotalIcons, c.total) << c.file;
    }
}

TEST(IconProps, PreviewIsCutToThePanel)
{
    TIcon icon;
    TIconImage& big = Add(icon, 256, 0x80FF0000u);
    TIconImage& small = Add(icon, 48, 0xFF00FF00u);
    TBitmap preview;
    // The 256-pixel image is larger than the panel, so the preview is the panel less 4 pixels each
    // way: 140 - 4 = 136 and 120 - 4 = 116.
    DrawPropertiesPreview(big, clWhite, 140, 120, preview);
    EXPECT_EQ(preview.Width(), 136);
    EXPECT_EQ(preview.Height(), 116);
    // TColor keeps red in the low byte. Alpha 0x80 over white leaves 255 - 128 = 127 (0x7F) in
    // green and blue, and red stays at 0xFF.
    EXPECT_EQ(ReadColor(preview, 10, 10) & 0xFFFFFF, 0x7F7FFFu); // half red over the panel colour
    // Draws into the bitmap that still holds the larger preview: it has to shrink to the image's
    // own 48 pixels, not stay at 136.
    DrawPropertiesPreview(small, clWhite, 140, 120, preview);
    EXPECT_EQ(preview.Width(), 48);
    EXPECT_EQ(ReadColor(preview, 47, 47) & 0xFFFFFF, uint32_t(clLime));
}

TEST(IconProps, ProposedFileNameKeepsTheFolderAndMakesTheNameSafe)
{
    // The last part of the path is replaced and the old extension dropped. In "a/../b" both
    // slashes and both dots become underscores, four in all, so a name can't lead to another
    // folder. A blank name leaves the old path as it was.
    struct Case {
        const char* dialog;
        const char* name;
        const char* proposed;
    } cases[] = {
        {"/home/u/icons/old.ico", "Folder", "/home/u/icons/Folder"},
        {"/home/u/icons/old.ico", "a/../b", "/home/u/icons/a____b"},
        {"/home/u/icons/old.ico", "  ", "/home/u/icons/old.ico"},
        {"", "MAINICON", "MAINICON"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProposeImageFileName(QLatin1String(c.dialog), QLatin1String(c.name)), QLatin1String(c.proposed))
            << c.name;
}

} // namespace
} // namespace glint
