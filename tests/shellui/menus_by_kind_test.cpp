// Which menus and items the main window shows for each kind of document, as soon as a document
// becomes active and again after the idle pass, whichever kind was active before: the stand-in
// documents carry no command, so what shows comes from the records' rules alone.
#include "shellui/MainWindowTest.h"
#include "recording.h"

#include "shell/mainwindow.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <string>

namespace glint {
namespace {

using test::TRecordingDocument;

// Columns: no document, icon, cursor, animation, icon library, cursor library.
enum TColumn { cNone, cIcon, cCursor, cAni, cIconLib, cCursorLib };

struct TShownRow {
    const char* Name;
    const char* Shown; // one digit per column
    bool EnabledAsShown; // a menu of a kind: enabled exactly where it shows
};

const TShownRow kShown[] = {
    {"mnLib", "000011", true},
    {"mnCursor", "001100", true},
    {"mnTools", "011100", true},
    {"mnEffects", "011111", true},
    {"mnViewIcons", "000011", false},
    {"mnViewZoomFactor", "011000", false},
    {"aFileSaveIconAs", "000011", false},
    {"mnEditInvertSelection", "000011", false},
    {"mnApplyselection", "011000", false},
    {"aDisplayGridP", "011000", false},
    {"aDisplayGrid", "011100", false},
    {"aDisplayLargeGrid", "011100", false},
    {"mnSetCustomGridSize", "011100", false},
    // The animation editor zooms by keys and buttons: the items show (a hidden action takes no
    // key) but stand out of the View menu.
    {"aDisplayZoomIn", "011100", false},
    {"aDisplayZoomOut", "011100", false},
    {"aDisplayAutoZoom", "011100", false},
};

// The zoom items stand in the View menu, in the form's order, right before Zoom Factor.
const char kZoomListed[] = "011000";

class MenusByKind : public test::MainWindowTest {
protected:
    QAction* Item(const char* name) const
    {
        if (QMenu* menu = main->Menu(QLatin1String(name)))
            return menu->menuAction();
        return main->Action(QLatin1String(name));
    }

    // Every row of the table for the column, under the label of the moment looked at.
    void Expect(TColumn column, const char* when)
    {
        SCOPED_TRACE(when);
        for (const TShownRow& row : kShown) {
            QAction* item = Item(row.Name);
            ASSERT_TRUE(item) << row.Name;
            const bool shown = row.Shown[column] == '1';
            EXPECT_EQ(item->isVisible(), shown) << row.Name << " in column " << column;
            if (row.EnabledAsShown)
                EXPECT_EQ(item->isEnabled(), shown) << row.Name << " in column " << column;
        }
        const QList<QAction*> view = main->Menu(QStringLiteral("mnView"))->actions();
        const QAction* factor = main->Menu(QStringLiteral("mnViewZoomFactor"))->menuAction();
        const QList<QAction*> zoom{main->Action(QStringLiteral("aDisplayZoomIn")),
                                   main->Action(QStringLiteral("aDisplayZoomOut")),
                                   main->Action(QStringLiteral("aDisplayAutoZoom"))};
        if (kZoomListed[column] == '1') {
            const qsizetype at = view.indexOf(factor);
            ASSERT_GE(at, 3) << "column " << column;
            EXPECT_EQ(view.mid(at - 3, 3), zoom) << "column " << column;
        } else {
            for (const QAction* item : zoom)
                EXPECT_FALSE(view.contains(item)) << item->objectName().toStdString() << " in column " << column;
        }
    }

    // On activation, then after the idle pass.
    void ExpectBoth(TColumn column, const char* step)
    {
        Expect(column, (std::string(step) + ", on activation").c_str());
        main->UpdateUIOnIdle();
        Expect(column, (std::string(step) + ", after the idle pass").c_str());
    }

    TRecordingDocument* Add(TDocumentKind kind)
    {
        auto* d = new TRecordingDocument(kind, QStringLiteral("doc%1").arg(++made_), &log);
        d->ShowAndActivate();
        return d;
    }

private:
    int made_ = 0;
};

TEST_F(MenusByKind, EachKindShowsItsMenusAtOnceAndAfterTheIdlePass)
{
    ExpectBoth(cNone, "no document");
    TRecordingDocument* icon = Add(TDocumentKind::Icon);
    ExpectBoth(cIcon, "icon");
    Add(TDocumentKind::Animation);
    ExpectBoth(cAni, "animation after icon");
    Add(TDocumentKind::IconLibrary);
    ExpectBoth(cIconLib, "icon library after animation");
    Add(TDocumentKind::Cursor);
    ExpectBoth(cCursor, "cursor after icon library");
    Add(TDocumentKind::CursorLibrary);
    ExpectBoth(cCursorLib, "cursor library after cursor");
    TRecordingDocument* ani = Add(TDocumentKind::Animation);
    ExpectBoth(cAni, "animation after cursor library");
    icon->ShowActive();
    ExpectBoth(cIcon, "icon again after animation");
    ani->ShowActive();
    ExpectBoth(cAni, "animation again after icon");
    while (main->GetDocumentCount() > 0)
        delete main->GetDocument(main->GetDocumentCount() - 1);
    ExpectBoth(cNone, "every document closed");
}

} // namespace
} // namespace glint
