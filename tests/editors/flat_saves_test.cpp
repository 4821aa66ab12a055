// Pictures without transparency written by File > Save As and by a library's Icons to Folder
// take the background of the image's depth at every transparent pixel, whatever colours the
// image's palette holds: a 48 x 48 blue circle with transparent corners as an icon, a cursor and
// a two-frame animation of 1, 4, 8, 24 and 32 bits (ImageMagick draws it, icotool packs it, a
// Python writer packs it with yellow under the mask), saved as BMP, JPEG and WAP bitmap (the
// library also as TIFF and PNG), and the animation as image-list strips. The files are read
// back by Pillow (WAP bitmaps, which Pillow does not read, by ImageMagick).
#include "editors/iconeditor.h"
#include "editors/MainWindowTest.h"

#include "appbase/model/settings.h"
#include "dialogs/exportlibraryitems_dialogs.h"
#include "dialogs/model/exportnames.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "iconformats/iconlibrary.h"
#include "libraries/librarywindow.h"
#include "shell/mainwindow_open.h"
#include "support/MainModule.h"
#include "support/Oracle.h"
#include "support/ProgramSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QTimer>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace glint {
namespace {

constexpr int kSide = 48;
const QString kPython = QStringLiteral("/usr/bin/python3");

// Two frames of the cursor files given, one jiffy rate, as an animated cursor.
const char* kAniScript = "import sys, struct\n"
                         "frames = [open(p, 'rb').read() for p in sys.argv[2:]]\n"
                         "anih = struct.pack('<9I', 36, len(frames), len(frames), 0, 0, 0, 0, 10, 1)\n"
                         "def chunk(tag, data): return tag + struct.pack('<I', len(data)) + data + b'\\0' * (len(data) % 2)\n"
                         "fram = b'fram' + b''.join(chunk(b'icon', f) for f in frames)\n"
                         "body = b'ACON' + chunk(b'anih', anih) + chunk(b'LIST', fram)\n"
                         "open(sys.argv[1], 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)\n";

// A 48 x 48 icon of 4 or 8 bits: the circle of blue (entry 0) inside radius 20 about (24, 24),
// every pixel outside it yellow (entry 1) under the mask.
const char* kYellowUnderMask = R"(
import struct, sys
side, bits = 48, int(sys.argv[2])
palette = [(0, 0, 255), (255, 255, 0)] + [(0, 0, 0)] * ((1 << bits) - 2)
table = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
def inside(x, y): return (x - 24) ** 2 + (y - 24) ** 2 <= 400
def pixels(y):
    idx = [0 if inside(x, y) else 1 for x in range(side)]
    if bits == 8: return bytes(idx)
    return bytes(idx[i] << 4 | idx[i + 1] for i in range(0, side, 2))
def mask(y):
    v = sum(1 << (side - 1 - x) for x in range(side) if not inside(x, y))
    return v.to_bytes(side // 8, 'big') + bytes(2)
rows = b''.join(pixels(y) for y in reversed(range(side)))
masks = b''.join(mask(y) for y in reversed(range(side)))
data = struct.pack('<IiiHHIIiiII', 40, side, 2 * side, 1, bits, 0, 0, 0, 0, 0, 0) + table + rows + masks
entry = struct.pack('<BBBBHHII', side, side, 16 if bits == 4 else 0, 0, 1, bits, len(data), 22)
open(sys.argv[1], 'wb').write(struct.pack('<HHH', 0, 1, 1) + entry + data)
)";

struct TRgba {
    int r, g, b, a;
};

// The pixel of a picture file as an independent reader sees it.
class TReadBack {
public:
    explicit TReadBack(const QString& path)
    {
        if (path.endsWith(QLatin1String(".wbmp"))) {
            EXPECT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                        {QStringLiteral("WBMP:") + path, QStringLiteral("-depth"), QStringLiteral("8"),
                                         QStringLiteral("RGBA:-")},
                                        "imagemagick", &rgba_));
            QByteArray size;
            EXPECT_TRUE(test::RunOracle(QStringLiteral("identify-im6.q16"),
                                        {QStringLiteral("-format"), QStringLiteral("%w"), QStringLiteral("WBMP:") + path},
                                        "imagemagick", &size));
            width_ = size.toInt();
        } else {
            QByteArray size;
            EXPECT_TRUE(test::RunOracle(kPython,
                                        {QStringLiteral("-c"),
                                         QStringLiteral("import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).size[0])"),
                                         path},
                                        "python3-pil", &size));
            width_ = size.trimmed().toInt();
            rgba_ = test::PillowRgba(path);
        }
    }
    int Width() const { return width_; }
    int Height() const { return width_ > 0 ? int(rgba_.size() / 4 / width_) : 0; }
    TRgba At(int x, int y) const
    {
        const auto* p = reinterpret_cast<const uint8_t*>(rgba_.constData()) + 4 * (size_t(y) * size_t(width_) + size_t(x));
        return {p[0], p[1], p[2], p[3]};
    }

private:
    QByteArray rgba_;
    int width_ = 0;
};

// Within tol of the colour (0xBBGGRR), opaque.
::testing::AssertionResult Near(const TRgba& got, TColor want, int tol)
{
    const int r = int(want & 0xFF), g = int(want >> 8 & 0xFF), b = int(want >> 16 & 0xFF);
    if (got.a == 255 && std::abs(got.r - r) <= tol && std::abs(got.g - g) <= tol && std::abs(got.b - b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got rgba(" << got.r << "," << got.g << "," << got.b << "," << got.a
                                         << "), want rgb(" << r << "," << g << "," << b << ")";
}

constexpr TColor kBlue = 0xFF0000;
// A light colour that no palette of the fixtures holds.
constexpr TColor kBeige = 0xB0E0F0;

// Entries of the save dialogs' type lists, counted from 0.
struct TFormat {
    const char* ext;
    int iconEntry;      // of the icon and cursor editors' dialog, -1 none
    int animationEntry; // of the animation editor's dialog, -1 none
};
constexpr TFormat kBmp{"bmp", 2, 2}, kJpeg{"jpg", 3, -1}, kWbmp{"wbmp", 10, -1}, kPngStrip{"png", -1, 3},
    kTgaStrip{"tga", -1, 4}, kTiff{"tif", -1, -1}, kPng{"png", 0, -1};

class FlatSaves : public test::MainWindowTest {
protected:
    // The circle packed by icotool at the depth, as an icon or a cursor; an animation of two
    // such cursor frames.
    QString Fixture(const char* kind, int depth)
    {
        const QString png = dir.filePath(QStringLiteral("circle.png"));
        if (!QFileInfo::exists(png))
            EXPECT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                        {"-size", "48x48", "xc:none", "+antialias", "-fill", "blue", "-draw",
                                         "circle 24,24 24,4", QStringLiteral("PNG8:") + png},
                                        "imagemagick"));
        const bool cursor = QLatin1String(kind) != u"icon";
        const QString packed = dir.filePath(QStringLiteral("%1.%2").arg(depth).arg(QLatin1String(cursor ? "cur" : "ico")));
        QStringList args{QStringLiteral("-c"), QStringLiteral("-b"), QString::number(depth), QStringLiteral("-o"), packed};
        if (cursor)
            args << QStringLiteral("--cursor") << QStringLiteral("--hotspot-x=24") << QStringLiteral("--hotspot-y=24");
        EXPECT_TRUE(test::RunOracle(QStringLiteral("icotool"), args << png, "icoutils"));
        // The fixture itself: transparent corners, a blue centre (Pillow leaves a cursor's mask
        // out; cursors are packed from the same picture).
        if (!cursor) {
            const TReadBack truth(packed);
            EXPECT_EQ(truth.At(1, 1).a, 0);
            EXPECT_TRUE(Near(truth.At(24, 24), kBlue, 0));
        }
        if (QLatin1String(kind) != u"ani")
            return packed;
        const QString ani = dir.filePath(QStringLiteral("ani-%1.ani").arg(depth));
        EXPECT_TRUE(test::RunOracle(kPython, {QStringLiteral("-c"), QLatin1String(kAniScript), ani, packed, packed}, "python3"));
        return ani;
    }

    QString YellowUnderMask(int depth)
    {
        const QString path = dir.filePath(QStringLiteral("yellow-%1.ico").arg(depth));
        EXPECT_TRUE(test::RunOracle(kPython, {QStringLiteral("-c"), QLatin1String(kYellowUnderMask), path,
                                              QString::number(depth)},
                                    "python3"));
        return path;
    }

    // Library > Export > Icons to Folder of every item in the format, one file per item named
    // after it; the folder written.
    QString ExportIconsToFolder(TLibraryWindow& lib, const TFormat& format, const QString& folder)
    {
        QDir().mkpath(folder);
        for (int k = 0; k < lib.Items().Count(); ++k)
            lib.Items().GetIcon(k)->Selected = true;
        lib.DialogRunner = [&](QDialog& d) {
            auto* e = qobject_cast<TExportLibraryItemsDialog*>(&d);
            if (!e)
                return int(QDialog::Rejected); // the summary
            e->cbDestFormat->setCurrentIndex(FindExportFormat(QLatin1String(format.ext)));
            e->edDir->setText(folder);
            e->cbOver->setChecked(true);
            e->cbNameResolution->setChecked(false);
            return int(QDialog::Accepted);
        };
        window->TriggerEnabled("mnExportIcons");
        lib.DialogRunner = {};
        return folder;
    }

    void SetBackground(TColor colour)
    {
        TColorSettings& c = test::AppSettings().Colors;
        c.Back1bpp = c.Back4bpp = c.Back8bpp = colour;
    }

    // Corners the background, the centre blue, in every frame of a strip; a WAP bitmap shows
    // the light backgrounds white and the blue circle black.
    void ExpectFlat(const QString& path, int frames, TColor background)
    {
        const TReadBack read(path);
        ASSERT_EQ(read.Width(), kSide * frames);
        ASSERT_EQ(read.Height(), kSide);
        const bool wbmp = path.endsWith(QLatin1String(".wbmp"));
        const bool jpeg = path.endsWith(QLatin1String(".jpg"));
        const TColor corner = wbmp ? clWhite : background;
        const TColor centre = wbmp ? clBlack : kBlue;
        const int tol = jpeg ? 12 : 0;
        for (int f = 0; f < frames; ++f) {
            const int x0 = f * kSide;
            for (const auto& [x, y] : {std::pair{2, 2}, {kSide - 3, 2}, {2, kSide - 3}, {kSide - 3, kSide - 3}})
                EXPECT_TRUE(Near(read.At(x0 + x, y), corner, tol)) << "corner " << x << "," << y << " of frame " << f;
            EXPECT_TRUE(Near(read.At(x0 + kSide / 2, kSide / 2), centre, tol)) << "centre of frame " << f;
        }
    }

    static QString SaveName(const char* kind, int depth, TColor background, const TFormat& format)
    {
        return QStringLiteral("%1-%2-%3-%4")
            .arg(QLatin1String(kind))
            .arg(depth)
            .arg(background, 6, 16, QLatin1Char('0'))
            .arg(QLatin1String(format.ext));
    }

    void Close()
    {
        window->Active()->SetModified(false);
        window->Trigger("aFileClose");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Every depth, on white (the settings' default) and on a colour no palette holds.
TEST_F(FlatSaves, IconsAndCursorsFlattenOntoTheBackgroundOfTheirDepth)
{
    for (TColor background : {clWhite, kBeige})
        for (const char* kind : {"icon", "cursor"})
            for (int depth : {1, 4, 8, 24, 32}) {
                SetBackground(background);
                const QString file = Fixture(kind, depth);
                TIconEditorWindow* editor = window->Open(file);
                ASSERT_TRUE(editor) << errors.join(u'\n').toStdString();
                ASSERT_EQ(editor->Icon().Images()[0]->GetBitsPerPixel(), depth);
                for (const TFormat& format : {kBmp, kJpeg, kWbmp}) {
                    // A 32-bit BMP keeps the alpha.
                    if (depth == 32 && format.iconEntry == kBmp.iconEntry)
                        continue;
                    const QString name = SaveName(kind, depth, background, format);
                    SCOPED_TRACE(name.toStdString());
                    ExpectFlat(SaveAs(test::MainModule()->SaveIconDialog, format.iconEntry, name, format.ext), 1,
                               background);
                }
                Close();
            }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// Strips of frames below 32 bits are flattened in every type; 32-bit frames in BMP only, PNG and
// TGA keep their alpha.
TEST_F(FlatSaves, AnimationStripsFlattenOntoTheBackgroundOfTheFirstFrame)
{
    for (TColor background : {clWhite, kBeige})
        for (int depth : {1, 4, 8, 24, 32}) {
            SetBackground(background);
            TIconEditorWindow* editor = window->Open(Fixture("ani", depth));
            ASSERT_TRUE(editor) << errors.join(u'\n').toStdString();
            ASSERT_EQ(editor->Icon().Images().Count(), 2);
            ASSERT_EQ(editor->Icon().Images()[0]->GetBitsPerPixel(), depth);
            for (const TFormat& format : {kBmp, kPngStrip, kTgaStrip}) {
                const QString name = SaveName("ani", depth, background, format);
                SCOPED_TRACE(name.toStdString());
                const QString path =
                    SaveAs(test::MainModule()->SaveAnimationDialog, format.animationEntry, name, format.ext);
                if (depth == 32 && format.animationEntry != kBmp.animationEntry) {
                    const TReadBack read(path);
                    ASSERT_EQ(read.Width(), 2 * kSide);
                    EXPECT_EQ(read.At(2, 2).a, 0);
                    EXPECT_EQ(read.At(kSide + 2, 2).a, 0);
                    EXPECT_TRUE(Near(read.At(kSide + kSide / 2, kSide / 2), kBlue, 0));
                    continue;
                }
                ExpectFlat(path, 2, background);
            }
            Close();
        }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// Both roads, every depth, both backgrounds: the editor's File > Save As and the library's Icons
// to Folder draw each image over the background of its depth (1-bit over the 1-bit one, 4-bit
// over the 4-bit one, the others over the 8-bit one), whatever the palette holds and whatever
// colour the transparent pixels keep under the mask.
TEST_F(FlatSaves, SaveAsAndIconsToFolderFlattenAlike)
{
    struct TFixture {
        QString name, path;
        int depth;
    };
    std::vector<TFixture> fixtures;
    for (int depth : {1, 4, 8, 24, 32})
        fixtures.push_back({QStringLiteral("circle%1").arg(depth), Fixture("icon", depth), depth});
    for (int depth : {4, 8})
        fixtures.push_back({QStringLiteral("yellow%1").arg(depth), YellowUnderMask(depth), depth});
    const QString libraryPath = dir.filePath(QStringLiteral("flat.icl"));
    {
        TIconLibrary library;
        for (const TFixture& f : fixtures) {
            auto icon = std::make_unique<TIcon>();
            icon->LoadFromFile(f.path);
            ASSERT_EQ(icon->Images().Count(), 1) << f.name.toStdString();
            ASSERT_EQ(icon->Images()[0]->GetBitsPerPixel(), f.depth) << f.name.toStdString();
            library.Icons.AddIcon(f.name, std::move(icon));
        }
        ASSERT_TRUE(library.Write32BitFile(libraryPath));
    }
    // Each depth its own background, so that a picture drawn over another depth's shows.
    const TColor backs[][3] = {{clWhite, clWhite, clWhite}, {0x00FFFF, kBeige, 0xC0FFC0}};
    for (const auto& back : backs) {
        TColorSettings& c = test::AppSettings().Colors;
        c.Back1bpp = back[0];
        c.Back4bpp = back[1];
        c.Back8bpp = back[2];
        const auto backgroundOf = [&](int depth) { return depth == 1 ? back[0] : depth == 4 ? back[1] : back[2]; };
        const QString tag = QStringLiteral("%1-%2").arg(back[0], 6, 16, QLatin1Char('0')).arg(back[1], 6, 16, QLatin1Char('0'));
        for (const TFixture& f : fixtures) {
            // Colours under the mask make the editor offer a repair: No keeps the image as the
            // library holds it. The question runs its own loop and is answered from inside it.
            QTimer answer;
            QObject::connect(&answer, &QTimer::timeout, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    box->button(QMessageBox::No) ? box->button(QMessageBox::No)->click() : box->reject();
            });
            answer.start(20);
            TIconEditorWindow* editor = window->Open(f.path);
            answer.stop();
            ASSERT_TRUE(editor) << errors.join(u'\n').toStdString();
            for (const TFormat& format : {kBmp, kJpeg, kWbmp}) {
                if (f.depth == 32 && format.iconEntry == kBmp.iconEntry)
                    continue; // keeps the alpha
                const QString name = QStringLiteral("save-%1-%2-%3").arg(f.name, tag, QLatin1String(format.ext));
                SCOPED_TRACE(name.toStdString());
                ExpectFlat(SaveAs(test::MainModule()->SaveIconDialog, format.iconEntry, name, format.ext), 1,
                           backgroundOf(f.depth));
            }
            Close();
        }
        auto* lib = dynamic_cast<TLibraryWindow*>(window->main->Opening().OpenDocument(libraryPath));
        ASSERT_TRUE(lib) << errors.join(u'\n').toStdString();
        window->Settle();
        ASSERT_EQ(lib->Items().Count(), int(fixtures.size()));
        for (const TFormat& format : {kBmp, kJpeg, kWbmp, kTiff, kPng}) {
            const QString folder =
                ExportIconsToFolder(*lib, format, dir.filePath(QStringLiteral("lib-%1-%2").arg(tag, QLatin1String(format.ext))));
            // The summary message closes the run.
            EXPECT_EQ(errors.removeAll(QStringLiteral("Processed icons: %1\nSaved files: %1").arg(fixtures.size())), 1)
                << errors.join(u'\n').toStdString();
            for (const TFixture& f : fixtures) {
                const QString path = folder + u'/' + f.name + u'.' + QLatin1String(format.ext);
                SCOPED_TRACE(path.toStdString());
                ASSERT_TRUE(QFileInfo::exists(path)) << errors.join(u'\n').toStdString();
                if (format.ext == kPng.ext || (f.depth == 32 && format.ext == kBmp.ext)) {
                    // Written with its transparency.
                    if (format.ext == kPng.ext) {
                        const TReadBack read(path);
                        ASSERT_EQ(read.Width(), kSide);
                        EXPECT_EQ(read.At(2, 2).a, 0);
                        EXPECT_TRUE(Near(read.At(kSide / 2, kSide / 2), kBlue, 0));
                    }
                    continue;
                }
                ExpectFlat(path, 1, backgroundOf(f.depth));
            }
        }
        window->Trigger("aFileClose");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
} // namespace glint
