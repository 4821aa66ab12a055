// The windows made once live in the owner set at start-up: made there on first use, the same
// window on every later use, and freed with their owner.
#include "appbase/appwindows.h"

#include "appbase/gridmenu.h"
#include "appbase/linewidthmenu.h"
#include "dialogs/expSingle.h"
#include "dialogs/newimage.h"
#include "dialogs/uexportlibitems.h"
#include "iconformats/IconLibrary.h"
#include "libraries/uprogress.h"
#include "support/GuiApp.h"
#include "support/TempHome.h"

#include <QDialog>
#include <QPointer>

#include <functional>

#include <gtest/gtest.h>

namespace glint {
namespace {

int Reject(QDialog&)
{
    return QDialog::Rejected;
}

struct TWindowRow {
    const char* name;
    std::function<void()> use;                      // opens the window as its callers do
    std::function<QObject*(TAppWindows&)> slot;     // where the owner keeps it
};

const TWindowRow kWindows[] = {
    {"grid menu", [] { CreateGridMenu(); }, [](TAppWindows& w) -> QObject* { return w.GridMenu; }},
    {"line width", [] { ShowLineWidthMenu(nullptr, 1.0, {}, Reject); },
     [](TAppWindows& w) -> QObject* { return w.LineWidthMenu; }},
    {"new image", [] { NewImageForm(); }, [](TAppWindows& w) -> QObject* { return w.NewImage; }},
    {"export single", [] { ExecuteExportSingleImage(TIconList(), 0, 0, 24, Reject); },
     [](TAppWindows& w) -> QObject* { return w.ExportSingle; }},
    {"overwrite", [] { OverwritePrompt(); }, [](TAppWindows& w) -> QObject* { return w.Over; }},
    {"progress", [] { CreateProgressWindow(); }, [](TAppWindows& w) -> QObject* { return w.Progress; }},
};

TEST(AppWindows, MadeOnFirstUseKeptAndFreedWithTheirOwner)
{
    test::EnsureGuiApp();
    test::TempHome home;
    TAppWindows* kept = &AppWindows();
    for (const TWindowRow& row : kWindows) {
        QPointer<QObject> window;
        {
            TAppWindows owner;
            SetAppWindows(&owner);
            EXPECT_EQ(&AppWindows(), &owner) << row.name;
            EXPECT_EQ(row.slot(owner), nullptr) << row.name << ": made before its first use";
            row.use();
            window = row.slot(owner);
            ASSERT_TRUE(window) << row.name << ": not kept by the owner set";
            EXPECT_NE(row.slot(*kept), window.data()) << row.name;
            row.use();
            EXPECT_EQ(row.slot(owner), window.data()) << row.name << ": made again on its second use";
        }
        EXPECT_TRUE(window.isNull()) << row.name << ": outlived its owner";
        EXPECT_EQ(&AppWindows(), kept) << row.name << ": a freed owner stayed set";
    }
}

} // namespace
} // namespace glint
