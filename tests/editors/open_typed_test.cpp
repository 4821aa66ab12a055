// File > Open as a user types into it: the whole path typed the moment the dialog comes up, after a
// picture was opened, is the file opened. The dialog takes the keys before it reads the preview of
// the picture it proposes: read first, a large picture kept the dialog off the screen for seconds
// and the keys typed meanwhile were lost.
#include "editors/EditorHarness.h"
#include "OpenThroughTheMenu.h"

#include "appbase/commondialogs.h"
#include "appbase/model/texts.h"
#include "dialogs/iconfiledialogs.h"
#include "shell/mainwindow.h"
#include "support/MainModule.h"
#include "support/Oracle.h"
#include "support/ProgramSettings.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace glint {
namespace {

TEST(OpenTyped, APathTypedAsTheDialogComesUpIsOpened)
{
    test::EditorsHome home;
    QTemporaryDir dir, elsewhere;
    const QString picture = dir.filePath(QStringLiteral("picture.png"));
    test::MakePng(picture, 48, "red");
    const QString typed = elsewhere.filePath(QStringLiteral("typed.ico"));
    ASSERT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"), {"-size", "32x32", "xc:green", typed}, "imagemagick-6.q16"));

    TMainWindow main(home.services, test::AppSettings());
    main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    main.show();
    QApplication::setActiveWindow(&main);
    // The dialog proposes the picture at its next opening.
    ASSERT_EQ(test::OpenThroughTheMenu(main, picture), QString());
    ASSERT_EQ(main.GetDocumentCount(), 1);

    TOpenIcoDialog& dialog = *test::MainModule()->OpenIconDialog;
    QString proposed, labelWhenUp, nameBeforeReturn;
    bool closed = false;
    dialog.Runner = [&](QDialog& d) {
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
        for (const QChar c : typed)
            QTest::keyClick(fd.windowHandle(), c.toLatin1());
        nameBeforeReturn = name->text();
        QTest::keyClick(fd.windowHandle(), Qt::Key_Return);
        closed = QTest::qWaitFor([&] { return !fd.isVisible(); }, 60000);
        if (!closed)
            fd.reject();
        return fd.result();
    };
    main.UpdateUIOnIdle();
    QTest::keyClick(main.windowHandle(), Qt::Key_O, Qt::ControlModifier);
    dialog.Runner = {};

    EXPECT_EQ(proposed, QStringLiteral("picture.png"));
    EXPECT_EQ(labelWhenUp.toStdString(), MsgText(108).toStdString()) << "the dialog read the picture's preview before it took the keys";
    EXPECT_EQ(nameBeforeReturn.toStdString(), typed.toStdString());
    EXPECT_TRUE(closed) << "Return left the dialog up";
    EXPECT_EQ(dialog.Files, QStringList{typed});
    ASSERT_EQ(main.GetDocumentCount(), 2);
    ASSERT_TRUE(main.ActiveChild);
    EXPECT_EQ(main.ActiveChild->FileName, typed);
    // Nothing is left to be read after the run.
    EXPECT_FALSE(dialog.PreviewPending());
}

} // namespace
} // namespace glint
