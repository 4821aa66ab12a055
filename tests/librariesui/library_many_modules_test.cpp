// A folder of modules added to one library through Add File(s): two thousand modules, each mapped
// and held by the items read from it, all read as wrestool reads them, and a module opened after
// them still opens.
#include "libraries/librarywindow.h"

#include "iconformats/icon.h"
#include "platform/endian.h"
#include "platform/mappedbytes.h"
#include "support/DropFiles.h"
#include "support/MainModule.h"
#include "support/ModuleShapes.h"
#include "support/Oracle.h"
#include "support/SolidIcon.h"
#include "LibraryWindowTest.h"

#include <QDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

class LibraryManyModules : public test::LibraryWindowTest {
protected:
    // count modules of one 32 x 32 icon each, each its own pixels, padded past the size read at
    // once (72 KB, a hole), in folder; by mingw.
    QStringList BuildModules(const QString& folder, int count)
    {
        const QDir work(dir_.path());
        test::SolidIcon({32}, 0xFF2080C0u)->SaveToFile(work.filePath(QStringLiteral("i.ico")));
        test::WriteWholeFile(work.filePath(QStringLiteral("res.rc")), "1 ICON \"i.ico\"\n");
        test::WriteWholeFile(work.filePath(QStringLiteral("dll.c")), "__declspec(dllexport) int one(void) { return 1; }\n");
        const char* gcc = "gcc-mingw-w64-x86-64-win32";
        EXPECT_TRUE(test::RunOracle(QStringLiteral("x86_64-w64-mingw32-windres"),
                                    {QStringLiteral("-I"), work.path(), work.filePath(QStringLiteral("res.rc")),
                                     QStringLiteral("-O"), QStringLiteral("coff"), QStringLiteral("-o"),
                                     work.filePath(QStringLiteral("res.o"))},
                                    gcc));
        EXPECT_TRUE(test::RunOracle(QStringLiteral("x86_64-w64-mingw32-gcc"),
                                    {QStringLiteral("-s"), QStringLiteral("-shared"), work.filePath(QStringLiteral("dll.c")),
                                     work.filePath(QStringLiteral("res.o")), QStringLiteral("-o"),
                                     work.filePath(QStringLiteral("one.dll"))},
                                    gcc));
        const QByteArray module = test::ReadWholeFile(work.filePath(QStringLiteral("one.dll")));
        const QByteArray icon = test::ReadWholeFile(work.filePath(QStringLiteral("i.ico")));
        const auto* head = reinterpret_cast<const uint8_t*>(icon.constData());
        const qsizetype image = module.indexOf(icon.mid(GetU32LE(head + 18), GetU32LE(head + 14)));
        EXPECT_GT(image, 0);
        QDir().mkpath(folder);
        QStringList files;
        for (int i = 0; i < count && image > 0; ++i) {
            QByteArray bytes = module;
            // Two bytes of a pixel past the bitmap's header.
            bytes[image + 48] = char(i & 0xFF);
            bytes[image + 49] = char(i >> 8);
            const QString path = QDir(folder).filePath(QStringLiteral("m%1.dll").arg(i, 4, 10, QLatin1Char('0')));
            test::WriteWholeFile(path, bytes);
            EXPECT_TRUE(QFile::resize(path, 72 * 1024));
            files << path;
        }
        return files;
    }

    // The image of each module as wrestool extracts it, its group entry's bytes: one wrestool run
    // for all of them.
    QList<QByteArray> WrestoolImages(const QStringList& files)
    {
        const QString out = dir_.filePath(QStringLiteral("wrestool"));
        QDir().mkpath(out);
        QStringList args{QStringLiteral("-x"), QStringLiteral("--raw"), QStringLiteral("-o"), out};
        EXPECT_TRUE(test::RunOracle(QStringLiteral("wrestool"), args + files, "icoutils"));
        QList<QByteArray> images;
        for (const QString& file : files) {
            const QString name = QDir(out).filePath(QFileInfo(file).fileName());
            const QByteArray group = test::ReadWholeFile(name + QStringLiteral("_14_1.ico"));
            const QByteArray image = test::ReadWholeFile(name + QStringLiteral("_3_1"));
            EXPECT_GE(group.size(), 6 + 14);
            images << (group.size() >= 20 ? image.left(GetU32LE(reinterpret_cast<const uint8_t*>(group.constData()) + 14))
                                          : QByteArray());
        }
        return images;
    }

    QTemporaryDir dir_;
};

TEST_F(LibraryManyModules, TwoThousandModulesDroppedOnOneLibraryAreEachReadAsWrestoolReadsThem)
{
    const int count = 2000;
    const QString folder = dir_.filePath(QStringLiteral("modules"));
    const QStringList files = BuildModules(folder, count);
    ASSERT_EQ(files.size(), count);
    const QList<QByteArray> expected = WrestoolImages(files);
    ASSERT_EQ(expected.size(), count);

    ASSERT_TRUE(main->CreateDocument(QStringLiteral("aFileNewIconLib")));
    auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
    ASSERT_TRUE(lib);
    // Dropped from a file manager, as a user adds a folder's modules at once (typing 2,000 names
    // into the file dialog costs its own selection model minutes).
    EXPECT_TRUE(test::DropFiles(*lib, files, QPoint(10, 10)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(errors.isEmpty()) << errors.size() << " errors, the first: " << errors.value(0).toStdString();
    ASSERT_EQ(lib->Items().Count(), count);
    int same = 0, mapped = 0;
    for (int i = 0; i < count; ++i) {
        const int module = QFileInfo(lib->Sources.SourceName(i)).baseName().mid(1).toInt();
        ASSERT_TRUE(module >= 0 && module < count) << lib->Sources.SourceName(i).toStdString();
        const TIcon* icon = lib->Items().GetIcon(i);
        ASSERT_EQ(icon->Images().Count(), 1) << i;
        const QByteArray stored = test::StoredBytes(*icon->Images()[0]);
        same += stored == expected[module];
        mapped += InMappedBytes(icon->Images()[0]->Data().constData());
    }
    EXPECT_EQ(same, count);
    // The items share their modules' mappings, all held at once.
    EXPECT_EQ(mapped, count);

    // A module opened after them opens as any other.
    auto* opened = dynamic_cast<TLibraryWindow*>(OpenThroughMain(files[7]));
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->Items().Count(), 1);
    EXPECT_EQ(test::StoredBytes(*opened->Items().GetIcon(0)->Images()[0]), expected[7]);
    EXPECT_TRUE(errors.isEmpty()) << errors.value(0).toStdString();
}

} // namespace
} // namespace glint
