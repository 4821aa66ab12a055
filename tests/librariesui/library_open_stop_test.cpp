// Opening a 32- or 64-bit module of many icon groups in a library window: the grid fills while the
// groups are read, and Stop or Esc ends the read at its next check, keeping the groups read so far
// as a library the user can go on with (edit an item, save it as a library of its own).
#include "LibrarySaveTest.h"
#include "StopAtFirstItems.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/modulepieces.h"
#include "iconformats/iconimage.h"
#include "libraries/librarywindow_operations.h"
#include "libraries/librarygrid.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "support/Oracle.h"

#include <QTest>
#include <QToolButton>

namespace glint {
namespace {

constexpr int kGroups = 300;

class LibraryOpenStop : public test::LibrarySaveTest {
protected:
    // A module of kGroups icon groups made by mingw's windres (32- or 64-bit) from three icotool
    // icons.
    QString BuildModule(int bits = 32)
    {
        const QString d = dir_.path() + u'/';
        const int sides[] = {16, 32, 48};
        for (int side : sides) {
            const QString png = d + QStringLiteral("p%1.png").arg(side);
            EXPECT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                        {QStringLiteral("-seed"), QString::number(side), QStringLiteral("-size"),
                                         QStringLiteral("%1x%1").arg(side), QStringLiteral("plasma:fractal"), QStringLiteral("PNG32:") + png},
                                        "imagemagick-6.q16"));
            EXPECT_TRUE(test::RunOracle(QStringLiteral("icotool"),
                                        {QStringLiteral("-c"), QStringLiteral("-o"), d + QStringLiteral("i%1.ico").arg(side), png},
                                        "icoutils"));
        }
        QByteArray rc;
        for (int g = 1; g <= kGroups; ++g)
            rc += QStringLiteral("%1 ICON \"i%2.ico\"\n").arg(g).arg(sides[g % 3]).toLatin1();
        test::WriteWholeFile(d + QStringLiteral("m.rc"), rc);
        const QString tools = bits == 64 ? QStringLiteral("x86_64-w64-mingw32-") : QStringLiteral("i686-w64-mingw32-");
        const char* package = bits == 64 ? "binutils-mingw-w64-x86-64" : "binutils-mingw-w64-i686";
        const QString dll = d + QStringLiteral("m%1.dll").arg(bits);
        EXPECT_TRUE(test::RunOracle(tools + QStringLiteral("windres"),
                                    {QStringLiteral("-I"), dir_.path(), QStringLiteral("-i"), d + QStringLiteral("m.rc"),
                                     QStringLiteral("-o"), d + QStringLiteral("m.o")},
                                    package));
        EXPECT_TRUE(test::RunOracle(tools + QStringLiteral("ld"),
                                    {QStringLiteral("--dll"), QStringLiteral("-e"), QStringLiteral("0"), QStringLiteral("-o"), dll,
                                     d + QStringLiteral("m.o")},
                                    package));
        return dll;
    }
};

// Two libraries hold the same items: names, and each image's stored bytes.
void ExpectSameItems(const TIconList& a, const TIconList& b, int count)
{
    ASSERT_GE(a.Count(), count);
    ASSERT_GE(b.Count(), count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.Name(i), b.Name(i));
        const TIconImageList& x = a.GetIcon(i)->Images();
        const TIconImageList& y = b.GetIcon(i)->Images();
        ASSERT_EQ(x.Count(), y.Count());
        for (int k = 0; k < x.Count(); ++k)
            EXPECT_TRUE(x[k]->IsSameImage(*y[k]));
    }
}

TEST_F(LibraryOpenStop, StopAndEscEndTheReadKeepingAUsableLibrary)
{
    for (int bits : {32, 64}) {
        SCOPED_TRACE(bits);
        const QString module = BuildModule(bits);
        TIconLibrary whole;
        ASSERT_TRUE(whole.LoadFromFile(module));
        ASSERT_EQ(whole.GetCount(), kGroups);
        for (const auto& row : test::kStopRoads) {
            SCOPED_TRACE(row.how);
            // The user stops once the grid shows the first items read.
            test::TStopAtFirstItems stopper(*main, row.esc);
            TLibraryWindow* lib = Open(module);
            ASSERT_TRUE(lib);
            ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
            // Nothing was read after the stop.
            ASSERT_GT(stopper.shown, 0);
            ASSERT_LT(stopper.shown, kGroups);
            EXPECT_EQ(lib->ItemCount(), stopper.shown);
            ExpectSameItems(lib->Items(), whole.Icons, stopper.shown);
            EXPECT_FALSE(lib->Operations().Busy());
            EXPECT_TRUE(lib->btStop->isHidden());
            // Part of the module: saving asks for a file of its own instead of cutting the module down.
            EXPECT_TRUE(lib->FileName.isEmpty());
            EXPECT_TRUE(lib->GetModified());

            // The items open in an editor.
            const int editors = EditorCount();
            lib->Grid().SelectOnly(0);
            lib->EditItem();
            QCoreApplication::processEvents();
            EXPECT_EQ(EditorCount(), editors + 1);
            lib->ShowAndActivate();
            QCoreApplication::processEvents();

            // Saved as a library: the items read, as the module holds them.
            const QString name = QStringLiteral("part%1-%2").arg(bits).arg(QString::fromLatin1(row.how));
            test::MainModule()->sdLib->Runner = test::ChooseFile(dir_.path(), name, 2);
            Trigger("aFileSave");
            ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
            EXPECT_EQ(lib->FileName, Path(name + QStringLiteral(".icl")));
            TIconLibrary saved;
            ASSERT_TRUE(saved.LoadFromFile(lib->FileName));
            EXPECT_EQ(saved.GetCount(), stopper.shown);
            ExpectSameItems(saved.Icons, whole.Icons, stopper.shown);
        }
        // Not stopped, the whole module is read.
        TLibraryWindow* lib = Open(module);
        ASSERT_TRUE(lib);
        EXPECT_EQ(lib->ItemCount(), kGroups);
        EXPECT_EQ(lib->FileName, module);
        EXPECT_FALSE(lib->GetModified());
        ExpectSameItems(lib->Items(), whole.Icons, kGroups);
    }
}

// A module (64-bit, as Windows programs are) named on the command line is read from the
// program's start while the main window is built: the library window that opens it holds every
// group as the module has them, and a module read so that the command line does not open is let
// go at its end.
TEST_F(LibraryOpenStop, CommandLineModuleReadFromTheStart)
{
    const QString module = BuildModule(64);
    TIconLibrary whole;
    ASSERT_TRUE(whole.LoadFromFile(module));
    StartModuleReadAhead(module);
    main->CommandLine = {module};
    ASSERT_EQ(main->Opening().OpenCommandLine(), 1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    TLibraryWindow* lib = nullptr;
    for (int i = 0; i < main->GetDocumentCount(); ++i)
        if (auto* l = dynamic_cast<TLibraryWindow*>(main->GetDocument(i)))
            lib = l;
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->ItemCount(), kGroups);
    EXPECT_EQ(lib->FileName, module);
    EXPECT_FALSE(lib->GetModified());
    ExpectSameItems(lib->Items(), whole.Icons, kGroups);
    EXPECT_FALSE(TakeModuleReadAhead(module));

    StartModuleReadAhead(module);
    main->CommandLine = {dir_.filePath(QStringLiteral("i16.ico"))};
    ASSERT_EQ(main->Opening().OpenCommandLine(), 1);
    EXPECT_FALSE(TakeModuleReadAhead(module));
}

} // namespace
} // namespace glint
