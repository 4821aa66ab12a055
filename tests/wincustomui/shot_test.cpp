// glint-shot over a prepared per-user folder: every page of Customize Windows Icons is written,
// with the boxes typed in, and the prepared folder stays as it was.
#include "support/GuiApp.h"
#include "support/Oracle.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace glint::test;

namespace {

// Runs the tool as a child process and judges it from outside: by its exit code, the names of the
// files it wrote and the state of the home folder. Image contents are not compared.
TEST(CIconsShots, GlintShotWritesEveryPageFromAPreparedHome) {
    EnsureGuiApp();
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    const QString folder = dir.path() + QStringLiteral("/album");
    const QString out = dir.path() + QStringLiteral("/shots");
    // Only the two input folders are made here; the shots folder does not exist when the tool
    // starts.
    QDir().mkpath(home);
    QDir().mkpath(folder);
    const QByteArray icon = QByteArray(GLINT_TEST_DATA "/canvas/folder-32-32bit.ico");
    WriteWholeFile(folder + QStringLiteral("/desktop.ini"), "[.ShellClassInfo]\r\nIconFile=" + icon + "\r\n");
    // The icon is reached in two steps: the default value of .txt names the class txtfile, and
    // that class's DefaultIcon holds the path and index 0.
    const QByteArray store = "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.txt]\n@=\"txtfile\"\n\n"
                             "[HKEY_CLASSES_ROOT\\txtfile\\DefaultIcon]\n@=\"" + icon + ",0\"\n";
    WriteWholeFile(home + QStringLiteral("/registry.reg"), store);
    QProcess p;
    p.start(QStringLiteral(GLINT_BINARY_DIR "/tools/glint-shot"),
            {QStringLiteral("-o"), out, QStringLiteral("--home"), home, QStringLiteral("--set"),
             QStringLiteral("edFolder=") + folder, QStringLiteral("--set"), QStringLiteral("cbExt=txt"),
             QStringLiteral("--action"), QStringLiteral("mnCustomizeWin")});
    // False on a timeout and also when the tool could not be started; the exit code means
    // something only after this has passed.
    ASSERT_TRUE(p.waitForFinished(kChildRunHangMs));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList files = QDir(out).entryList({QStringLiteral("*fmCIcons.png")});
    // The closing dash makes the page name match whole, as in "-modal-tsDrives-", and the count of
    // 1 fails on a missing page as well as a doubled one.
    for (const char* page : {"tsStartMenu", "tsDrives", "tsMiscIcons", "tsFileTypes", "tsFolders", "tsParams"})
        EXPECT_EQ(files.filter(QLatin1String("-modal-") + QLatin1String(page) + QLatin1Char('-')).size(), 1)
            << page << " in " << files.join(u' ').toStdString();
    EXPECT_EQ(files.filter(QStringLiteral("-modal-0-fmCIcons")).size(), 1) << "the page shown first";
    // The shots ran on a copy: the prepared folder has only what it had.
    EXPECT_EQ(QDir(home).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("registry.reg")});
    // The listing above compares names only, so a store rewritten in place would show up just
    // here, byte by byte.
    EXPECT_EQ(ReadWholeFile(home + QStringLiteral("/registry.reg")), store);
}

} // namespace
