// Mac icons through the main window: an .icns opened and saved as a cursor gets a real hot
// spot, and an icon saved as .icns tells which images the format left out.
#include "MainHarness.h"

#include "dialogs/iconfiledialogs.h"
#include "dialogs/choice_dialogs.h"
#include "iconformats/iconimage.h"
#include "platform/endian.h"
#include "appbase/appexception.h"
#include "support/MainModule.h"
#include "support/Oracle.h"
#include "iconformats/icon_rgba.h"
#include "ui_fmSetCursorHotSpot.h"

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::RunOracle;

class MacIconSaves : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetExceptionHandler([this](const QString& m) { errors << m; });
        SetMessageHandler([this](const QString& m) { messages << m; });
        window.emplace();
    }
    void TearDown() override
    {
        window.reset();
        SetExceptionHandler({});
        SetMessageHandler({});
        EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    }
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // File > Save As with the type list entry of the extension and the name typed.
    void SaveAs(const char* ext, const char* name)
    {
        test::MainModule()->SaveIconDialog->Runner = [this, ext, name](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            for (const QString& f : fd.nameFilters())
                if (f.endsWith(QStringLiteral("(*.%1)").arg(QLatin1String(ext))))
                    fd.selectNameFilter(f);
            fd.selectFile(Path(name));
            return int(QDialog::Accepted);
        };
        window->Trigger("aFileSaveAs");
        test::MainModule()->SaveIconDialog->Runner = {};
    }

    // Pillow's picture for one size of an ICNS file, as straight RGBA.
    QImage PillowSize(const QString& icns, int size)
    {
        const QString png = dir.filePath(QStringLiteral("pillow%1.png").arg(size));
        const QString script = QStringLiteral("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                                              "im.size = (int(sys.argv[2]), int(sys.argv[2]), 1)\n"
                                              "im.convert('RGBA').save(sys.argv[3])\n");
        EXPECT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, icns, QString::number(size), png},
                              "python3-pil"));
        return QImage(png);
    }
    // icns2png's picture of a file holding one colour image.
    QImage Icns2PngOnly(const QString& icns)
    {
        const QString out = dir.filePath(QFileInfo(icns).completeBaseName() + QStringLiteral("-icns2png"));
        QDir().mkpath(out);
        EXPECT_TRUE(RunOracle(QStringLiteral("icns2png"), {QStringLiteral("-x"), QStringLiteral("-o"), out, icns}, "icnsutils"));
        const QStringList found = QDir(out).entryList({QStringLiteral("*.png")});
        EXPECT_EQ(found.size(), 1) << found.join(',').toStdString();
        return found.isEmpty() ? QImage() : QImage(out + u'/' + found.first());
    }
    // Pictures made by Pillow, RGBA, one per name: the colour and the alpha of (x, y).
    void MakePictures(const QString& body)
    {
        const QString script = QStringLiteral("import sys\nfrom PIL import Image\nd = sys.argv[1]\n"
                                              "def make(name, s, f):\n"
                                              "    im = Image.new('RGBA', (s, s))\n"
                                              "    im.putdata([f(x, y) for y in range(s) for x in range(s)])\n"
                                              "    im.save(d + '/' + name)\n") + body;
        ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, dir.path()}, "python3-pil"));
    }

    QTemporaryDir dir;
    std::optional<test::MainWithEditors> window;
    QStringList errors, messages;
};

// png2icns writes the 16-px "is32"; a double-resolution "ic11" (Pillow's PNG) goes in front, so the
// first image carries both Mac marks, as in files Pillow writes.
TEST_F(MacIconSaves, AnIcnsSavedAsCursorGetsHotSpotZeroNotTheMacMarks)
{
    const QString script = QStringLiteral("import sys\nfrom PIL import Image\n"
                                          "for s in (16, 32):\n"
                                          "    Image.new('RGBA', (s, s), (200, 40, s * 4, 255)).save(sys.argv[1] + '/s%d.png' % s)\n");
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, dir.path()}, "python3-pil"));
    ASSERT_TRUE(RunOracle(QStringLiteral("png2icns"), {Path("p.icns"), Path("s16.png")}, "icnsutils"));
    const QByteArray plain = test::ReadWholeFile(Path("p.icns"));
    const QByteArray png = test::ReadWholeFile(Path("s32.png"));
    QByteArray body = QByteArray("ic11") + QByteArray(4, '\0') + png + plain.mid(8);
    PutU32BE(reinterpret_cast<uint8_t*>(body.data()) + 4, uint32_t(png.size() + 8));
    QByteArray file = QByteArray("icns") + QByteArray(4, '\0') + body;
    PutU32BE(reinterpret_cast<uint8_t*>(file.data()) + 4, uint32_t(file.size()));
    test::WriteWholeFile(Path("a.icns"), file);

    TIconEditorWindow* editor = window->Open(Path("a.icns"));
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->Icon().Images().Count(), 2);
    ASSERT_TRUE(editor->Icon().Images().Get(0)->GetIcns2xFlag());

    int proposedX = -1, proposedY = -1;
    test::MainModule()->HotSpotRunner = [&](QDialog& d) {
        auto& form = static_cast<THotSpotDialog&>(d);
        proposedX = form.ui->edX->value();
        proposedY = form.ui->edY->value();
        d.done(QDialog::Accepted);
        return int(QDialog::Accepted);
    };
    SaveAs("cur", "a.cur");
    test::MainModule()->HotSpotRunner = {};
    EXPECT_EQ(proposedX, 0);
    EXPECT_EQ(proposedY, 0);

    // The directory: type 2, then each entry's planes and bit count words are the hot spot.
    const QByteArray cur = test::ReadWholeFile(Path("a.cur"));
    ASSERT_GE(cur.size(), 6 + 2 * 16);
    const auto* p = reinterpret_cast<const uint8_t*>(cur.constData());
    EXPECT_EQ(GetU16LE(p + 2), 2);
    ASSERT_EQ(GetU16LE(p + 4), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(GetU16LE(p + 6 + 16 * i + 4), 0) << "hot spot x of entry " << i;
        EXPECT_EQ(GetU16LE(p + 6 + 16 * i + 6), 0) << "hot spot y of entry " << i;
    }
    QByteArray list;
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), Path("a.cur")}, "icoutils", &list));
    EXPECT_EQ(list.count("--hotspot-x=0 --hotspot-y=0"), 2) << list.toStdString();
}

// icotool's icon of a 24-bit, an 8-bit 256-px and a 20-px image: the first two are written in
// colour (Pillow reads them), the third is left out and the user is told so.
TEST_F(MacIconSaves, SaveAsIcnsWritesDeepAndLargeImagesAndNamesThoseLeftOut)
{
    const QString script = QStringLiteral(
        "import sys\nfrom PIL import Image\n"
        "for s in (32, 256, 20):\n"
        "    im = Image.new('RGBA', (s, s))\n"
        "    im.putdata([(x // 32 * 30 + x % 2, y // 32 * 30, 100, 0 if x < 4 else 255) for y in range(s) for x in range(s)])\n"
        "    im.save(sys.argv[1] + '/c%d.png' % s)\n");
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, dir.path()}, "python3-pil"));
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {QStringLiteral("-c"), QStringLiteral("-o"), Path("c.ico"), QStringLiteral("-b"), QStringLiteral("24"),
                           Path("c32.png"), QStringLiteral("-b"), QStringLiteral("8"), Path("c256.png"),
                           QStringLiteral("-b"), QStringLiteral("32"), Path("c20.png")},
                          "icoutils"));
    TIconEditorWindow* editor = window->Open(Path("c.ico"));
    ASSERT_TRUE(editor);
    SaveAs("icns", "c.icns");
    ASSERT_TRUE(QFileInfo::exists(Path("c.icns")));
    EXPECT_EQ(messages, QStringList{QStringLiteral("These images were left out of c.icns:\n"
                                                   "20x20, 32 bpp: a Mac icon has no image of this size")});

    // Pillow's sizes and pixels: alpha from the masks, colours as drawn.
    QByteArray out;
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"),
                           QStringLiteral("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                                          "print(sorted(im.info['sizes']))\n"
                                          "for s in (32, 256):\n"
                                          "    im.size = (s, s, 1)\n"
                                          "    c = im.convert('RGBA')\n"
                                          "    print(c.getpixel((2, 5)), c.getpixel((7, 5)), c.getpixel((s - 1, s - 1)))\n"),
                           Path("c.icns")},
                          "python3-pil", &out));
    EXPECT_EQ(QString::fromLatin1(out).trimmed(),
              QStringLiteral("[(32, 32, 1), (256, 256, 1)]\n"
                             "(0, 0, 0, 0) (1, 0, 100, 255) (1, 0, 100, 255)\n"
                             "(0, 0, 0, 0) (1, 0, 100, 255) (211, 210, 100, 255)"));
}

// The element types of an ICNS file, read by the container's layout: type, big-endian length.
QStringList ElementTypes(const QByteArray& file)
{
    QStringList types;
    for (qsizetype at = 8; at + 8 <= file.size();) {
        types << QString::fromLatin1(file.mid(at, 4));
        const uint32_t length = GetU32BE(reinterpret_cast<const uint8_t*>(file.constData()) + at + 4);
        if (length < 8)
            break;
        at += length;
    }
    return types;
}

const char* kPixelDiff = "pixels differing from the deepest image";

// Two images of one element kind and size: the deepest is written once, every reader sees it,
// and the other is named as left out. An icon with a 24-bit and a 32-bit image of 32 px (their
// masks differ), and a cursor with a 32-bit and a 1-bit image of 64 px.
TEST_F(MacIconSaves, OneElementPerKindAndSizeFromTheDeepestImage)
{
    MakePictures(QStringLiteral(
        "make('deep32.png', 32, lambda x, y: (0, 180, 40, 0 if y < 5 else min(255, x * 9)))\n"
        "make('true32.png', 32, lambda x, y: (20, 40, 200, 0 if x < 8 else 255))\n"
        "make('deep64.png', 64, lambda x, y: (200, 30 + y, 90, 255 if y >= 32 else x * 4))\n"
        "make('mono64.png', 64, lambda x, y: (0, 0, 0, 0) if x < 32 else ((255,) * 4 if x % 2 else (0, 0, 0, 255)))\n"));
    const QString c = QStringLiteral("-c"), o = QStringLiteral("-o"), b = QStringLiteral("-b");
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {c, o, Path("pair.ico"), b, QStringLiteral("24"), Path("true32.png"), b, QStringLiteral("32"), Path("deep32.png")},
                          "icoutils"));
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {c, QStringLiteral("--cursor"), QStringLiteral("-X"), QStringLiteral("3"), QStringLiteral("-Y"),
                           QStringLiteral("4"), o, Path("pair.cur"), b, QStringLiteral("32"), Path("deep64.png"), b,
                           QStringLiteral("1"), Path("mono64.png")},
                          "icoutils"));
    const struct {
        const char* source;
        const char* target;
        int size;
        const char* deepest;
        QStringList types;
        QString leftOut;
        bool icns2png; // libicns knows no "icp6"
    } cases[] = {
        {"pair.ico", "pair.icns", 32, "deep32.png", {"il32", "l8mk"},
         "These images were left out of pair.icns:\n32x32, True Color: a Mac icon holds one image of this kind and size: "
         "the 32x32, 32 bpp image is written", true},
        {"pair.cur", "cursor.icns", 64, "deep64.png", {"icp6"},
         "These images were left out of cursor.icns:\n64x64, 2 colors: a Mac icon holds one image of this kind and size: "
         "the 64x64, 32 bpp image is written", false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.source);
        messages.clear();
        ASSERT_TRUE(window->Open(Path(t.source)));
        SaveAs("icns", t.target);
        EXPECT_EQ(messages, QStringList{t.leftOut});
        const QString icns = Path(t.target);
        EXPECT_EQ(ElementTypes(test::ReadWholeFile(icns)), t.types);

        const QImage deepest(Path(t.deepest));
        ASSERT_FALSE(deepest.isNull());
        QString first;
        EXPECT_EQ(test::CountRgbaDifferences(PillowSize(icns, t.size), deepest, &first), 0) << "Pillow " << kPixelDiff << first.toStdString();
        if (t.icns2png)
            EXPECT_EQ(test::CountRgbaDifferences(Icns2PngOnly(icns), deepest, &first), 0) << "icns2png " << kPixelDiff << first.toStdString();

        window->Trigger("aFileClose");
        TIconEditorWindow* reopened = window->Open(icns);
        ASSERT_TRUE(reopened);
        ASSERT_EQ(reopened->Icon().Images().Count(), 1) << test::ReadWholeFile(icns).toHex().toStdString();
        EXPECT_EQ(test::CountRgbaDifferences(test::RgbaOf(*reopened->Icon().Images()[0]), deepest, &first), 0)
            << "File > Open " << kPixelDiff << first.toStdString();
    }
}

// An icon none of whose images a Mac icon holds: the save is refused with the reason, and the
// file already under that name is left as it was.
TEST_F(MacIconSaves, SaveAsIcnsOfNoImageItHoldsIsRefusedAndKeepsTheOldFile)
{
    MakePictures(QStringLiteral("make('c20.png', 20, lambda x, y: (x * 10, y * 10, 100, 255))\n"
                                "make('c24.png', 24, lambda x, y: (x * 10, 50, y * 10, 255))\n"));
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {QStringLiteral("-c"), QStringLiteral("-o"), Path("odd.ico"), Path("c20.png"), Path("c24.png")},
                          "icoutils"));
    const QByteArray old("an older file of the user's");
    test::WriteWholeFile(Path("odd.icns"), old);
    ASSERT_TRUE(window->Open(Path("odd.ico")));
    SaveAs("icns", "odd.icns");
    EXPECT_EQ(errors, QStringList{QStringLiteral("odd.icns was not written: a Mac icon can hold none of these images:\n"
                                                 "20x20, True Color: a Mac icon has no image of this size\n"
                                                 "24x24, True Color: a Mac icon has no image of this size")})
        << errors.join(u'|').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(',').toStdString();
    EXPECT_EQ(test::ReadWholeFile(Path("odd.icns")), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("icns")), QStringList{QStringLiteral("odd.icns")});
    errors.clear();
}

} // namespace
} // namespace glint
