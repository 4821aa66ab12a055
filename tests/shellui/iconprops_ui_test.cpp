// The "Icon Properties" window: its texts, choosing an image, OK and Cancel, copying and saving.
#include "dialogs/iconproperties_dialog.h"

#include "foundation/clipboard.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "appbase/commondialogs.h"
#include "dialogs/shareddialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"

#include "ui_fmIconProps.h"
#include "support/ProgramSettings.h"

#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

// Adds three images in the order 16, 32, 48. The tests pick by position and rely on this: index 1
// is the 32 pixel image, index 2 the 48 pixel one.
void Fill(TIcon& icon)
{
    for (int side : {16, 32, 48}) {
        TBitmap b(side, side, pf32bit);
        FillBitmap32(b, 0xFFFF0000u);
        icon.Images().AddBitmap(b, nullptr);
    }
}

TEST(IconPropsWindow, TextsImagesAndTheName)
{
    test::EnsureGuiApp();
    TIcon icon;
    Fill(icon);
    // The last field is the name expected after the window closes. It becomes "renamed" only in
    // the row that is both editable and accepted; Cancel or a locked name leaves "old".
    struct Case {
        bool cursor, editable, ok;
        const char* caption;
        const char* group;
        const char* name;
    } cases[] = {
        {false, true, true, "Icon Properties", "Icon", "renamed"},
        {false, true, false, "Icon Properties", "Icon", "old"},
        {true, false, true, "Cursor Properties", "Cursor", "old"},
    };
    for (const Case& c : cases) {
        QString name = QStringLiteral("old");
        // The path does not exist and the index is -1, which is why the callback expects "Not
        // found" as the source size and an empty index field.
        const bool ok = ShowIconProperties(icon, QStringLiteral("/nonexistent/lib.icl"), -1, c.cursor, c.editable,
                                           name, [&](QDialog& dialog) {
            auto& form = static_cast<TIconPropertiesDialog&>(dialog);
            EXPECT_EQ(form.windowTitle(), QLatin1String(c.caption));
            EXPECT_EQ(form.ui->gbIcon->title(), QLatin1String(c.group));
            EXPECT_EQ(form.ui->edName->isEnabled(), c.editable);
            EXPECT_EQ(form.ui->edFormat->text(), QStringLiteral("3 images"));
            EXPECT_EQ(form.ui->cbFrame->count(), 3);
            EXPECT_EQ(form.ui->lbImage->text(), QStringLiteral("Image 1 of 3"));
            // The combo box counts from 0 and the label from 1, so index 2 reads "Image 3 of 3"
            // and previews the 48 pixel image.
            form.ui->cbFrame->setCurrentIndex(2);
            EXPECT_EQ(form.ui->lbImage->text(), QStringLiteral("Image 3 of 3"));
            EXPECT_EQ(form.Preview().Width(), 48);
            EXPECT_TRUE(form.ui->edIndex->text().isEmpty());
            EXPECT_EQ(form.ui->edSourceSize->text(), QStringLiteral("Not found"));
            // setText also works on a disabled field, so without this check the cursor row would
            // change a name that no user could edit.
            if (form.ui->edName->isEnabled()) // what a user can type
                form.ui->edName->setText(QStringLiteral("renamed"));
            // The callback's result stands for the button pressed, and ShowIconProperties must
            // return true only for Accepted.
            return int(c.ok ? QDialog::Accepted : QDialog::Rejected);
        });
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(name, QLatin1String(c.name));
    }
}

TEST(IconPropsWindow, CopyPutsTheItemAndThePictureOnTheClipboard)
{
    test::EnsureGuiApp();
    TIcon icon;
    Fill(icon);
    TIconPropertiesDialog form(nullptr, test::AppSettings().Colors);
    form.ui->edName->setText(QStringLiteral("  Folder "));
    form.SetIcon(&icon);
    // Picks the 32 pixel image, so the size checked on the clipboard below shows that the chosen
    // image was copied and not the first.
    form.ui->cbFrame->setCurrentIndex(1);
    form.CopyImage();
    const QStringList formats = RusClipboard().Formats();
    EXPECT_TRUE(formats.contains(RegisterClipboardFormat(QStringLiteral("TIconListHolder"))));
    EXPECT_TRUE(formats.contains(IconClipboardFormat()));
    EXPECT_TRUE(RusClipboard().GetFormat(RegisterClipboardFormat(QStringLiteral("TIconListHolder"))).contains("Folder"));
    EXPECT_EQ(RusClipboard().GetImage().size(), QSize(32, 32));
    EXPECT_EQ(icon.Images().Count(), 3) << "the icon shown keeps its images";
}

TEST(IconPropsWindow, SaveProposesASafeNameInTheDialogsFolder)
{
    test::EnsureGuiApp();
    QTemporaryDir dir;
    // Stands in for the dialog's file name, read and set through the two callbacks below. Its
    // folder is the one the proposed name must land in.
    QString dialogName = dir.filePath(QStringLiteral("earlier.ico"));
    QString proposed;
    TImageSaveDialog saveDialog;
    saveDialog.FileName = [&] { return dialogName; };
    saveDialog.SetFileName = [&](const QString& n) { dialogName = n; };
    // Records the proposal before adding the extension, as a dialog would for a name typed without
    // one. The name proposed and the name written therefore differ.
    saveDialog.Execute = [&] {
        proposed = dialogName;
        dialogName += QStringLiteral(".ico");
        return true;
    };
    // Puts a copy of the image into a new icon, so the file holds one image and the icon shown
    // keeps its own.
    saveDialog.Save = [](TIconImage& image, const QString&, const QString& fileName) {
        TIcon one;
        one.Images().Add(image.CreateCopy());
        one.SaveToFile(fileName);
        return fileName;
    };
    TIcon icon;
    Fill(icon);
    TIconPropertiesDialog form(nullptr, test::AppSettings().Colors, saveDialog);
    // Taken as a path, this name would leave its place in the folder. The two slashes and two dots
    // each become an underscore, giving "a____b".
    form.ui->edName->setText(QStringLiteral("a/../b"));
    form.SetIcon(&icon);
    form.ui->cbFrame->setCurrentIndex(2);
    form.SaveImage();
    EXPECT_EQ(proposed, dir.filePath(QStringLiteral("a____b")));
    // Execute left "a____b.ico" here, so SaveImage must have set the name back to the proposal
    // after the save.
    EXPECT_EQ(dialogName, dir.filePath(QStringLiteral("a____b")));
    QByteArray listing;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), dir.filePath(QStringLiteral("a____b.ico"))},
                                "icoutils", &listing));
    EXPECT_TRUE(listing.contains("--width=48 --height=48")) << listing.constData();
    // icotool prints one line per image, so no line break left after trimming means a single image
    // was saved.
    EXPECT_EQ(listing.trimmed().count('\n'), 0);
}

// With the data module up, Save goes through its icon save dialog and writes the chosen type.
TEST(IconPropsWindow, SaveThroughTheDataModulesDialog)
{
    // The module is declared last and so destroyed first, while the owner and the shared dialogs
    // it was given still exist.
    test::EnsureGuiApp();
    QTemporaryDir dir;
    QWidget owner;
    const auto dialogs = MakeSharedDialogs(test::AppSettings().View);
    TCommonDialogs module(&owner, *dialogs, test::AppSettings());
    const TImageSaveDialog saveDialog = ModuleImageSaveDialog(&module);
    ASSERT_TRUE(saveDialog.Execute) << "the data module lends its save dialog";
    // Answers the dialog without a user: it selects "picked" in the temporary folder and accepts.
    // That choice replaces the name proposed from "x", and the file is expected as picked.ico
    // although no extension was typed.
    module.SaveIconDialog->Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.setDirectory(dir.path());
        fd.selectFile(QStringLiteral("picked"));
        d.accept();
        return fd.result();
    };
    TIcon icon;
    Fill(icon);
    TIconPropertiesDialog form(nullptr, test::AppSettings().Colors, saveDialog);
    EXPECT_TRUE(form.ui->btSave->isEnabled());
    form.ui->edName->setText(QStringLiteral("x"));
    form.SetIcon(&icon);
    // Index 1 is the 32 pixel image, the only one the listing of the saved file may show.
    form.ui->cbFrame->setCurrentIndex(1);
    form.SaveImage();
    QByteArray listing;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), dir.filePath(QStringLiteral("picked.ico"))},
                                "icoutils", &listing));
    EXPECT_TRUE(listing.contains("--width=32 --height=32")) << listing.constData();
    EXPECT_EQ(listing.trimmed().count('\n'), 0);
}

} // namespace
} // namespace glint
