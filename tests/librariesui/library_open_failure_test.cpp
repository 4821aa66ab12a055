// Files that cannot be opened as libraries are told, never shown as empty libraries: a module cut
// short (its resources past the end of the file), text files named like libraries. A failed open
// leaves the document tabs as they were.
#include "libraries/librarywindow.h"

#include "iconformats/icon.h"

#include "iconformats/iconlibrary.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "support/ModuleShapes.h"
#include "support/Oracle.h"
#include "support/SolidIcon.h"
#include "LibraryWindowTest.h"
#include "ThreeIconModule.h"

#include <QCoreApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

class LibraryOpenFailure : public test::LibraryWindowTest {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    TDocumentWindow* Open(const QString& path) { return OpenThroughMain(path); }
    QString BuildModule() { return test::BuildThreeIconModule(QDir(dir_.path())); }
    // Where objdump says the module's resource section ends in the file.
    static qint64 ResourceSectionEnd(const QString& path)
    {
        QByteArray out;
        EXPECT_TRUE(test::RunOracle(QStringLiteral("x86_64-w64-mingw32-objdump"), {QStringLiteral("-h"), path},
                                    "binutils-mingw-w64-x86-64", &out));
        // "  N .rsrc  SIZE  VMA  LMA  FILEOFF  ALIGN"
        for (const QByteArray& line : out.split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() >= 6 && f[1] == ".rsrc")
                return f[2].toLongLong(nullptr, 16) + f[5].toLongLong(nullptr, 16);
        }
        ADD_FAILURE() << "no resource section listed:\n" << out.toStdString();
        return 0;
    }
    void WriteCut(const QString& from, const QString& to, qint64 size)
    {
        test::WriteWholeFile(to, test::ReadWholeFile(from).left(size));
    }
    // Three documents open, the middle one active.
    void OpenThreeWithTheMiddleActive()
    {
        for (const char* name : {"a.ico", "b.ico", "c.ico"}) {
            test::SolidIcon({32}, 0xFF808080u)->SaveToFile(Path(QString::fromLatin1(name)));
            ASSERT_TRUE(Open(Path(QString::fromLatin1(name))));
        }
        ASSERT_EQ(main->GetDocumentCount(), 3);
        main->GetDocument(1)->ShowAndActivate();
        QCoreApplication::processEvents();
        ASSERT_EQ(main->ActiveChild, main->GetDocument(1));
    }

    QTemporaryDir dir_;
};

TEST_F(LibraryOpenFailure, WholeModulesOpenWithoutAWord)
{
    TIconLibrary icl;
    for (int i = 0; i < 3; ++i)
        icl.Icons.AddIcon(QStringLiteral("I%1").arg(i), test::SolidIcon({16, 32}, 0xFF00FF00u));
    icl.Write32BitFile(Path("lib32.icl"));
    icl.SaveToFile16(Path("lib16.icl"));
    for (const QString& path : {BuildModule(), Path("lib32.icl"), Path("lib16.icl")}) {
        SCOPED_TRACE(path.toStdString());
        TDocumentWindow* lib = Open(path);
        ASSERT_TRUE(lib);
        EXPECT_EQ(lib->LibraryView()->ItemCount(), 3);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    }
}

TEST_F(LibraryOpenFailure, ModuleCutShortIsToldWithItsName)
{
    const QString whole = BuildModule();
    OpenThreeWithTheMiddleActive();
    TDocumentWindow* middle = main->GetDocument(1);

    // The first 4,000 bytes: headers and code, no resources at all.
    WriteCut(whole, Path("head.dll"), 4000);
    EXPECT_FALSE(Open(Path("head.dll")));
    ASSERT_EQ(errors.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(errors[0].contains(Path("head.dll"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("resources"))) << errors[0].toStdString();
    EXPECT_EQ(main->GetDocumentCount(), 3);
    EXPECT_EQ(main->ActiveChild, middle);

    // Cut inside the resources: what was read is shown, and the user learns it is not all.
    errors.clear();
    const qint64 end = ResourceSectionEnd(whole);
    ASSERT_GT(end, 6000);
    WriteCut(whole, Path("tail.dll"), end - 6000);
    TDocumentWindow* lib = Open(Path("tail.dll"));
    ASSERT_TRUE(lib) << errors.join('\n').toStdString();
    EXPECT_GT(lib->LibraryView()->ItemCount(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(Path("tail.dll"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("resources"))) << messages[0].toStdString();
}

TEST_F(LibraryOpenFailure, SixteenBitModuleCutShortIsToldWithItsName)
{
    // Read through its resource table and groups only, a 16-bit module whose last image the file
    // no longer holds is told as a 32-bit one is, and what was read is shown.
    TIconLibrary icl;
    for (int i = 0; i < 3; ++i)
        icl.Icons.AddIcon(QStringLiteral("I%1").arg(i), test::SolidIcon({16, 32}, 0xFF00FF00u));
    icl.SaveToFile16(Path("whole16.icl"));
    const QByteArray whole = test::ReadWholeFile(Path("whole16.icl"));
    WriteCut(Path("whole16.icl"), Path("cut16.icl"), whole.size() - 300);
    TDocumentWindow* lib = Open(Path("cut16.icl"));
    ASSERT_TRUE(lib) << errors.join('\n').toStdString();
    EXPECT_EQ(lib->LibraryView()->ItemCount(), 3);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(Path("cut16.icl"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("the file ends before its resources do (%1 bytes held)").arg(whole.size() - 300)))
        << messages[0].toStdString();
}

// The items show what the module holds: its groups' images, or, read by the raw scan, the images
// wrestool lists as bitmaps, byte for byte, each PNG decoded into an image of its size (the scan
// keeps a PNG as a bitmap and mask).
void ExpectModuleShown(const TIconList& items, const test::TModuleShape& shape)
{
    if (shape.kind != test::TModuleShape::TKind::Raw) {
        test::ExpectShapeShown(items, 0, shape);
        return;
    }
    QList<const TIconImage*> found;
    for (int i = 0; i < items.Count(); ++i) {
        EXPECT_GT(items.GetIcon(i)->Images().Count(), 0) << "item " << i;
        for (const auto& image : items.GetIcon(i)->Images())
            found << image.get();
    }
    ASSERT_EQ(found.size(), shape.bitmaps.size());
    for (qsizetype k = 0; k < found.size(); ++k) {
        const QByteArray& listed = shape.bitmaps[k];
        if (listed.startsWith("\x89PNG")) {
            const QImage png = QImage::fromData(listed);
            EXPECT_EQ(QSize(found[k]->GetWidth(), found[k]->GetHeight()), png.size()) << "image " << k;
        } else {
            const QByteArray stored = test::StoredBytes(*found[k]);
            EXPECT_TRUE(stored == listed) << "image " << k << ": " << test::Parting(stored, listed);
        }
    }
}

// A 32- or 64-bit module whose icon groups name images it does not hold (module_shapes.py renames
// its icon type, or points the first group's entries at image numbers it lacks): such a group is
// no icon and is left out, and the user is told as of a damaged module. A module none of whose
// groups gives an image is read by the raw scan, which finds the pictures wrestool lists as
// bitmaps once the type is renamed. The library read that the adds and previews use leaves the
// groups out as well.
TEST_F(LibraryOpenFailure, GroupsNamingImagesTheModuleLacksAreLeftOutAndTold)
{
    const struct {
        const char* shape;
        bool firstOnly;
        const char* told;
    } rows[] = {
        {"pe32-icons-mid", false, "3 icon groups name images the module does not hold"},
        {"pe64-icons-mid", false, "3 icon groups name images the module does not hold"},
        {"pe32-icons-mid", true, "1 icon group names images the module does not hold"},
        {"pe64-icons-large", true, "1 icon group names images the module does not hold"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.shape << (row.firstOnly ? ", the first group" : ", every group"));
        errors.clear();
        messages.clear();
        const test::TModuleShape* shape = test::TModuleShapes::Get().Named(QLatin1String(row.shape));
        ASSERT_TRUE(shape);
        test::TModuleShape copy =
            test::CopyOf(*shape, Path(QStringLiteral("%1-%2").arg(QLatin1String(row.shape)).arg(row.firstOnly)));
        QStringList args{test::ModuleShapesTool(), QStringLiteral("hide-images"), copy.path};
        if (row.firstOnly)
            args << QStringLiteral("first");
        ASSERT_TRUE(test::RunOracle(QStringLiteral("/usr/bin/python3"), args, "python3"));
        if (row.firstOnly) {
            copy.groups.erase(copy.groups.begin());
        } else {
            QByteArray out;
            ASSERT_TRUE(test::RunOracle(QStringLiteral("/usr/bin/python3"),
                                        {test::ModuleShapesTool(), QStringLiteral("raw"), copy.path}, "icoutils", &out));
            copy.kind = test::TModuleShape::TKind::Raw;
            copy.bitmaps = test::OracleBitmaps(QJsonDocument::fromJson(out).object()[QStringLiteral("raw")].toArray());
            ASSERT_FALSE(copy.bitmaps.isEmpty());
        }
        {
            SCOPED_TRACE("the library read");
            TIconLibrary library;
            library.LoadFromFile(copy.path);
            ExpectModuleShown(library.Icons, copy);
        }
        TDocumentWindow* lib = Open(copy.path);
        ASSERT_TRUE(lib) << errors.join('\n').toStdString();
        auto* window = dynamic_cast<TLibraryWindow*>(lib);
        ASSERT_TRUE(window);
        ExpectModuleShown(window->Items(), copy);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
        EXPECT_EQ(messages[0], QStringLiteral("%1: the module's resources cannot all be read: %2")
                                   .arg(copy.path, QLatin1String(row.told)));
        lib->CloseDocument();
        QCoreApplication::processEvents();
    }
}

TEST_F(LibraryOpenFailure, TextNamedLikeALibraryIsAlwaysTold)
{
    OpenThreeWithTheMiddleActive();
    TDocumentWindow* middle = main->GetDocument(1);
    struct Row {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"notes.icl", "Just some notes, nothing more.\n"},
        {"empty.icl", ""},
        {"mz.icl", "MZ is how this text begins, and it goes on long enough to fill a DOS header, "
                   "which is sixty-four bytes or more.\n"},
        {"short.icl", "MZ"},
        {"notes.dll", "Not a module either.\n"},
        {"notes.cl", "Nor a cursor library.\n"},
    };
    // File > Open, and File > Open Cursor Library, which takes any file into a cursor library.
    for (bool cursors : {false, true})
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SCOPED_TRACE(cursors ? "cursor library" : "open");
        errors.clear();
        messages.clear();
        const QString path = Path(QString::fromLatin1(row.name));
        test::WriteWholeFile(path, row.bytes);
        if (cursors) {
            TDocumentWindow* opened = nullptr;
            Guard([&] { opened = main->Opening().OpenCursorLibrary(path); })();
            QCoreApplication::processEvents();
            EXPECT_FALSE(opened);
        } else {
            EXPECT_FALSE(Open(path));
        }
        ASSERT_EQ(errors.size() + messages.size(), 1) << (errors + messages).join('\n').toStdString();
        const QString told = errors.isEmpty() ? messages[0] : errors[0];
        EXPECT_TRUE(told.contains(path)) << told.toStdString();
        EXPECT_EQ(main->GetDocumentCount(), 3);
        EXPECT_EQ(main->ActiveChild, middle);
    }
}

} // namespace
} // namespace glint
