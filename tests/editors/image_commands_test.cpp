// The image, frame and cursor commands of the main window reaching real editors: which editors
// offer each one, and what a command does when the user picks it.
#include "editors/MainHarness.h"

#include "canvas/model/pixelcanvas.h"
#include "canvas/pixelcanvas_widget.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "shell/mainwindow_open.h"
#include "dialogs/testicon_dialog.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace glint {
namespace {

using test::MakePng;
using test::RunOracle;

using MainWindow = test::MainWithEditors;

// The widths come in list order, so comparing the whole vector checks the number of images, their
// sizes and their order in one assertion.
std::vector<int> Widths(TIconEditorWindow& e)
{
    std::vector<int> widths;
    for (int i = 0; i < e.Icon().Images().Count(); ++i)
        widths.push_back(e.Icon().Images().Get(i)->GetWidth());
    return widths;
}

TEST(ImageCommands, EachIsRegisteredByTheEditorsWhoseMenusOfferIt)
{
    test::EditorsHome home;
    // One command name and, for each of the three document kinds, whether the registry must hold
    // it. A false is as much a claim as a true: the lookup must then give null.
    struct Row {
        const char* name;
        bool icon, cursor, animation;
    } rows[] = {
        {"aDrawNew", true, true, true},
        {"aDrawDelete", true, true, true},
        {"aDrawConvert", true, true, true},
        {"aDrawNext", true, true, true},
        {"aDrawPrev", true, true, true},
        {"mnHiddenPreviousFrame", true, true, true},
        {"aDrawDuplicate", true, true, true},
        {"aDrawAddImage", true, true, true},
        {"mnToolsCanvasSize", true, true, true},
        {"mnToolsLayerProps", true, true, true},
        {"mnToolsCaptureImage", true, true, true},
        {"mnToolsTest", true, true, true},
        // An animation's frame order is its own: only reversing applies.
        {"mnToolsSortFramesbySize", true, true, false},
        {"mnToolsSortFramesbyColors", true, true, false},
        {"mnToolsSortFramesforXP", true, true, false},
        {"mnToolsSortFramesforVista", true, true, false},
        {"mnToolsSortFramesBack", true, true, true},
        {"aAniTime", false, false, true},
        {"aAniTimeInc", false, false, true},
        {"aAniTimeDec", false, false, true},
        {"mnCursorSetHotSpot", false, true, true},
        {"mnCursorTest", false, true, true},
        {"mnImportImage", true, true, true},
        {"mnExportLayer", true, true, true},
        // A cropped frame would no longer match its animation's size.
        {"aEditCrop", true, true, false},
    };
    for (const Row& row : rows) {
        // Without the name in the trace a failure would show only a line of the loop, the same for
        // all rows.
        SCOPED_TRACE(row.name);
        const QString name = QLatin1String(row.name);
        // Comparing "found" with the flag, instead of only expecting a hit, also catches a command
        // registered for a kind that should not offer it.
        EXPECT_EQ(test::Editors().Commands.Find(TDocumentKind::Icon, name) != nullptr, row.icon);
        EXPECT_EQ(test::Editors().Commands.Find(TDocumentKind::Cursor, name) != nullptr, row.cursor);
        EXPECT_EQ(test::Editors().Commands.Find(TDocumentKind::Animation, name) != nullptr, row.animation);
    }
}

TEST(ImageCommands, SortingReversingAndFrameTimesThroughTheMenus)
{
    MainWindow w;
    QTemporaryDir dir;
    QStringList pngs;
    // The sides are out of order on purpose. Reversing 16, 48, 32 gives 32, 48, 16 and sorting
    // that gives 16, 32, 48, so each command leaves an order that neither the file nor the other
    // command produces.
    for (const int side : {16, 48, 32}) {
        pngs << dir.filePath(QStringLiteral("p%1.png").arg(side));
        MakePng(pngs.last(), side, "red");
    }
    const QString ico = dir.filePath(QStringLiteral("three.ico"));
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), QStringList{QStringLiteral("-c"), QStringLiteral("-o"), ico} + pngs,
                          "icoutils"));
    auto* icon = dynamic_cast<TIconEditorWindow*>(w.main->Opening().OpenDocument(ico));
    ASSERT_TRUE(icon);
    QCoreApplication::processEvents();
    // The starting order has to be certain before anything is triggered, since the later
    // expectations are worked out from it.
    ASSERT_EQ(Widths(*icon), (std::vector<int>{16, 48, 32}));
    w.Trigger("mnToolsSortFramesBack");
    EXPECT_EQ(Widths(*icon), (std::vector<int>{32, 48, 16}));
    w.Trigger("mnToolsSortFramesbySize");
    EXPECT_EQ(Widths(*icon), (std::vector<int>{16, 32, 48}));
    EXPECT_TRUE(icon->GetModified());
    // The frame-time commands are an animation's only.
    EXPECT_FALSE(w.Enabled("aAniTimeInc"));

    TIconEditorWindow* ani = w.New("aFileNewAni");
    ASSERT_TRUE(ani && ani->AniProject());
    // The first frame's time is read, not assumed, so only the change counts: two increments give
    // before + 2, and the decrement brings it to before + 1.
    const int before = test::RatesOf(*ani).at(0);
    EXPECT_TRUE(w.Enabled("aAniTimeInc"));
    // Sorting by size has just worked on the icon, so its being disabled here shows that the state
    // follows the editor now in front.
    EXPECT_FALSE(w.Enabled("mnToolsSortFramesbySize"));
    w.Trigger("aAniTimeInc");
    w.Trigger("aAniTimeInc");
    EXPECT_EQ(test::RatesOf(*ani).at(0), before + 2);
    w.Trigger("aAniTimeDec");
    EXPECT_EQ(test::RatesOf(*ani).at(0), before + 1);
}

TEST(ImageCommands, CropIsEnabledByTheSelectionFrameAndCrops)
{
    MainWindow w;
    TIconEditorWindow* e = w.New("aFileNewIcon");
    ASSERT_TRUE(e);
    TPixelCanvas& box = e->Canvas().Box();
    const int side = box.Image()->Width();
    // The drag below reaches column 11. A wider image keeps it inside the picture and makes the
    // crop really smaller.
    ASSERT_GT(side, 12);
    EXPECT_FALSE(w.Enabled("aEditCrop"));
    w.Trigger("aToolSelector");
    // The scale is set before any position is asked for, because the point in the view that hits a
    // given pixel depends on it.
    box.Viewport().SetScale(8);
    auto at = [&](int x, int y) { return test::CellCentre(box, x, y); };
    QWidget* view = e->Canvas().viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, at(2, 3));
    QTest::mouseEvent(QTest::MouseMove, view, Qt::LeftButton, {}, at(6, 6));
    QTest::mouseEvent(QTest::MouseMove, view, Qt::LeftButton, {}, at(11, 9));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(11, 9));
    ASSERT_TRUE(w.Enabled("aEditCrop"));
    w.Trigger("aEditCrop");
    // Both end pixels belong to the selection: columns 2 to 11 are 10 pixels and rows 3 to 9 are
    // 7.
    EXPECT_EQ(box.Image()->Width(), 10);
    EXPECT_EQ(box.Image()->Height(), 7);
    // The crop uses up the selection frame, so the command must be disabled again.
    EXPECT_FALSE(w.Enabled("aEditCrop"));
}

TEST(ImageCommands, TestImageShowsTheCurrentImage)
{
    MainWindow w;
    ASSERT_TRUE(w.New("aFileNewIcon"));
    bool shown = false;
    // The dialog is modal and holds up Trigger until it closes, so the check is queued beforehand
    // and runs in the dialog's own event loop. Rejecting it there lets Trigger return. If no such
    // dialog is open when the timer fires, shown stays false and the test fails.
    QTimer::singleShot(0, [&] {
        if (auto* t = qobject_cast<TTestIconDialog*>(QApplication::activeModalWidget())) {
            shown = t->Picture().Width() == 344;
            t->reject();
        }
    });
    w.Trigger("mnToolsTest");
    EXPECT_TRUE(shown);
}

} // namespace
} // namespace glint
