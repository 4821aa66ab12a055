// File > Open as a user types into it: the whole path typed the moment the dialog comes up, after a
// picture was opened, is the file opened. The dialog takes the keys before it reads the preview of
// the picture it proposes: read first, a large picture kept the dialog off the screen for seconds
// and the keys typed meanwhile were lost.
#include "editors/EditorHarness.h"
#include "editors/iconeditor.h"
#include "OpenThroughTheMenu.h"

#include "appbase/commondialogs.h"
#include "appbase/model/texts.h"
#include "dialogs/iconfiledialogs.h"
#include "shell/mainwindow.h"
#include "support/MainModule.h"
#include "support/Oracle.h"
#include "support/ProgramSettings.h"
#include "support/TypedKeys.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace glint {
namespace {

// Runs the dialog as the user meets it: shown, then the path typed key by key to its window
// before anything else is handled, then Return.
struct TTypedRun {
    QString typed, proposed, labelWhenUp, nameBeforeReturn;
    bool closed = false;
    int Run(QDialog& d)
    {
        auto& fd = static_cast<TOpenIcoDialog&>(d);
        fd.show();
        QApplication::setActiveWindow(&fd);
        auto* name = fd.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            return int(QDialog::Rejected);
        proposed = name->text();
        labelWhenUp = fd.PictureLabel->text();
        // The keys as the system delivers them, to the dialog's window, each as soon as the one
        // before is handled.
        test::TypeKeys(fd, typed);
        nameBeforeReturn = name->text();
        closed = test::ReturnCloses(fd);
        return fd.result();
    }
    void Check(const TOpenIcoDialog& dialog) const
    {
        EXPECT_EQ(proposed.toStdString(), "picture.png");
        EXPECT_EQ(labelWhenUp.toStdString(), MsgText(108).toStdString())
            << "the dialog read the picture's preview before it took the keys";
        EXPECT_EQ(nameBeforeReturn.toStdString(), typed.toStdString());
        EXPECT_TRUE(closed) << "Return left the dialog up";
        EXPECT_EQ(dialog.FileName.toStdString(), typed.toStdString());
        // Nothing is left to be read after the run.
        EXPECT_FALSE(dialog.PreviewPending());
    }
};

// A picture and an icon in another folder, whose whole path is typed.
struct TFiles {
    QTemporaryDir dir, elsewhere;
    QString picture = dir.filePath(QStringLiteral("picture.png"));
    QString typed = elsewhere.filePath(QStringLiteral("typed.ico"));
    TFiles()
    {
        test::MakePng(picture, 48, "red");
        EXPECT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"), {"-size", "32x32", "xc:green", typed},
                                    "imagemagick-6.q16"));
    }
};

// The main window shown and active in a home of its own, with the files.
struct TShownMain {
    test::EditorsHome home;
    TFiles files;
    TMainWindow main{home.services, test::AppSettings()};
    TShownMain()
    {
        main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
        main.show();
        QApplication::setActiveWindow(&main);
    }
};

// File > Open by its key, after the picture was opened through it.
TEST(OpenTyped, APathTypedAsTheOpenDialogComesUpIsOpened)
{
    TShownMain shown;
    TFiles& files = shown.files;
    TMainWindow& main = shown.main;
    // The dialog proposes the picture at its next opening.
    ASSERT_EQ(test::OpenThroughTheMenu(main, files.picture), QString());
    ASSERT_EQ(main.GetDocumentCount(), 1);

    TOpenIcoDialog& dialog = *test::MainModule()->OpenIconDialog;
    TTypedRun run;
    run.typed = files.typed;
    dialog.Runner = [&](QDialog& d) { return run.Run(d); };
    main.UpdateUIOnIdle();
    QTest::keyClick(main.windowHandle(), Qt::Key_O, Qt::ControlModifier);
    dialog.Runner = {};

    run.Check(dialog);
    EXPECT_EQ(dialog.Files, QStringList{files.typed});
    ASSERT_EQ(main.GetDocumentCount(), 2);
    ASSERT_TRUE(main.ActiveChild);
    EXPECT_EQ(main.ActiveChild->FileName, files.typed);
}

// File > Import > Image... of an editor, after the picture was imported through it.
TEST(OpenTyped, APathTypedAsTheImportDialogComesUpIsImported)
{
    TShownMain shown;
    TFiles& files = shown.files;
    TMainWindow& main = shown.main;
    ASSERT_EQ(test::OpenThroughTheMenu(main, files.picture), QString());
    TOpenIcoDialog& dialog = *test::MainModule()->OpenImageDialog;
    QAction* import = main.Action(QStringLiteral("mnImportImage"));
    ASSERT_TRUE(import);
    // The Import Image window of each import takes its proposal.
    auto* editor = dynamic_cast<TIconEditorWindow*>(main.ActiveChild.data());
    ASSERT_TRUE(editor);
    int imports = 0;
    editor->DialogRunner = [&](QDialog&) {
        ++imports;
        return int(QDialog::Accepted);
    };
    dialog.Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.setDirectory(files.dir.path());
        fd.selectFile(QStringLiteral("picture.png"));
        return int(QDialog::Accepted);
    };
    main.UpdateUIOnIdle();
    import->trigger();
    ASSERT_EQ(dialog.FileName, files.picture);

    TTypedRun run;
    run.typed = files.typed;
    dialog.Runner = [&](QDialog& d) { return run.Run(d); };
    main.UpdateUIOnIdle();
    import->trigger();
    dialog.Runner = {};
    editor->DialogRunner = {};
    run.Check(dialog);
    EXPECT_EQ(imports, 2);
}

} // namespace
} // namespace glint
