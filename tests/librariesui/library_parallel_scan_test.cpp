// Two library windows scanning folders of archives at the same time (the second scan runs inside
// the first one's message processing, as it does when the user starts it from another tab): each
// unpacks into folders of its own, so both add every icon, and the archive size cap of a scan stays
// until the last running scan ends.
#include "libraries/librarywindow.h"
#include "libraries/librarywindow_search.h"
#include "libraries/model/library_add.h"
#include "libraries/librarywindow_search_dialogs.h"

#include "widgets/errorlist_dialog.h"
#include "foundation/systeminfo.h"
#include "iconformats/iconlibrary.h"
#include "support/Oracle.h"
#include "LibraryWindowTest.h"

#include "ui_fmFindInFolders.h"
#include "support/ProgramSettings.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::RunOracle;

// count icons of two sizes, each of its own colour, stored in folder/name; with padMiB the archive
// also holds that many MiB of incompressible bytes and one more icon "inbig".
void MakeIconZip(const QString& zip, const QString& prefix, int count, int padMiB)
{
    QDir().mkpath(QFileInfo(zip).absolutePath());
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"),
                           QStringLiteral("import io, os, sys, zipfile\n"
                                          "from PIL import Image\n"
                                          "zip, prefix, count, pad = sys.argv[1], sys.argv[2], int(sys.argv[3]), "
                                          "int(sys.argv[4])\n"
                                          "def ico(n):\n"
                                          "    b = io.BytesIO()\n"
                                          "    Image.new('RGBA', (32, 32), (n % 256, n // 256, 200, 255)).save(\n"
                                          "        b, 'ICO', sizes=[(16, 16), (32, 32)])\n"
                                          "    return b.getvalue()\n"
                                          "with zipfile.ZipFile(zip, 'w', zipfile.ZIP_STORED) as z:\n"
                                          "    for i in range(count):\n"
                                          "        z.writestr('%s%03d.ico' % (prefix, i), ico(i + (1000 if prefix == 'b' "
                                          "else 0)))\n"
                                          "    if pad:\n"
                                          "        z.writestr('inbig.ico', ico(3000))\n"
                                          "        z.writestr('pad.bin', os.urandom(pad * 1048576))\n"),
                           zip, prefix, QString::number(count), QString::number(padMiB)},
                          "python3-pil"));
}

QStringList ScanFolders()
{
    return QDir(GetTempDir()).entryList({QStringLiteral("tmpzips*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

class ParallelScans : public test::LibraryWindowTest {
protected:
    void BeforeMainWindow() override { test::AppSettings().Program.OpenFolderDialogStyle = 1; }
    TLibraryWindow* Make(const QString& folder)
    {
        EXPECT_TRUE(main->CreateDocument(QStringLiteral("aFileNewIconLib")));
        auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
        lib->DialogRunner = [this, folder](QDialog& d) {
            if (auto* find = qobject_cast<TFindInFoldersDialog*>(&d)) {
                find->ui->edFolder->setText(folder);
                find->ui->btOk->click();
                return find->result();
            }
            if (auto* list = qobject_cast<TErrorListDialog*>(&d))
                listed << list->Lines().join(u'\n');
            return int(QDialog::Accepted);
        };
        return lib;
    }

    QTemporaryDir dir_;
    QStringList listed;
};

TEST_F(ParallelScans, ASecondScanInsideTheFirstLosesNoIconOfEitherAndKeepsTheArchiveCap)
{
    constexpr int kCount = 150;
    const QString folderA = dir_.path() + QStringLiteral("/a");
    const QString folderB = dir_.path() + QStringLiteral("/b");
    MakeIconZip(folderA + QStringLiteral("/a.zip"), QStringLiteral("a"), kCount, 0);
    // Read after a.zip: above the cap of a running scan.
    MakeIconZip(folderA + QStringLiteral("/z_big.zip"), QStringLiteral("z"), 0, MaxArchiveSize + 1);
    MakeIconZip(folderB + QStringLiteral("/b.zip"), QStringLiteral("b"), kCount, 0);
    test::AppSettings().Search.IconMask = QStringLiteral("*.ico");
    test::AppSettings().Search.SearchArchives = true;
    test::AppSettings().Search.ExcludeDups = true;

    TLibraryWindow* first = Make(folderA);
    TLibraryWindow* second = Make(folderB);
    int firstCountWhenSecondBegan = -1;
    QStringList foldersDuringSecond;
    QTimer starter;
    starter.setInterval(0);
    QObject::connect(&starter, &QTimer::timeout, [&] {
        // Start the second scan while the first is in the middle of its archive.
        const int count = first->Items().Count();
        if (firstCountWhenSecondBegan >= 0 || count == 0)
            return;
        firstCountWhenSecondBegan = count;
        starter.stop();
        second->Search().ScanFolder();
        foldersDuringSecond = ScanFolders();
        EXPECT_EQ(ScanRunning[0], 1) << "the first scan still runs";
    });
    starter.start();
    first->Search().ScanFolder();
    starter.stop();

    ASSERT_GT(firstCountWhenSecondBegan, 0);
    ASSERT_LT(firstCountWhenSecondBegan, kCount) << "the second scan did not begin inside the first one's archive";
    EXPECT_FALSE(foldersDuringSecond.isEmpty()) << "the first scan's folders outlive the second scan";
    QStringList expectA, expectB;
    for (int i = 0; i < kCount; ++i) {
        expectA << QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0'));
        expectB << QStringLiteral("b%1").arg(i, 3, 10, QLatin1Char('0'));
    }
    EXPECT_EQ(Names(*first), expectA) << "no inbig: the cap held after the second scan ended";
    EXPECT_EQ(Names(*second), expectB);
    for (int i : {0, kCount - 1})
        EXPECT_EQ(first->Items().GetIcon(i)->Images().Count(), 2);
    EXPECT_EQ(listed, QStringList({QStringLiteral("Archive too large: ") + folderA + QStringLiteral("/z_big.zip")}));
    EXPECT_EQ(ScanRunning[0], 0);
    EXPECT_TRUE(ScanFolders().isEmpty()) << ScanFolders().join(u' ').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
} // namespace glint
