// Palette images saved through File > Save As keep every colour: an 8-bit icon whose palette is
// full of close colours, with a transparent pixel, written as PNG, BMP and GIF, and an animated
// GIF of 255 colours and transparency written as GIF again. A palette PNG image with partial
// alpha in an icon opens as a 32-bit image and keeps that alpha. A palette PNG of 256 entries
// without black and with a transparent one opens through File > Open with every colour, and an
// 8-bit icon whose masked pixels are not black is repaired without merging a colour it need
// not. Fixtures are made by Pillow, the files written are read back by Pillow.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/MainWindowTest.h"

#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "dialogs/iconfiledialogs.h"
#include "iconformats/icon.h"
#include "iconformats/icon_rgba.h"
#include "iconformats/iconimage.h"
#include "platform/endian.h"
#include "support/MainModule.h"
#include "support/Oracle.h"
#include "support/ProgramSettings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace glint {
namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// A 32 x 32 8-bit icon (Pillow's DIB with an AND mask of our own): black under the masked pixel
// (5, 7) and 255 close colours, one level apart. "full": black shows in opaque pixels too, so
// every entry is in use; "spare": the masked pixel alone is black.
const char* kIconScript =
    "import sys, io, struct\nfrom PIL import Image\n"
    "kind, out = sys.argv[1], sys.argv[2]\n"
    "im = Image.new('P', (32, 32))\n"
    "im.putpalette([0, 0, 0] + [c for i in range(1, 256) for c in (40 + i // 2, 40 + i // 2, 52 + i // 2 + i % 2)])\n"
    "if kind == 'full': px = [(y * 32 + x) % 256 for y in range(32) for x in range(32)]\n"
    "else: px = [1 + (y * 32 + x) % 255 for y in range(32) for x in range(32)]\n"
    "px[7 * 32 + 5] = 0\n"
    "im.putdata(px)\n"
    "b = io.BytesIO(); im.save(b, 'DIB'); dib = bytearray(b.getvalue())\n"
    "assert struct.unpack_from('<I', dib, 0)[0] == 40 and dib[14] == 8\n"
    "struct.pack_into('<i', dib, 8, 64)\n"
    "mask = bytearray(4 * 32); mask[4 * (31 - 7)] = 0x80 >> 5\n"
    "data = bytes(dib) + bytes(mask)\n"
    "open(out, 'wb').write(struct.pack('<3H4B2H2I', 0, 1, 1, 32, 32, 0, 0, 1, 8, len(data), 22) + data)\n";

// Two 32 x 32 frames, each of 255 close colours and six transparent pixels (entry 255).
const char* kAnimationScript =
    "import sys\nfrom PIL import Image\nframes = []\n"
    "for f in range(2):\n"
    "    im = Image.new('P', (32, 32))\n"
    "    im.putpalette([c for i in range(256) for c in (30 + i // 2 + 9 * f, 60 + i // 2, 40 + i // 2 + i % 2)])\n"
    "    px = [(y * 32 + x + 7 * f) % 255 for y in range(32) for x in range(32)]\n"
    "    for k in range(6): px[(3 + k) * 32 + 4 + f] = 255\n"
    "    im.putdata(px)\n"
    "    frames.append(im)\n"
    "frames[0].save(sys.argv[1], save_all=True, append_images=frames[1:], transparency=255, disposal=2,"
    " duration=100, loop=0, optimize=False)\n";

// A 48 x 48 palette PNG of 64 colours whose tRNS gives alpha 0, 255 and values between (Pillow's
// writer), alone in an icon whose entry names the bit count given; argv[3] gets Pillow's RGBA of it.
const char* kSoftPaletteScript =
    "import sys, io, struct\nfrom PIL import Image\n"
    "im = Image.new('P', (48, 48))\n"
    "im.putpalette([c for i in range(64) for c in (i * 4, 255 - i * 3, (i * 37) & 255)])\n"
    "im.putdata([(x // 6) * 8 + (y // 6) for y in range(48) for x in range(48)])\n"
    "alpha = bytes(255 if i % 4 == 0 else 0 if i % 4 == 1 else (i * 19) % 254 + 1 for i in range(64))\n"
    "b = io.BytesIO(); im.save(b, 'PNG', transparency=alpha); png = b.getvalue()\n"
    "assert png[25] == 3 and b'tRNS' in png\n"
    "open(sys.argv[1], 'wb').write(struct.pack('<3H4B2H2I', 0, 1, 1, 48, 48, 0, 0, 1, int(sys.argv[2]), len(png), 22)"
    " + png)\n"
    "Image.open(io.BytesIO(png)).convert('RGBA').save(sys.argv[3])\n";

// What Pillow reads of a picture: its mode and each frame's RGBA bytes.
struct TPillowRead {
    QString mode;
    std::vector<QImage> frames;
};

TPillowRead ReadWithPillow(const QString& path)
{
    static const char* script = "import sys, json\nfrom PIL import Image\n"
                                "im = Image.open(sys.argv[1]); mode = im.mode; frames = []\n"
                                "for i in range(getattr(im, 'n_frames', 1)):\n"
                                "    im.seek(i); frames.append(im.convert('RGBA').tobytes().hex())\n"
                                "print(json.dumps({'mode': mode, 'size': im.size, 'frames': frames}))\n";
    QByteArray out;
    TPillowRead read;
    if (!test::RunOracle(kPython, {"-c", script, path}, "python3-pil", &out))
        return read;
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    read.mode = o.value("mode").toString();
    const int w = o.value("size").toArray().at(0).toInt(), h = o.value("size").toArray().at(1).toInt();
    for (const QJsonValue& frame : o.value("frames").toArray()) {
        const QByteArray rgba = QByteArray::fromHex(frame.toString().toLatin1());
        QImage image(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto* p = reinterpret_cast<const uint8_t*>(rgba.constData()) + 4 * (size_t(y) * size_t(w) + size_t(x));
                image.setPixel(x, y, qRgba(p[0], p[1], p[2], p[3]));
            }
        read.frames.push_back(image);
    }
    return read;
}

QSet<QRgb> OpaqueColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y));
    return colours;
}

class PaletteSaves : public test::MainWindowTest {
protected:
    // File > Open of the file, picked in the open dialog; the editor it opened.
    TIconEditorWindow* OpenThroughTheMenu(const QString& path)
    {
        test::MainModule()->OpenIconDialog->Runner = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.setDirectory(QFileInfo(path).path());
            fd.selectFile(QFileInfo(path).fileName());
            return int(QDialog::Accepted);
        };
        window->TriggerEnabled("aFileOpen");
        test::MainModule()->OpenIconDialog->Runner = {};
        return window->Active();
    }
    QString Make(const char* script, const QStringList& args)
    {
        const QString path = args.last();
        EXPECT_TRUE(test::RunOracle(kPython, QStringList{"-c", QLatin1String(script)} + args, "python3-pil"));
        return path;
    }

};

// Entries of the icon save dialog's type list, counted from 0.
enum TIconSaveType { kPng = 0, kBmp = 2, kGif = 6 };

struct TPaletteCase {
    const char* kind;  // the icon script's kind
    TIconSaveType type;
    const char* ext;
    // Pillow's mode of the file written: the palette kept where it has room for the transparency
    // (or the background), a deeper form where it has none.
    const char* mode;
};

// Every colour comes back: transparent where the mask was (PNG, GIF), the depth's background
// there (BMP). A GIF of 256 colours and transparency merges one colour into its nearest, nothing
// else.
TEST_F(PaletteSaves, AnIconWithAFullPaletteAndTransparencyKeepsEveryColour)
{
    const TPaletteCase cases[] = {
        {"spare", kPng, "png", "P"}, {"full", kPng, "png", "RGBA"}, {"spare", kBmp, "bmp", "P"},
        {"full", kBmp, "bmp", "RGB"}, {"spare", kGif, "gif", "P"},  {"full", kGif, "gif", "P"},
    };
    const QRgb background = qRgb(test::AppSettings().Colors.BackOfDepth(8) & 0xFF, test::AppSettings().Colors.BackOfDepth(8) >> 8 & 0xFF,
                                 test::AppSettings().Colors.BackOfDepth(8) >> 16 & 0xFF);
    for (const TPaletteCase& c : cases) {
        const QString name = QStringLiteral("%1-%2").arg(QLatin1String(c.kind), QLatin1String(c.ext));
        SCOPED_TRACE(name.toStdString());
        const QString ico = Make(kIconScript, {QLatin1String(c.kind), dir.filePath(name + ".ico")});
        const std::vector<QImage> truth = ReadWithPillow(ico).frames;
        ASSERT_EQ(truth.size(), 1u);
        const bool full = QLatin1String(c.kind) == u"full";
        ASSERT_EQ(OpaqueColours(truth[0]).size(), full ? 256 : 255);
        ASSERT_EQ(qAlpha(truth[0].pixel(5, 7)), 0);

        TIconEditorWindow* editor = window->Open(ico);
        ASSERT_TRUE(editor) << errors.join(u'\n').toStdString();
        ASSERT_EQ(editor->Icon().Images()[0]->GetBitsPerPixel(), 8);
        const TPillowRead written = ReadWithPillow(SaveAs(test::MainModule()->SaveIconDialog, c.type, name, c.ext));
        window->Active()->SetModified(false);
        window->Trigger("aFileClose");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(written.frames.size(), 1u);
        EXPECT_EQ(written.mode.toStdString(), c.mode);

        QImage expected = truth[0];
        if (c.type == kBmp)
            expected.setPixel(5, 7, background);
        const QImage& got = written.frames[0];
        ASSERT_EQ(got.size(), expected.size());
        QSet<QRgb> changedFrom;
        int changed = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QRgb e = expected.pixel(x, y), g = got.pixel(x, y);
                if (qAlpha(e) == 0 ? qAlpha(g) == 0 : e == g)
                    continue;
                ++changed;
                changedFrom.insert(e);
                EXPECT_EQ(qAlpha(g), 255) << x << "," << y;
                for (int shift : {0, 8, 16})
                    EXPECT_LE(std::abs(int(e >> shift & 0xFF) - int(g >> shift & 0xFF)), 1) << x << "," << y;
            }
        if (full && c.type == kGif) {
            // 256 colours and transparency: the pixels of one colour take its nearest.
            EXPECT_EQ(changedFrom.size(), 1);
            EXPECT_EQ(OpaqueColours(got).size(), 255);
        } else {
            EXPECT_EQ(changed, 0);
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// A 32-bit icon of 255 colours, neither black nor white among them, with transparent pixels
// (Pillow's icon writer): saved as GIF, every colour stays.
TEST_F(PaletteSaves, ADeepIconOf255ColoursAndTransparencyKeepsEveryColourAsGif)
{
    static const char* script =
        "import sys\nfrom PIL import Image\n"
        "im = Image.new('RGBA', (32, 32))\n"
        "px = [(60 + i % 255 // 3, 70 + i % 255 // 5, 80 + i % 255 % 7 * 9, 255) for i in range(1024)]\n"
        "for k in range(9): px[40 + 33 * k] = (0, 0, 0, 0)\n"
        "im.putdata(px)\n"
        "assert len(set(p for p in px if p[3])) == 255\n"
        "im.save(sys.argv[1], sizes=[(32, 32)])\n";
    const QString ico = Make(script, {dir.filePath(QStringLiteral("deep.ico"))});
    const std::vector<QImage> truth = ReadWithPillow(ico).frames;
    ASSERT_EQ(truth.size(), 1u);
    ASSERT_EQ(OpaqueColours(truth[0]).size(), 255);

    TIconEditorWindow* editor = window->Open(ico);
    ASSERT_TRUE(editor) << errors.join(u'\n').toStdString();
    ASSERT_EQ(editor->Icon().Images()[0]->GetBitsPerPixel(), 32);
    const TPillowRead written = ReadWithPillow(SaveAs(test::MainModule()->SaveIconDialog, kGif, "deep", "gif"));
    ASSERT_EQ(written.frames.size(), 1u);
    QString first;
    EXPECT_EQ(test::CountRgbaDifferences(written.frames[0], truth[0], &first), 0) << first.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// An animated GIF whose frames hold 255 colours and transparency opens as an animation; saved as
// GIF, every frame has its 255 colours and its transparent pixels again.
TEST_F(PaletteSaves, AnAnimatedGifOf255ColoursAndTransparencyKeepsEveryFrame)
{
    const QString gif = Make(kAnimationScript, {dir.filePath(QStringLiteral("anim.gif"))});
    const std::vector<QImage> truth = ReadWithPillow(gif).frames;
    ASSERT_EQ(truth.size(), 2u);
    for (const QImage& frame : truth)
        ASSERT_EQ(OpaqueColours(frame).size(), 255);

    TIconEditorWindow* editor = window->Open(gif);
    ASSERT_TRUE(editor) << errors.join(u'\n').toStdString();
    ASSERT_EQ(editor->Icon().Images().Count(), 2);
    for (int i = 0; i < 2; ++i) {
        QString first;
        EXPECT_EQ(editor->Icon().Images()[i]->GetBitsPerPixel(), 8);
        ASSERT_EQ(test::CountRgbaDifferences(test::RgbaOf(*editor->Icon().Images()[i]), truth[size_t(i)], &first), 0)
            << i << " " << first.toStdString();
    }
    // The animation's save dialog: Animated Cursor, Animated GIF, ...
    const TPillowRead written = ReadWithPillow(SaveAs(test::MainModule()->SaveAnimationDialog, 1, "again", "gif"));
    ASSERT_EQ(written.frames.size(), 2u);
    for (size_t i = 0; i < truth.size(); ++i) {
        SCOPED_TRACE(i);
        QString first;
        EXPECT_EQ(test::CountRgbaDifferences(written.frames[i], truth[i], &first), 0) << first.toStdString();
        EXPECT_EQ(OpaqueColours(written.frames[i]).size(), 255);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The data of the first image of an icon file, as its directory places it.
QByteArray FirstImageData(const QByteArray& ico)
{
    if (ico.size() < 22)
        return {};
    const auto* p = reinterpret_cast<const uint8_t*>(ico.constData());
    const uint32_t size = GetU32LE(p + 14), offset = GetU32LE(p + 18);
    return offset + uint64_t(size) <= uint64_t(ico.size()) ? ico.mid(offset, size) : QByteArray();
}

// Entries of the icon save dialog's type list for the stored-bytes saves and TGA.
enum TMoreSaveTypes { kIco = 1, kTga = 9, kProject = 13 };

// A palette PNG image whose pixels have partial alpha is a 32-bit image in the editor, whatever
// bit count the directory names: the canvas holds its alpha, and Save As TGA writes it. ICO,
// project and PNG saves keep the PNG bytes as they were stored.
TEST_F(PaletteSaves, APalettePngImageWithPartialAlphaKeepsItsAlpha)
{
    for (const int bitCount : {8, 32}) {
        SCOPED_TRACE(bitCount);
        const QString name = QStringLiteral("soft%1").arg(bitCount);
        const QString truthFile = dir.filePath(name + "-truth.png");
        const QString ico = dir.filePath(name + ".ico");
        Make(kSoftPaletteScript, {ico, QString::number(bitCount), truthFile});
        const QImage truth = QImage(truthFile).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(truth.size(), QSize(48, 48));
        const QByteArray stored = FirstImageData(test::ReadWholeFile(ico));
        ASSERT_TRUE(stored.startsWith("\x89PNG"));

        TIconEditorWindow* editor = window->Open(ico);
        ASSERT_TRUE(editor) << errors.join(u'\n').toStdString();
        const TIconImage& image = *editor->Icon().Images()[0];
        EXPECT_EQ(image.GetBitsPerPixel(), 32);
        QString first;
        EXPECT_EQ(test::CountRgbaDifferences(test::RgbaOf(image), truth, &first), 0) << first.toStdString();
        const TBitmap* canvas = editor->Canvas().Box().Image();
        ASSERT_TRUE(canvas);
        ASSERT_EQ(canvas->PixelFormat(), pf32bit);
        int alphaDiffers = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                alphaDiffers += canvas->ScanLine(y)[4 * x + 3] != qAlpha(truth.pixel(x, y));
        EXPECT_EQ(alphaDiffers, 0);

        const TPillowRead tga = ReadWithPillow(SaveAs(test::MainModule()->SaveIconDialog, kTga, name, "tga"));
        ASSERT_EQ(tga.frames.size(), 1u);
        EXPECT_EQ(test::CountRgbaDifferences(tga.frames[0], truth, &first), 0) << first.toStdString();
        const QString icoAgain = SaveAs(test::MainModule()->SaveIconDialog, kIco, name + "-again", "ico");
        EXPECT_EQ(FirstImageData(test::ReadWholeFile(icoAgain)), stored);
        const QString project = SaveAs(test::MainModule()->SaveIconDialog, kProject, name, "icpr");
        EXPECT_TRUE(test::ReadWholeFile(project).contains(stored));
        const QString png = SaveAs(test::MainModule()->SaveIconDialog, kPng, name, "png");
        EXPECT_EQ(test::ReadWholeFile(png), stored);
        window->Active()->SetModified(false);
        window->Trigger("aFileClose");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// What File > Open and the saves did to a picture's shown pixels: how many differ from the truth
// and which colours they had.
struct TChanges {
    int pixels = 0;
    QSet<QRgb> from;
    QString first;
};

TChanges ShownChanges(const QImage& got, const QImage& truth)
{
    TChanges c;
    if (got.size() != truth.size()) {
        c.pixels = -1;
        return c;
    }
    for (int y = 0; y < truth.height(); ++y)
        for (int x = 0; x < truth.width(); ++x) {
            const QRgb e = truth.pixel(x, y), g = got.pixel(x, y);
            if (qAlpha(e) == 0 ? qAlpha(g) == 0 : e == g)
                continue;
            if (c.pixels++ == 0)
                c.first = QString::asprintf("(%d,%d) %08X became %08X", x, y, e, g);
            c.from.insert(e);
        }
    return c;
}

// A 48 x 48 palette PNG (Pillow's writer) of 256 entries: 255 close colours, none black, one
// level apart, and a magenta entry that tRNS makes transparent, shown by 48 pixels.
const char* kNoBlackPngScript =
    "import sys\nfrom PIL import Image\n"
    "im = Image.new('P', (48, 48))\n"
    "im.putpalette([c for i in range(255) for c in (40 + i // 2, 40 + i // 2, 52 + i // 2 + i % 2)] + [255, 0, 255])\n"
    "px = [(y * 48 + x) % 255 for y in range(48) for x in range(48)]\n"
    "for k in range(48): px[k * 48 + (k * 7) % 48] = 255\n"
    "im.putdata(px)\n"
    "im.save(sys.argv[1], transparency=255)\n"
    "png = open(sys.argv[1], 'rb').read()\n"
    "assert png[25] == 3 and len(Image.open(sys.argv[1]).getpalette()) == 768\n";

// A palette PNG whose 256 entries hold no black and one of which is transparent opens through
// File > Open with every shown colour it has, and ICO and PNG saves of it keep them: the Pillow
// picture, and the same picture as our own Save As PNG writes it.
TEST_F(PaletteSaves, APalettePngWithoutBlackOpensWithEveryColour)
{
    const QString pillowPng = Make(kNoBlackPngScript, {dir.filePath(QStringLiteral("noblack.png"))});
    // Our own Save As PNG of an icon of 255 close colours and transparency.
    const QString spare = Make(kIconScript, {QStringLiteral("spare"), dir.filePath(QStringLiteral("spare.ico"))});
    ASSERT_TRUE(window->Open(spare)) << errors.join(u'\n').toStdString();
    const QString ownPng = SaveAs(test::MainModule()->SaveIconDialog, kPng, QStringLiteral("own"), "png");
    window->Active()->SetModified(false);
    window->Trigger("aFileClose");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    for (const QString& png : {pillowPng, ownPng}) {
        const QString name = QFileInfo(png).completeBaseName();
        SCOPED_TRACE(name.toStdString());
        const TPillowRead truth = ReadWithPillow(png);
        ASSERT_EQ(truth.mode.toStdString(), "P");
        ASSERT_EQ(truth.frames.size(), 1u);
        ASSERT_EQ(OpaqueColours(truth.frames[0]).size(), 255);

        TIconEditorWindow* editor = OpenThroughTheMenu(png);
        ASSERT_TRUE(editor) << errors.join(u'\n').toStdString();
        ASSERT_EQ(editor->Icon().Images().Count(), 1);
        EXPECT_EQ(editor->Icon().Images()[0]->GetBitsPerPixel(), 8);
        const TChanges opened = ShownChanges(test::RgbaOf(*editor->Icon().Images()[0]), truth.frames[0]);
        EXPECT_EQ(opened.pixels, 0) << opened.first.toStdString() << ", colours changed: " << opened.from.size();

        for (const auto& [type, ext] : {std::pair{int(kIco), "ico"}, std::pair{int(kPng), "png"}}) {
            const TPillowRead written =
                ReadWithPillow(SaveAs(test::MainModule()->SaveIconDialog, type, name + "-again", ext));
            ASSERT_EQ(written.frames.size(), 1u) << ext;
            const TChanges saved = ShownChanges(written.frames[0], truth.frames[0]);
            EXPECT_EQ(saved.pixels, 0) << ext << " " << saved.first.toStdString();
            EXPECT_EQ(OpaqueColours(written.frames[0]).size(), 255) << ext;
        }
        window->Active()->SetModified(false);
        window->Trigger("aFileClose");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// A 32 x 32 8-bit icon (Pillow's DIB with an AND mask of our own) without black: entries 0 to 254
// close colours one level apart, entry 255 dark red. Three masked pixels hold entry 7, not black.
// "spare": no pixel uses entry 255; "full": every entry shows.
const char* kRepairIconScript =
    "import sys, io, struct\nfrom PIL import Image\n"
    "kind, out = sys.argv[1], sys.argv[2]\n"
    "im = Image.new('P', (32, 32))\n"
    "im.putpalette([c for i in range(255) for c in (40 + i // 2, 40 + i // 2, 52 + i // 2 + i % 2)] + [150, 20, 20])\n"
    "px = [(y * 32 + x) % (255 if kind == 'spare' else 256) for y in range(32) for x in range(32)]\n"
    "masked = [(5, 7), (6, 7), (20, 3)]\n"
    "for x, y in masked: px[y * 32 + x] = 7\n"
    "im.putdata(px)\n"
    "b = io.BytesIO(); im.save(b, 'DIB'); dib = bytearray(b.getvalue())\n"
    "assert struct.unpack_from('<I', dib, 0)[0] == 40 and dib[14] == 8\n"
    "struct.pack_into('<i', dib, 8, 64)\n"
    "mask = bytearray(4 * 32)\n"
    "for x, y in masked: mask[4 * (31 - y) + x // 8] |= 0x80 >> (x % 8)\n"
    "data = bytes(dib) + bytes(mask)\n"
    "open(out, 'wb').write(struct.pack('<3H4B2H2I', 0, 1, 1, 32, 32, 0, 0, 1, 8, len(data), 22) + data)\n";

// File > Open of an 8-bit icon whose masked pixels are not black asks "Icon contains wrong
// transparency data. Fix it?"; the answer Yes gives the masked pixels black in an entry
// no shown pixel needs, and the saved icon shows every colour it had. Where all 256 entries show,
// the pixels of one colour take its closest, nothing more.
TEST_F(PaletteSaves, RepairingTransparencyKeepsTheColoursItNeedNotMerge)
{
    for (const char* kind : {"spare", "full"}) {
        SCOPED_TRACE(kind);
        const bool full = QLatin1String(kind) == u"full";
        const QString ico = Make(kRepairIconScript, {QLatin1String(kind), dir.filePath(QString::fromLatin1(kind) + ".ico")});
        const TPillowRead truth = ReadWithPillow(ico);
        ASSERT_EQ(truth.frames.size(), 1u);
        ASSERT_EQ(OpaqueColours(truth.frames[0]).size(), full ? 256 : 255);
        ASSERT_EQ(qAlpha(truth.frames[0].pixel(5, 7)), 0);

        // The question runs its own loop: answered from inside it, as the user answers it.
        QString asked;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (box->objectName() != QLatin1String("RepairQuestion")) {
                errors << box->text();
                box->reject();
                return;
            }
            asked = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        answer.start(20);
        TIconEditorWindow* editor = OpenThroughTheMenu(ico);
        answer.stop();
        EXPECT_EQ(asked.toStdString(), "Icon contains wrong transparency data. Fix it?");
        ASSERT_TRUE(editor) << errors.join(u'\n').toStdString();
        ASSERT_EQ(editor->Icon().Images()[0]->GetBitsPerPixel(), 8);

        const TPillowRead written =
            ReadWithPillow(SaveAs(test::MainModule()->SaveIconDialog, kIco, QString::fromLatin1(kind) + "-fixed", "ico"));
        window->Active()->SetModified(false);
        window->Trigger("aFileClose");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(written.frames.size(), 1u);
        const QImage& got = written.frames[0];
        const TChanges changes = ShownChanges(got, truth.frames[0]);
        // The masked pixels stay transparent.
        for (const QPoint p : {QPoint(5, 7), QPoint(6, 7), QPoint(20, 3)})
            EXPECT_EQ(qAlpha(got.pixel(p)), 0);
        if (full) {
            EXPECT_EQ(changes.from.size(), 1) << changes.pixels << " pixels changed";
            EXPECT_EQ(OpaqueColours(got).size(), 255);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const QRgb e = truth.frames[0].pixel(x, y), g = got.pixel(x, y);
                    if (qAlpha(e) == 0)
                        continue;
                    for (int shift : {0, 8, 16})
                        EXPECT_LE(std::abs(int(e >> shift & 0xFF) - int(g >> shift & 0xFF)), 1) << x << "," << y;
                }
        } else {
            EXPECT_EQ(changes.pixels, 0) << changes.first.toStdString() << ", colours changed: " << changes.from.size();
            EXPECT_EQ(OpaqueColours(got).size(), 255);
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
} // namespace glint
