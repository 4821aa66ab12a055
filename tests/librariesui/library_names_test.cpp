// Item names in any script, given in Icon Properties as the user gives them, through the library
// window's Save As into a collection and a 16-bit library: what an outside reader finds in the
// files and what the window shows when they are opened again. An emptied name does not take the
// other names of a 16-bit library with it.
#include "LibrarySaveTest.h"

#include "iconformats/IconLibrary.h"
#include "libraries/ulocalgrid.h"
#include "appbase/dmu.h"
#include "support/MainModule.h"
#include "dialogs/icodlg.h"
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
    void Rename(TfmLibBase& lib, int index, const QString& name)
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
    void SaveAs(TfmLibBase& lib, const QString& name, int entry)
    {
        test::MainModule()->sdLib->Runner = ChooseFile(dir_.path(), name, entry);
        main->UpdateUIOnIdle();
        Trigger("aFileSaveAs");
        ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    }
};

TEST_F(LibraryNames, NamesInEveryScriptSurviveACollectionAndASixteenBitLibrary)
{
    TfmLibBase* lib = Open(Path("lib.icl"));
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
    TfmLibBase* fromIcc = Open(icc);
    ASSERT_TRUE(fromIcc);
    EXPECT_EQ(Names(*fromIcc), given + QStringList{unnamed});
    TfmLibBase* fromIcl = Open(ne);
    ASSERT_TRUE(fromIcl);
    EXPECT_EQ(Names(*fromIcl), given + QStringList{unnamed16});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
}

} // namespace
} // namespace glint
