// The windows made once live in the owner handed to them: made there on first use, the same
// window on every later use, and freed with their owner. The main window owns the program's and
// hands the same owner to its host and its documents.
#include "appbase/appwindows.h"

#include "appbase/grid_menu.h"
#include "appbase/linewidth_menu.h"
#include "appbase/mainhost.h"
#include "dialogs/exportsingleimage_dialog.h"
#include "dialogs/newimage_dialogs.h"
#include "dialogs/exportlibraryitems_dialogs.h"
#include "iconformats/iconlibrary.h"
#include "libraries/scanprogress_window.h"
#include "support/GuiApp.h"
#include "support/TempHome.h"
#include "MainWindowTest.h"
#include "support/ProgramSettings.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace glint {
namespace {

int Reject(QDialog&)
{
    return QDialog::Rejected;
}

struct TWindowRow {
    const char* name;
    std::function<void(TAppWindows&)> use;          // opens the window in the owner as its callers do
    std::function<QObject*(TAppWindows&)> slot;     // where the owner keeps it
};

const TWindowRow kWindows[] = {
    {"grid menu", [](TAppWindows& w) { CreateGridMenu(w); }, [](TAppWindows& w) -> QObject* { return w.GridMenu; }},
    {"line width", [](TAppWindows& w) { ShowLineWidthMenu(w, nullptr, 1.0, {}, Reject); },
     [](TAppWindows& w) -> QObject* { return w.LineWidthMenu; }},
    {"new image", [](TAppWindows& w) { NewImageForm(w); }, [](TAppWindows& w) -> QObject* { return w.NewImage; }},
    {"export single", [](TAppWindows& w) { ExecuteExportSingleImage(w, TIconList(), 0, 0, 24, Reject); },
     [](TAppWindows& w) -> QObject* { return w.ExportSingle; }},
    {"overwrite", [](TAppWindows& w) { OverwritePrompt(w); }, [](TAppWindows& w) -> QObject* { return w.Over; }},
    {"progress", [](TAppWindows& w) { CreateProgressWindow(w); }, [](TAppWindows& w) -> QObject* { return w.Progress; }},
};

using MainWindowsOwner = test::MainWindowTest;

TEST(AppWindows, MadeOnFirstUseKeptAndFreedWithTheirOwner)
{
    test::EnsureGuiApp();
    test::TempHome home;
    // An owner alive beside the one handed in, which must stay empty.
    TAppWindows other{test::AppSettings()};
    for (const TWindowRow& row : kWindows) {
        QPointer<QObject> window;
        {
            TAppWindows owner{test::AppSettings()};
            EXPECT_EQ(row.slot(owner), nullptr) << row.name << ": made before its first use";
            row.use(owner);
            window = row.slot(owner);
            ASSERT_TRUE(window) << row.name << ": not kept by the owner handed in";
            EXPECT_NE(row.slot(other), window.data()) << row.name;
            EXPECT_EQ(row.slot(other), nullptr) << row.name << ": made in an owner not handed in";
            row.use(owner);
            EXPECT_EQ(row.slot(owner), window.data()) << row.name << ": made again on its second use";
        }
        EXPECT_TRUE(window.isNull()) << row.name << ": outlived its owner";
    }
}

// The main window's owner is the one its host and its documents' environment hand out, and its
// windows go with the main window.
TEST_F(MainWindowsOwner, HandedToHostAndDocumentsAndFreedWithTheMainWindow)
{
    TAppWindows& owner = main->KeptWindows();
    ASSERT_TRUE(MainHost());
    EXPECT_EQ(&MainHost()->KeptWindows(), &owner);
    EXPECT_EQ(&MakeDocumentEnvironment(*main)->KeptWindows(), &owner);
    std::vector<QPointer<QObject>> windows;
    for (const TWindowRow& row : kWindows) {
        row.use(owner);
        windows.emplace_back(row.slot(owner));
        EXPECT_TRUE(windows.back()) << row.name;
    }
    main.reset();
    for (size_t i = 0; i < windows.size(); ++i)
        EXPECT_TRUE(windows[i].isNull()) << kWindows[i].name << ": outlived the main window";
}

} // namespace
} // namespace glint
