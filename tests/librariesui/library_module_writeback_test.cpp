// Saving a library back into the Windows module it was opened from, through the window's Save:
// modules built at test time by mingw (windres and gcc) from icotool-made icons, one of them with
// two icon groups that pefile makes share their image resources; the results are read by pefile
// and wrestool (with ImageMagick for the pixels), and every refusal leaves the file as it was and
// the library modified.
#include "libraries/librarywindow.h"
#include "libraries/librarygrid.h"

#include "canvas/pixelcanvas_widget.h"
#include "editors/EditorHarness.h"
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "iconformats/iconlibrary.h"
#include "platform/bitmap.h"
#include "platform/endian.h"
#include "appbase/commondialogs.h"
#include "support/Oracle.h"
#include "support/QtPrint.h"
#include "support/SolidIcon.h"
#include "LibrarySaveTest.h"

#include <QCryptographicHash>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>

#include <cstring>
#include <span>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::RunOracle;

const char* const kGcc32 = "gcc-mingw-w64-i686-win32";
const char* const kGcc64 = "gcc-mingw-w64-x86-64-win32";

// Every resource of the module: the icon image numbers, and per icon group its name and the
// image numbers its directory names.
const char* const kGroupsScript = R"(import json, sys
import pefile
pe = pefile.PE(sys.argv[1])
out = {'icons': [], 'groups': {}, 'sizes': {}}
for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    for n in t.directory.entries:
        key = str(n.name) if n.name is not None else str(n.id)
        for l in n.directory.entries:
            s = l.data.struct
            if t.id == 3:
                out['icons'].append(int(key))
                out['sizes'][key] = s.Size
            if t.id == 14:
                d = pe.get_data(s.OffsetToData, s.Size)
                count = int.from_bytes(d[4:6], 'little')
                out['groups'][key] = [int.from_bytes(d[18 + 14 * i:20 + 14 * i], 'little') for i in range(count)]
out['sections'] = [s.Name.rstrip(b'\0').decode() for s in pe.sections]
print(json.dumps(out))
)";

// Group 2 takes group 1's directory, so that both name the same image resources.
const char* const kShareScript = R"(import sys
import pefile
pe = pefile.PE(sys.argv[1])
groups = {}
for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    if t.id == 14:
        for n in t.directory.entries:
            groups[n.id] = n.directory.entries[0].data.struct
one, two = groups[1], groups[2]
assert one.Size == two.Size
pe.set_bytes_at_offset(pe.get_offset_from_rva(two.OffsetToData), pe.get_data(one.OffsetToData, one.Size))
pe.write(sys.argv[2])
)";

// Every resource of the module by type, name and language: an icon group's directory as it
// stands, any other resource's SHA-256.
const char* const kResourcesScript = R"(import hashlib, json, sys
import pefile
pe = pefile.PE(sys.argv[1])
out = {}
key = lambda e: str(e.name) if e.name is not None else str(e.id)
for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    for n in t.directory.entries:
        for l in n.directory.entries:
            s = l.data.struct
            d = pe.get_data(s.OffsetToData, s.Size)
            out['/'.join([key(t), key(n), str(l.id)])] = d.hex() if t.id == 14 else hashlib.sha256(d).hexdigest()
print(json.dumps(out))
)";

// side x side pixels of one colour as ImageMagick's rgba output gives them.
QByteArray Rgba(int side, uint32_t rgba)
{
    QByteArray out;
    for (int i = 0; i < side * side; ++i)
        for (int shift : {24, 16, 8, 0})
            out += char((rgba >> shift) & 0xFF);
    return out;
}

// An icon file of two 194 x 313 images (32 and 24 bits) whose directory gives both sides as 0.
QByteArray TallIco()
{
    const int w = 194, h = 313;
    QByteArray file(6 + 2 * 16, '\0');
    const auto at = [](QByteArray& b, int offset) { return reinterpret_cast<uint8_t*>(b.data()) + offset; };
    PutU16LE(at(file, 2), 1);
    PutU16LE(at(file, 4), 2);
    int k = 0;
    for (const int bits : {32, 24}) {
        const int rows = (w * bits + 31) / 32 * 4, mask = (w + 31) / 32 * 4;
        QByteArray dib(40 + (rows + mask) * h, '\0');
        PutU32LE(at(dib, 0), 40);
        PutU32LE(at(dib, 4), w);
        PutU32LE(at(dib, 8), 2 * h);
        PutU16LE(at(dib, 12), 1);
        PutU16LE(at(dib, 14), uint16_t(bits));
        for (int i = 40; i < 40 + rows * h; ++i)
            dib[i] = char(i * 7 + bits);
        uint8_t* entry = at(file, 6 + 16 * k++);
        PutU16LE(entry + 4, 1);
        PutU16LE(entry + 6, uint16_t(bits));
        PutU32LE(entry + 8, uint32_t(dib.size()));
        PutU32LE(entry + 12, uint32_t(file.size()));
        file += dib;
    }
    return file;
}

class ModuleWriteBack : public test::LibrarySaveTest {
protected:
    void SetUp() override
    {
        LibrarySaveTest::SetUp();
        // Red 16 and blue 32 pixel images fading out: icotool stores each as a 32-bit bitmap.
        Convert({QStringLiteral("-size"), QStringLiteral("16x16"), QStringLiteral("radial-gradient:red-none"),
                 "PNG32:" + Path("r16.png")});
        Convert({QStringLiteral("-size"), QStringLiteral("32x32"), QStringLiteral("radial-gradient:blue-none"),
                 "PNG32:" + Path("b32.png")});
        ASSERT_TRUE(RunOracle(QStringLiteral("icotool"),
                              {QStringLiteral("-c"), QStringLiteral("-o"), Path("a.ico"), Path("r16.png"), Path("b32.png")},
                              "icoutils"));
        test::WriteWholeFile(Path("groups.py"), kGroupsScript);
        test::WriteWholeFile(Path("share.py"), kShareScript);
        test::WriteWholeFile(Path("resources.py"), kResourcesScript);
        test::WriteWholeFile(Path("main.c"), "int main(int argc, char** argv) { (void)argv; return argc; }\n");
        test::WriteWholeFile(Path("dll.c"), "__declspec(dllexport) int add(int a, int b) { return a + b; }\n");
    }

    void Convert(const QStringList& args)
    {
        ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"), args, "imagemagick-6.q16"));
    }

    // A module of the resource script: a 32-bit program whose resources come last (so that a
    // rebuild may grow them) unless relocations follow them, or a 64-bit DLL.
    QString Build(const QString& name, const QByteArray& script, bool wide, bool relocations = false)
    {
        const QString prefix = wide ? QStringLiteral("x86_64-w64-mingw32-") : QStringLiteral("i686-w64-mingw32-");
        const char* package = wide ? kGcc64 : kGcc32;
        test::WriteWholeFile(Path(name + ".rc"), script);
        EXPECT_TRUE(RunOracle(prefix + "windres",
                              {QStringLiteral("-I"), dir_.path(), Path(name + ".rc"), QStringLiteral("-O"),
                               QStringLiteral("coff"), QStringLiteral("-o"), Path(name + ".o")},
                              package));
        QStringList args;
        if (wide)
            args << QStringLiteral("-shared") << Path("dll.c");
        else
            args << QStringLiteral("-s") << QString::fromLatin1(relocations ? "-Wl,--enable-reloc-section" : "-Wl,--disable-reloc-section")
                 << Path("main.c");
        EXPECT_TRUE(RunOracle(prefix + "gcc", args << Path(name + ".o") << QStringLiteral("-o") << Path(name), package));
        return Path(name);
    }

    // Two icon groups, "1" and "2", both naming the same two image resources (16 and 32 pixels).
    QString BuildShared(bool wide)
    {
        const QString plain = Build(wide ? QStringLiteral("plain.dll") : QStringLiteral("plain.exe"),
                                    "1 ICON \"a.ico\"\n2 ICON \"a.ico\"\n", wide);
        const QString shared = Path(wide ? QStringLiteral("shared.dll") : QStringLiteral("shared.exe"));
        EXPECT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {Path("share.py"), plain, shared}, "python3-pefile"));
        const QJsonObject groups = Groups(shared)[QStringLiteral("groups")].toObject();
        EXPECT_EQ(groups[QStringLiteral("1")], groups[QStringLiteral("2")]);
        return shared;
    }

    QJsonObject Groups(const QString& module)
    {
        QByteArray out;
        EXPECT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {Path("groups.py"), module}, "python3-pefile", &out));
        return QJsonDocument::fromJson(out).object();
    }

    QJsonObject Resources(const QString& module)
    {
        QByteArray out;
        EXPECT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {Path("resources.py"), module}, "python3-pefile", &out));
        return QJsonDocument::fromJson(out).object();
    }

    // Every group names only image resources the module holds.
    void ExpectGroupsWhole(const QString& module)
    {
        const QJsonObject pe = Groups(module);
        const QJsonArray icons = pe[QStringLiteral("icons")].toArray();
        const QJsonObject groups = pe[QStringLiteral("groups")].toObject();
        for (auto g = groups.begin(); g != groups.end(); ++g)
            for (const QJsonValue id : g.value().toArray())
                EXPECT_TRUE(icons.contains(id)) << "group " << g.key().toStdString() << " names image " << id.toInt();
    }

    // The pixels of every image of the group as wrestool rebuilds its icon file, in directory order.
    QByteArray GroupPixels(const QString& module, const QString& name)
    {
        const QString ico = Path(QStringLiteral("group-%1.ico").arg(name));
        QFile::remove(ico);
        const QString n = name.at(0).isDigit() ? name : "+" + name;
        EXPECT_TRUE(RunOracle(QStringLiteral("wrestool"),
                              {QStringLiteral("-x"), QStringLiteral("-t"), QStringLiteral("14"), QStringLiteral("-n"), n,
                               QStringLiteral("-o"), ico, module},
                              "icoutils"));
        QByteArray rgba;
        EXPECT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                              {ico, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:-")},
                              "imagemagick-6.q16", &rgba));
        return rgba;
    }

    // Dialogs answered as a user who goes on: the backup question and the delete question yes,
    // the rename question with the new name.
    void GoOn(TLibraryWindow& lib, const QString& newName = {})
    {
        lib.DialogRunner = [newName](QDialog& d) {
            if (auto* input = qobject_cast<QInputDialog*>(&d))
                input->setTextValue(newName);
            d.accept();
            return int(QDialog::Accepted);
        };
    }

    // The item's image at index becomes one colour of the side (the list keeps its packing).
    static void Paint(TLibraryWindow& lib, int item, int index, int side, uint32_t argb)
    {
        TBitmap bitmap(side, side, pf32bit);
        for (int y = 0; y < side; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(bitmap.ScanLine(y)), side, argb);
        lib.Items().GetIcon(item)->Images().ReplaceBitmap(bitmap, nullptr, index);
        lib.SetModified(true);
    }

    // Edit Icon on the item, in its editor the image of the side chosen in the image list, the
    // pencil in green clicked on the pixels, then Ctrl+S, which hands the icon back to the library.
    void DrawGreenInEditor(TLibraryWindow& lib, int item, int side, std::span<const QPoint> pixels)
    {
        lib.Grid().SelectOnly(item);
        main->UpdateUIOnIdle();
        Trigger("aLibEditIcon");
        auto* editor = dynamic_cast<TIconEditorWindow*>(main->ActiveChild.data());
        ASSERT_TRUE(editor);
        ASSERT_EQ(editor->Document().LibraryItem, lib.Items().GetIcon(item));
        QApplication::setActiveWindow(main.get());
        editor->resize(700, 600);
        QCoreApplication::processEvents();
        int row = 0;
        while (row < editor->Icon().Images().Count() && editor->Icon().Images()[row]->GetWidth() != side)
            ++row;
        ASSERT_LT(row, editor->Icon().Images().Count()) << "no image of side " << side;
        const QRect place = editor->ImageList().visualItemRect(editor->ImageList().item(row));
        QTest::mouseClick(editor->ImageList().viewport(), Qt::LeftButton, {}, place.center());
        QCoreApplication::processEvents();
        ASSERT_EQ(editor->CurrentImage()->GetWidth(), side);
        main->UpdateUIOnIdle();
        Trigger("aToolPencil");
        editor->CanvasView()->SetColors(TColor(0x00FF00), clWhite, 255, 255);
        TPixelCanvas& box = editor->Canvas().Box();
        box.Viewport().SetScale(8);
        QCoreApplication::processEvents();
        for (const QPoint p : pixels)
            QTest::mouseClick(editor->Canvas().viewport(), Qt::LeftButton, {}, test::CellCentre(box, p.x(), p.y()));
        ASSERT_TRUE(editor->GetModified());
        editor->Canvas().viewport()->setFocus();
        main->UpdateUIOnIdle();
        QTest::keyClick(editor->Canvas().viewport(), Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::processEvents();
        ASSERT_FALSE(editor->GetModified());
        ASSERT_TRUE(lib.GetModified());
        lib.ShowAndActivate();
        main->UpdateUIOnIdle();
    }

    static QByteArray Sha(const QString& path)
    {
        return QCryptographicHash::hash(test::ReadWholeFile(path), QCryptographicHash::Sha256);
    }

    static QString Refusal(const QString& error)
    {
        return QStringLiteral("Can not update source file. Library structure was modified. ") + error +
               QStringLiteral(". Use Save As... command");
    }
};

const uint32_t kGreen = 0x00FF00FFu;

// An edit of one of two groups that share their images, kept at its byte count (patched in place
// but for the sharing) or given a new size (rebuilt): each group keeps working images, the edited
// one shows the edit, the other its old images.
TEST_F(ModuleWriteBack, SharedImagesStayWithEveryGroup)
{
    const QString module = BuildShared(false);
    // The pixels of the icon as built: red 16, blue 32.
    const QByteArray kept = GroupPixels(module, QStringLiteral("1"));
    ASSERT_EQ(kept.size(), (16 * 16 + 32 * 32) * 4);
    struct Case {
        int item;  // the edited group's index: "1" or "2"
        int side;  // the new side of its 32 pixel image
    };
    for (const Case c : {Case{0, 32}, Case{1, 32}, Case{0, 48}, Case{1, 48}}) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << ", side " << c.side);
        const QString path = Path(QStringLiteral("case%1-%2.exe").arg(c.item).arg(c.side));
        ASSERT_TRUE(QFile::copy(module, path));
        TLibraryWindow* lib = Open(path);
        ASSERT_TRUE(lib);
        ASSERT_EQ(Names(*lib), QStringList({"1", "2"}));
        Paint(*lib, c.item, 1, c.side, 0xFF00FF00u);
        GoOn(*lib);
        Trigger("aFileSave");
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_FALSE(lib->GetModified());
        ExpectGroupsWhole(path);
        const QByteArray edited = kept.left(16 * 16 * 4) + Rgba(c.side, kGreen);
        EXPECT_EQ(GroupPixels(path, QStringLiteral("1")) == edited, c.item == 0);
        EXPECT_EQ(GroupPixels(path, QStringLiteral("2")) == edited, c.item == 1);
        EXPECT_EQ(GroupPixels(path, QStringLiteral("1")) == kept, c.item == 1);
        EXPECT_EQ(GroupPixels(path, QStringLiteral("2")) == kept, c.item == 0);
        // The unchanged red image stays one resource both groups name.
        const QJsonObject groups = Groups(path)[QStringLiteral("groups")].toObject();
        EXPECT_EQ(groups[QStringLiteral("1")].toArray().at(0), groups[QStringLiteral("2")].toArray().at(0));
        messages.clear();
    }
}

// A 64-bit module is never rebuilt: the same edit is refused, the file left as it was.
TEST_F(ModuleWriteBack, SharedImagesOfAWideModuleRefuseThePatch)
{
    const QString path = BuildShared(true);
    const QByteArray before = Sha(path);
    TLibraryWindow* lib = Open(path);
    ASSERT_TRUE(lib);
    Paint(*lib, 0, 1, 32, 0xFF00FF00u);
    GoOn(*lib);
    Trigger("aFileSave");
    EXPECT_EQ(messages, QStringList({Refusal(
                            "Icon 1, subicon 1 would change too: the file shares its image data with an edited icon\n"
                            "The resources of a 64-bit module cannot be rebuilt")}));
    EXPECT_EQ(Sha(path), before);
    EXPECT_TRUE(lib->GetModified());
}

// Renamed icons: a 32-bit module gets the names (its resources rebuilt); a 64-bit one refuses.
TEST_F(ModuleWriteBack, RenamedIconsAreWrittenOrRefused)
{
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "64-bit" : "32-bit");
        const QString path = BuildShared(wide);
        const QByteArray before = Sha(path);
        const QByteArray kept = GroupPixels(path, QStringLiteral("2"));
        TLibraryWindow* lib = Open(path);
        ASSERT_TRUE(lib);
        GoOn(*lib, QStringLiteral("SECOND"));
        lib->Grid().SelectOnly(1);
        Trigger("aLibRename");
        ASSERT_EQ(Names(*lib), QStringList({"1", "SECOND"}));
        ASSERT_TRUE(lib->GetModified());
        Trigger("aFileSave");
        if (wide) {
            EXPECT_EQ(messages, QStringList({Refusal("Icon 1 was renamed from \"2\" to \"SECOND\": icon names cannot be "
                                                     "changed in this module\n"
                                                     "The resources of a 64-bit module cannot be rebuilt")}));
            EXPECT_EQ(Sha(path), before);
            EXPECT_TRUE(lib->GetModified());
            continue;
        }
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_FALSE(lib->GetModified());
        QStringList names = Groups(path)[QStringLiteral("groups")].toObject().keys();
        names.sort();
        EXPECT_EQ(names, QStringList({"1", "SECOND"}));
        ExpectGroupsWhole(path);
        EXPECT_EQ(GroupPixels(path, QStringLiteral("SECOND")), kept);
        EXPECT_EQ(GroupPixels(path, QStringLiteral("1")), kept);
        const QString copy = Path(QStringLiteral("renamed.exe"));
        ASSERT_TRUE(QFile::copy(path, copy));
        TLibraryWindow* back = Open(copy);
        ASSERT_TRUE(back);
        QStringList reopened = Names(*back);
        reopened.sort();
        EXPECT_EQ(reopened, QStringList({"1", "SECOND"}));
    }
}

// One icon too few is said once.
TEST_F(ModuleWriteBack, OneIconTooFewIsSaidOnce)
{
    const QString path = Build(QStringLiteral("two.exe"), "1 ICON \"a.ico\"\n2 ICON \"a.ico\"\n", false);
    const QByteArray before = Sha(path);
    TLibraryWindow* lib = Open(path);
    ASSERT_TRUE(lib);
    GoOn(*lib);
    lib->Grid().SelectOnly(1);
    Trigger("aEditErase");
    ASSERT_EQ(Names(*lib), QStringList({"1"}));
    Trigger("aFileSave");
    EXPECT_EQ(messages, QStringList({Refusal("Icon amounts in source file and library are different")}));
    EXPECT_EQ(Sha(path), before);
    EXPECT_TRUE(lib->GetModified());
}

// A 256-pixel PNG image of a 64-bit module edited at its size: the refusal names the limit met,
// the stored bytes, with the counts pefile reads.
TEST_F(ModuleWriteBack, WideModuleSaysItsStoredBytesLimit)
{
    Convert({QStringLiteral("-seed"), QStringLiteral("3"), QStringLiteral("-size"), QStringLiteral("256x256"),
             QStringLiteral("plasma:fractal"), "PNG32:" + Path("big.png")});
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {QStringLiteral("-c"), QStringLiteral("-o"), Path("p.ico"), Path("r16.png"), QStringLiteral("-r"),
                           Path("big.png")},
                          "icoutils"));
    const QString path = Build(QStringLiteral("png.dll"), "1 ICON \"p.ico\"\n", true);
    const QByteArray before = Sha(path);
    const QJsonObject pe = Groups(path);
    const int id = pe[QStringLiteral("groups")].toObject()[QStringLiteral("1")].toArray().at(1).toInt();
    const int stored = pe[QStringLiteral("sizes")].toObject()[QString::number(id)].toInt();
    ASSERT_TRUE(test::ReadWholeFile(Path("big.png")).size() == stored);
    TLibraryWindow* lib = Open(path);
    ASSERT_TRUE(lib);
    Paint(*lib, 0, 1, 256, 0xFF00FF00u);
    const TIconImage& image = *lib->Items().GetIcon(0)->Images()[1];
    ASSERT_EQ(image.GetWidth(), 256);
    ASSERT_TRUE(image.Data().startsWith("\x89PNG"));
    GoOn(*lib);
    Trigger("aFileSave");
    EXPECT_EQ(messages,
              QStringList({Refusal(QStringLiteral("Icon 0, subicon 1: data sizes in source file and library are different\n"
                                                  "A 64-bit module can take only images whose stored data keep their byte "
                                                  "count: icon 0, subicon 1 keeps its size, but its compressed PNG data now "
                                                  "take %1 bytes instead of %2")
                                       .arg(image.Data().size())
                                       .arg(stored))}));
    EXPECT_EQ(Sha(path), before);
    EXPECT_TRUE(lib->GetModified());
}

// Edit Icon on a module's icon (stored 16 pixels first, then 32), two pixels drawn into the 16
// pixel image and Ctrl+S in its editor, which sorts the images (32 first), then the library's
// Save: the module takes the two pixels and keeps its own order, on a 64-bit module and on a
// 32-bit one whose resources are followed by its relocations (neither can be rebuilt larger).
TEST_F(ModuleWriteBack, AnIconEditedInItsEditorSavesBackInTheModulesOrder)
{
    struct Case {
        const char* name;
        bool wide, relocations;
    };
    for (const Case c : {Case{"wide.dll", true, false}, Case{"relocations.exe", false, true}}) {
        SCOPED_TRACE(c.name);
        const QString path = Build(QLatin1String(c.name), "1 ICON \"a.ico\"\n", c.wide, c.relocations);
        const QJsonObject before = Groups(path);
        if (c.relocations)
            ASSERT_EQ(before[QStringLiteral("sections")].toArray().last().toString(), QStringLiteral(".reloc"));
        const QByteArray kept = GroupPixels(path, QStringLiteral("1"));
        ASSERT_EQ(kept.size(), (16 * 16 + 32 * 32) * 4);
        TLibraryWindow* lib = Open(path);
        ASSERT_TRUE(lib);
        const QPoint pixels[] = {{3, 4}, {11, 9}};
        DrawGreenInEditor(*lib, 0, 16, pixels);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(lib->Items().GetIcon(0)->Images()[0]->GetWidth(), 32) << "the editor sorted the images";

        GoOn(*lib);
        Trigger("aFileSave");
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_FALSE(lib->GetModified());
        // The group names the same images in the same order, each of its old byte count.
        const QJsonObject after = Groups(path);
        EXPECT_EQ(after[QStringLiteral("groups")], before[QStringLiteral("groups")]);
        EXPECT_EQ(after[QStringLiteral("sizes")], before[QStringLiteral("sizes")]);
        QByteArray expected = kept;
        for (const QPoint p : pixels)
            expected.replace((p.y() * 16 + p.x()) * 4, 4, QByteArray("\x00\xFF\x00\xFF", 4));
        EXPECT_EQ(GroupPixels(path, QStringLiteral("1")), expected) << "two green pixels in the 16 pixel image";
        messages.clear();
        errors.clear();
    }
}

// A 64-bit module's refusal names what changed: the 16 pixel image made 8-bit, the images in
// another order (as the editor sorts them), changed that image's byte count, not a size.
TEST_F(ModuleWriteBack, WideModuleRefusalNamesTheImageThatChanged)
{
    const QString path = Build(QStringLiteral("depth.dll"), "1 ICON \"a.ico\"\n", true);
    const QByteArray before = Sha(path);
    const QJsonObject pe = Groups(path);
    const int id = pe[QStringLiteral("groups")].toObject()[QStringLiteral("1")].toArray().at(0).toInt();
    const int stored = pe[QStringLiteral("sizes")].toObject()[QString::number(id)].toInt();
    TLibraryWindow* lib = Open(path);
    ASSERT_TRUE(lib);
    TIconImageList& images = lib->Items().GetIcon(0)->Images();
    ASSERT_EQ(images[0]->GetWidth(), 16);
    images.Delete(0);
    images.AddBitmap(TBitmap(16, 16, pf8bit), nullptr);
    ASSERT_EQ(images[1]->GetBitsPerPixel(), 8);
    lib->SetModified(true);
    GoOn(*lib);
    Trigger("aFileSave");
    EXPECT_EQ(messages,
              QStringList({Refusal(QStringLiteral("Icon 0, subicon 0: data sizes in source file and library are different\n"
                                                  "A 64-bit module can take only images whose stored data keep their byte "
                                                  "count: icon 0, subicon 0 keeps its size, but its data now take %1 bytes "
                                                  "instead of %2")
                                       .arg(images[1]->Data().size())
                                       .arg(stored))}));
    EXPECT_EQ(Sha(path), before);
    EXPECT_TRUE(lib->GetModified());
}

// Two of three icons edited in the library window, then saved back: the first given a new canvas
// size (one of its images, 16 and 32 pixels, becomes a 48 pixel one, so that the resources are
// rebuilt), the third made grey. What was not edited stays as it was, byte for byte: the first
// icon's other image, the icon between them (whose directory gives its 194 x 313 images sides of
// 0) with its images, and the module's other resources.
TEST_F(ModuleWriteBack, RebuiltResourcesKeepWhatWasNotEdited)
{
    test::WriteWholeFile(Path("tall.ico"), TallIco());
    test::WriteWholeFile(Path("blob.bin"), "bytes of the program's own\n");
    const QString path = Build(QStringLiteral("three.exe"),
                               "1 ICON \"a.ico\"\n2 ICON \"tall.ico\"\n3 ICON \"a.ico\"\n4 RCDATA \"blob.bin\"\n"
                               "STRINGTABLE\nBEGIN\n  7, \"seven\"\nEND\n",
                               false);
    const QJsonObject before = Resources(path);
    const QJsonObject groups = Groups(path)[QStringLiteral("groups")].toObject();
    ASSERT_EQ(groups.keys(), QStringList({"1", "2", "3"}));
    const QByteArray was = GroupPixels(path, QStringLiteral("1"));
    TLibraryWindow* lib = Open(path);
    ASSERT_TRUE(lib);
    ASSERT_EQ(Names(*lib), QStringList({"1", "2", "3"}));
    ASSERT_EQ(lib->Items().GetIcon(1)->Images()[0]->GetWidth(), 194);
    lib->DialogRunner = [](QDialog& d) {
        if (auto* width = d.findChild<QSpinBox*>(QStringLiteral("edWidth")))
            width->setValue(48);
        if (auto* height = d.findChild<QSpinBox*>(QStringLiteral("edHeight")))
            height->setValue(48);
        d.accept();
        return int(QDialog::Accepted);
    };
    lib->Grid().SelectOnly(0);
    main->UpdateUIOnIdle();
    Trigger("aLibCanvasSize");
    lib->Grid().SelectOnly(2);
    main->UpdateUIOnIdle();
    Trigger("mnEffectsGrayscale");
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const TIconImageList& first = lib->Items().GetIcon(0)->Images();
    ASSERT_EQ(first.Count(), 2);
    ASSERT_EQ(first[1]->GetWidth(), 48);
    const int keptSide = first[0]->GetWidth();
    ASSERT_TRUE(keptSide == 16 || keptSide == 32) << keptSide;
    const int replaced = keptSide == 16 ? 1 : 0; // the module's image the 48 pixel one stands for
    GoOn(*lib);
    Trigger("aFileSave");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_FALSE(lib->GetModified());

    // Resources by type/name/language: the edits change the groups "1" and "3", the first's
    // replaced image and the third's two images; nothing else.
    const QJsonObject after = Resources(path);
    EXPECT_EQ(after.keys(), before.keys());
    QStringList edited = {QStringLiteral("14/1/"), QStringLiteral("14/3/")};
    edited << QStringLiteral("3/%1/").arg(groups[QStringLiteral("1")].toArray().at(replaced).toInt());
    for (const QJsonValue id : groups[QStringLiteral("3")].toArray())
        edited << QStringLiteral("3/%1/").arg(id.toInt());
    int kept = 0;
    for (auto r = before.begin(); r != before.end(); ++r) {
        const bool changes = std::any_of(edited.begin(), edited.end(), [&](const QString& e) { return r.key().startsWith(e); });
        if (!changes) {
            EXPECT_EQ(after[r.key()].toString(), r.value().toString()) << r.key().toStdString();
            ++kept;
        } else if (r.key().startsWith(QLatin1String("3/"))) {
            EXPECT_NE(after[r.key()].toString(), r.value().toString()) << r.key().toStdString();
        }
    }
    EXPECT_GE(kept, 6) << "the kept image, the tall group and its two images, the data, the strings";
    // The module's order stays: the new image where the one it replaced was.
    const QByteArray now = GroupPixels(path, QStringLiteral("1"));
    const int keptBytes = keptSide * keptSide * 4, newBytes = 48 * 48 * 4;
    ASSERT_EQ(now.size(), keptBytes + newBytes);
    if (replaced == 1)
        EXPECT_EQ(now.left(keptBytes), was.left(keptBytes));
    else
        EXPECT_EQ(now.mid(newBytes), was.mid(16 * 16 * 4));
}

// A 16-bit module the program wrote, whose blocks are padded to 16 bytes (two large icons make it
// so), its 24-bit 32 pixel image (3240 bytes, a 3248 byte block) edited in its editor and saved
// back: the two pixels are written over the image's bytes and nothing else changes.
TEST_F(ModuleWriteBack, SixteenBitModuleTakesAnEditedImageInPlace)
{
    TIconLibrary written;
    TBitmap blue(32, 32, pf24bit);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            std::memcpy(blue.ScanLine(y) + 3 * x, "\xFF\x00\x00", 3);
    auto small = std::make_unique<TIcon>();
    small->Images().AddBitmap(blue, nullptr);
    written.Icons.AddIcon(QStringLiteral("small"), std::move(small));
    written.Icons.AddIcon(QStringLiteral("large"), test::SolidIcon({256}, 0xFFFF0000u));
    written.Icons.AddIcon(QStringLiteral("larger"), test::SolidIcon({256}, 0xFF00FF00u));
    const QString path = Path("lib16.dll");
    written.SaveToFile16(path);
    const QByteArray before = test::ReadWholeFile(path);
    const QByteArray old = written.GetIcon(0)->Images()[0]->Data();
    ASSERT_EQ(old.size(), 3240);
    const qsizetype at = before.indexOf(old);
    ASSERT_GT(at, 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(before.constData());
    const uint16_t ne = GetU16LE(bytes + 60);
    ASSERT_EQ(GetU16LE(bytes + ne + GetU16LE(bytes + ne + 36)), 4) << "blocks padded to 16 bytes";
    const QByteArray kept = GroupPixels(path, QStringLiteral("1"));
    ASSERT_EQ(kept, Rgba(32, 0x0000FFFFu));

    TLibraryWindow* lib = Open(path);
    ASSERT_TRUE(lib);
    ASSERT_EQ(Names(*lib), QStringList({"small", "large", "larger"}));
    const QPoint pixels[] = {{3, 4}, {30, 20}};
    DrawGreenInEditor(*lib, 0, 32, pixels);
    if (HasFatalFailure())
        return;
    GoOn(*lib);
    Trigger("aFileSave");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_FALSE(lib->GetModified());
    const QByteArray after = test::ReadWholeFile(path);
    ASSERT_EQ(after.size(), before.size());
    int inside = 0, outside = 0;
    for (qsizetype i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            ++(i >= at && i < at + old.size() ? inside : outside);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    QByteArray expected = kept;
    for (const QPoint p : pixels)
        expected.replace((p.y() * 32 + p.x()) * 4, 4, QByteArray("\x00\xFF\x00\xFF", 4));
    EXPECT_EQ(GroupPixels(path, QStringLiteral("1")), expected);
}

} // namespace
} // namespace glint
