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
#include "editors/MainHarness.h"
#include "editors/model/iconeditor_document.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "support/SolidIcon.h"
#include "shell/mainwindow.h"
#include "support/MainModule.h"
#include "support/Oracle.h"
#include "support/ProgramSettings.h"
#include "support/TypedKeys.h"

#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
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

// Tools > Add Image... after a module was picked under "All files": the next run proposes the
// module, whose icons the dialog shows, under the type list of pictures, which does not list it.
// Open takes what the name box holds: it is not greyed, and Return adds the module's icon.
TEST(OpenTyped, AModuleProposedByAddImageIsTakenByOpen)
{
    QTemporaryDir dir;
    const QString module = dir.filePath(QStringLiteral("mylib.dll"));
    {
        TIconLibrary library;
        library.Icons.AddIcon(QStringLiteral("FIRST"), test::SolidIcon({16, 32}, 0xFFFF0000));
        library.Icons.AddIcon(QStringLiteral("SECOND"), test::SolidIcon({48}, 0xFF00FF00));
        ASSERT_TRUE(library.Write32BitFile(module));
    }
    const QString icon = dir.filePath(QStringLiteral("one.ico"));
    test::SolidIcon({32}, 0xFF0000FF)->SaveToFile(icon);
    test::MainWithEditors w;
    TIconEditorWindow* editor = w.Open(icon);
    ASSERT_TRUE(editor);
    const auto images = [&] { return editor->Document().Icon().Images().Count(); };
    ASSERT_EQ(images(), 1);
    TOpenIcoDialog& dialog = *test::MainModule()->OpenImageDialog;

    dialog.Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.setDirectory(dir.path());
        fd.selectNameFilter(fd.nameFilters().constLast());
        fd.selectFile(QStringLiteral("mylib.dll"));
        d.accept();
        return fd.result();
    };
    w.TriggerEnabled("aDrawAddImage");
    ASSERT_EQ(images(), 3) << "the first icon's two images";

    QString proposed, label;
    bool openEnabled = false, closed = false, gridShown = false, listedAsTyped = false;
    dialog.Runner = [&](QDialog& d) {
        auto& fd = static_cast<TOpenIcoDialog&>(d);
        fd.show();
        QApplication::setActiveWindow(&fd);
        auto* name = fd.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = fd.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (!name || !open)
            return int(QDialog::Rejected);
        proposed = name->text();
        // The module's icons are shown in the grid, and the list shows the folder by the type
        // list of pictures: the icon, not the module.
        gridShown = QTest::qWaitFor([&] { return !fd.Grid->isHidden(); }, 60000);
        label = fd.PictureLabel->text();
        auto* list = fd.findChild<QAbstractItemView*>(QStringLiteral("listView"));
        const auto listed = [&](const QString& file) {
            const QModelIndex root = list->rootIndex();
            for (int r = 0; r < list->model()->rowCount(root); ++r)
                if (list->model()->index(r, 0, root).data().toString() == file)
                    return true;
            return false;
        };
        listedAsTyped = list && QTest::qWaitFor([&] { return listed(QStringLiteral("one.ico")) && !listed(QStringLiteral("mylib.dll")); }, 60000);
        // The user puts the last letter back in the box.
        name->setFocus();
        QTest::keyClick(name, Qt::Key_End);
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClicks(name, QStringLiteral("l"));
        QCoreApplication::processEvents();
        openEnabled = open->isEnabled();
        closed = test::ReturnCloses(fd);
        return fd.result();
    };
    w.TriggerEnabled("aDrawAddImage");
    dialog.Runner = {};
    EXPECT_EQ(proposed, QStringLiteral("mylib.dll"));
    EXPECT_TRUE(gridShown) << "the module's icons shown";
    EXPECT_TRUE(listedAsTyped) << "the list by the pictures' types";
    EXPECT_FALSE(label.isEmpty());
    EXPECT_TRUE(openEnabled) << "Open greyed for the module the box names";
    EXPECT_TRUE(closed);
    EXPECT_EQ(images(), 5);
    EXPECT_EQ(dialog.FileName, module);
}

} // namespace
} // namespace glint
