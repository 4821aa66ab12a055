// Icons made from pictures through File > Make Icon from Image: the new editors are named for
// their pictures but own no file until saved, so only files that exist reach the recent files.
#include "appbase/model/settings.h"
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/EditorHarness.h"
#include "editors/MainHarness.h"

#include "widgets/reopenmenu.h"
#include "iconformats/icon.h"
#include "platform/bitmap.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/appstate.h"
#include "appbase/commondialogs.h"
#include "support/SquarePng.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/iconadjusting.h"
#include "dialogs/uniteimages_dialog.h"
#include "support/Oracle.h"

#include "ui_fmUniteFilesToIcon.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::SquarePng;

// Answers the adjusting window or the unite window with OK.
int AcceptMaker(QDialog& d)
{
    // The runner receives only the QDialog base, so the casts find out which of the two windows
    // was opened. Clicking OK goes through the window's own handler, and whatever result that
    // handler sets is passed back, not a fixed Accepted.
    if (auto* unite = dynamic_cast<TUniteImagesDialog*>(&d)) {
        unite->ui->btOk->click();
        return d.result();
    }
    if (auto* adjust = dynamic_cast<TIconAdjustingWindow*>(&d)) {
        // The base icon is rebuilt by a direct call before the save action is triggered, so the
        // save doesn't depend on an event loop turning in between.
        adjust->RebuildBaseIcon();
        adjust->Action("aFileSave")->trigger();
        return d.result();
    }
    // An unknown dialog fails the test but is still answered with Rejected, so the run goes on
    // instead of waiting for a user.
    ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
    return int(QDialog::Rejected);
}

// Runs the same path for one picture and for several: make the icon, save it, close it, and check
// the recent files after the save and again after the close.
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
        // A fresh home and folder for each pass keep the first case's files and list out of the
        // second. The home is declared before the main window because the window is built on its
        // services and must be destroyed first.
        test::EditorsHome home;
        QTemporaryDir dir;
        SquarePng(dir, QStringLiteral("p256.png"), 256);
        SquarePng(dir, QStringLiteral("star16.png"), 16);
        SquarePng(dir, QStringLiteral("star32.png"), 32);
        const QString saved = dir.filePath(QStringLiteral("saved.ico"));
        TMainWindow main(home.services, test::AppSettings());
        main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
        main.DialogRunner = AcceptMaker;
        test::MainModule()->OpenImageDialog->Runner = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.setDirectory(dir.path());
            QStringList quoted;
            // Several names go into the file dialog as one string of quoted names, here
            // "star16.png" "star32.png", while a single name is passed plain.
            for (const QString& p : c.pictures)
                quoted << QLatin1Char('"') + p + QLatin1Char('"');
            fd.selectFile(c.pictures.size() == 1 ? c.pictures.first() : quoted.join(QLatin1Char(' ')));
            return int(QDialog::Accepted);
        };
        main.Action(QStringLiteral("aFileMakeIcon"))->trigger();
        auto* editor = dynamic_cast<TIconEditorWindow*>(main.ActiveChild.data());
        ASSERT_TRUE(editor);
        // FileName may already hold a path at this point; what matters is that nothing exists on
        // disk under it.
        ASSERT_FALSE(QFileInfo::exists(editor->FileName)) << editor->FileName.toStdString();
        // Named for the first picture; united pictures carry the united name beside them.
        EXPECT_EQ(editor->Caption(), c.pictures.first());
        // star16.png and star32.png are united under the name star, so the proposed path is
        // star.ico in the pictures' folder although the caption stays star16.png.
        if (c.pictures.size() > 1) {
            EXPECT_EQ(editor->Document().LibraryItemName, QStringLiteral("star"));
            EXPECT_EQ(editor->FileName, dir.filePath(QStringLiteral("star.ico")));
        }

        test::MainModule()->SaveIconDialog->Runner = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.selectNameFilter(fd.nameFilters().value(1)); // Icon
            fd.selectFile(saved);
            return int(QDialog::Accepted);
        };
        // The idle update is called by hand because these direct calls leave no idle time for it
        // to run before the action is triggered.
        main.UpdateUIOnIdle();
    main.Action(QStringLiteral("aFileSaveAs"))->trigger();
        ASSERT_TRUE(QFileInfo::exists(saved));
        EXPECT_EQ(editor->FileName, saved);
        ASSERT_TRUE(RecentFiles);
        // The saved icon is still open here, and the list must stay empty until its editor is
        // closed.
        EXPECT_TRUE(RecentFiles->Paths().isEmpty()) << RecentFiles->Paths().join(QLatin1Char(',')).toStdString();
        main.UpdateUIOnIdle();
        main.Action(QStringLiteral("aFileClose"))->trigger();
        QCoreApplication::processEvents();
        // Comparing with the whole list also proves that neither the pictures nor the proposed
        // star.ico got in.
        EXPECT_EQ(RecentFiles->Paths(), QStringList{saved});
        // The runners capture this pass's locals by reference and the dialogs are reached through
        // a shared module, so they are cleared before those locals go away.
        test::MainModule()->OpenImageDialog->Runner = {};
        test::MainModule()->SaveIconDialog->Runner = {};
    }
}

// The icon save dialog is shared by every editor: a never-saved document is offered no other
// document's name, in the folder used last.
TEST(MadeIcons, SaveAsOfANewIconProposesNoOtherDocumentsName)
{
    test::EditorsHome home;
    // Two folders tell the cases apart: the icon is opened from the first and saved into the
    // second, so the folder offered later shows which one was remembered.
    QTemporaryDir first, second;
    const QString opened = first.filePath(QStringLiteral("opened.ico"));
    SquarePng(first, QStringLiteral("p.png"), 32);
    {
        TIcon icon;
        TBitmap colour(16, 16, pf24bit);
        icon.Images().AddBitmap(colour, nullptr, 0);
        icon.SaveToFile(opened);
    }
    TMainWindow main(home.services, test::AppSettings());
    main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    ASSERT_TRUE(main.Opening().OpenDocument(opened));
    const QString copy = second.filePath(QStringLiteral("copy.ico"));
    test::MainModule()->SaveIconDialog->Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.selectNameFilter(fd.nameFilters().value(1));
        fd.selectFile(copy);
        return int(QDialog::Accepted);
    };
    main.UpdateUIOnIdle();
    main.Action(QStringLiteral("aFileSaveAs"))->trigger();
    ASSERT_TRUE(QFileInfo::exists(copy));

    main.UpdateUIOnIdle();
    test::AppSettings().Images.ChooseInitalImageFormat = false; // no New Image question
    main.Action(QStringLiteral("aFileNewIcon"))->trigger();
    // The starting text differs from the expected empty name, so the check below fails if the
    // dialog never runs.
    QString offered = QStringLiteral("(not asked)"), folder;
    test::MainModule()->SaveIconDialog->Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        // The name field is found by the object name that Qt's own file dialog widget gives it.
        offered = fd.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        folder = fd.directory().absolutePath();
        return int(QDialog::Rejected);
    };
    main.UpdateUIOnIdle();
    main.Action(QStringLiteral("aFileSaveAs"))->trigger();
    EXPECT_EQ(offered, QString());
    EXPECT_EQ(folder, QDir(second.path()).absolutePath());
    test::MainModule()->SaveIconDialog->Runner = {};
}

// Pictures united into "star" beside an older star.ico: the name is only proposed. Opening the
// file gives it a tab of its own, and Ctrl+S in either made icon asks for the name and whether to
// replace the file; only the icon saved there holds the path afterwards.
TEST(MadeIcons, UnitedNameIsProposedNotSavedUnder)
{
    test::MainWithEditors m;
    QTemporaryDir dir;
    SquarePng(dir, QStringLiteral("star16.png"), 16);
    SquarePng(dir, QStringLiteral("star48.png"), 48);
    const QString old = dir.filePath(QStringLiteral("star.ico"));
    {
        // The older file holds a 32-pixel image, a size neither picture has, so its contents can't
        // be mistaken for the united 16 and 48.
        TIcon icon;
        TBitmap colour(32, 32, pf24bit);
        icon.Images().AddBitmap(colour, nullptr, 0);
        icon.SaveToFile(old);
    }
    const QByteArray oldBytes = test::ReadWholeFile(old);
    m.main->DialogRunner = AcceptMaker;
    test::MainModule()->OpenImageDialog->Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.setDirectory(dir.path());
        fd.selectFile(QStringLiteral("\"star16.png\" \"star48.png\""));
        return int(QDialog::Accepted);
    };
    // Both icons are made from the same pictures and so propose the same path, while neither has
    // been saved.
    m.Trigger("aFileMakeIcon");
    TIconEditorWindow* first = m.Active();
    m.Trigger("aFileMakeIcon");
    TIconEditorWindow* second = m.Active();
    ASSERT_TRUE(first && second && first != second);
    EXPECT_EQ(first->FileName, old);
    EXPECT_TRUE(first->GetModified() && second->GetModified());

    // Two editors already carry this path as their FileName, yet opening it must give a third
    // window, since a proposed name doesn't claim the file.
    TDocumentWindow* opened = m.main->Opening().OpenDocument(old);
    EXPECT_TRUE(opened != first && opened != second);
    EXPECT_EQ(m.main->GetDocumentCount(), 3);
    m.Trigger("aFileClose");
    // Deferred deletions are delivered explicitly, so the closed window is gone before the
    // documents are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(m.main->GetDocumentCount(), 2);

    QString offered, type;
    test::MainModule()->SaveIconDialog->Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        offered = fd.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        type = fd.selectedNameFilter();
        // A refused overwrite leaves the dialog open: no result of an earlier run may answer.
        d.setResult(QDialog::Rejected);
        // The call goes through the QDialog reference because QFileDialog makes accept protected;
        // virtual dispatch still reaches the file dialog's own version.
        d.accept(); // through the dialog's overwrite question
        return d.result();
    };
    QStringList asked;
    bool replace = false;
    const auto standardQuestion = OverwriteQuestion;
    // The replacement question records each path and reads replace at the time of asking, so the
    // answer can be changed between key presses.
    OverwriteQuestion = [&](const QString& path) {
        asked << path;
        return replace;
    };
    auto ctrlS = [&](TIconEditorWindow* editor) {
        // Clearing the text first means a name seen afterwards came from this key press.
        offered.clear();
        editor->ShowAndActivate();
        m.Settle();
        QTest::keyClick(editor->Canvas().viewport(), Qt::Key_S, Qt::ControlModifier);
        m.Settle();
    };
    ctrlS(first);
    EXPECT_EQ(offered, QStringLiteral("star"));
    EXPECT_EQ(type, QStringLiteral("Icon (*.ico)"));
    // With the answer No, the question was asked once for the old path, the file keeps its bytes
    // and the icon stays modified.
    EXPECT_EQ(asked, QStringList{old});
    EXPECT_EQ(test::ReadWholeFile(old), oldBytes);
    EXPECT_TRUE(first->GetModified());

    replace = true;
    ctrlS(first);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_FALSE(first->GetModified());
    QByteArray listing;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), old}, "icoutils", &listing));
    EXPECT_TRUE(listing.contains("--width=16") && listing.contains("--width=48")) << listing.constData();
    const QByteArray written = test::ReadWholeFile(old);

    // The second icon made the same way still asks; No leaves the first one's file.
    replace = false;
    // The first icon now owns star.ico, so the second is asked again, making three questions in
    // all, and the refusal must leave the first one's bytes in place.
    ctrlS(second);
    EXPECT_EQ(offered, QStringLiteral("star"));
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(test::ReadWholeFile(old), written);
    EXPECT_TRUE(second->GetModified());
    // The same call that opened a new window earlier now returns the first editor, because saving
    // there gave it the path.
    EXPECT_EQ(m.main->Opening().OpenDocument(old), first);

    // The question is a global that now refers to this test's locals, so the standard one is put
    // back before they go out of scope.
    OverwriteQuestion = standardQuestion;
    test::MainModule()->OpenImageDialog->Runner = {};
    test::MainModule()->SaveIconDialog->Runner = {};
}

} // namespace
} // namespace glint
