// What a library holds survives its saves and exports, through the main window's commands: a
// module built by mingw from icons written by Pillow and a Python ICO writer, saved as 32- and
// 16-bit libraries and exported as PNG files, developer sets and image lists; the files written
// are read back by Pillow and by a parser of the group directory.
#include "libraries/librarywindow.h"

#include "dialogs/model/exportnames.h"
#include "dialogs/exportfordevelopers_dialog.h"
#include "dialogs/exportlibraryitems_dialogs.h"
#include "dialogs/imagelist_dialog.h"
#include "appbase/radiogroup.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "support/Oracle.h"
#include "LibrarySaveTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::ChooseFile;
using test::PillowRgba;
using test::RunOracle;

// Writes soft.png (a 32 x 32 palette PNG whose tRNS gives partial alpha), soft.ico (that PNG
// under a directory entry of 8 bits), full.ico (a 24 x 24 8-bit bitmap image whose 256 palette
// entries are a grey ramp, every entry used by opaque pixels, and 16 transparent pixels at the
// end) and a module m.dll holding them as the icon groups ALPHA and GREY, in that order.
constexpr char kFixtures[] = R"(
import io, struct, sys
from PIL import Image
folder = sys.argv[1]
im = Image.new('P', (32, 32))
im.putpalette([v for i in range(256) for v in (i, (i * 7) % 256, 255 - i)])
im.putdata([(x * 8 + y) % 16 for y in range(32) for x in range(32)])
buf = io.BytesIO()
im.save(buf, 'PNG', transparency=bytes([0, 40, 80, 120, 160, 200, 230, 255] + [255] * 8))
png = buf.getvalue()
open(folder + '/soft.png', 'wb').write(png)
def ico(w, h, colours, planes, bits, data):
    return struct.pack('<HHHBBBBHHII', 0, 1, 1, w, h, colours, 0, planes, bits, len(data), 22) + data
open(folder + '/soft.ico', 'wb').write(ico(32, 32, 0, 0, 8, png))
side = 24
head = struct.pack('<IiiHHIIiiII', 40, side, 2 * side, 1, 8, 0, 0, 0, 0, 256, 0)
table = b''.join(bytes((i, i, i, 0)) for i in range(256))
def index(k): return 0 if k >= side * side - 16 else k % 256
rows = b''.join(bytes(index(y * side + x) for x in range(side)) for y in reversed(range(side)))
def androw(y):
    bits = 0
    for x in range(side):
        if y * side + x >= side * side - 16: bits |= 1 << (23 - x)
    return struct.pack('>I', bits << 8)
mask = b''.join(androw(y) for y in reversed(range(side)))
open(folder + '/full.ico', 'wb').write(ico(side, side, 0, 1, 8, head + table + rows + mask))
)";

class LibraryExportKeeps : public test::LibrarySaveTest {
protected:
    void SetUp() override
    {
        sized_ = false;
        LibrarySaveTest::SetUp();
        ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kFixtures), dir_.path()},
                              "python3-pil"));
        test::WriteWholeFile(Path("res.rc"), "ALPHA ICON \"soft.ico\"\nGREY ICON \"full.ico\"\n");
        test::WriteWholeFile(Path("dll.c"), "__declspec(dllexport) int add(int a, int b) { return a + b; }\n");
        const char* gcc = "gcc-mingw-w64-x86-64-win32";
        ASSERT_TRUE(RunOracle(QStringLiteral("x86_64-w64-mingw32-windres"),
                              {QStringLiteral("-I"), dir_.path(), Path("res.rc"), QStringLiteral("-O"), QStringLiteral("coff"),
                               QStringLiteral("-o"), Path("res.o")},
                              gcc));
        ASSERT_TRUE(RunOracle(QStringLiteral("x86_64-w64-mingw32-gcc"),
                              {QStringLiteral("-shared"), Path("dll.c"), Path("res.o"), QStringLiteral("-o"), Path("m.dll")}, gcc));
        QDir().mkpath(Out());
    }
    QString Out() const { return dir_.filePath(QStringLiteral("out")); }
    TLibraryWindow* OpenModule()
    {
        TLibraryWindow* lib = Open(Path("m.dll"));
        if (lib && lib->Items().Count() != 2)
            ADD_FAILURE() << "items: " << lib->Items().Count();
        return lib && lib->Items().Count() == 2 ? lib : nullptr;
    }
    // Item index of the group name.
    static int Item(const TLibraryWindow& lib, const char* name) { return int(Names(lib).indexOf(QLatin1String(name))); }
    static void SelectOnly(TLibraryWindow& lib, int item)
    {
        for (int k = 0; k < lib.Items().Count(); ++k)
            lib.Items().GetIcon(k)->Selected = k == item;
    }
    // GREY's picture as its file holds it: grey k % 256 for pixel k, the last 16 transparent.
    static QByteArray FullRgba()
    {
        QByteArray rgba;
        for (int k = 0; k < 24 * 24; ++k) {
            const bool clear = k >= 24 * 24 - 16;
            const char g = char(clear ? 0 : k % 256);
            const char pixel[4] = {g, g, g, char(clear ? 0 : 255)};
            rgba += QByteArray(pixel, 4);
        }
        return rgba;
    }
    // Pixels whose colour or alpha differ (the colour of transparent pixels does not count).
    static int Differing(const QByteArray& got, const QByteArray& want)
    {
        if (got.size() != want.size())
            return -1;
        int n = 0;
        for (qsizetype i = 0; i < want.size(); i += 4)
            n += want[i + 3] == 0 ? got[i + 3] != 0 : got.mid(i, 4) != want.mid(i, 4);
        return n;
    }
    TDialogRunner FolderExport()
    {
        return [this](QDialog& d) {
            auto* e = qobject_cast<TExportLibraryItemsDialog*>(&d);
            if (!e)
                return int(QDialog::Rejected);
            e->cbDestFormat->setCurrentIndex(FindExportFormat(QStringLiteral("png")));
            e->edDir->setText(Out());
            e->cbOver->setChecked(true);
            return int(QDialog::Accepted);
        };
    }
    // The developer set dialog with the format entry (e.g. "PNG, 32-bit"), the first size and no
    // background.
    TDialogRunner DevExport(const char* format)
    {
        return [this, format](QDialog& d) {
            auto* e = qobject_cast<TExportForDevelopersDialog*>(&d);
            if (!e)
                return int(QDialog::Rejected);
            e->rgFormat->SetItemIndex(int(e->rgFormat->Items().indexOf(QLatin1String(format))));
            e->rgFormatClick();
            e->cbBGColor->setChecked(false);
            e->lbSize->setCurrentRow(0);
            e->edDir->setText(Out());
            e->cbOver->setChecked(true);
            e->CheckAndClose();
            return e->result();
        };
    }
    // The group directory of the named group of a module, as wrestool gives it (the groups of a
    // 16-bit library are numbered, their names kept in a table of their own).
    QByteArray GroupDirectory(const QString& module, const QString& name)
    {
        QByteArray raw;
        EXPECT_TRUE(RunOracle(QStringLiteral("wrestool"),
                              {QStringLiteral("-x"), QStringLiteral("--raw"), QStringLiteral("-t"), QStringLiteral("14"),
                               QStringLiteral("-n"), name, module},
                              "icoutils", &raw));
        return raw;
    }
};

// An 8-bit palette PNG keeps its directory entry's bit count in every library form, also after
// the saved library is opened and saved again.
TEST_F(LibraryExportKeeps, PngImageKeepsItsEntryInLibraries)
{
    // windres gives the entry planes 1 and keeps its bit count.
    const QByteArray source = GroupDirectory(Path("m.dll"), QStringLiteral("ALPHA"));
    ASSERT_EQ(source.size(), 6 + 14);
    ASSERT_EQ(source.mid(6 + 4, 4), QByteArray("\x01\x00\x08\x00", 4));
    TLibraryWindow* lib = OpenModule();
    ASSERT_TRUE(lib);
    lib->DialogRunner = [](QDialog& d) {
        d.accept();
        return int(QDialog::Accepted);
    };
    struct Target {
        const char* name;
        int entry;  // 2: 32-bit library, 3: 16-bit library
    };
    for (const Target t : {Target{"p", 2}, Target{"n", 3}}) {
        SCOPED_TRACE(t.name);
        test::MainModule()->sdLib->Runner = ChooseFile(dir_.path(), QString::fromLatin1(t.name), t.entry);
        lib->SetModified(true);
        Trigger("aFileSaveAs");
        ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
        const QString saved = Path(QString::fromLatin1(t.name) + QStringLiteral(".icl"));
        const QString group = t.entry == 2 ? QStringLiteral("ALPHA") : QString::number(Item(*lib, "ALPHA") + 1);
        const QByteArray dir = GroupDirectory(saved, group);
        ASSERT_EQ(dir.size(), 6 + 14);
        // Width, height, colour count, reserved, planes and bit count as the source had them.
        EXPECT_EQ(dir.left(6 + 8).toHex(), source.left(6 + 8).toHex());

        // A copy opened and saved again keeps the entry.
        const QString copy = Path(QString::fromLatin1(t.name) + QStringLiteral("copy.icl"));
        ASSERT_TRUE(QFile::copy(saved, copy));
        TLibraryWindow* again = Open(copy);
        ASSERT_TRUE(again);
        ASSERT_NE(again, lib);
        again->DialogRunner = lib->DialogRunner;
        const QString resaved = QString::fromLatin1(t.name) + QStringLiteral("again");
        test::MainModule()->sdLib->Runner = ChooseFile(dir_.path(), resaved, t.entry);
        again->SetModified(true);
        Trigger("aFileSaveAs");
        ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
        EXPECT_EQ(GroupDirectory(Path(resaved + QStringLiteral(".icl")), group).left(6 + 8).toHex(),
                  source.left(6 + 8).toHex());
        main->SetActiveChild(lib);
        QCoreApplication::processEvents();
    }
}

// An untouched palette PNG with partial alpha keeps that alpha in every PNG export at its own
// size: Icons to Folder, Images for Development at 32 bits and a 32-bit image list.
TEST_F(LibraryExportKeeps, PaletteAlphaSurvivesPngExports)
{
    const QByteArray want = PillowRgba(Path("soft.png"));
    ASSERT_EQ(want.size(), 32 * 32 * 4);
    TLibraryWindow* lib = OpenModule();
    ASSERT_TRUE(lib);
    const int soft = Item(*lib, "ALPHA");
    ASSERT_GE(soft, 0);

    SelectOnly(*lib, soft);
    lib->DialogRunner = FolderExport();
    Trigger("mnExportIcons");
    ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    EXPECT_EQ(Differing(PillowRgba(Out() + QStringLiteral("/ALPHA.png")), want), 0) << "Icons to Folder";

    QDir(Out()).removeRecursively();
    QDir().mkpath(Out());
    lib->DialogRunner = DevExport("PNG, 32-bit");
    Trigger("mnExportForDevelopmentTools");
    ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    EXPECT_EQ(Differing(PillowRgba(Out() + QStringLiteral("/ALPHA.png")), want), 0) << "Images for Development";

    // The image list of 32 x 32 cells at 32 bits: ALPHA's cell is its picture.
    lib->DialogRunner = [](QDialog& d) {
        if (auto* form = qobject_cast<TImageListDialog*>(&d)) {
            form->rgColors->SetItemIndex(4);
            form->done(QDialog::Accepted);
            return form->result();
        }
        d.accept();
        return int(QDialog::Accepted);
    };
    test::MainModule()->sdLib->Runner = ChooseFile(dir_.path(), QStringLiteral("strip"), 5);
    lib->SetModified(true);
    Trigger("aFileSaveAs");
    ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    const QByteArray strip = PillowRgba(Path("strip.png"));
    ASSERT_EQ(strip.size(), 2 * 32 * 32 * 4) << "a strip of two cells side by side or one above the other";
    // The cells lie side by side ('H' or a rectangle of one row) or one above the other.
    QByteArray sideBySide;
    for (int y = 0; y < 32; ++y)
        sideBySide += strip.mid(qsizetype((y * 64 + soft * 32) * 4), 32 * 4);
    const QByteArray stacked = strip.mid(qsizetype(soft * 32 * 32 * 4), 32 * 32 * 4);
    EXPECT_TRUE(Differing(sideBySide, want) == 0 || Differing(stacked, want) == 0) << "image list";
}

// An untouched 8-bit image whose 256 palette entries are all in use, with transparent pixels,
// keeps every pixel's colour in an 8-bit PNG export: Icons to Folder and Images for Development.
TEST_F(LibraryExportKeeps, FullPaletteWithTransparencyKeepsEveryColour)
{
    const QByteArray want = FullRgba();
    TLibraryWindow* lib = OpenModule();
    ASSERT_TRUE(lib);
    const int full = Item(*lib, "GREY");
    ASSERT_GE(full, 0);
    ASSERT_EQ(lib->Items().GetIcon(full)->Images()[0]->GetBitsPerPixel(), 8);
    SelectOnly(*lib, full);

    lib->DialogRunner = FolderExport();
    Trigger("mnExportIcons");
    ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    EXPECT_EQ(Differing(PillowRgba(Out() + QStringLiteral("/GREY.png")), want), 0) << "Icons to Folder";

    QDir(Out()).removeRecursively();
    QDir().mkpath(Out());
    lib->DialogRunner = DevExport("PNG, 8-bit");
    Trigger("mnExportForDevelopmentTools");
    ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    EXPECT_EQ(Differing(PillowRgba(Out() + QStringLiteral("/GREY.png")), want), 0) << "Images for Development";
}

} // namespace
} // namespace glint
