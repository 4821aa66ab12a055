// Item names in any script, given in Icon Properties as the user gives them, through the library
// window's Save As into a collection and a 16-bit library: what an outside reader finds in the
// files and what the window shows when they are opened again. An emptied name does not take the
// other names of a 16-bit library with it.
#include "LibrarySaveTest.h"

#include "iconformats/iconlibrary.h"
#include "iconformats/iconlist_testutil.h"
#include "iconformats/module_builder.h"
#include "libraries/librarygrid.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "support/Oracle.h"
#include "support/QtPrint.h"
#include "support/ScriptNames.h"
#include "support/SolidIcon.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::ChooseFile;

const QString Tool = QStringLiteral(GLINT_SOURCE_DIR "/tests/librariesui/names_tool.py");

// The names an outside reader finds in the file (kind "icc" or "icl").
QStringList NamesInFile(const char* kind, const QString& path)
{
    QByteArray out;
    if (!test::RunOracle(QStringLiteral("/usr/bin/python3"), {Tool, QLatin1String(kind), path}, "python3", &out))
        return {};
    QStringList names;
    for (const auto& v : QJsonDocument::fromJson(out).object()[QStringLiteral("names")].toArray())
        names << v.toString();
    return names;
}

class LibraryNames : public test::LibrarySaveTest {
protected:
    void SetUp() override
    {
        LibrarySaveTest::SetUp();
        TIconLibrary icl;
        for (size_t i = 0; i <= test::ScriptNames().size(); ++i)
            icl.Icons.AddIcon(QStringLiteral("item%1").arg(i), test::SolidIcon({16}, 0xFF000000u | uint32_t(i * 0x1020)));
        icl.Write32BitFile(Path("lib.icl"));
    }
    // Icon Properties of item index, its name box given the text and OK pressed.
    void Rename(TLibraryWindow& lib, int index, const QString& name)
    {
        lib.Grid().SelectOnly(index);
        main->UpdateUIOnIdle();
        bool shown = false;
        lib.DialogRunner = [&](QDialog& d) {
            shown = true;
            d.findChild<QLineEdit*>(QStringLiteral("edName"))->setText(name);
            d.accept();
            return int(QDialog::Accepted);
        };
        main->Action(QStringLiteral("mnLibIconProps"))->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown) << index;
        lib.DialogRunner = {};
    }
    void SaveAs(TLibraryWindow& lib, const QString& name, int entry)
    {
        test::MainModule()->sdLib->Runner = ChooseFile(dir_.path(), name, entry);
        main->UpdateUIOnIdle();
        Trigger("aFileSaveAs");
        ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    }
};

TEST_F(LibraryNames, NamesInEveryScriptSurviveACollectionAndASixteenBitLibrary)
{
    TLibraryWindow* lib = Open(Path("lib.icl"));
    ASSERT_TRUE(lib);
    QStringList given;
    for (const auto& n : test::ScriptNames())
        given << n.text;
    const int emptied = int(given.size());
    ASSERT_EQ(lib->Items().Count(), emptied + 1);
    for (int i = 0; i < emptied; ++i)
        Rename(*lib, i, given[i]);
    Rename(*lib, emptied, QString());
    EXPECT_EQ(Names(*lib), given + QStringList{QString()});
    EXPECT_TRUE(lib->GetModified());

    SaveAs(*lib, QStringLiteral("names"), 1);
    SaveAs(*lib, QStringLiteral("names"), 3);
    const QString icc = Path("names.icc");
    const QString ne = Path("names.icl");
    ASSERT_TRUE(QFile::exists(icc));
    ASSERT_TRUE(QFile::exists(ne));

    // The collection keeps the empty name; reopened, the item is named by its position as any
    // unnamed item is. The 16-bit library stores the name the reader gives an unnamed item.
    const QString unnamed = QStringLiteral("Icon %1").arg(emptied + 1);
    const QString unnamed16 = QStringLiteral("names %1").arg(emptied + 1, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(NamesInFile("icc", icc), given + QStringList{QString()});
    EXPECT_EQ(NamesInFile("icl", ne), QStringList{QStringLiteral("ICL")} + given + QStringList{unnamed16});

    // Closed first: File > Open of the file a window holds only brings that window forward.
    main->UpdateUIOnIdle();
    Trigger("aFileClose");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(main->GetDocumentCount(), 0);
    TLibraryWindow* fromIcc = Open(icc);
    ASSERT_TRUE(fromIcc);
    EXPECT_EQ(Names(*fromIcc), given + QStringList{unnamed});
    TLibraryWindow* fromIcl = Open(ne);
    ASSERT_TRUE(fromIcl);
    EXPECT_EQ(Names(*fromIcl), given + QStringList{unnamed16});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
}

// A 16-bit library made elsewhere whose names table holds an empty entry, which ends the table:
// File > Open keeps the names before it and names the rest by their position.
TEST_F(LibraryNames, ASixteenBitLibraryCutShortByAnEmptyNameKeepsTheNamesBeforeIt)
{
    const std::vector<QByteArray> images = {test::SeededDib(16, 4, 1), test::SeededDib(32, 8, 2), test::SeededDib(32, 4, 3)};
    struct Case {
        const char* what;
        std::vector<QByteArray> names;
        QStringList shown;
    };
    const Case cases[] = {
        {"empty second", {"ICL", "alpha", "", "gamma"}, {"alpha", "cut 002", "cut 003"}},
        {"empty first", {"ICL", "", "beta", "gamma"}, {"cut 001", "cut 002", "cut 003"}},
        {"all named", {"ICL", "alpha", "beta", "gamma"}, {"alpha", "beta", "gamma"}},
        // Without the library's mark the names may be the module's: none is trusted.
        {"module names", {"SHELL", "alpha", ""}, {"cut 001", "cut 002", "cut 003"}},
    };
    for (const Case& c : cases) {
        const QString path = Path(QStringLiteral("cut.icl"));
        test::WriteWholeFile(path, test::MakeNeLibrary({images, {{1}, {2}, {3}}, c.names, 4}));
        TLibraryWindow* lib = Open(path);
        ASSERT_TRUE(lib) << c.what;
        EXPECT_EQ(Names(*lib), c.shown) << c.what;
        ASSERT_EQ(lib->Items().Count(), 3) << c.what;
        EXPECT_EQ(lib->Items().GetIcon(2)->Images()[0]->GetWidth(), 32) << c.what;
        EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
        main->UpdateUIOnIdle();
        Trigger("aFileClose");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(main->GetDocumentCount(), 0) << c.what;
    }
}

// A component resource file made by mingw's windres whose bitmaps are kept as raw data under
// names outside Windows-1252: the library window File > Open makes shows the names the file
// holds in UTF-16.
TEST_F(LibraryNames, ComponentResourceNamesAreReadAsTheFileStoresThem)
{
    // A 16 x 16 24-bit picture without its file header, as a bitmap resource holds it.
    QByteArray dib(40, '\0');
    const auto put32 = [&dib](int at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            dib[at + k] = char(v >> (8 * k));
    };
    put32(0, 40);
    put32(4, 16);
    put32(8, 16);
    put32(12, 1 | 24u << 16);
    for (int i = 0; i < 16 * 16; ++i)
        dib.append(char(i)).append(char(0x40)).append(char(0xC0));
    test::WriteWholeFile(Path("dib.bin"), dib);
    const QStringList names = {QString::fromUtf16(u"\u041a\u043d\u043e\u043f\u043a\u0430 \u20ac"),
                               QString::fromUtf16(u"\u56fe\u6807")};
    // A number between two entries keeps windres from joining the file name to the next name.
    QString script;
    for (const QString& name : names)
        script += QStringLiteral("\"%1\" RCDATA \"%2\"\nLANGUAGE 9, 1\n").arg(name, Path("dib.bin"));
    test::WriteWholeFile(Path("comp.rc"), script.toUtf8());
    ASSERT_TRUE(test::RunOracle(QStringLiteral("x86_64-w64-mingw32-windres"),
                                {QStringLiteral("-c"), QStringLiteral("65001"), QStringLiteral("-O"), QStringLiteral("res"),
                                 Path("comp.rc"), QStringLiteral("-o"), Path("comp.dcr")},
                                "binutils-mingw-w64-x86-64"));
    TLibraryWindow* lib = Open(Path("comp.dcr"));
    ASSERT_TRUE(lib);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    EXPECT_EQ(Names(*lib), names);
    ASSERT_EQ(lib->Items().Count(), 2);
    EXPECT_EQ(lib->Items().GetIcon(1)->Images()[0]->GetWidth(), 16);
}

} // namespace
} // namespace glint
