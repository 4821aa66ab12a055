// The Display menu on a real library window: each item changes the active library's grid, the
// captions and formats items are stored, the default look shows them on and leaves the user's
// stored choice (config.ini, the next start) alone, the questions are the window's, and an editor
// registers none of them.
#include "iconformats/iconlibrary.h"
#include "libraries/librarywindow.h"
#include "libraries/librarygrid.h"
#include "LibraryWindowTest.h"
#include "support/ProgramSettings.h"
#include "platform/inifile.h"
#include "appbase/model/settings.h"

#include <QAction>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace glint {
namespace {

class LibraryDisplay : public test::LibraryWindowTest {
protected:
    // Runs the menu action and returns the library window it made active, or null if the active
    // window is no library. The window's dialogs are recorded by object name and rejected, so none
    // waits for a user. The closing idle update fits the actions to the new window.
    TLibraryWindow* NewLibrary(const char* action)
    {
        main->Action(QLatin1String(action))->trigger();
        QCoreApplication::processEvents();
        auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
        if (lib)
            lib->DialogRunner = [this](QDialog& d) {
                asked << d.objectName();
                return int(QDialog::Rejected);
            };
        main->UpdateUIOnIdle();
        return lib;
    }
    QAction* A(const char* name) { return main->Action(QLatin1String(name)); }
    // The first idle update brings the actions in line with the window active now, the second lets
    // a test read isChecked and isEnabled as they stand after the command.
    void Trigger(const char* name)
    {
        main->UpdateUIOnIdle();
        A(name)->trigger();
        main->UpdateUIOnIdle();
    }
    // One entry for each dialog a library window wanted to show, in order. The entries are object
    // names unless a test installs a runner of its own.
    QStringList asked;
};

TEST_F(LibraryDisplay, ItemsChangeTheActiveGridAndShowItsLook)
{
    TLibraryWindow* lib = NewLibrary("aFileNewCursorLib");
    ASSERT_TRUE(lib);
    TLibraryGrid& grid = lib->Grid();
    Trigger("aDisplayIconWinSize");
    // ViewSize holds pixels for a fixed size and a negative value for the special views: -2 here,
    // -1 for the custom size.
    EXPECT_EQ(grid.View.ViewSize, -2);
    EXPECT_TRUE(A("aDisplayIconWinSize")->isChecked());
    EXPECT_FALSE(A("aDisplayIcon48")->isChecked());
    Trigger("aDisplayIcon8BPP");
    EXPECT_EQ(grid.View.ViewBitDepth, 16);
    EXPECT_TRUE(A("aDisplayIcon8BPP")->isChecked());
    // The toggles are compared with the value read just before, so the test holds whichever way
    // they start.
    const bool exact = grid.View.ExactFormats;
    Trigger("aDisplayIconExact");
    EXPECT_EQ(grid.View.ExactFormats, !exact);
    EXPECT_EQ(A("aDisplayIconExact")->isChecked(), !exact);
    const bool enlarge = grid.View.EnlargeSmall;
    Trigger("aDisplayEnlarge");
    EXPECT_EQ(grid.View.EnlargeSmall, !enlarge);
    const bool proportions = grid.View.StoreProportions;
    Trigger("aDisplayProportionally");
    EXPECT_EQ(grid.View.StoreProportions, !proportions);

    // Captions (on by default) go off, and so does the stored setting; formats likewise turn.
    ASSERT_TRUE(grid.View.ShowCaptions);
    Trigger("aDisplayIconCaptions");
    EXPECT_FALSE(grid.View.ShowCaptions);
    EXPECT_FALSE(test::AppSettings().IconGrid.grCaption);
    EXPECT_FALSE(A("aDisplayIconCaptions")->isChecked());
    const bool formats = grid.View.ShowFormats;
    Trigger("aDisplayIconFormats");
    EXPECT_EQ(grid.View.ShowFormats, !formats);
    EXPECT_EQ(test::AppSettings().IconGrid.grFormats, !formats);
    // The toggle above went either way. If it turned formats on, a second one turns them off
    // again, so that the default look below starts from a stored "off" for both settings.
    if (grid.View.ShowFormats)
        Trigger("aDisplayIconFormats");
    ASSERT_FALSE(test::AppSettings().IconGrid.grFormats);

    // The default look: captions and formats on in this grid; the stored choice stays off.
    Trigger("aDisplayDefault");
    EXPECT_EQ(grid.View.ViewSize, 48);
    EXPECT_EQ(grid.View.ViewBitDepth, 32);
    EXPECT_TRUE(grid.View.ShowCaptions);
    EXPECT_TRUE(grid.View.ShowFormats);
    EXPECT_FALSE(grid.View.ExactFormats);
    EXPECT_TRUE(grid.View.StoreProportions);
    EXPECT_FALSE(grid.View.EnlargeSmall);
    EXPECT_EQ(grid.GridColor, TColor(0x333333));
    // The grid shows both now, so these two checks prove that the window's view and the stored
    // settings have parted.
    EXPECT_FALSE(test::AppSettings().IconGrid.grCaption);
    EXPECT_FALSE(test::AppSettings().IconGrid.grFormats);
    EXPECT_TRUE(A("aDisplayIcon48")->isChecked());
    EXPECT_TRUE(A("aDisplayIconCaptions")->isChecked());
    EXPECT_TRUE(A("aDisplayIconFormats")->isChecked());

    // The questions are the window's; cancelled, they change nothing.
    Trigger("mnViewIconSizeCustomSet");
    Trigger("aDisplayBGColor");
    // Exactly one dialog per command, each rejected by the runner that NewLibrary installed.
    EXPECT_EQ(asked.size(), 2) << asked.join(u';').toStdString();
    EXPECT_EQ(grid.GridColor, TColor(0x333333));
    EXPECT_EQ(grid.View.ViewSize, 48);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// Captions and formats turned off in config.ini: "Default View Settings" shows them in the
// active library, in either kind, but the file keeps them off, so a library opened after the
// next start shows neither.
class LibraryDefaultView : public LibraryDisplay {
protected:
    // The file has to be complete before the main window exists, since the libraries below are
    // expected to open with both settings off. UpdateFile comes last so that both values are
    // written.
    void BeforeMainWindow() override
    {
        TIniFile ini(GetConfigFileName());
        ini.WriteBool(QStringLiteral("Display"), QStringLiteral("grCaption"), false);
        ini.WriteBool(QStringLiteral("Display"), QStringLiteral("grFormats"), false);
        ini.UpdateFile();
    }
    // Reads the file itself and not the settings in memory. The fallback is true, so a key missing
    // from the file counts as on, and only a stored "off" gives false.
    static bool Stored(const char* key)
    {
        return TIniFile(GetConfigFileName()).ReadBool(QStringLiteral("Display"), QLatin1String(key), true);
    }
};

TEST_F(LibraryDefaultView, KeepsTheStoredCaptionsAndFormats)
{
    for (const char* kind : {"aFileNewIconLib", "aFileNewCursorLib"}) {
        SCOPED_TRACE(kind);
        TLibraryWindow* lib = NewLibrary(kind);
        ASSERT_TRUE(lib);
        // In the second round this also shows that the default look given to the first library did
        // not reach the settings a new library starts from.
        ASSERT_FALSE(lib->Grid().View.ShowCaptions);
        ASSERT_FALSE(lib->Grid().View.ShowFormats);
        Trigger("aDisplayDefault");
        EXPECT_TRUE(lib->Grid().View.ShowCaptions);
        EXPECT_TRUE(lib->Grid().View.ShowFormats);
        EXPECT_TRUE(A("aDisplayIconCaptions")->isChecked());
        EXPECT_TRUE(A("aDisplayIconFormats")->isChecked());
    }
    // The window is closed and destroyed before the file is read, so anything written on the way
    // out is part of the check.
    ASSERT_TRUE(main->close());
    main.reset();
    EXPECT_FALSE(Stored("grCaption"));
    EXPECT_FALSE(Stored("grFormats"));

    // The next start reads the file afresh.
    test::AppSettings() = TGeneralSettings();
    // The services are replaced and filled again before the new window is built on them. The old
    // window, which was built on the same object, is already gone at this point.
    services = TProgramServices();
    RegisterAll(services, test::AppSettings());
    main = std::make_unique<TMainWindow>(services, test::AppSettings());
    // Set before show, so that a welcome dialog is rejected at once instead of holding up the
    // test.
    main->WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    main->show();
    QCoreApplication::processEvents();
    TLibraryWindow* lib = NewLibrary("aFileNewIconLib");
    ASSERT_TRUE(lib);
    EXPECT_FALSE(lib->Grid().View.ShowCaptions);
    EXPECT_FALSE(lib->Grid().View.ShowFormats);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The bar's "Custom Size" button: a left click shows the custom size, a right click asks it first.
TEST_F(LibraryDisplay, CustomSizeButtonAsksTheSizeOnARightClick)
{
    for (const char* kind : {"aFileNewIconLib", "aFileNewCursorLib"}) {
        SCOPED_TRACE(kind);
        TLibraryWindow* lib = NewLibrary(kind);
        ASSERT_TRUE(lib);
        auto* button = lib->pnBar->findChild<QToolButton*>(QStringLiteral("btDisplayIconCustom"));
        ASSERT_TRUE(button);
        // The left click must reach the custom view without a dialog; asked is still empty
        // afterwards.
        QTest::mouseClick(button, Qt::LeftButton);
        main->UpdateUIOnIdle();
        EXPECT_EQ(lib->Grid().View.ViewSize, -1);
        EXPECT_TRUE(asked.isEmpty()) << asked.join(u';').toStdString();
        // Leaves the custom view, so the -1 expected after the right click cannot be a remainder
        // of the left click.
        Trigger("aDisplayIcon32");
        // Replaces the rejecting runner of NewLibrary for this window: it fills in the size,
        // accepts, and records the title instead of the object name. Width and height differ, so
        // swapping them would show.
        lib->DialogRunner = [this](QDialog& d) {
            asked << d.windowTitle();
            d.findChild<QSpinBox*>(QStringLiteral("edW"))->setValue(40);
            d.findChild<QSpinBox*>(QStringLiteral("edH"))->setValue(30);
            d.accept();
            return d.result();
        };
        QTest::mouseClick(button, Qt::RightButton);
        main->UpdateUIOnIdle();
        EXPECT_EQ(asked, QStringList{"Select Custom Icon Size"});
        EXPECT_EQ(lib->Grid().View.ViewSize, -1);
        EXPECT_EQ(lib->Grid().View.CustomWidth, 40);
        EXPECT_EQ(lib->Grid().View.CustomHeight, 30);
        EXPECT_TRUE(button->isChecked());
        // The next kind of library starts by expecting that nothing was asked.
        asked.clear();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(LibraryDisplay, AnEditorRegistersNoneOfThem)
{
    TLibraryWindow* lib = NewLibrary("aFileNewIconLib");
    ASSERT_TRUE(lib);
    // A sample from each group of the menu: a size, a colour depth, a toggle, the default look,
    // and the commands that open dialogs.
    const char* const names[] = {"aDisplayIcon16", "aDisplayIcon1bpp", "aDisplayIconCaptions", "aDisplayDefault",
                                 "aDisplayBGColor", "mnViewIconSizeCustomSet", "mnPreviewLibraryBGColor"};
    // Shown to be enabled for a library first, so that their being disabled later comes from the
    // change to the editor.
    for (const char* name : names)
        EXPECT_TRUE(A(name)->isEnabled()) << name;
    // With this off, creating the icon goes ahead without asking for an image format.
    test::AppSettings().Images.ChooseInitalImageFormat = false;
    main->Action(QStringLiteral("aFileNewIcon"))->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(main->ActiveChild && IsEditorKind(main->ActiveChild->Kind()));
    main->UpdateUIOnIdle();
    for (const char* name : names) {
        EXPECT_FALSE(A(name)->isEnabled()) << name;
        EXPECT_FALSE(A(name)->isChecked()) << name;
    }
    // The registry is asked too: the actions are off because no such command exists for an icon
    // document, not because one is disabled for the moment.
    for (const char* name : names)
        EXPECT_FALSE(services.Commands.Find(TDocumentKind::Icon, QLatin1String(name))) << name;
}

} // namespace
} // namespace glint
