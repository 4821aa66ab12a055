// The export dialogs and the print options offscreen: their stored settings, the OK checks and
// what they hand back.
#include "iconformats/icon.h"
#include "appbase/appwindows.h"
#include "iconformats/iconlibrary.h"
#include "graphics/bitmapops.h"
#include "platform/inifile.h"
#include "platform/bitmap.h"
#include "appbase/appexception.h"
#include "appbase/radiogroup.h"
#include "appbase/model/settings.h"
#include "appbase/model/commondialogs_filter.h"
#include "dialogs/exportsingleimage_dialog.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/exportfordevelopers_dialog.h"
#include "dialogs/exportlibraryitems_dialogs.h"
#include "dialogs/printoptions_dialog.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"
#include "support/ProgramSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace glint {
namespace {

// Shared ground for the dialog tests. GoogleTest builds a new fixture for each test, so the
// recorded messages and the window owner start fresh, while the config file name, application
// settings, resolution filter and handlers are global and are put back by hand. Tests pass a
// callback that receives the dialog, plays the user on its widgets and returns the dialog result.
struct ExportDialogs : ::testing::Test {
    void SetUp() override
    {
        // The fixture's members are constructed before SetUp runs, so a member that creates a
        // widget in its constructor would come too early for this call.
        test::EnsureGuiApp();
        ResetConfigFileName();
        // Assigns into the existing object, so a reference taken earlier, such as one from the
        // construction of windows, sees the defaults too.
        test::AppSettings() = TGeneralSettings();
        ResolutionFilter = TResolutionFilter();
        // Messages are recorded in the order they arrive, which lets a test address them by
        // position.
        SetExceptionHandler([this](const QString& m) { errors << m; });
        SetMessageHandler([this](const QString& m) { messages << m; });
    }
    void TearDown() override
    {
        // Both handlers capture this, so they must be gone before the fixture is destroyed.
        SetExceptionHandler({});
        SetMessageHandler({});
        ResetConfigFileName();
    }
    QString Stored(const char* section, const char* key)
    {
        return TIniFile(GetConfigFileName()).ReadString(QLatin1String(section), QLatin1String(key), QStringLiteral("<none>"));
    }
    // Declared before windows, so it is destroyed after it.
    test::TempHome home;
    // The owner of the windows made once, handed to them as the main window hands its own.
    TAppWindows windows{test::AppSettings()};
    QStringList errors, messages;
};

// Cancel keeps the caller's variables as they were, yet the dialog's state still goes to the
// config file.
TEST_F(ExportDialogs, LibraryExportCancelStillWritesSettings)
{
    {
        // The inner block ends the life of ini before the dialog reads the same file.
        TIniFile ini(GetConfigFileName());
        // Upper case on purpose: the word must still select entry 3, and it is written back as
        // "ico".
        ini.WriteString(QStringLiteral("ExportLibItems"), QStringLiteral("Format"), QStringLiteral("ICO"));
        // An index outside the radio group; the dialog is expected to fall back to item 0.
        ini.WriteString(QStringLiteral("ExportLibItems"), QStringLiteral("Filter"), QStringLiteral("-4"));
        ini.WriteString(QStringLiteral("Other"), QStringLiteral("Kept"), QStringLiteral("yes"));
    }
    // The odd starting values here and in mode make any write to the out-parameters visible after
    // Cancel.
    QString format = QStringLiteral("untouched"), folder;
    bool over = false, res = false, one = false, bpp = false;
    int mode = 7;
    const bool ok = ExecuteExportLibItems(format, folder, over, mode, res, one, bpp, [](QDialog& d) {
        auto& f = static_cast<TExportLibraryItemsDialog&>(d);
        EXPECT_EQ(f.cbDestFormat->currentIndex(), 3);
        EXPECT_EQ(f.rgFilter->ItemIndex(), 0);
        f.edDir->setText(QStringLiteral("/typed/here"));
        f.cbAppendBPP->setChecked(true);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(format, QStringLiteral("untouched"));
    EXPECT_EQ(mode, 7);
    EXPECT_EQ(Stored("ExportLibItems", "Dir"), QStringLiteral("/typed/here"));
    EXPECT_EQ(Stored("ExportLibItems", "Format"), QStringLiteral("ico"));
    // This box is stored under "Destination", not under "ExportLibItems" like the folder and the
    // format.
    EXPECT_EQ(Stored("Destination", "AppendBPP"), QStringLiteral("1"));
    EXPECT_EQ(Stored("RF", "szAll"), QStringLiteral("1"));
    EXPECT_EQ(Stored("RF", "sz256"), QStringLiteral("0"));
    // The dialog's values join what the file held.
    EXPECT_EQ(Stored("Other", "Kept"), QStringLiteral("yes"));

    // A stored word that is only a prefix chooses nothing.
    TIniFile(GetConfigFileName()).WriteString(QStringLiteral("ExportLibItems"), QStringLiteral("Format"), QStringLiteral("ic"));
    ExecuteExportLibItems(format, folder, over, mode, res, one, bpp, [](QDialog& d) {
        EXPECT_EQ(static_cast<TExportLibraryItemsDialog&>(d).cbDestFormat->currentIndex(), -1);
        return int(QDialog::Rejected);
    });
}

// Walks one open dialog through the OK checks in their order: folder, then format, then success. A
// refused click leaves the dialog usable for the next attempt.
TEST_F(ExportDialogs, LibraryExportOkChecks)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("made/with/parents"));
    QString format, folder;
    bool over = false, res = false, one = false, bpp = false;
    int mode = -1;
    QStringList seen;
    const bool ok = ExecuteExportLibItems(format, folder, over, mode, res, one, bpp, [&](QDialog& d) {
        auto& f = static_cast<TExportLibraryItemsDialog&>(d);
        // Blanks alone count as no folder.
        f.edDir->setText(QStringLiteral("   "));
        f.btOk->click();
        // QStringList::value gives an empty string when the entry is missing, so an absent message
        // fails the later comparison instead of reading out of range.
        seen << errors.value(0);
        // Surrounding blanks and the trailing slash must be dropped, since the returned folder is
        // compared with the plain target.
        f.edDir->setText(QStringLiteral("  ") + target + QStringLiteral("/ "));
        f.cbDestFormat->setCurrentIndex(-1);
        f.btOk->click();
        seen << errors.value(1);
        EXPECT_TRUE(QFileInfo(target).isDir()); // made before the format check
        f.cbDestFormat->setCurrentIndex(7);
        f.rgFilter->SetItemIndex(2);
        f.cbOver->setChecked(true);
        f.btOk->click();
        // The result comes from the last OK click, so the call succeeds only if that click was
        // accepted.
        return d.result();
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Destination folder is required"),
                                 QStringLiteral("Destination file format is required")}));
    EXPECT_EQ(format, QStringLiteral("rc"));
    EXPECT_EQ(folder, target);
    EXPECT_EQ(mode, 2);
    EXPECT_TRUE(over);

    // A file where the folder should be: the folder cannot be made.
    test::WriteWholeFile(dir.filePath(QStringLiteral("file")), "x");
    // Cleared so that position 0 is the message of the next dialog.
    errors.clear();
    ExecuteExportLibItems(format, folder, over, mode, res, one, bpp, [&](QDialog& d) {
        auto& f = static_cast<TExportLibraryItemsDialog&>(d);
        f.edDir->setText(dir.filePath(QStringLiteral("file/sub")));
        f.btOk->click();
        EXPECT_FALSE(f.result() == QDialog::Accepted);
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(errors.value(0), QStringLiteral("Can not create directory: ") + dir.filePath(QStringLiteral("file/sub")));
}

TEST_F(ExportDialogs, ResolutionFilterEveryBoxOffMeansAll)
{
    // Starts with a single size chosen, so a true AllSizes afterwards can only come from the
    // dialog.
    ResolutionFilter.AllSizes = false;
    ResolutionFilter.Sizes[3] = true;
    ASSERT_TRUE(ExecuteResolutionFilter([](QDialog& d) {
        auto& f = static_cast<TResolutionFilterDialog&>(d);
        EXPECT_FALSE(f.cbszAll->isChecked());
        EXPECT_TRUE(f.cbsz[3]->isChecked());
        f.cbszAll->setChecked(false);
        for (QCheckBox* b : f.cbsz)
            b->setChecked(false);
        // One depth stays ticked, so unlike the sizes the depths do not fall back to all.
        f.cbbpp[2]->setChecked(true);
        f.cbbppAll->setChecked(false);
        // No button is clicked; the returned value alone makes the dialog accepted.
        return int(QDialog::Accepted);
    }));
    EXPECT_TRUE(ResolutionFilter.AllSizes);
    EXPECT_FALSE(ResolutionFilter.AllDepths);
    EXPECT_TRUE(ResolutionFilter.Depths[2]);
    // Cancel leaves the flags.
    EXPECT_FALSE(ExecuteResolutionFilter([](QDialog& d) {
        static_cast<TResolutionFilterDialog&>(d).cbbppAll->setChecked(true);
        return int(QDialog::Rejected);
    }));
    EXPECT_FALSE(ResolutionFilter.AllDepths);
}

TEST_F(ExportDialogs, OverwritePromptResults)
{
    TOverwriteFilesDialog* prompt = OverwritePrompt(windows);
    EXPECT_EQ(OverwritePrompt(windows), prompt); // kept
    // Pairs each button with the code that the prompt must end with.
    const std::pair<QPushButton*, int> rows[] = {{prompt->btOverWrite, orOverwrite}, {prompt->btOverWriteAll, orOverwriteAll},
                                                 {prompt->btSkip, orSkip},           {prompt->btSkipAll, orSkipAll},
                                                 {prompt->btRenameAuto, orRenameAuto}, {prompt->btCancel, orCancel}};
    for (const auto& [button, result] : rows) {
        // The init-capture copies the pointer because C++17 does not let a lambda capture a
        // structured binding directly.
        const int got = ExecDialog(*prompt, [b = button](QDialog& d) {
            b->click();
            return d.result();
        });
        EXPECT_EQ(got, result) << button->objectName().toStdString();
    }
    // Escape must end with the same code as the Cancel button.
    const int esc = ExecDialog(*prompt, [](QDialog& d) {
        d.show();
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    });
    EXPECT_EQ(esc, int(orCancel));
}

TEST_F(ExportDialogs, DeveloperExportChoices)
{
    QTemporaryDir dir;
    const QStringList sizes = {QStringLiteral("16x16 (found images: 3)"), QStringLiteral("24x24 (found images: 1)")};
    QString format, folder;
    int depth = 0, w = 0, h = 0;
    bool over = false, transparent = true;
    TColor color = 0;
    struct Row {
        int format;
        bool userBox; // switched on by the user where it is free
        const char* word;
        int depth;
        bool transparent;
    };
    // The box chooses a background colour, so transparent is its opposite: gif gives true
    // untouched and false once ticked. The bmp row follows the ticked gif row and expects true, so
    // the tick must not carry over to the next run.
    for (const Row& row : {Row{3, false, "png", 8, false}, Row{6, false, "gif", 8, true}, Row{6, true, "gif", 8, false},
                           Row{2, false, "bmp", 32, true}}) {
        ASSERT_TRUE(ExecuteExportForDev(sizes, format, folder, depth, w, h, over, transparent, color, [&](QDialog& d) {
            auto& f = static_cast<TExportForDevelopersDialog&>(d);
            EXPECT_EQ(f.lbSize->currentRow(), 1); // "24x24" by default
            f.edDir->setText(dir.path());
            f.rgFormat->Buttons()[row.format]->click();
            // Formats 2, 5 and 6 leave the box to the user; for the others it is disabled.
            const bool free = row.format == 2 || row.format == 5 || row.format == 6;
            EXPECT_EQ(f.cbBGColor->isEnabled(), free);
            if (row.userBox)
                f.cbBGColor->setChecked(true);
            f.btOk->click();
            return d.result();
        }));
        EXPECT_EQ(format, QLatin1String(row.word));
        EXPECT_EQ(depth, row.depth);
        EXPECT_EQ(transparent, row.transparent);
        // Width and height come from the text of the chosen row: "24x24 (found images: 1)" gives
        // 24 and 24.
        EXPECT_EQ(w, 24);
        EXPECT_EQ(h, 24);
        EXPECT_EQ(color, TColor(0xFF00FF));
    }
    // Only the leading size is stored, without the count of found images.
    EXPECT_EQ(Stored("ExportForDev", "Size"), QStringLiteral("24x24"));
    // The button index is stored rather than the word; 2 is the bmp row, the last one run.
    EXPECT_EQ(Stored("ExportForDev", "Format"), QStringLiteral("2"));

    // No size chosen: the message, and the dialog stays open.
    errors.clear();
    // color still holds 0xFF00FF from the loop, so the check after this call can tell a reset from
    // an untouched value.
    EXPECT_FALSE(ExecuteExportForDev({QStringLiteral("48x48 (found images: 2)")}, format, folder, depth, w, h, over,
                                     transparent, color, [&](QDialog& d) {
                                         auto& f = static_cast<TExportForDevelopersDialog&>(d);
                                         f.edDir->setText(dir.path());
                                         f.lbSize->setCurrentRow(-1);
                                         f.btOk->click();
                                         EXPECT_NE(f.result(), int(QDialog::Accepted));
                                         return int(QDialog::Rejected);
                                     }));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Destination size is required")});
    EXPECT_EQ(color, TColor(0x1FFFFFFF)); // the out-parameters reset even on Cancel
}

// Builds an icon holding one 24-bit image of side x side pixels in a single colour; the caller
// owns it.
std::unique_ptr<TIcon> Square(int side, TColor color)
{
    TBitmap b;
    SetupBitmapFilled(b, side, side, pf24bit, color);
    auto icon = std::make_unique<TIcon>();
    icon->Images().AddBitmapKeepDepth(b, nullptr);
    return icon;
}

// Runs the kept export window twice: first with one marked icon and a single picture, then with
// nothing marked and enough icons to need two.
TEST_F(ExportDialogs, SingleImageSheetThroughTheWindow)
{
    QTemporaryDir dir;
    TIconList items;
    for (int i = 0; i < 3; ++i)
        items.AddIcon(QStringLiteral("i%1").arg(i), Square(16, clRed));
    bool shownOnce = false;
    // Makes the callback for one run. The name and filter index are captured by value because
    // these parameters are gone when the callback runs; the test's own locals outlive it and are
    // captured by reference.
    auto typed = [&](const QString& name, int filterIndex) {
        return [&, name, filterIndex](QDialog& d) {
            auto& f = static_cast<TExportSingleImageDialog&>(d);
            // Stands in for the user in the save dialog. It must be set before OK is clicked, as
            // that click leads to the file name being asked for.
            f.SaveDialog->Runner = [&, name, filterIndex](QDialog& s) {
                auto& fd = static_cast<QFileDialog&>(s);
                fd.setDirectory(dir.path());
                fd.selectNameFilter(fd.nameFilters().value(filterIndex));
                fd.selectFile(name);
                return int(QDialog::Accepted);
            };
            // These values belong to the first call's arguments 48, 4 and 8, so the second run
            // skips them.
            if (!shownOnce) {
                EXPECT_EQ(f.edCW->value(), 48);
                EXPECT_EQ(f.edCH->value(), 32); // a height below 8 leaves the box
                EXPECT_TRUE(f.btCF24->isChecked());
                EXPECT_EQ(f.ColorFormat, 8); // 8 stays 8
                EXPECT_EQ(f.Items.size(), 1u); // the one marked item
                shownOnce = true;
            }
            f.btOk->click();
            return d.result();
        };
    };
    items.GetIcon(1)->Selected = true;
    // Filter 3 is the PNG one, and it wins over the typed extension: "out.jpg" is saved as
    // "out.png".
    ASSERT_TRUE(ExecuteExportSingleImage(windows, items, 48, 4, 8, typed(QStringLiteral("out.jpg"), 3)));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("out.png"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("out.jpg"))));
    EXPECT_EQ(Stored("ExportSingle", "Dir"), dir.path());
    EXPECT_EQ(Stored("ExportSingle", "CW"), QStringLiteral("48"));

    // 400 unmarked items at 20 x 15 per picture: two pictures and the message.
    items.GetIcon(1)->Selected = false;
    // Three icons exist already, so counting from 3 brings the list to 400.
    for (int i = 3; i < 400; ++i)
        items.AddIcon(QStringLiteral("i%1").arg(i), Square(16, clBlue));
    // The window keeps its state between runs, and sizes of 0 are too small to replace what the
    // boxes hold, so the defaults are restored first.
    windows.ExportSingle->btDef->click();
    ASSERT_TRUE(ExecuteExportSingleImage(windows, items, 0, 0, 24, typed(QStringLiteral("many"), 0)));
    // A picture holds 20 x 15 = 300 icons, so 400 make one of 300 and one of 100. Comparing the
    // whole list also shows that the single-picture run reported nothing.
    EXPECT_EQ(messages, QStringList{QStringLiteral("2 images saved. Last image: ") + dir.filePath(QStringLiteral("many02.bmp"))});
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("many01.bmp"))));
    // The window never owns the caller's icons.
    EXPECT_TRUE(windows.ExportSingle->Items.empty());
    EXPECT_EQ(items.Count(), 400);
}

TEST_F(ExportDialogs, PrintOptionsGridAllowedAndKeptChoices)
{
    TBitmap image;
    SetupBitmapFilled(image, 100, 40, pf24bit, clRed);
    TPrintOptions o;
    o.Grid = true;
    o.FileName = true;
    // Empty at first and handed to both calls, so the second gets whatever form the first left in
    // it.
    std::unique_ptr<TPrintOptionsDialog> form;
    ASSERT_TRUE(AskPrintOptions(form, o, image, {}, false, [](QDialog& d) {
        auto& f = static_cast<TPrintOptionsDialog&>(d);
        // The grid is requested in the options but not allowed by the call, so its box is both
        // disabled and cleared.
        EXPECT_FALSE(f.cbGrid->isEnabled());
        EXPECT_FALSE(f.cbGrid->isChecked());
        EXPECT_FALSE(f.impreview->pixmap().isNull());
        EXPECT_EQ(f.Thumbnail.Width(), 32);
        EXPECT_EQ(f.Thumbnail.Height(), 12); // 32 x 40 / 100, truncated
        f.cbBPP->setChecked(true);
        return int(QDialog::Accepted);
    }));
    // The cleared box is read back on OK, so the earlier request for a grid is lost, while
    // FileName survives untouched.
    EXPECT_FALSE(o.Grid);
    EXPECT_TRUE(o.BPP);
    EXPECT_TRUE(o.FileName);
    // With the grid allowed the box is free again, and the BPP choice accepted before is shown.
    // The trailing comparison expects false, because the callback rejects the dialog.
    ASSERT_TRUE(AskPrintOptions(form, o, image, {}, true, [](QDialog& d) {
        EXPECT_TRUE(static_cast<TPrintOptionsDialog&>(d).cbGrid->isEnabled());
        EXPECT_TRUE(static_cast<TPrintOptionsDialog&>(d).cbBPP->isChecked());
        return int(QDialog::Rejected);
    }) == false);
}

} // namespace
} // namespace glint
