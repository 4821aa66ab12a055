// Palette images keep their palette through the editor's roads: an 8-bit icon whose 256 entries
// start blue, grey, green, red is turned by every rotation of the Effects menu and saved with its
// palette as it was, entry for entry; opaque 4- and 8-bit icons saved as TGA are written
// colour-mapped with their pixels. Fixtures are packed by icotool and by a Python writer of our
// own; the files written are read by a Python parser and by Pillow.
#include "editors/iconeditor.h"
#include "editors/MainWindowTest.h"

#include "canvas/rotatecanvas_dialog.h"
#include "support/MainModule.h"
#include "support/Oracle.h"

#include "ui_fmRotate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>

namespace glint {
namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// A 32 x 32 opaque icon of 4 or 8 bits: blue ground (entry 0), a grey block (entry 1), a red one
// (entry 2) and a green bar (entry 3); the other entries a ramp no pixel uses.
const char* kPaletteIcon = R"(
import struct, sys
out, bits = sys.argv[1], int(sys.argv[2])
n = 1 << bits
palette = [(0, 0, 255), (128, 128, 128), (255, 0, 0), (0, 160, 0)]
palette += [((7 * i) % 256, (255 - 3 * i) % 256, (11 * i) % 256) for i in range(4, n)]
table = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
def entry(x, y):
    if 4 <= x < 14 and 4 <= y < 14: return 1
    if 18 <= x < 28 and 4 <= y < 14: return 2
    if 4 <= x < 28 and 18 <= y < 28: return 3
    return 0
def row(y):
    idx = [entry(x, y) for x in range(32)]
    if bits == 8: return bytes(idx)
    return bytes(idx[i] << 4 | idx[i + 1] for i in range(0, 32, 2))
rows = b''.join(row(y) for y in reversed(range(32)))
data = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, bits, 0, 0, 0, 0, 0, 0) + table + rows + bytes(4 * 32)
head = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 32, 32, n % 256, 0, 1, bits, len(data), 22)
open(out, 'wb').write(head + data)
)";

// The first image of an icon file as its bytes say: bit count and palette (hex, in order).
const char* kReadIcon = R"(
import json, struct, sys
d = open(sys.argv[1], 'rb').read()
size, offset = struct.unpack_from('<II', d, 6 + 8)
img = d[offset:offset + size]
hsize, w, h, planes, bits, comp, isize, xp, yp, used = struct.unpack_from('<IiiHHIIiiI', img, 0)
n = used or (1 << bits if bits <= 8 else 0)
pal = img[hsize:hsize + 4 * n]
print(json.dumps({'bits': bits, 'palette': ''.join('%02x%02x%02x' % (pal[4*i+2], pal[4*i+1], pal[4*i]) for i in range(n))}))
)";

// A TGA file's header as its bytes say, and whether Pillow sees the same pixels in it as in the
// icon it was saved from.
const char* kReadTga = R"(
import json, sys
from PIL import Image
t = open(sys.argv[1], 'rb').read()
tga = Image.open(sys.argv[1])
ico = Image.open(sys.argv[2])
print(json.dumps({'maptype': t[1], 'type': t[2], 'depth': t[16], 'mode': tga.mode,
                  'same': tga.convert('RGB').tobytes() == ico.convert('RGB').tobytes(),
                  'size': list(tga.size)}))
)";

QJsonObject RunJson(const char* script, const QStringList& args, const char* package)
{
    QByteArray out;
    EXPECT_TRUE(test::RunOracle(kPython, QStringList{QStringLiteral("-c"), QLatin1String(script)} + args, package, &out));
    return QJsonDocument::fromJson(out).object();
}

class PaletteKeeps : public test::MainWindowTest {
protected:
    QString PaletteIcon(const QString& name, int bits)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(test::RunOracle(kPython, {QStringLiteral("-c"), QLatin1String(kPaletteIcon), path, QString::number(bits)},
                                    "python3"));
        return path;
    }
    void Close()
    {
        window->Active()->SetModified(false);
        window->Trigger("aFileClose");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Effects > Rotate: Arbitrary... at 45 and 30 degrees, Right, 180 and Left; File > Save writes
// the image back with all 256 entries in their order, the new colours of the turn mapped into
// them.
TEST_F(PaletteKeeps, EveryRotationKeepsAnEightBitPalette)
{
    // ImageMagick draws it, icotool packs it: blue, grey, green and red first, the other 252
    // entries black.
    const QString png = dir.filePath(QStringLiteral("blocks.png")), source = dir.filePath(QStringLiteral("source.ico"));
    ASSERT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                {"-size", "32x32", "xc:blue", "-fill", "#808080", "-draw", "rectangle 4,4 13,13", "-fill",
                                 "#00a000", "-draw", "rectangle 4,18 27,27", "-fill", "red", "-draw", "rectangle 18,4 27,13",
                                 QStringLiteral("PNG24:") + png},
                                "imagemagick"));
    ASSERT_TRUE(test::RunOracle(QStringLiteral("icotool"),
                                {QStringLiteral("-c"), QStringLiteral("-b"), QStringLiteral("8"), QStringLiteral("-o"), source, png},
                                "icoutils"));
    const QJsonObject before = RunJson(kReadIcon, {source}, "python3");
    ASSERT_EQ(before[QStringLiteral("bits")].toInt(), 8);
    const QString palette = before[QStringLiteral("palette")].toString();
    ASSERT_EQ(palette.size(), 256 * 6);
    ASSERT_TRUE(palette.startsWith(QStringLiteral("0000ff80808000a000ff0000"))) << palette.left(30).toStdString();
    const auto arbitrary = [](int angle) {
        return [angle](TIconEditorWindow& e) {
            e.DialogRunner = [angle](QDialog& d) {
                auto* form = qobject_cast<TRotateCanvasDialog*>(&d);
                if (!form)
                    return int(QDialog::Rejected);
                form->ui->edAngle->setValue(angle);
                form->done(QDialog::Accepted);
                return form->result();
            };
            return "mnRotateExt";
        };
    };
    const auto plain = [](const char* command) { return [command](TIconEditorWindow&) { return command; }; };
    const struct {
        const char* name;
        std::function<const char*(TIconEditorWindow&)> command;
    } cases[] = {{"Arbitrary 45", arbitrary(45)}, {"Arbitrary 30", arbitrary(30)}, {"Right", plain("aRotate90")},
                 {"180", plain("aRotate180")}, {"Left", plain("aRotate270")}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("turn%1.ico").arg(n++));
        ASSERT_TRUE(QFile::copy(source, path));
        TIconEditorWindow* editor = window->Open(path);
        ASSERT_TRUE(editor) << errors.join(u'\n').toStdString();
        window->TriggerEnabled(c.command(*editor));
        editor->DialogRunner = {};
        ASSERT_TRUE(editor->GetModified()) << "turned";
        window->TriggerEnabled("aFileSave");
        ASSERT_FALSE(editor->GetModified()) << errors.join(u'\n').toStdString();
        const QJsonObject after = RunJson(kReadIcon, {path}, "python3");
        EXPECT_EQ(after[QStringLiteral("bits")].toInt(), 8);
        EXPECT_EQ(after[QStringLiteral("palette")].toString(), palette);
        Close();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// File > Save As "Targa Image" of opaque 4- and 8-bit icons: an 8-bit colour-mapped TGA (image
// type 1) with the icon's pixels.
TEST_F(PaletteKeeps, OpaquePaletteIconsAreSavedAsColourMappedTga)
{
    for (int bits : {4, 8}) {
        SCOPED_TRACE(bits);
        const QString icon = PaletteIcon(QStringLiteral("opaque%1.ico").arg(bits), bits);
        TIconEditorWindow* editor = window->Open(icon);
        ASSERT_TRUE(editor) << errors.join(u'\n').toStdString();
        const QString name = QStringLiteral("opaque%1").arg(bits);
        test::MainModule()->SaveIconDialog->Runner = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            const QStringList filters = fd.nameFilters();
            for (const QString& f : filters)
                if (f.contains(QLatin1String("(*.tga)")))
                    fd.selectNameFilter(f);
            fd.selectFile(dir.filePath(name));
            return int(QDialog::Accepted);
        };
        window->TriggerEnabled("aFileSaveAs");
        test::MainModule()->SaveIconDialog->Runner = {};
        const QString tga = dir.filePath(name + QStringLiteral(".tga"));
        ASSERT_TRUE(QFileInfo::exists(tga)) << errors.join(u'\n').toStdString();
        const QJsonObject read = RunJson(kReadTga, {tga, icon}, "python3-pil");
        EXPECT_EQ(read[QStringLiteral("maptype")].toInt(), 1);
        EXPECT_EQ(read[QStringLiteral("type")].toInt(), 1) << "colour-mapped";
        EXPECT_EQ(read[QStringLiteral("depth")].toInt(), 8);
        EXPECT_EQ(read[QStringLiteral("mode")].toString(), QStringLiteral("P"));
        EXPECT_TRUE(read[QStringLiteral("same")].toBool()) << "pixels";
        Close();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
} // namespace glint
