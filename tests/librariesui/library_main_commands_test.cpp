// The main window's Add File(s), Palette and preview items on a real library window: a file added
// as an item, palettes written into the selected items' 8-bit images, the grid's preview look,
// and the items a library does not offer switched off.
#include "libraries/librarywindow.h"

#include "canvas/palettefiledialogs.h"
#include "graphics/bitmapops.h"
#include "graphics/palettenames.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "libraries/librarygrid.h"
#include "platform/bitmap.h"
#include "shell/mainwindow_open.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "support/PaletteColors.h"
#include "LibraryWindowTest.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace glint {
namespace {

using test::FromTable;
using test::GrayRamp;

const QString kEightBit = QStringLiteral(GLINT_TEST_DATA "/canvas/folder-32-8bit.ico");

// The palette of the item's first 8-bit image, as the image renders.
std::vector<TColor> ItemPalette(const TIcon& item)
{
    // An item without an 8-bit image falls through to the empty vector, so an empty result means
    // there was no such image or its bitmap had no palette.
    for (int i = 0; i < item.Images().Count(); ++i) {
        const TIconImage& image = *item.Images()[i];
        if (image.GetBitsPerPixel() != 8)
            continue;
        // The palette is read from the rendered bitmap, not from the stored bytes, so the
        // comparison covers what rendering yields.
        TBitmap picture, mask;
        image.Render(nullptr, &picture, ColorNone, &mask);
        std::vector<TColor> colors;
        // The top byte is masked off because vectors are compared for exact equality: 0x01C0C0C0
        // and 0x00C0C0C0 both become 0xC0C0C0.
        for (TColor c : picture.PaletteColors())
            colors.push_back(c & 0xFFFFFF);
        return colors;
    }
    return {};
}

class MainMenuOnLibrary : public test::LibraryWindowTest {
protected:
    // Enabled and Trigger use the result without a null check, so the name must be that of an
    // existing action.
    QAction* A(const char* name) { return main->Action(QLatin1String(name)); }
    bool Enabled(const char* name)
    {
        // The enabled state is brought up to date by the idle update, run by hand here so that the
        // answer reflects the current window and selection.
        main->UpdateUIOnIdle();
        return A(name)->isEnabled();
    }
    void Trigger(const char* name)
    {
        // A disabled QAction ignores trigger(), so the state is asserted first. The assertion
        // leaves only this helper: the failure is recorded and the calling test goes on.
        ASSERT_TRUE(Enabled(name)) << name;
        A(name)->trigger();
        QCoreApplication::processEvents();
    }
    // A new library of the kind with the file added through "Add File(s)...".
    TLibraryWindow* NewLibraryWith(const char* newAction, TFileDialogBase* dialog, const QString& file)
    {
        Trigger(newAction);
        auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
        if (!lib)
            return nullptr;
        dialog->Runner = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            // The directory comes first so that the bare file name is then looked up in it.
            fd.setDirectory(QFileInfo(file).path());
            fd.selectFile(QFileInfo(file).fileName());
            d.accept();
            // The dialog's own result is returned because QFileDialog may turn down accept(), for
            // instance when the file does not exist.
            return fd.result();
        };
        Trigger("aFileImportFiles");
        // The runner holds references to this call's parameters, so it is cleared before they go
        // out of scope.
        dialog->Runner = {};
        return lib;
    }
};

TEST_F(MainMenuOnLibrary, AddFilesThenPalettesOnTheSelectedItems)
{
    TLibraryWindow* lib = NewLibraryWith("aFileNewIconLib", test::MainModule()->OpenIconDialog, kEightBit);
    ASSERT_TRUE(lib);
    ASSERT_EQ(Names(*lib), QStringList{QStringLiteral("folder-32-8bit")}) << errors.join(u'\n').toStdString();
    const std::vector<TColor> own = ItemPalette(*lib->Items().GetIcon(0));
    ASSERT_FALSE(own.empty());
    // The palette commands write into the selected items, so without this the loop below would
    // have nothing to change.
    Trigger("aEditSelectAll");
    // A library has no one palette to save.
    EXPECT_FALSE(Enabled("aPalSave"));
    // Switched on by force so that trigger() reaches the handler; the check of errors at the end
    // of the test then covers this call too.
    A("aPalSave")->setEnabled(true);
    A("aPalSave")->trigger();

    // The number is how many table entries are expected. Vector equality includes the length, so a
    // palette of the right colours but another length fails.
    const struct {
        const char* action;
        std::vector<TColor> colors;
    } rows[] = {
        {"mnPalGrayScale", GrayRamp()},
        {"mnPalWin", FromTable(PalRGB_WINDOWS.data(), 256)},
        {"mnPalWinXP", FromTable(PalRGB_WINXP.data(), 47)},
        {"mnPalMac", FromTable(PalRGB_MACOS256.data(), 256)},
        {"mnPalWeb", FromTable(PalRGB_WEB.data(), 216)},
        {"mnPalBlackBody", FromTable(PalRGB_BLACKBODY.data(), 256)},
        {"mnPalSpectrum", FromTable(PalRGB_SPECTRUM.data(), 256)},
        {"mnPalDef", FromTable(PalRGB_DEFAULT256.data(), 256)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action);
        // Cleared for each row, so that the flag found set afterwards comes from this command and
        // not from adding the file or from an earlier row.
        lib->SetModified(false);
        Trigger(row.action);
        EXPECT_EQ(ItemPalette(*lib->Items().GetIcon(0)), row.colors);
        EXPECT_TRUE(lib->GetModified());
    }
    // No table is compared for this command, only that the image still has a palette.
    Trigger("mnPalSys");
    EXPECT_FALSE(ItemPalette(*lib->Items().GetIcon(0)).empty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(MainMenuOnLibrary, APaletteFileSavedInAnEditorIsOpenedOverTheLibrary)
{
    QTemporaryDir dir;
    TLibraryWindow* lib = NewLibraryWith("aFileNewIconLib", test::MainModule()->OpenIconDialog, kEightBit);
    ASSERT_TRUE(lib);
    ASSERT_EQ(lib->Items().Count(), 1);
    Trigger("aEditSelectAll");

    // The editor's palette, the Web table filled up to the 8-bit image's 256 entries, saved
    // through the menu.
    auto* editor = dynamic_cast<TIconEditorWindow*>(main->Opening().OpenDocument(kEightBit));
    ASSERT_TRUE(editor);
    // The editor is now the active window, so the command changes its image and not the library's
    // item.
    Trigger("mnPalWeb");
    main->DialogRunner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.selectNameFilter(fd.nameFilters().value(0));
        // The name is given without an extension; the check below expects the save to have added
        // ".pal".
        fd.selectFile(dir.filePath(QStringLiteral("web")));
        return int(QDialog::Accepted);
    };
    Trigger("aPalSave");
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("web.pal"))));
    editor->SetModified(false);

    // Menu commands go to the active child, so the library has to be in front again before its
    // item can take a palette.
    lib->ShowActive();
    ASSERT_EQ(main->ActiveChild, lib);
    // Grey first, so that the Web colours found later can only have come from the opened file.
    Trigger("mnPalGrayScale");
    ASSERT_EQ(ItemPalette(*lib->Items().GetIcon(0)), GrayRamp());
    QWidget* owner = nullptr;
    main->DialogRunner = [&](QDialog& d) {
        owner = d.parentWidget();
        static_cast<QFileDialog&>(d).selectFile(dir.filePath(QStringLiteral("web.pal")));
        return int(QDialog::Accepted);
    };
    Trigger("aPalOpen");
    EXPECT_EQ(owner, main.get());
    std::vector<TColor> web = FromTable(PalRGB_WEB.data(), 216);
    // The 216 table colours are followed by 40 black entries, as the file holds the editor's full
    // palette of 256.
    web.resize(256, 0);
    EXPECT_EQ(ItemPalette(*lib->Items().GetIcon(0)), web);
    // Cancelled, nothing changes.
    main->DialogRunner = [](QDialog&) { return int(QDialog::Rejected); };
    // Grey again, so that a palette applied in spite of the cancel would show as a difference.
    Trigger("mnPalGrayScale");
    Trigger("aPalOpen");
    EXPECT_EQ(ItemPalette(*lib->Items().GetIcon(0)), GrayRamp());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(MainMenuOnLibrary, PreviewLookOfTheIconLibrarysGrid)
{
    Trigger("aFileNewIconLib");
    auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
    ASSERT_TRUE(lib);
    Trigger("mnPreviewiOSTabBar");
    EXPECT_EQ(lib->Grid().View.PreviewStyle, 1);
    // Trigger updates the actions before it fires, so the check marks need another update to show
    // the new style.
    main->UpdateUIOnIdle();
    EXPECT_TRUE(A("mnPreviewiOSTabBar")->isChecked());
    EXPECT_FALSE(A("mnPreviewUsualView")->isChecked());
    Trigger("mnPreviewUsualView");
    EXPECT_EQ(lib->Grid().View.PreviewStyle, 0);
    main->UpdateUIOnIdle();
    EXPECT_TRUE(A("mnPreviewUsualView")->isChecked());
    // The pane colour is the editors'.
    EXPECT_FALSE(Enabled("mnPreviewPaneColor"));

    // A cursor library offers the items and keeps its look.
    Trigger("aFileNewCursorLib");
    auto* cursors = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
    // The window must be a new one, or the checks below would look at the icon library twice.
    ASSERT_TRUE(cursors && cursors != lib);
    Trigger("mnPreviewiOSTabBar");
    EXPECT_EQ(cursors->Grid().View.PreviewStyle, 0);
    // The icon library went back to 0 above, so a 1 here would mean the command had reached the
    // inactive window.
    EXPECT_EQ(lib->Grid().View.PreviewStyle, 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
} // namespace glint
