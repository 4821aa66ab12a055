// A module another program cuts short while File > Open reads it into the library window: the
// window ends with what a fresh open of the cut file gives (the module's groups when the cut
// spared them, the raw scan's images when it cut the resources), told as such an open tells it;
// no item made of the lost bytes (zeros now) is kept. The cut comes while the window shows its
// first items, the file truncated as the user's other program would.
#include "libraries/librarywindow.h"

#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "support/Oracle.h"
#include "widgets/errorlist_dialog.h"
#include "editors/OpenThroughTheMenu.h"
#include "LibraryWindowTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::RunOracle;
using test::RunUntil;

constexpr int kGroups = 300;
constexpr qint64 kPad = 3 << 20;

class LibraryCutWhileRead : public test::LibraryWindowTest {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // A DLL of kGroups icon groups (16, 32 and 48 pixels in turn, icotool's) whose resources end
    // with a padding resource of kPad bytes, followed by kPad bytes of no section; its data
    // section holds the three icon files too. Where its resources start, where the padding
    // resource lies and where the sections end.
    struct TModule {
        QString path;
        qint64 resources = 0, padStart = 0, padEnd = 0, sectionsEnd = 0;
    };
    TModule BuildModule()
    {
        const QString d = dir_.path() + u'/';
        const int sides[] = {16, 32, 48};
        QByteArray pictures;
        for (int side : sides) {
            const QString png = d + QStringLiteral("p%1.png").arg(side);
            EXPECT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                                  {QStringLiteral("-seed"), QString::number(side), QStringLiteral("-size"),
                                   QStringLiteral("%1x%1").arg(side), QStringLiteral("plasma:fractal"), QStringLiteral("PNG32:") + png},
                                  "imagemagick-6.q16"));
            EXPECT_TRUE(RunOracle(QStringLiteral("icotool"),
                                  {QStringLiteral("-c"), QStringLiteral("-o"), d + QStringLiteral("i%1.ico").arg(side), png},
                                  "icoutils"));
            pictures += QStringLiteral(".incbin \"%1i%2.ico\"\n").arg(d).arg(side).toLatin1();
        }
        test::WriteWholeFile(d + QStringLiteral("pad.bin"), QByteArray(kPad, char(0x5A)));
        QByteArray rc;
        for (int g = 1; g <= kGroups; ++g)
            rc += QStringLiteral("%1 ICON \"i%2.ico\"\n").arg(g).arg(sides[g % 3]).toLatin1();
        // A type numbered above the groups' comes after them in the section.
        rc += "1 300 \"pad.bin\"\n";
        test::WriteWholeFile(d + QStringLiteral("m.rc"), rc);
        test::WriteWholeFile(d + QStringLiteral("m.c"), "int unused(void) { return 0; }\n");
        test::WriteWholeFile(d + QStringLiteral("pictures.s"), ".section .data\n" + pictures);
        const char* package = "gcc-mingw-w64-i686-win32";
        TModule m;
        m.path = d + QStringLiteral("m.dll");
        EXPECT_TRUE(RunOracle(QStringLiteral("i686-w64-mingw32-windres"),
                              {QStringLiteral("-I"), d, d + QStringLiteral("m.rc"), QStringLiteral("-O"), QStringLiteral("coff"),
                               QStringLiteral("-o"), d + QStringLiteral("m.o")},
                              package));
        EXPECT_TRUE(RunOracle(QStringLiteral("i686-w64-mingw32-gcc"),
                              {QStringLiteral("-shared"), d + QStringLiteral("m.c"), d + QStringLiteral("pictures.s"), d + QStringLiteral("m.o"),
                               QStringLiteral("-o"), m.path},
                              package));
        QByteArray listing, sections;
        EXPECT_TRUE(RunOracle(QStringLiteral("wrestool"), {QStringLiteral("-l"), m.path}, "icoutils", &listing));
        static const QRegularExpression padding(QStringLiteral("--type=300 .*offset=0x([0-9a-f]+) size=(\\d+)"));
        const QRegularExpressionMatch pad = padding.match(QString::fromLatin1(listing));
        EXPECT_TRUE(pad.hasMatch()) << listing.constData();
        m.padStart = pad.captured(1).toLongLong(nullptr, 16);
        m.padEnd = m.padStart + pad.captured(2).toLongLong();
        EXPECT_TRUE(RunOracle(QStringLiteral("i686-w64-mingw32-objdump"), {QStringLiteral("-h"), m.path}, package, &sections));
        // Name, size, VMA, LMA, file offset.
        static const QRegularExpression rsrc(QStringLiteral("\\.rsrc\\s+\\S+\\s+\\S+\\s+\\S+\\s+([0-9a-f]+)"));
        const QRegularExpressionMatch section = rsrc.match(QString::fromLatin1(sections));
        EXPECT_TRUE(section.hasMatch()) << sections.constData();
        m.resources = section.captured(1).toLongLong(nullptr, 16);
        QByteArray bytes = test::ReadWholeFile(m.path);
        m.sectionsEnd = bytes.size();
        EXPECT_LT(m.resources, m.padStart);
        EXPECT_LT(m.padEnd, m.sectionsEnd);
        // The pictures lie before the resources.
        EXPECT_LT(bytes.indexOf(test::ReadWholeFile(d + QStringLiteral("i48.ico"))), m.resources);
        bytes.append(QByteArray(kPad, char(0x5A)));
        test::WriteWholeFile(m.path, bytes);
        return m;
    }

    // File > Open of path; once the window opening it shows its first item, the file is cut to
    // cut bytes. The library window it left (none when it failed), and what the user was told.
    TLibraryWindow* OpenCutWhileShown(const QString& path, qint64 cut, QStringList& told)
    {
        const QList<TLibraryWindow*> before = main->findChildren<TLibraryWindow*>();
        bool done = false;
        QTimer user;
        user.setInterval(0);
        QObject::connect(&user, &QTimer::timeout, [&] {
            for (TLibraryWindow* lib : main->findChildren<TLibraryWindow*>())
                if (!done && !before.contains(lib) && lib->Items().Count() > 0) {
                    EXPECT_TRUE(QFile::resize(path, cut));
                    done = true;
                    user.stop();
                }
        });
        user.start();
        const QString box = test::OpenThroughTheMenu(*main, path);
        user.stop();
        EXPECT_TRUE(done) << "the window showed an item while it read the file";
        QCoreApplication::processEvents();
        told = messages;
        if (!box.isEmpty())
            told << box;
        messages.clear();
        auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
        return before.contains(lib) ? nullptr : lib;
    }
    // Add File(s) of path into lib; once lib shows an item of it, the file is cut to cut bytes
    // (never when cut is negative). What the user was told.
    QStringList AddCutWhileShown(TLibraryWindow& lib, const QString& path, qint64 cut)
    {
        bool done = cut < 0;
        QTimer user;
        user.setInterval(0);
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (!done && lib.Items().Count() > 0) {
                EXPECT_TRUE(QFile::resize(path, cut));
                done = true;
                user.stop();
            }
        });
        test::MainModule()->OpenIconDialog->Runner = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.setDirectory(QFileInfo(path).absolutePath());
            fd.selectFile(QFileInfo(path).fileName());
            d.accept();
            return fd.result();
        };
        // The files that could not be added are listed.
        QStringList told;
        lib.DialogRunner = [&](QDialog& d) {
            if (auto* list = qobject_cast<TErrorListDialog*>(&d))
                told << list->Lines();
            return int(QDialog::Accepted);
        };
        user.start();
        main->Action(QStringLiteral("aFileImportFiles"))->trigger();
        QCoreApplication::processEvents();
        user.stop();
        test::MainModule()->OpenIconDialog->Runner = {};
        lib.DialogRunner = {};
        EXPECT_TRUE(done) << "the library showed an item while it read the file";
        told << messages << errors;
        messages.clear();
        errors.clear();
        return told;
    }
    // File > Open of path as a fresh open: the window (none when it failed), and what the user
    // was told, naming the file as.
    TLibraryWindow* OpenAfresh(const QString& path, const QString& as, QStringList& told)
    {
        auto* lib = dynamic_cast<TLibraryWindow*>(OpenThroughMain(path));
        told = messages + errors;
        told.replaceInStrings(path, as);
        messages.clear();
        errors.clear();
        return lib;
    }

    QTemporaryDir dir_;
};

// The bytes an image is stored with.
QByteArray Stored(const TIconImage& image)
{
    TIconDirEntry entry;
    return image.FileData(entry);
}

TEST_F(LibraryCutWhileRead, TheWindowReadsTheFileAsItIsNowAsAFreshOpenDoes)
{
    const TModule module = BuildModule();
    const QByteArray original = test::ReadWholeFile(module.path);
    enum class TLeft { Groups, ToldGroups, ToldScan, Nothing };
    struct Row {
        const char* where;
        qint64 cut;
        TLeft left; // what a fresh open of the cut file gives
    };
    const Row rows[] = {
        {"past the sections", (module.sectionsEnd + qint64(original.size())) / 2, TLeft::Groups},
        {"inside the resources, past the groups", (module.padStart + module.padEnd) / 2, TLeft::ToldGroups},
        {"before the resource directory's root ends", module.resources + 8, TLeft::ToldScan},
        {"inside the resource directory", module.resources + 64, TLeft::Nothing},
        // Nothing left: "Unknown file format", as a fresh open of the empty file says.
        {"to nothing", 0, TLeft::Nothing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        const QString path = Path(QStringLiteral("cut-%1.dll").arg(row.cut));
        test::WriteWholeFile(path, original);
        QStringList told, freshTold;
        TLibraryWindow* cut = OpenCutWhileShown(path, row.cut, told);
        EXPECT_EQ(QFileInfo(path).size(), row.cut);
        // The same bytes opened afresh.
        const QString copy = Path(QStringLiteral("fresh-%1.dll").arg(row.cut));
        ASSERT_TRUE(QFile::copy(path, copy));
        TLibraryWindow* fresh = OpenAfresh(copy, path, freshTold);
        EXPECT_EQ(told.join(u'\n').toStdString(), freshTold.join(u'\n').toStdString());
        EXPECT_EQ(told.isEmpty(), row.left == TLeft::Groups) << told.join('\n').toStdString();
        if (row.left == TLeft::Nothing) {
            EXPECT_FALSE(told.isEmpty());
            EXPECT_FALSE(cut);
            EXPECT_FALSE(fresh);
            continue;
        }
        ASSERT_TRUE(cut);
        ASSERT_TRUE(fresh);
        if (row.left == TLeft::ToldScan) {
            // The raw scan finds the pictures of the data section.
            EXPECT_EQ(test::Names(fresh->Items()), QStringList({"Icon 1", "Icon 2", "Icon 3"}));
        } else {
            EXPECT_EQ(fresh->Items().Count(), kGroups);
            EXPECT_EQ(fresh->Items().Name(kGroups - 1), QString::number(kGroups));
        }
        // Item for item, image for image, what the fresh open shows; each image the bytes of an
        // image the file holds.
        ASSERT_EQ(test::Names(cut->Items()), test::Names(fresh->Items()));
        const QByteArray now = test::ReadWholeFile(path);
        for (int i = 0; i < fresh->Items().Count(); ++i) {
            const TIconImageList& got = cut->Items().GetIcon(i)->Images();
            const TIconImageList& expected = fresh->Items().GetIcon(i)->Images();
            ASSERT_EQ(got.Count(), expected.Count()) << "item " << i;
            ASSERT_GT(got.Count(), 0) << "item " << i;
            for (int k = 0; k < got.Count(); ++k) {
                const QByteArray bytes = Stored(*got[k]);
                EXPECT_TRUE(bytes == Stored(*expected[k])) << "item " << i << " image " << k;
                EXPECT_GE(now.indexOf(bytes), 0) << "item " << i << " image " << k;
            }
        }
    }
}

TEST_F(LibraryCutWhileRead, AModuleAddedAndThenCutToNothingLeavesNoItemAndIsTold)
{
    // Add File(s) reads the module whole before the library shows it, its items sharing the
    // file's bytes: the cut comes after, and the window's next idle look finds every item lost.
    const TModule module = BuildModule();
    const QString path = Path(QStringLiteral("added.dll"));
    test::WriteWholeFile(path, test::ReadWholeFile(module.path));
    ASSERT_TRUE(main->CreateDocument(QStringLiteral("aFileNewIconLib")));
    auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
    ASSERT_TRUE(lib);
    QStringList told = AddCutWhileShown(*lib, path, 0);
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_TRUE(RunUntil([&] { return !messages.isEmpty(); }));
    told << messages;
    EXPECT_EQ(told.join(u'\n').toStdString(),
              QStringLiteral("%1 item(s) are lost: another program changed the file they were read from (%2)")
                  .arg(kGroups)
                  .arg(path)
                  .toStdString());
    // Nothing made of the lost bytes stays.
    EXPECT_EQ(lib->Items().Count(), 0);
}

} // namespace
} // namespace glint
