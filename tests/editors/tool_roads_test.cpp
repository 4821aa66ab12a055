// A tool added as a program adds one (its row and its class, registered before the commands)
// reaches the user everywhere a tool does: the Tools menu's Drawing Tools with its caption and
// key, the editor's tool panel with its glyph, the main window's shortcut map and hot keys, and the
// canvas's mouse through the main window.
#include "MainHarness.h"

#include "canvas/model/canvastools.h"
#include "appbase/imagebutton.h"
#include "appbase/documentwindow.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

constexpr auto kMode = TToolMode(90);

// What the made-up tool was handed, in image pixels.
QStringList gEvents;

class TStampTool : public TCanvasTool {
public:
    using TCanvasTool::TCanvasTool;
    // A drag: the host hands on moves while the press is held.
    void Press(const TToolEvent& e) override
    {
        host_.Held = true;
        Log(QStringLiteral("press"), e);
    }
    void Move(const TToolEvent& e) override { Log(QStringLiteral("move"), e); }
    void Release(const TToolEvent& e) override
    {
        host_.Held = false;
        Log(QStringLiteral("release"), e);
    }

private:
    static void Log(const QString& what, const TToolEvent& e)
    {
        gEvents << QStringLiteral("%1 %2,%3").arg(what).arg(e.Pixel.X).arg(e.Pixel.Y);
    }
};

std::unique_ptr<TCanvasTool> MakeStampTool(TCanvasTools& host, TToolMode mode)
{
    return std::make_unique<TStampTool>(host, mode);
}

class ToolRoads : public ::testing::Test {
protected:
    void SetUp() override
    {
        gEvents.clear();
        // Its glyph shares the pencil's cell: the strips need no picture of its own.
        RegisterTool({kMode, "aToolStamp", u"Stamp", "K", u"Stamp|Stamps the image", 14, "pencil", -1, "Stamp tool",
                      "pen", MakeStampTool});
        main = std::make_unique<test::MainWithEditors>();
    }
    void TearDown() override
    {
        main.reset();
        UnregisterTool(kMode);
    }
    std::unique_ptr<test::MainWithEditors> main;
};

TEST_F(ToolRoads, TheToolStandsLastInTheDrawingToolsMenuWithItsTextAndKey)
{
    QMenu* menu = main->main->Menu(QStringLiteral("mnDrawingTools"));
    ASSERT_TRUE(menu);
    ASSERT_FALSE(menu->actions().isEmpty());
    QAction* item = menu->actions().last();
    EXPECT_EQ(item->objectName(), QStringLiteral("aToolStamp"));
    EXPECT_EQ(item, main->A("aToolStamp"));
    // The one before it is the last of the program's own tools.
    ASSERT_GE(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[menu->actions().size() - 2]->objectName(), QStringLiteral("aToolHotSpot"));
    EXPECT_EQ(item->text(), QStringLiteral("Stamp"));
    EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("K")));
    EXPECT_TRUE(item->isCheckable());
    // Shown and enabled in an editor, and checked once chosen.
    ASSERT_TRUE(main->New("aFileNewIcon"));
    EXPECT_TRUE(item->isVisible());
    main->TriggerEnabled("aToolStamp");
    EXPECT_EQ(main->Active()->Canvas().Box().Mode(), kMode);
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(main->A("aToolPencil")->isChecked());
}

TEST_F(ToolRoads, TheToolPanelHasItsButtonAfterTheOthers)
{
    TIconEditorWindow* editor = main->New("aFileNewIcon");
    ASSERT_TRUE(editor);
    auto* button = editor->findChild<TImageButton*>(QStringLiteral("btStamp"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Stamp tool"));
    EXPECT_EQ(button->ImageIndex, 14);
    // The panel orders its buttons by mode: the made-up tool's number is the highest.
    auto* arc = editor->findChild<TImageButton*>(QStringLiteral("btArc"));
    ASSERT_TRUE(arc);
    EXPECT_GT(button->y() * 10000 + button->x(), arc->y() * 10000 + arc->x());
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    main->Settle();
    EXPECT_EQ(editor->Canvas().Box().Mode(), kMode);
    EXPECT_TRUE(button->IsDown());
    EXPECT_TRUE(main->A("aToolStamp")->isChecked());
}

TEST_F(ToolRoads, ItsKeyOnTheCanvasChoosesItAndItIsAHotKey)
{
    TIconEditorWindow* editor = main->New("aFileNewIcon");
    ASSERT_TRUE(editor);
    main->Trigger("aToolPencil");
    ASSERT_EQ(editor->Canvas().Box().Mode(), tmPencil);
    editor->Canvas().viewport()->setFocus();
    QTest::keyClick(editor->Canvas().viewport(), Qt::Key_K);
    main->Settle();
    EXPECT_EQ(editor->Canvas().Box().Mode(), kMode);
    // The hot keys the user can change and the program saves.
    bool listed = false;
    for (const QAction* action : main->main->HotkeyItems())
        listed = listed || (action->objectName() == QStringLiteral("aToolStamp") &&
                            action->shortcut() == QKeySequence(QStringLiteral("K")));
    EXPECT_TRUE(listed);
}

TEST_F(ToolRoads, TheCanvasMouseReachesTheTool)
{
    TIconEditorWindow* editor = main->New("aFileNewIcon");
    ASSERT_TRUE(editor);
    main->TriggerEnabled("aToolStamp");
    TPixelCanvas& box = editor->Canvas().Box();
    ASSERT_EQ(box.Mode(), kMode);
    QWidget* view = editor->Canvas().viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, test::CellCentre(box, 2, 3));
    QTest::mouseMove(view, test::CellCentre(box, 5, 3));
    QTest::mouseRelease(view, Qt::LeftButton, {}, test::CellCentre(box, 5, 3));
    main->Settle();
    ASSERT_FALSE(gEvents.isEmpty());
    EXPECT_EQ(gEvents.first(), QStringLiteral("press 2,3"));
    EXPECT_EQ(gEvents.last(), QStringLiteral("release 5,3"));
    EXPECT_TRUE(gEvents.contains(QStringLiteral("move 5,3"))) << gEvents.join(QLatin1Char(';')).toStdString();
}

} // namespace
} // namespace glint
