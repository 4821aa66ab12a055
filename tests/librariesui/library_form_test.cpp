// The library windows as their forms lay them out: the toolbar's buttons in order, each showing
// the main window's action of its name, the internet buttons in the icon library only, the Stop
// button hidden until a long operation runs, and the grid below the toolbar.
#include "libraries/librarywindow.h"
#include "libraries/librarywindow_operations.h"

#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "libraries/librarygrid.h"

#include "shell/mainwindow.h"
#include "LibraryWindowTest.h"

#include <QAction>
#include <QCoreApplication>
#include <QLayout>
#include <QToolButton>

#include <gtest/gtest.h>

namespace glint {
namespace {

class LibraryForm : public test::LibraryWindowTest {};

TEST_F(LibraryForm, ToolbarButtonsCarryTheirActions)
{
    const QStringList common = {"btLibNewIcon", "btFileImportFiles", "btLibScanFolder", "btLibScanComputer"};
    const QStringList after = {"btLibCreateCopy",       "btLibEditIcon",         "btLibRename",
                               "btDisplayIcon16",       "btDisplayIcon32",       "btDisplayIcon48",
                               "btDisplayIconCustom",   "btDisplayIconWinSize",  "btDisplayIconCaptions",
                               "btDisplayIconFormats",  "btDisplayIconExact",    "btLibView",
                               "btStop"};
    struct Row {
        const char* action;
        const char* form;
        QStringList buttons;
    } rows[] = {
        {"aFileNewIconLib", "fmLib", common + QStringList{"btLibFindInet", "btlibDownload"} + after},
        {"aFileNewCursorLib", "fmCLib", common + after},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.form);
        QAction* make = main->Action(QString::fromLatin1(row.action));
        ASSERT_TRUE(make);
        make->trigger();
        QCoreApplication::processEvents();
        auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
        ASSERT_TRUE(lib);
        EXPECT_EQ(lib->objectName(), QString::fromLatin1(row.form));
        ASSERT_TRUE(lib->pnBar);
        QStringList names;
        for (QToolButton* b : lib->pnBar->findChildren<QToolButton*>())
            names << b->objectName();
        EXPECT_EQ(names, row.buttons);
        for (QToolButton* b : lib->pnBar->findChildren<QToolButton*>()) {
            if (b == lib->btLibView || b == lib->btStop)
                continue;
            ASSERT_TRUE(b->defaultAction()) << b->objectName().toStdString();
            EXPECT_EQ(b->defaultAction()->objectName(), QStringLiteral("a") + b->objectName().mid(2));
            EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
        }
        EXPECT_EQ(lib->btLibView->text(), QStringLiteral("Customize Library View..."));
        EXPECT_TRUE(lib->btStop->isHidden());
        EXPECT_FALSE(lib->Operations().Busy());
        // At least one 36-pixel row; the rows wrap to the window's width.
        EXPECT_GE(lib->pnBar->height(), 36);
        EXPECT_EQ(lib->pnBar->height(), lib->pnBar->layout()->heightForWidth(lib->pnBar->width()));
        // The grid fills the window under the toolbar.
        EXPECT_EQ(lib->Grid().geometry().top(), lib->pnBar->geometry().bottom() + 1);
        EXPECT_EQ(lib->Grid().geometry().bottom(), lib->rect().bottom());
        EXPECT_EQ(lib->Grid().width(), lib->width());
        {
            TLibraryWindow::TLongOperation busy(*lib, false);
            EXPECT_TRUE(lib->btStop->isVisible());
        }
        EXPECT_TRUE(lib->btStop->isHidden());
    }
}

} // namespace
} // namespace glint
