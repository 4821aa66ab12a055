// The folder export writes, for every format and every image depth, exactly the bytes pinned in
// tests/data/export-files (written once by the export as it was, each read by ImageMagick or
// Pillow). A missing golden folder fails; GLINT_UPDATE_GOLDEN=1 writes them anew.
#include "libraries/model/library_export.h"

#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "appbase/model/settings.h"
#include "support/Golden.h"
#include "support/Oracle.h"
#include "support/ProgramSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace glint {
namespace {

const QString kGoldens = QStringLiteral(GLINT_SOURCE_DIR "/tests/data/export-files");

// Every pixel its own colour; a transparent frame; at 32 bits a half-transparent row.
void AddImage(TIcon& icon, int side, int bits)
{
    TBitmap b(side, side, pf32bit), mask(side, side, pf1bit);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool inside = x > 0 && y > 0 && x < side - 1 && y < side - 1;
            const uint32_t alpha = !inside ? 0 : y == 2 ? 0x80 : 0xFF;
            const uint32_t rgb = uint32_t(x * 255 / side) << 16 | uint32_t(y * 255 / side) << 8 | uint32_t((x + y) * 7 & 0xFF);
            PutStored(b.ScanLine(y), x, pf32bit, inside ? alpha << 24 | rgb : 0);
            WriteColor(mask, x, y, inside ? clBlack : clWhite);
        }
    if (bits == 32) {
        icon.Images().AddBitmap(b, &mask, 0);
    } else {
        TBitmap c(side, side, bits == 1 ? pf1bit : bits == 4 ? pf4bit : bits == 8 ? pf8bit : pf24bit);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                WriteColor(c, x, y, ReadColor(b, x, y));
        icon.Images().AddBitmap(c, &mask, 0);
    }
    TIconImage& added = *icon.Images()[icon.Images().Count() - 1];
    added.HotSpotX = int16_t(side / 4);
    added.HotSpotY = int16_t(side / 2);
}

struct Img {
    int Side, Bits;
};

// One item per depth, one held as PNG data the way a library reads it, and one of many images
// out of order (sorted for icon files, several of one size for the names).
void BuildItems(TIconList& items, bool cursors, const QString& scratch)
{
    auto make = [cursors]() -> std::unique_ptr<TIcon> {
        if (cursors)
            return std::make_unique<TAdvancedCursor>();
        return std::make_unique<TIcon>();
    };
    const struct {
        const char* Name;
        std::vector<Img> Images;
    } plain[] = {{"d1", {{16, 1}}},   {"d4", {{16, 4}}},   {"d8", {{16, 8}}},
                 {"d24", {{16, 24}}}, {"d32", {{16, 32}}}, {"all", {{16, 8}, {16, 32}, {16, 1}, {32, 24}, {16, 4}}}};
    for (const auto& p : plain) {
        auto icon = make();
        for (const Img& i : p.Images)
            AddImage(*icon, i.Side, i.Bits);
        icon->Selected = true;
        items.AddIcon(QString::fromLatin1(p.Name), std::move(icon));
    }
    TIcon source;
    AddImage(source, 32, 32);
    source.Images()[0]->Packed = true;
    const QString file = scratch + QStringLiteral("/png-source.ico");
    source.SaveToFile(file);
    TIconImage::TDeferUnpacking lazy;
    auto icon = make();
    ASSERT_TRUE(icon->LoadFromFile(file));
    ASSERT_TRUE(icon->Images()[0]->Packed);
    EXPECT_TRUE(icon->Images()[0]->UnpackDeferred());
    icon->Images()[0]->HotSpotX = 8;
    icon->Images()[0]->HotSpotY = 16;
    icon->Selected = true;
    items.AddIcon(QStringLiteral("dpng"), std::move(icon));
}

class ExportFiles : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        test::AppSettings() = TGeneralSettings();
        // A background of its own per depth, so a file drawn over the wrong one differs.
        test::AppSettings().Colors.Back1bpp = 0x40C020;
        test::AppSettings().Colors.Back4bpp = 0x2040C0;
        test::AppSettings().Colors.Back8bpp = 0xC02040;
    }
};

// Each written file equals its golden, and the goldens are exactly the files written.
void ExpectGoldenFolder(const QString& written, const QString& golden)
{
    const QStringList names = QDir(written).entryList(QDir::Files, QDir::Name);
    if (test::UpdatingGoldens()) {
        QDir(golden).removeRecursively();
        QDir().mkpath(golden);
        for (const QString& n : names)
            ASSERT_TRUE(QFile::copy(written + u'/' + n, golden + u'/' + n)) << n.toStdString();
        return;
    }
    ASSERT_TRUE(QDir(golden).exists()) << "missing golden folder " << golden.toStdString()
                                       << " (write it with GLINT_UPDATE_GOLDEN=1)";
    EXPECT_EQ(names, QDir(golden).entryList(QDir::Files, QDir::Name));
    for (const QString& n : names)
        EXPECT_TRUE(test::ReadWholeFile(written + u'/' + n) == test::ReadWholeFile(golden + u'/' + n))
            << n.toStdString() << " differs from its golden";
}

// The goldens are pictures other readers take: ImageMagick, or icns2png for the Mac icons.
void ExpectOthersRead(const QString& folder, const QString& format)
{
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    if (format == u"rc" || names.isEmpty())
        return;
    for (const QString& n : names) {
        SCOPED_TRACE(n.toStdString());
        const QString path = folder + u'/' + n;
        QByteArray out;
        if (format == u"icns") {
            EXPECT_TRUE(test::RunOracle(QStringLiteral("icns2png"), {QStringLiteral("-l"), path}, "icnsutils", &out));
            EXPECT_TRUE(out.contains("16x16") || out.contains("32x32")) << out.toStdString();
            continue;
        }
        EXPECT_TRUE(test::RunOracle(QStringLiteral("identify-im6.q16"), {QStringLiteral("-format"), QStringLiteral("%w %h\n"),
                                                                         format.toUpper() + u':' + path},
                                    "imagemagick", &out));
        EXPECT_FALSE(out.trimmed().isEmpty());
    }
}

TEST_P(ExportFiles, EveryFormatAndDepthWritesTheSameBytes)
{
    const bool cursors = GetParam();
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    TIconList items;
    BuildItems(items, cursors, scratch.path());
    ASSERT_EQ(items.Count(), 7);
    // Cursor libraries write cursors, hot spots and Mac icons their own way; the other formats
    // as icon libraries do, of which two stand for them.
    const std::vector<const char*> formats =
        cursors ? std::vector<const char*>{"ico", "icns", "cur", "png", "xbm"}
                : std::vector<const char*>{"ico", "icns", "cur", "psd", "rc", "bmp", "wbmp", "jpg", "gif", "png", "xpm", "xbm", "tif"};
    for (const char* format : formats) {
        SCOPED_TRACE(format);
        const QString out = scratch.path() + u'/' + QLatin1String(format);
        ASSERT_TRUE(QDir().mkpath(out));
        TExportSettings s;
        s.Colors = test::AppSettings().Colors;
        s.Format = QString::fromLatin1(format);
        s.Folder = out + u'/';
        s.UseResolution = true;
        s.AppendDepth = true;
        // The icon library's hot spot for cursors: x 3, y 5.
        const TExportRun run = ExportLibraryItems(items, cursors, s, 3u | 5u << 16, {});
        EXPECT_EQ(run.Processed, 7);
        EXPECT_TRUE(run.Fatal.isEmpty()) << run.Fatal.toStdString();
        if (cursors && s.Format == u"icns") {
            // Mac icons hold no cursors: the items count, nothing is written.
            EXPECT_EQ(run.Saved, 0);
            EXPECT_TRUE(QDir(out).isEmpty());
            continue;
        }
        const QString golden = kGoldens + (cursors ? QStringLiteral("/cursors/") : QStringLiteral("/icons/")) + QLatin1String(format);
        ExpectGoldenFolder(out, golden);
        ExpectOthersRead(golden, s.Format);
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, ExportFiles, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Cursors" : "Icons"; });

} // namespace
} // namespace glint
