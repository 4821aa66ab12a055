// Each image's undo history through the main window: deleting another image keeps the shown
// image's steps, an animation's canvas size is never undone on one frame (and the file written
// after stays whole), an effect on a floating selection is undone in one step with the
// selection back as it was, the undo of its write-in or of its move (written in by Ctrl+Z or by a
// click) brings it back afloat, and so does a redo that changes the image's size; a move left
// afloat is undone and redone, also with no step before it. Files made and read back by icotool,
// ImageMagick, Pillow and struct.
#include "editors/WindowInput.h"

#include "canvas/model/pixelcanvas.h"
#include "canvas/canvassize_dialog.h"
#include "editors/model/iconeditor_document.h"
#include "editors/newframes_dialog.h"
#include "iconformats/icon.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "support/Oracle.h"

#include "ui_fmCanvasSize.h"
#include "ui_fmNewFrame.h"

#include <QDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace glint {
namespace {

using MainWindow = test::MainWithEditors;
using test::ClickRow;
using test::Key;
using test::PencilLine;
using test::RunOracle;

TColor CanvasPixel(TIconEditorWindow& editor, int x, int y)
{
    return ReadColor(*editor.Canvas().Box().Image(), x, y) & 0xFFFFFF;
}

// An icon of one square image per side, each of its own colour, written by icotool.
QString SquaresIcon(const QTemporaryDir& dir, std::initializer_list<std::pair<int, const char*>> images)
{
    const QString ico = dir.filePath(QStringLiteral("squares.ico"));
    QStringList args{QStringLiteral("-c"), QStringLiteral("-b"), QStringLiteral("32"), QStringLiteral("-o"), ico};
    for (const auto& [side, colour] : images) {
        const QString png = dir.filePath(QStringLiteral("s%1.png").arg(side));
        test::MakePng(png, side, colour);
        args << png;
    }
    EXPECT_TRUE(RunOracle(QStringLiteral("icotool"), args, "icoutils"));
    return ico;
}

TEST(ImageHistories, DeletingAnotherImageKeepsTheShownImagesUndo)
{
    QTemporaryDir dir;
    const QString path = SquaresIcon(dir, {{16, "red"}, {32, "blue"}, {48, "lime"}});
    MainWindow w;
    TIconEditorWindow* editor = w.Open(path, 6);
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->Icon().Images().Count(), 3);
    ClickRow(w, *editor, 1);
    ASSERT_EQ(editor->Canvas().Box().Image()->Width(), 32);
    const TColor blue = CanvasPixel(*editor, 5, 5);
    PencilLine(w, *editor, 3, 8, 5, clBlack);
    ASSERT_EQ(CanvasPixel(*editor, 5, 5), TColor(0));

    ClickRow(w, *editor, 0);
    ASSERT_EQ(editor->Canvas().Box().Image()->Width(), 16);
    QStringList asked;
    editor->DialogRunner = [&](QDialog& d) {
        asked << d.objectName();
        return int(QDialog::Accepted);
    };
    w.TriggerEnabled("aDrawDelete");
    editor->DialogRunner = {};
    ASSERT_EQ(asked.size(), 1) << "the question before deleting";
    ASSERT_EQ(editor->Icon().Images().Count(), 2);
    ASSERT_EQ(editor->Canvas().Box().Image()->Width(), 32);
    EXPECT_EQ(CanvasPixel(*editor, 5, 5), TColor(0));

    ASSERT_TRUE(w.Enabled("aEditUndo")) << "the stroke on the 32 px image can be undone";
    Key(w, *editor, Qt::Key_Z);
    EXPECT_EQ(CanvasPixel(*editor, 5, 5), blue);
    Key(w, *editor, Qt::Key_Y);
    EXPECT_EQ(CanvasPixel(*editor, 5, 5), TColor(0));
}

// An animated cursor of three 32 x 32 frames of their own colours: the frames made by icotool,
// the file put together with struct.
QString ThreeFrameAni(const QTemporaryDir& dir)
{
    const QString ani = dir.filePath(QStringLiteral("three.ani"));
    const QString script = QStringLiteral(
        "import os,struct,subprocess,sys\nfrom PIL import Image\nout,scratch=sys.argv[1],sys.argv[2]\n"
        "def chunk(t,d): return t+struct.pack('<I',len(d))+d+(b'\\0' if len(d)%2 else b'')\n"
        "fram=b'fram'\n"
        "for i,c in enumerate([(200,0,0,255),(0,200,0,255),(0,0,200,255)]):\n"
        "  png=os.path.join(scratch,'s%d.png'%i); Image.new('RGBA',(32,32),c).save(png)\n"
        "  cur=os.path.join(scratch,'f%d.cur'%i)\n"
        "  subprocess.run(['icotool','-c','--cursor','-X','1','-Y','2','-o',cur,png],check=True)\n"
        "  fram+=chunk(b'icon',open(cur,'rb').read())\n"
        "body=chunk(b'anih',struct.pack('<9I',36,3,3,0,0,0,0,8,1))+chunk(b'LIST',fram)\n"
        "open(out,'wb').write(b'RIFF'+struct.pack('<I',len(body)+4)+b'ACON'+body)\n");
    EXPECT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, ani, dir.path()},
                          "python3-pil"));
    return ani;
}

// The file as struct and Pillow read it: the header's width and height, then each frame's.
std::vector<int> AniSizes(const QString& ani)
{
    QTemporaryDir scratch;
    const QString script = QStringLiteral(
        "import json,subprocess,sys\nfrom PIL import Image\n"
        "d=json.loads(subprocess.run([sys.executable,sys.argv[1],'read',sys.argv[2],sys.argv[3]],"
        "check=True,capture_output=True).stdout)\n"
        "s=[d['anih'][3],d['anih'][4]]\n"
        "for f in d['frames']: s+=list(Image.open(f['cur']).size)\n"
        "print(' '.join(map(str,s)))\n");
    QByteArray out;
    if (!RunOracle(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"), script, QStringLiteral(GLINT_SOURCE_DIR "/tests/iconformats/ani_tool.py"), ani,
                    scratch.path()},
                   "python3-pil", &out))
        return {};
    std::vector<int> sizes;
    for (const QByteArray& word : out.trimmed().split(' '))
        sizes.push_back(word.toInt());
    return sizes;
}

TEST(ImageHistories, AnAnimationsCanvasSizeIsNotUndoneOnOneFrame)
{
    QTemporaryDir dir;
    const QString path = ThreeFrameAni(dir);
    MainWindow w;
    TIconEditorWindow* editor = w.Open(path, 6);
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->Icon().Images().Count(), 3);
    ClickRow(w, *editor, 1);
    PencilLine(w, *editor, 3, 8, 5, clBlack);
    ASSERT_EQ(CanvasPixel(*editor, 5, 5), TColor(0));

    // Two copies of the frame before it.
    editor->DialogRunner = [](QDialog& d) {
        auto& form = static_cast<TNewFramesDialog&>(d);
        form.ui->edCnt->setValue(2);
        form.ui->rbBefore->setChecked(true);
        form.ui->cbUseCurrent->setChecked(true);
        return int(QDialog::Accepted);
    };
    w.TriggerEnabled("aDrawNew");
    ASSERT_EQ(editor->Icon().Images().Count(), 5);
    editor->DialogRunner = [](QDialog& d) {
        auto& form = static_cast<TCanvasSizeDialog&>(d);
        form.ui->edWidth->setValue(48);
        form.ui->edHeight->setValue(48);
        return int(QDialog::Accepted);
    };
    w.TriggerEnabled("mnToolsCanvasSize");
    editor->DialogRunner = {};
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(editor->Icon().Images().Get(i)->GetWidth(), 48) << i;

    // The frame with the stroke, after the two copies.
    ClickRow(w, *editor, 3);
    Key(w, *editor, Qt::Key_Z);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(editor->Icon().Images().Get(i)->GetWidth(), 48) << i;
        EXPECT_EQ(editor->Icon().Images().Get(i)->GetHeight(), 48) << i;
    }
    EXPECT_EQ(editor->Canvas().Box().Image()->Width(), 48);

    Key(w, *editor, Qt::Key_S);
    EXPECT_FALSE(editor->GetModified());
    EXPECT_EQ(AniSizes(path), (std::vector<int>{48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48}));
}

// The floating selection as the user sees it: where its frame stands and its pixels.
struct Floating {
    bool active;
    TRect dest;
    std::vector<uint32_t> pixels;
    bool operator==(const Floating& o) const
    {
        return active == o.active && dest == o.dest && pixels == o.pixels;
    }
};

Floating FloatingOf(TIconEditorWindow& editor)
{
    const TFloatingSelection& s = editor.Canvas().Box().Selection();
    Floating f{s.FrameActive, s.DestRect, {}};
    for (int y = 0; y < s.SelectionImage.Height(); ++y)
        for (int x = 0; x < s.SelectionImage.Width(); ++x)
            f.pixels.push_back(ReadColor(s.SelectionImage, x, y));
    return f;
}

// The effect on the selection, its undo and its redo, on a 32-bit icon and an 8-bit animation
// (whose selection takes the image's palette after each step, and whose preview is redrawn after
// each undo and redo).
TEST(ImageHistories, AnEffectOnAFloatingSelectionIsUndoneInOneStepWithTheSelection)
{
    struct Case {
        const char* name;
        std::function<QString(const QTemporaryDir&)> file;
        TRect selection;
    };
    const Case cases[] = {
        {"32-bit icon", [](const QTemporaryDir& dir) { return SquaresIcon(dir, {{32, "orange"}}); }, {4, 4, 12, 10}},
        {"8-bit icon",
         [](const QTemporaryDir&) { return QStringLiteral(GLINT_SOURCE_DIR "/tests/data/canvas/folder-32-8bit.ico"); },
         {4, 4, 20, 18}},
        {"8-bit animation", [](const QTemporaryDir& dir) { return test::MakeAni(dir, "bare"); }, {1, 1, 6, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = c.file(dir);
        MainWindow w;
        TIconEditorWindow* editor = w.Open(path, 8);
        ASSERT_TRUE(editor);
        const TRect& r = c.selection;
        test::Drag(w, *editor, "aToolSelector", r.Left, r.Top, r.Right, r.Bottom);
        const Floating before = FloatingOf(*editor);
        const std::vector<uint32_t> image = test::CanvasPixels(*editor);
        ASSERT_TRUE(before.active);
        ASSERT_FALSE(editor->Document().CanUndo()) << "selecting is no step";

        w.TriggerEnabled("mnEffectsGrayscale");
        const Floating grey = FloatingOf(*editor);
        ASSERT_TRUE(grey.active);
        ASSERT_NE(grey.pixels, before.pixels);

        Key(w, *editor, Qt::Key_Z);
        EXPECT_EQ(FloatingOf(*editor), before) << "the selection as it was before the effect";
        EXPECT_EQ(test::CanvasPixels(*editor), image);
        EXPECT_FALSE(editor->Document().CanUndo()) << "no step left that changes nothing";

        Key(w, *editor, Qt::Key_Y);
        EXPECT_EQ(FloatingOf(*editor), grey);
        EXPECT_EQ(test::CanvasPixels(*editor), image) << "the redo writes nothing in";
        EXPECT_FALSE(editor->Document().CanRedo());
        Key(w, *editor, Qt::Key_Z);
        EXPECT_EQ(FloatingOf(*editor), before);
        EXPECT_EQ(test::CanvasPixels(*editor), image);
    }
}

// What the user sees of the edited image: its pixels and the selection afloat over them, if any.
struct Seen {
    std::vector<uint32_t> image;
    bool floating = false;
    Floating selection{};
    bool operator==(const Seen& o) const
    {
        return image == o.image && floating == o.floating && (!floating || selection == o.selection);
    }
};

Seen SeenOf(TIconEditorWindow& editor)
{
    const Floating f = FloatingOf(editor);
    return {test::CanvasPixels(editor), f.active, f.active ? f : Floating{}};
}

// A press and release with the selector's left button on image pixel (x, y).
void ClickPixel(MainWindow& w, TIconEditorWindow& editor, int x, int y)
{
    QTest::mouseClick(editor.Canvas().viewport(), Qt::LeftButton, {}, test::CellCentre(editor.Canvas().Box(), x, y));
    w.Settle();
}

// A 32-bit orange icon opened, a selection dragged on it and made grey by Effects > Grayscale,
// with what the user saw at each of these.
struct GreySelection {
    QTemporaryDir dir;
    MainWindow w;
    TIconEditorWindow* editor = nullptr;
    Seen original, dragged, grey;
    GreySelection()
    {
        editor = w.Open(SquaresIcon(dir, {{32, "orange"}}), 8);
        if (!editor)
            return;
        original = SeenOf(*editor);
        test::Drag(w, *editor, "aToolSelector", 4, 4, 12, 10);
        dragged = SeenOf(*editor);
        EXPECT_TRUE(dragged.floating);
        w.TriggerEnabled("mnEffectsGrayscale");
        grey = SeenOf(*editor);
        EXPECT_TRUE(grey.floating);
        EXPECT_NE(grey.selection.pixels, dragged.selection.pixels);
        EXPECT_EQ(grey.image, original.image) << "the effect changes the selection only";
    }
};

// A selection dragged on a 32-bit icon, made grey, and written in by a click outside its frame:
// each Ctrl+Z goes back one state the user saw, each Ctrl+Y forward one, the grey selection afloat
// among them. Dragging a selection is no step: the undo past the effect comes to the selection
// as dragged, and the next one drops its frame.
TEST(ImageHistories, UndoAndRedoOfAWrittenInSelectionComeToEachStateSeen)
{
    GreySelection t;
    ASSERT_TRUE(t.editor);
    MainWindow& w = t.w;
    TIconEditorWindow* editor = t.editor;
    const Seen &original = t.original, &dragged = t.dragged, &grey = t.grey;
    ClickPixel(w, *editor, 25, 25);
    const Seen written = SeenOf(*editor);
    ASSERT_FALSE(written.floating);
    ASSERT_NE(written.image, original.image);
    const TColor g = CanvasPixel(*editor, 6, 6);
    ASSERT_TRUE((g & 0xFF) == ((g >> 8) & 0xFF) && (g & 0xFF) == ((g >> 16) & 0xFF)) << "grey written in";
    ASSERT_EQ(CanvasPixel(*editor, 25, 25), original.image[25 * 32 + 25] & 0xFFFFFF) << "the click draws nothing";

    struct Press {
        Qt::Key key;
        const Seen* then;
        const char* what;
    };
    const Press presses[] = {
        {Qt::Key_Z, &grey, "the write-in undone: the grey selection afloat"},
        {Qt::Key_Z, &dragged, "the effect undone: the selection as dragged"},
        {Qt::Key_Z, &original, "the frame dropped"},
        {Qt::Key_Y, &grey, "the effect redone"},
        {Qt::Key_Y, &written, "the write-in redone"},
        {Qt::Key_Z, &grey, "undone again"},
        {Qt::Key_Z, &dragged, "the effect undone again"},
        {Qt::Key_Y, &grey, "the effect redone again"},
        {Qt::Key_Y, &written, "at the newest state again"},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.what);
        const char* action = p.key == Qt::Key_Z ? "aEditUndo" : "aEditRedo";
        ASSERT_TRUE(w.Enabled(action));
        Key(w, *editor, p.key);
        const Seen now = SeenOf(*editor);
        EXPECT_EQ(now.floating, p.then->floating);
        EXPECT_TRUE(now == *p.then);
    }
    EXPECT_FALSE(w.Enabled("aEditRedo"));
}

// A selection moved after its effect, then Ctrl+Z: the move is taken back, the grey selection
// afloat where it stood; Ctrl+Y writes it in where it was moved to.
TEST(ImageHistories, UndoOfAMovedSelectionTakesBackTheMove)
{
    GreySelection t;
    ASSERT_TRUE(t.editor);
    MainWindow& w = t.w;
    TIconEditorWindow* editor = t.editor;
    const Seen &original = t.original, &dragged = t.dragged, &grey = t.grey;
    Key(w, *editor, Qt::Key_Right);
    Key(w, *editor, Qt::Key_Right);
    const Seen moved = SeenOf(*editor);
    ASSERT_TRUE(moved.floating);
    ASSERT_EQ(moved.selection.dest.Left, grey.selection.dest.Left + 2);

    Key(w, *editor, Qt::Key_Z);
    EXPECT_TRUE(SeenOf(*editor) == grey) << "the move taken back";
    Key(w, *editor, Qt::Key_Y);
    const Seen written = SeenOf(*editor);
    EXPECT_FALSE(written.floating);
    EXPECT_EQ(CanvasPixel(*editor, 13, 6), CanvasPixel(*editor, 6, 6)) << "written in where it was moved to";
    EXPECT_NE(written.image, original.image);
    Key(w, *editor, Qt::Key_Z);
    EXPECT_TRUE(SeenOf(*editor) == grey);
    Key(w, *editor, Qt::Key_Z);
    EXPECT_TRUE(SeenOf(*editor) == dragged) << "the effect undone";
}

// A selection moved with the mouse after its effect, then written in by a click outside it: the
// undo of the write-in takes back the move with it, as when Ctrl+Z writes the moved selection
// in, so the grey selection afloat where it stood comes back on the way to the selection as
// dragged; the redos come forward through the same states.
TEST(ImageHistories, UndoOfAMovedSelectionWrittenInByAClickComesToItBeforeTheMove)
{
    GreySelection t;
    ASSERT_TRUE(t.editor);
    MainWindow& w = t.w;
    TIconEditorWindow* editor = t.editor;
    const Seen &original = t.original, &dragged = t.dragged, &grey = t.grey;
    test::DragSelection(w, *editor, 5, 10);
    const Seen moved = SeenOf(*editor);
    ASSERT_TRUE(moved.floating);
    const TRect& at = grey.selection.dest;
    ASSERT_EQ(moved.selection.dest, (TRect{at.Left + 5, at.Top + 10, at.Right + 5, at.Bottom + 10}));
    ClickPixel(w, *editor, 26, 5);
    const Seen written = SeenOf(*editor);
    ASSERT_FALSE(written.floating);
    ASSERT_EQ(CanvasPixel(*editor, 12, 16), grey.selection.pixels[0] & 0xFFFFFF) << "written in where it was moved to";
    ASSERT_EQ(CanvasPixel(*editor, 5, 5), original.image[5 * 32 + 5] & 0xFFFFFF) << "new content vacates nothing";

    struct Press {
        Qt::Key key;
        const Seen* then;
        const char* what;
    };
    const Press presses[] = {
        {Qt::Key_Z, &grey, "the write-in and the move undone: the grey selection afloat where it stood"},
        {Qt::Key_Z, &dragged, "the effect undone: the selection as dragged"},
        {Qt::Key_Z, &original, "the frame dropped"},
        {Qt::Key_Z, &original, "nothing left to undo"},
        {Qt::Key_Y, &grey, "the effect redone"},
        {Qt::Key_Y, &written, "the move and the write-in redone"},
        {Qt::Key_Y, &written, "nothing left to redo"},
        {Qt::Key_Y, &written, "still nothing left to redo"},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.what);
        Key(w, *editor, p.key);
        const Seen now = SeenOf(*editor);
        EXPECT_EQ(now.floating, p.then->floating);
        EXPECT_TRUE(now == *p.then);
    }
    EXPECT_FALSE(w.Enabled("aEditRedo"));
}

// A selection dragged and moved 5 right and 10 down, left afloat, then Ctrl+Z: the picture before
// the selection comes back and Ctrl+Y brings the move back, written in as a click outside the
// frame writes it: on a fresh icon, after a stroke, and after a stroke undone (whose redo the
// move's write-in replaces). Undo is offered after the Ctrl+Z exactly when a step is left
// before the move.
TEST(ImageHistories, AMoveLeftAfloatIsUndoneAndRedone)
{
    struct Case {
        const char* name;
        int strokes;  // pencil strokes before the selection
        bool undone;  // the stroke undone before the selection
    };
    const Case cases[] = {{"fresh icon", 0, false}, {"after a stroke", 1, false}, {"after a stroke undone", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        MainWindow w;
        TIconEditorWindow* editor = w.Open(test::RedBlockIcon(dir), 8);
        ASSERT_TRUE(editor);
        if (c.strokes)
            PencilLine(w, *editor, 18, 28, 28, clBlack);
        if (c.undone)
            Key(w, *editor, Qt::Key_Z);
        const Seen before = SeenOf(*editor);
        ASSERT_FALSE(before.floating);

        // The road twice: left afloat and undone, then written in by a click outside.
        auto moveBlock = [&] {
            test::Drag(w, *editor, "aToolSelector", 4, 4, 11, 9);
            test::DragSelection(w, *editor, 5, 10);
        };
        moveBlock();
        const TFloatingSelection& s = editor->Canvas().Box().Selection();
        ASSERT_TRUE(s.FrameActive);
        const TRect from = s.SourceRect;
        ASSERT_EQ(s.DestRect, (TRect{from.Left + 5, from.Top + 10, from.Right + 5, from.Bottom + 10}));
        ASSERT_TRUE(w.Enabled("aEditUndo"));

        Key(w, *editor, Qt::Key_Z);
        EXPECT_TRUE(SeenOf(*editor) == before) << "the picture before the selection";
        EXPECT_FALSE(s.FrameActive);
        EXPECT_EQ(w.Enabled("aEditUndo"), c.strokes > 0 && !c.undone);
        ASSERT_TRUE(w.Enabled("aEditRedo")) << "the move can be redone";

        Key(w, *editor, Qt::Key_Y);
        const Seen redone = SeenOf(*editor);
        EXPECT_FALSE(redone.floating);
        EXPECT_FALSE(w.Enabled("aEditRedo"));
        const std::vector<uint32_t>& old = before.image;
        for (int y = from.Top; y < from.Bottom; ++y)
            for (int x = from.Left; x < from.Right; ++x)
                ASSERT_EQ(redone.image[size_t((y + 10) * 32 + x + 5)], old[size_t(y * 32 + x)])
                    << "moved pixel " << x << "," << y;
        EXPECT_EQ(CanvasPixel(*editor, 28, 28), old[28 * 32 + 28] & 0xFFFFFF) << "the stroke stays as it was";

        Key(w, *editor, Qt::Key_Z);
        EXPECT_TRUE(SeenOf(*editor) == before) << "undone again";
        moveBlock();
        ClickPixel(w, *editor, 30, 1);
        EXPECT_TRUE(SeenOf(*editor) == redone) << "the redo writes in what a click writes in";
    }
}

// A step that floats a selection right after one that changed the image's size: the redo to it
// reads the image afresh at its new size and still shows the selection afloat as it was.
TEST(ImageHistories, ARedoAcrossASizeChangeKeepsTheSelectionAfloat)
{
    QTemporaryDir dir;
    MainWindow w;
    TIconEditorWindow* editor = w.Open(SquaresIcon(dir, {{32, "orange"}}), 6);
    ASSERT_TRUE(editor);
    editor->DialogRunner = [](QDialog& d) {
        auto& form = static_cast<TCanvasSizeDialog&>(d);
        form.ui->edWidth->setValue(40);
        form.ui->edHeight->setValue(40);
        return int(QDialog::Accepted);
    };
    w.TriggerEnabled("mnToolsCanvasSize");
    editor->DialogRunner = {};
    ASSERT_EQ(editor->Canvas().Box().Image()->Width(), 40);
    const Seen resized = SeenOf(*editor);
    test::Drag(w, *editor, "aToolSelector", 10, 10, 20, 16);
    const Seen dragged = SeenOf(*editor);
    ASSERT_TRUE(dragged.floating);
    w.TriggerEnabled("mnEffectsGrayscale");
    const Seen grey = SeenOf(*editor);

    Key(w, *editor, Qt::Key_Z);
    EXPECT_TRUE(SeenOf(*editor) == dragged);
    Key(w, *editor, Qt::Key_Z);
    EXPECT_EQ(editor->Canvas().Box().Image()->Width(), 32);
    EXPECT_FALSE(SeenOf(*editor).floating);
    Key(w, *editor, Qt::Key_Y);
    const Seen back = SeenOf(*editor);
    EXPECT_EQ(editor->Canvas().Box().Image()->Width(), 40);
    EXPECT_EQ(back.image, resized.image);
    EXPECT_TRUE(back.floating) << "the selection afloat over the resized image";
    EXPECT_TRUE(back == dragged);
    Key(w, *editor, Qt::Key_Y);
    EXPECT_TRUE(SeenOf(*editor) == grey);
}

} // namespace
} // namespace glint
