// Mac icons through the main window: an .icns opened and saved as a cursor gets a real hot
// spot, and an icon saved as .icns tells which images the format left out.
#include "MainHarness.h"

#include "dialogs/icodlg.h"
#include "dialogs/smalldialogs.h"
#include "iconformats/subIcon.h"
#include "platform/Endian.h"
#include "appbase/AppException.h"
#include "support/MainModule.h"
#include "support/Oracle.h"
#include "ui_fmSetCursorHotSpot.h"

#include <QFileDialog>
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

    TfmIconOrAni* editor = window->Open(Path("a.icns"));
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->Icon().Images().Count(), 2);
    ASSERT_TRUE(editor->Icon().Images().Get(0)->GetIcns2xFlag());

    int proposedX = -1, proposedY = -1;
    test::MainModule()->HotSpotRunner = [&](QDialog& d) {
        auto& form = static_cast<TfmSetCursorHotSpot&>(d);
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
    TfmIconOrAni* editor = window->Open(Path("c.ico"));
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

} // namespace
} // namespace glint
