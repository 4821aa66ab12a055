// Undo and redo around the changes that are no undo steps (hot spot, new and duplicated
// images), and animated cursors saved with a hot spot per frame, all driven through the main
// window's actions and the canvas's mouse.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/MainHarness.h"
#include "editors/iconeditor_panes.h"

#include "canvas/pixelcanvas_widget.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/model/settings.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "dialogs/choice_dialogs.h"
#include "ui_fmSetCursorHotSpot.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace glint {
namespace {

using test::RunOracle;

using MainWindow = test::MainWithEditors;

void Click(TIconEditorWindow& editor, int x, int y)
{
    QTest::mouseClick(editor.Canvas().viewport(), Qt::LeftButton, {}, test::CellCentre(editor.Canvas().Box(), x, y));
    QCoreApplication::processEvents();
}

// The colour of an image pixel in the canvas (0xBBGGRR), alpha dropped.
TColor CanvasPixel(TIconEditorWindow& editor, int x, int y)
{
    return ReadColor(*editor.Canvas().Box().Image(), x, y) & 0xFFFFFF;
}

// A red 32 x 32 cursor with its hot spot at (5, 7), made by ImageMagick and icotool.
QString MakeCursor(const QTemporaryDir& dir)
{
    const QString png = dir.filePath(QStringLiteral("c.png")), cur = dir.filePath(QStringLiteral("c.cur"));
    EXPECT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                          {QStringLiteral("-size"), QStringLiteral("32x32"), QStringLiteral("xc:red"), QStringLiteral("PNG32:") + png},
                          "imagemagick-6.q16"));
    EXPECT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {QStringLiteral("-c"), QStringLiteral("--cursor"), QStringLiteral("-X"), QStringLiteral("5"),
                           QStringLiteral("-Y"), QStringLiteral("7"), QStringLiteral("-o"), cur, png},
                          "icoutils"));
    return cur;
}

TEST(EditorHistory, AHotSpotMoveDropsTheRedoButUndoKeepsTheHotSpot)
{
    // The hot spot is set by the tool (a click on the canvas) or by the Cursor menu's dialog.
    struct Way {
        const char* name;
        void (*move)(MainWindow&, TIconEditorWindow&);
    };
    const Way ways[] = {
        {"tool",
         [](MainWindow& w, TIconEditorWindow& e) {
             w.Trigger("aToolHotSpot");
             Click(e, 20, 21);
         }},
        {"dialog",
         [](MainWindow& w, TIconEditorWindow& e) {
             e.DialogRunner = [](QDialog& d) {
                 auto& form = static_cast<THotSpotDialog&>(d);
                 form.ui->edX->setValue(20);
                 form.ui->edY->setValue(21);
                 d.done(QDialog::Accepted);
                 return int(QDialog::Accepted);
             };
             w.Trigger("mnCursorSetHotSpot");
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        QTemporaryDir dir;
        MainWindow w;
        TIconEditorWindow* editor = w.Open(MakeCursor(dir), 8);
        ASSERT_TRUE(editor);
        const TColor red = CanvasPixel(*editor, 3, 3);
        w.Trigger("aToolPencil");
        Click(*editor, 3, 3);
        Click(*editor, 4, 3);
        ASSERT_EQ(CanvasPixel(*editor, 4, 3), TColor(0));
        w.Trigger("aEditUndo");
        ASSERT_EQ(CanvasPixel(*editor, 4, 3), red);
        ASSERT_TRUE(w.Enabled("aEditRedo"));

        way.move(w, *editor);
        const TIconImage* image = editor->Canvas().Box().IconImage();
        ASSERT_EQ(image->HotSpotX, 20);
        ASSERT_EQ(image->HotSpotY, 21);
        EXPECT_TRUE(editor->GetModified());
        EXPECT_FALSE(w.Enabled("aEditRedo")) << "a new change leaves nothing to redo";
        editor->Redo();
        EXPECT_EQ(CanvasPixel(*editor, 4, 3), red) << "the undone pixel stays undone";

        // The earlier step still undoes, and the hot spot stays where the user put it.
        ASSERT_TRUE(w.Enabled("aEditUndo"));
        w.Trigger("aEditUndo");
        EXPECT_EQ(CanvasPixel(*editor, 3, 3), red);
        EXPECT_EQ(image->HotSpotX, 20);
        EXPECT_EQ(editor->Panes().lbHotSpot->text(), QStringLiteral("20, 21"));
    }
}

TEST(EditorHistory, DuplicateFrameKeepsTheOriginalFramesHistory)
{
    QTemporaryDir dir;
    MainWindow w;
    TIconEditorWindow* editor = w.Open(test::MakeAni(dir, "bare"), 8);
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->ImageList().count(), 3);
    const TColor before = CanvasPixel(*editor, 1, 2);
    w.Trigger("aToolPencil");
    Click(*editor, 1, 2);
    ASSERT_EQ(CanvasPixel(*editor, 1, 2), TColor(0));
    ASSERT_TRUE(w.Enabled("aEditUndo"));

    w.Trigger("aDrawDuplicate");
    ASSERT_EQ(editor->ImageList().count(), 4);
    EXPECT_EQ(editor->CurrentIndex(), 1) << "the copy is shown";
    EXPECT_EQ(CanvasPixel(*editor, 1, 2), TColor(0));
    EXPECT_FALSE(w.Enabled("aEditUndo")) << "the copy starts without steps of its own";

    // Back on the original frame its step is still there.
    const QRect row0 = editor->ImageList().visualItemRect(editor->ImageList().item(0));
    QTest::mouseClick(editor->ImageList().viewport(), Qt::LeftButton, {}, row0.center());
    QCoreApplication::processEvents();
    ASSERT_EQ(editor->CurrentIndex(), 0);
    ASSERT_TRUE(w.Enabled("aEditUndo"));
    w.Trigger("aEditUndo");
    EXPECT_EQ(CanvasPixel(*editor, 1, 2), before);
}

TEST(EditorHistory, EachFrameOfAnAnimatedCursorIsSavedWithItsOwnHotSpot)
{
    QTemporaryDir dir;
    const QString ani = test::MakeAni(dir, "bare");
    {
        MainWindow w;
        TIconEditorWindow* editor = w.Open(ani, 8);
        ASSERT_TRUE(editor);
        // Frame 2 (row 1) gets its hot spot from the tool.
        QListWidget& list = editor->ImageList();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(1)).center());
        QCoreApplication::processEvents();
        ASSERT_EQ(editor->CurrentIndex(), 1);
        w.Trigger("aToolHotSpot");
        Click(*editor, 7, 0);
        EXPECT_EQ(editor->Panes().lbHotSpot->text(), QStringLiteral("7, 0"));
        w.Trigger("aFileSave");
        EXPECT_FALSE(editor->GetModified());
    }
    // The CUR directory entry of every 'icon' chunk, read with struct: the hot spot sits where
    // planes and bit count sit in an icon entry.
    const QString script = QStringLiteral(
        "import struct,sys\nd=open(sys.argv[1],'rb').read()\np=12\nout=[]\n"
        "def walk(p,end):\n"
        "    while p+8<=end:\n"
        "        tag,size=d[p:p+4],struct.unpack_from('<I',d,p+4)[0]\n"
        "        if tag==b'LIST':\n            walk(p+12,p+8+size)\n"
        "        elif tag==b'icon':\n"
        "            r,t,n=struct.unpack_from('<HHH',d,p+8)\n"
        "            x,y=struct.unpack_from('<HH',d,p+8+6+4)\n"
        "            out.append('%d:%d,%d'%(t,x,y))\n"
        "        p+=8+size+(size&1)\n"
        "walk(12,len(d))\nprint(' '.join(out))\n");
    QByteArray out;
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, ani}, "python3", &out));
    EXPECT_EQ(out.trimmed(), QByteArray("2:1,2 2:7,0 2:5,6"));

    // Read back, each frame shows its own hot spot.
    MainWindow again;
    TIconEditorWindow* editor = again.Open(ani, 8);
    ASSERT_TRUE(editor);
    QStringList labels;
    for (int i = 0; i < 3; ++i) {
        editor->ShowIconImage(i);
        labels << editor->Panes().lbHotSpot->text();
    }
    EXPECT_EQ(labels, (QStringList{"1, 2", "7, 0", "5, 6"}));
}

} // namespace
} // namespace glint
