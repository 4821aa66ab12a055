// Icons made from pictures through File > Make Icon from Image: the new editors are named for
// their pictures but own no file until saved, so only files that exist reach the recent files.
#include "shell/Settings.h"
#include "editors/uIcon.h"
#include "editors/EditorHarness.h"

#include "foundation/amenureop.h"
#include "iconformats/AdvancedIcon.h"
#include "platform/TBitmap.h"
#include "shell/Main.h"
#include "shell/Main_open.h"
#include "shell/Main_state.h"
#include "shell/dmu.h"
#include "shell/icodlg.h"
#include "shell/upfMAIN.h"
#include "shell/uunitefilestoicon.h"

#include "ui_fmUniteFilesToIcon.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

QString Png(const QTemporaryDir& dir, const QString& name, int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(side / 4, side / 4, side / 2, side / 2, Qt::red);
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

// Answers the adjusting window or the unite window with OK.
int AcceptMaker(QDialog& d)
{
    if (auto* unite = dynamic_cast<TfmUniteFilesToIcon*>(&d)) {
        unite->ui->btOk->click();
        return d.result();
    }
    if (auto* adjust = dynamic_cast<TfmupfMain*>(&d)) {
        adjust->RebuildBaseIcon();
        adjust->Action("aFileSave")->trigger();
        return d.result();
    }
    ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
    return int(QDialog::Rejected);
}

TEST(MadeIcons, SaveAsListsOnlyTheWrittenFileInTheRecentFiles)
{
    const struct {
        const char* what;
        QStringList pictures;
    } cases[] = {
        {"one picture, adjusted", {QStringLiteral("p256.png")}},
        {"several pictures, united", {QStringLiteral("star16.png"), QStringLiteral("star32.png")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::EditorsHome home;
        QTemporaryDir dir;
        Png(dir, QStringLiteral("p256.png"), 256);
        Png(dir, QStringLiteral("star16.png"), 16);
        Png(dir, QStringLiteral("star32.png"), 32);
        const QString saved = dir.filePath(QStringLiteral("saved.ico"));
        TfmMain main;
        main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
        main.DialogRunner = AcceptMaker;
        dm->OpenImageDialog->Runner = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.setDirectory(dir.path());
            QStringList quoted;
            for (const QString& p : c.pictures)
                quoted << QLatin1Char('"') + p + QLatin1Char('"');
            fd.selectFile(c.pictures.size() == 1 ? c.pictures.first() : quoted.join(QLatin1Char(' ')));
            return int(QDialog::Accepted);
        };
        main.Action(QStringLiteral("aFileMakeIcon"))->trigger();
        auto* editor = dynamic_cast<TfmIconOrAni*>(main.ActiveChild.data());
        ASSERT_TRUE(editor);
        ASSERT_FALSE(QFileInfo::exists(editor->FileName)) << editor->FileName.toStdString();
        // Named for the first picture; united pictures carry the united name beside them.
        EXPECT_EQ(editor->Caption(), c.pictures.first());
        if (c.pictures.size() > 1) {
            EXPECT_EQ(editor->LibraryItemName, QStringLiteral("star"));
            EXPECT_EQ(editor->FileName, dir.filePath(QStringLiteral("star.ico")));
        }

        dm->SaveIconDialog->Runner = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.selectNameFilter(fd.nameFilters().value(1)); // Icon
            fd.selectFile(saved);
            return int(QDialog::Accepted);
        };
        main.UpdateUIOnIdle();
    main.Action(QStringLiteral("aFileSaveAs"))->trigger();
        ASSERT_TRUE(QFileInfo::exists(saved));
        EXPECT_EQ(editor->FileName, saved);
        ASSERT_TRUE(RecentFiles);
        EXPECT_TRUE(RecentFiles->Paths().isEmpty()) << RecentFiles->Paths().join(QLatin1Char(',')).toStdString();
        main.UpdateUIOnIdle();
        main.Action(QStringLiteral("aFileClose"))->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(RecentFiles->Paths(), QStringList{saved});
        dm->OpenImageDialog->Runner = {};
        dm->SaveIconDialog->Runner = {};
        // The adjusting window is kept between uses: the next test starts with a fresh one.
        delete fmupfMain.data();
    }
}

// The icon save dialog is shared by every editor: a never-saved document is offered no other
// document's name, in the folder used last.
TEST(MadeIcons, SaveAsOfANewIconProposesNoOtherDocumentsName)
{
    test::EditorsHome home;
    QTemporaryDir first, second;
    const QString opened = first.filePath(QStringLiteral("opened.ico"));
    Png(first, QStringLiteral("p.png"), 32);
    {
        TAdvancedIcon icon;
        TBitmap colour(16, 16, pf24bit);
        icon.Images().AddBitmap(colour, nullptr, 0);
        icon.SaveToFile(opened);
    }
    TfmMain main;
    main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    ASSERT_TRUE(main.Opening().OpenDocument(opened));
    const QString copy = second.filePath(QStringLiteral("copy.ico"));
    dm->SaveIconDialog->Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.selectNameFilter(fd.nameFilters().value(1));
        fd.selectFile(copy);
        return int(QDialog::Accepted);
    };
    main.UpdateUIOnIdle();
    main.Action(QStringLiteral("aFileSaveAs"))->trigger();
    ASSERT_TRUE(QFileInfo::exists(copy));

    main.UpdateUIOnIdle();
    Settings.ChooseInitalImageFormat = false; // no New Image question
    main.Action(QStringLiteral("aFileNewIcon"))->trigger();
    QString offered = QStringLiteral("(not asked)"), folder;
    dm->SaveIconDialog->Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        offered = fd.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        folder = fd.directory().absolutePath();
        return int(QDialog::Rejected);
    };
    main.UpdateUIOnIdle();
    main.Action(QStringLiteral("aFileSaveAs"))->trigger();
    EXPECT_EQ(offered, QString());
    EXPECT_EQ(folder, QDir(second.path()).absolutePath());
    dm->SaveIconDialog->Runner = {};
}

} // namespace
} // namespace glint
