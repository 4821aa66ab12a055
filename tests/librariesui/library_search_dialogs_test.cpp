// The option dialogs of the folder and disk searches: what they show from the settings, the
// cursor wording, Default, the file-type editor's default list, the folder check that keeps the
// dialog open, and what OK stores.
#include "libraries/librarywindow_search_dialogs.h"

#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "dialogs/filetypes_dialog.h"
#include "support/GuiApp.h"
#include "support/TempHome.h"

#include "ui_fmAskDups.h"
#include "ui_fmEditFileTypes.h"
#include "ui_fmFindInFolders.h"
#include "support/ProgramSettings.h"

#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

// Each test starts from default settings in a temporary home, with an icons/sub tree to point the
// dialogs at. The exception handler turns a reported failure into a line of errors, so a test can
// compare the exact message or show that none came.
class SearchDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before any widget exists, so this comes before anything
        // that could build a dialog.
        test::EnsureGuiApp();
        home_ = std::make_unique<test::TempHome>();
        // The settings object outlives a test, so it is reset here; otherwise a mask or flag
        // stored by one test would be the starting value of the next.
        test::AppSettings() = TGeneralSettings();
        SetExceptionHandler([this](const QString& m) { errors << m; });
        // mkpath makes the parents too, so both icons and icons/sub exist as valid search folders.
        QDir().mkpath(dir_.filePath(QStringLiteral("icons/sub")));
    }
    // The handler holds this fixture's pointer, so it has to go before the fixture does.
    void TearDown() override { SetExceptionHandler({}); }
    QString Folder(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    std::unique_ptr<test::TempHome> home_;
    QStringList errors;
};

TEST_F(SearchDialogs, FindIconsShowsTheSettingsAndStoresTheChoice)
{
    // The last two parts of this path do not exist. The dialog is expected to climb to the nearest
    // folder that does: icons/sub/gone/deeper becomes icons/sub.
    test::AppSettings().Last.SearchIconsDir = Folder(QStringLiteral("icons/sub/gone/deeper"));
    test::AppSettings().Search.ExcludeDups = false;
    test::AppSettings().Search.IncludeSubDirs = true;
    test::AppSettings().Search.SearchArchives = true;
    test::AppSettings().Search.IconMask = QStringLiteral("*.ico");
    // The callback takes the place of showing the dialog. It works the controls and returns the
    // dialog's result, from which AskFindIcons decides whether to store anything.
    const bool ok = AskFindIcons(test::AppSettings(), [&](QDialog& d) {
        auto& f = static_cast<TFindInFoldersDialog&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Find Icons"));
        EXPECT_EQ(f.ui->edFolder->text(), Folder(QStringLiteral("icons/sub")));
        EXPECT_FALSE(f.ui->cbExcludeDups->isChecked());
        EXPECT_TRUE(f.ui->cbArc->isChecked());
        EXPECT_EQ(f.ui->edScanMask->text(), QStringLiteral("*.ico"));
        // Blanks around the path and a slash at its end are typed on purpose: the stored folder
        // must be plain "icons", without either.
        f.ui->edFolder->setText(QStringLiteral("  ") + Folder(QStringLiteral("icons/")) + QStringLiteral(" "));
        f.ui->edScanMask->setText(QStringLiteral("*.ico;*.dll"));
        f.ui->cbIncludeSubDirs->setChecked(false);
        f.ui->btOk->click();
        return f.result();
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(test::AppSettings().Last.SearchIconsDir, Folder(QStringLiteral("icons")));
    EXPECT_EQ(test::AppSettings().Search.IconMask, QStringLiteral("*.ico;*.dll"));
    EXPECT_FALSE(test::AppSettings().Search.IncludeSubDirs);
    // This box was not touched in the dialog, so its value has to come through the round trip
    // unchanged.
    EXPECT_TRUE(test::AppSettings().Search.SearchArchives);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SearchDialogs, AMissingFolderKeepsTheDialogOpen)
{
    test::AppSettings().Search.IconMask = QStringLiteral("*.ico");
    const QString missing = Folder(QStringLiteral("nowhere"));
    const bool ok = AskFindIcons(test::AppSettings(), [&](QDialog& d) {
        auto& f = static_cast<TFindInFoldersDialog&>(d);
        f.ui->edFolder->setText(missing);
        f.ui->btOk->click();
        // QDialog reports Rejected until it is accepted, so this value after a click on OK shows
        // that the folder check stopped the accept.
        EXPECT_EQ(f.result(), int(QDialog::Rejected)) << "still open";
        f.ui->edFolder->setText(Folder(QStringLiteral("icons")));
        f.ui->btOk->click();
        return f.result();
    });
    EXPECT_TRUE(ok);
    // Exactly one message is expected: the first OK reports the missing folder, and the second,
    // with an existing one, adds nothing.
    EXPECT_EQ(errors, QStringList({QStringLiteral("Folder not found: ") + missing}));
    // Cancel changes nothing.
    test::AppSettings().Search.IconMask = QStringLiteral("*.ico");
    // The mask is edited before the dialog is rejected, so the check below would catch a form that
    // writes to the settings while it is being edited.
    EXPECT_FALSE(AskFindIcons(test::AppSettings(), [](QDialog& d) {
        static_cast<TFindInFoldersDialog&>(d).ui->edScanMask->setText(QStringLiteral("*.x"));
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(test::AppSettings().Search.IconMask, QStringLiteral("*.ico"));
}

TEST_F(SearchDialogs, CursorFormWordingDefaultAndTheMaskEditorsDefaultList)
{
    // The two masks differ, so the text in the form tells which one it read: a cursor search must
    // show *.ani and leave *.ico alone.
    test::AppSettings().Search.CurMask = QStringLiteral("*.ani");
    test::AppSettings().Search.IconMask = QStringLiteral("*.ico");
    test::AppSettings().Last.SearchIconsDir = Folder(QStringLiteral("icons"));
    QStringList offered;
    const bool ok = AskFindCursors(test::AppSettings(), [&](QDialog& d) {
        auto& f = static_cast<TFindInFoldersDialog&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Find Cursors"));
        EXPECT_EQ(f.ui->lbScanMask->text(), QStringLiteral("&Search for cursors the following file types:"));
        EXPECT_EQ(f.ui->cbExcludeDups->text(), QStringLiteral("Exclude duplicates during search for cursors"));
        EXPECT_EQ(f.ui->edScanMask->text(), QStringLiteral("*.ani"));
        // The file-type editor's Default gives the cursor list.
        f.Runner = [&](QDialog& editor) {
            // Runner receives the editor that btScanMaskClick opens. Its list is copied into
            // offered while the editor still exists, and checked after the search dialog has
            // closed.
            auto& e = static_cast<TFileTypesDialog&>(editor);
            e.ui->ntDef->click();
            for (int i = 0; i < e.ui->lb->count(); ++i)
                offered << e.ui->lb->item(i)->text();
            return int(QDialog::Accepted);
        };
        f.btScanMaskClick();
        EXPECT_EQ(f.ui->edScanMask->text(), DefaultCursorMask());
        // The mask, the archive box and the duplicates box are moved away from their defaults
        // first, so the checks after btDefault hold only if the button puts them back.
        f.ui->edScanMask->setText(QStringLiteral("*.cur"));
        f.ui->cbArc->setChecked(true);
        f.ui->cbExcludeDups->setChecked(false);
        f.ui->btDefault->click();
        EXPECT_EQ(f.ui->edScanMask->text(), DefaultCursorMask());
        EXPECT_TRUE(f.ui->cbExcludeDups->isChecked());
        EXPECT_TRUE(f.ui->cbIncludeSubDirs->isChecked());
        EXPECT_FALSE(f.ui->cbArc->isChecked());
        f.ui->btOk->click();
        return f.result();
    });
    ASSERT_TRUE(ok);
    // Joined with semicolons, the editor's entries must give the mask text again, which checks
    // their order as well as their content.
    EXPECT_EQ(offered.join(u';'), DefaultCursorMask());
    EXPECT_EQ(test::AppSettings().Search.CurMask, DefaultCursorMask());
    EXPECT_EQ(test::AppSettings().Search.IconMask, QStringLiteral("*.ico")) << "the icon list stays";
}

TEST_F(SearchDialogs, AllDisksDialogCarriesBothFlags)
{
    struct Case {
        bool cursors;
        const char* caption;
        const char* dups;
    } cases[] = {
        {false, "Find Icons on All Local Disks", "Exclude duplicates during search for icons"},
        {true, "Find Cursors on All Local Disks", "Exclude duplicates during search for cursors"},
    };
    for (const Case& c : cases) {
        // Both flags go in as the state of the boxes and come out as the choice. The callback
        // flips each, so true/false has to return as false/true.
        bool excludeDups = true, archives = false;
        const bool ok = AskFindOnAllDisks(c.cursors, excludeDups, archives, [&](QDialog& d) {
            auto& f = static_cast<TFindOnDisksDialog&>(d);
            EXPECT_EQ(f.windowTitle(), QString::fromLatin1(c.caption));
            EXPECT_EQ(f.ui->cbExcludeDups->text(), QString::fromLatin1(c.dups));
            EXPECT_EQ(f.ui->btOk->text(), QStringLiteral("Start"));
            EXPECT_TRUE(f.ui->cbExcludeDups->isChecked());
            EXPECT_FALSE(f.ui->cbArc->isChecked());
            f.ui->cbExcludeDups->setChecked(false);
            f.ui->cbArc->setChecked(true);
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(ok);
        EXPECT_FALSE(excludeDups);
        EXPECT_TRUE(archives);
        // The same flags with a rejected dialog: the archive box is ticked, yet arc must stay
        // false because only an accepted dialog writes back.
        bool keep = true, arc = false;
        EXPECT_FALSE(AskFindOnAllDisks(c.cursors, keep, arc, [](QDialog& d) {
            static_cast<TFindOnDisksDialog&>(d).ui->cbArc->setChecked(true);
            return int(QDialog::Rejected);
        }));
        EXPECT_FALSE(arc);
    }
}

} // namespace
} // namespace glint
