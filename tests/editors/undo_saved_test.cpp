// Undo and redo against what was saved and against the layers: the document is modified exactly
// while its content differs from the file, whichever image a change was made on; layer moves,
// new, added and deleted layers keep every undo and redo on the layer it belongs to; steps across
// switches of image, layer view and layer stay with the image they were drawn on. Driven
// through the main window's keys, actions and the canvas's mouse; files read back by icotool and
// Pillow.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/MainHarness.h"

#include "canvas/pixelcanvas_widget.h"
#include "canvas/layer_dialogs.h"
#include "iconformats/icon.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "support/Oracle.h"
#include "support/SavedIcon.h"

#include "ui_fmLayerProps.h"
#include "ui_fmNewLayer.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glint {
namespace {

using MainWindow = test::MainWithEditors;
using test::RunOracle;
using test::SavedPixel;
using test::WriteFilledIcon;

// A key as the user presses it on the focused canvas: through the main window's shortcuts.
void Key(MainWindow& w, TIconEditorWindow& editor, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    editor.Canvas().viewport()->setFocus();
    QTest::keyClick(editor.Canvas().viewport(), key, modifiers);
    w.Settle();
}

// A pencil line over image row y from x0 to x1, in colour (0xBBGGRR).
void Stroke(MainWindow& w, TIconEditorWindow& editor, int x0, int x1, int y, TColor colour)
{
    w.Trigger("aToolPencil");
    editor.CanvasView()->SetColors(colour, clWhite, 255, 255);
    TPixelCanvas& box = editor.Canvas().Box();
    QWidget* view = editor.Canvas().viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, test::CellCentre(box, x0, y));
    QTest::mouseMove(view, test::CellCentre(box, (x0 + x1) / 2, y));
    QTest::mouseMove(view, test::CellCentre(box, x1, y));
    QTest::mouseRelease(view, Qt::LeftButton, {}, test::CellCentre(box, x1, y));
    w.Settle();
}

void ClickRow(MainWindow& w, TIconEditorWindow& editor, int row)
{
    const QRect r = editor.ImageList().visualItemRect(editor.ImageList().item(row));
    QTest::mouseClick(editor.ImageList().viewport(), Qt::LeftButton, {}, r.center());
    w.Settle();
}

TColor CanvasPixel(TIconEditorWindow& editor, int x, int y) { return ReadColor(*editor.Canvas().Box().Image(), x, y) & 0xFFFFFF; }

TEST(UndoAndSavedState, UndoAfterAnImageSwitchTellsTheTruthAndSaves)
{
    QTemporaryDir dir;
    const QString path = WriteFilledIcon(dir, {0xFFFF0000u, 0xFF0000FFu});
    MainWindow w;
    TIconEditorWindow* editor = w.Open(path, 8);
    ASSERT_TRUE(editor);
    ASSERT_EQ(SavedPixel(path, 1, 3, 3), 0xFF0000FFu) << "red as written";
    const TColor red = CanvasPixel(*editor, 3, 3);

    Stroke(w, *editor, 3, 3, 3, clBlack);
    ASSERT_EQ(CanvasPixel(*editor, 3, 3), TColor(0));
    ASSERT_TRUE(w.Enabled("aFileSave"));
    Key(w, *editor, Qt::Key_S);
    ASSERT_FALSE(w.Enabled("aFileSave"));
    ASSERT_EQ(SavedPixel(path, 1, 3, 3), 0x000000FFu);

    // Looking at the other image changes nothing.
    ClickRow(w, *editor, 1);
    ASSERT_EQ(editor->CurrentIndex(), 1);
    ClickRow(w, *editor, 0);
    ASSERT_EQ(editor->CurrentIndex(), 0);
    EXPECT_FALSE(w.Enabled("aFileSave"));
    EXPECT_FALSE(editor->GetModified());

    // Undoing past the saved state is a change: Save is offered and writes it.
    Key(w, *editor, Qt::Key_Z);
    ASSERT_EQ(CanvasPixel(*editor, 3, 3), red);
    EXPECT_TRUE(editor->GetModified());
    EXPECT_TRUE(w.Enabled("aFileSave"));
    Key(w, *editor, Qt::Key_S);
    EXPECT_EQ(SavedPixel(path, 1, 3, 3), 0xFF0000FFu) << "the stroke undone is saved";
    EXPECT_FALSE(w.Enabled("aFileSave"));

    // Redo comes away from that state, undo back to it.
    Key(w, *editor, Qt::Key_Y);
    EXPECT_EQ(CanvasPixel(*editor, 3, 3), TColor(0));
    EXPECT_TRUE(w.Enabled("aFileSave"));
    Key(w, *editor, Qt::Key_Z);
    EXPECT_FALSE(w.Enabled("aFileSave"));
    EXPECT_FALSE(editor->GetModified());

    // A change on the other image counts while the first one is shown, and undoing it there
    // (after switching back) makes the document the saved one again.
    ClickRow(w, *editor, 1);
    Stroke(w, *editor, 5, 5, 5, clBlack);
    ClickRow(w, *editor, 0);
    EXPECT_TRUE(w.Enabled("aFileSave"));
    ClickRow(w, *editor, 1);
    Key(w, *editor, Qt::Key_Z);
    EXPECT_FALSE(w.Enabled("aFileSave"));

    // Redone on the second image and back on the first: Close asks.
    Key(w, *editor, Qt::Key_Y);
    ClickRow(w, *editor, 0);
    QStringList asked;
    editor->DialogRunner = [&](QDialog& d) {
        asked << d.objectName();
        return int(QMessageBox::Cancel);
    };
    w.Trigger("aFileClose");
    EXPECT_EQ(asked, QStringList{QStringLiteral("SaveQuestion")});
    ASSERT_EQ(w.main->GetDocumentCount(), 1) << "Cancel keeps the window";
    editor->DialogRunner = {};
}

// ---- Layers ----

// One layer as the user's work sees it: its name and its pixels with their alpha.
struct LayerState {
    QString name;
    std::vector<uint32_t> pixels;
    bool operator==(const LayerState&) const = default;
};

std::vector<LayerState> LayersOf(TIconEditorWindow& editor)
{
    std::vector<LayerState> out;
    const TIconLayersList* layers = editor.Canvas().Box().Layers();
    for (int i = 0; layers && i < layers->Count(); ++i) {
        const TBitmap& b = layers->GetLayer(i)->Bitmap();
        LayerState s{layers->GetLayer(i)->Name, {}};
        for (int y = 0; y < b.Height(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(b.ScanLine(y));
            s.pixels.insert(s.pixels.end(), row, row + b.Width());
        }
        out.push_back(std::move(s));
    }
    return out;
}

std::string Describe(const std::vector<LayerState>& layers)
{
    std::string out;
    for (const LayerState& l : layers)
        out += l.name.toStdString() + " ";
    return out;
}

// Answers the New Layer dialog with an empty layer of that name.
TDialogRunner NewLayerNamed(const QString& name)
{
    return [=](QDialog& d) {
        auto& form = static_cast<TNewLayerDialog&>(d);
        form.ui->edName->setText(name);
        form.ui->cbDup->setChecked(false);
        form.done(QDialog::Accepted);
        return form.result();
    };
}

// File > Add File(s) with the picture chosen in the file dialog.
void AddFile(MainWindow& w, const QString& picture)
{
    test::MainModule()->OpenImageDialog->Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.setDirectory(QFileInfo(picture).path());
        fd.selectFile(QFileInfo(picture).fileName());
        d.accept();
        return fd.result();
    };
    w.TriggerEnabled("aFileImportFiles");
    test::MainModule()->OpenImageDialog->Runner = {};
}

// The viewport point inside a layer row's visibility box.
QPoint GlyphPoint(TIconEditorWindow& editor, int row)
{
    const QRect r = editor.ImageList().visualItemRect(editor.ImageList().item(row));
    const int centre = (r.top() + r.bottom() + 1) / 2;
    return QPoint(r.left() + editor.List().ThumbColumnWidth + 1 + 8, centre + 2 + 7);
}

// A red icon in layer view with three layers, top first: "Top", "Middle" and "Layer 1" (red);
// beside it "blue.png", 32 x 32 and blue, for File > Add File(s).
TIconEditorWindow* ThreeLayers(MainWindow& w, const QTemporaryDir& dir)
{
    test::MakePng(dir.filePath(QStringLiteral("blue.png")), 32, "blue");
    TIconEditorWindow* editor = w.Open(WriteFilledIcon(dir, {0xFFFF0000u}), 8);
    if (!editor)
        return nullptr;
    w.Trigger("aViewLayers");
    EXPECT_TRUE(editor->LayerView());
    for (const char* name : {"Middle", "Top"}) {
        editor->DialogRunner = NewLayerNamed(QLatin1String(name));
        w.Trigger("aDrawNew");
    }
    editor->DialogRunner = {};
    EXPECT_EQ(editor->ImageList().count(), 3);
    return editor;
}

TEST(UndoAndLayers, UndoAfterDraggingALayerRowPutsTheLayersBack)
{
    QTemporaryDir dir;
    MainWindow w;
    TIconEditorWindow* editor = ThreeLayers(w, dir);
    ASSERT_TRUE(editor);
    ClickRow(w, *editor, 0);
    Stroke(w, *editor, 2, 20, 4, TColor(0x00C000));
    const auto drawn = LayersOf(*editor);
    ASSERT_NE(drawn[0].pixels, drawn[1].pixels);

    // The top row dropped below the next one (what the list's drop does).
    editor->List().MoveImageRow(0, 1);
    w.Settle();
    const auto moved = LayersOf(*editor);
    ASSERT_EQ(moved[0], drawn[1]);
    ASSERT_EQ(moved[1], drawn[0]);

    Key(w, *editor, Qt::Key_Z);
    EXPECT_EQ(LayersOf(*editor), drawn) << "the move is taken back, nothing else";
    Key(w, *editor, Qt::Key_Z);
    auto blank = drawn;
    blank[0].pixels = drawn[1].pixels; // "Top" was as empty as "Middle"
    EXPECT_EQ(LayersOf(*editor), blank) << "the stroke leaves its own layer";
    Key(w, *editor, Qt::Key_Y);
    Key(w, *editor, Qt::Key_Y);
    EXPECT_EQ(LayersOf(*editor), moved);
    EXPECT_FALSE(w.Enabled("aEditRedo"));
    // The row the canvas edits is the one the list shows.
    EXPECT_EQ(editor->ImageList().currentRow(), editor->Canvas().Box().CurrentLayer());
}

TEST(UndoAndLayers, UndoAfterAddingFilesAsLayersAndRedoIsGone)
{
    QTemporaryDir dir;
    MainWindow w;
    TIconEditorWindow* editor = ThreeLayers(w, dir);
    ASSERT_TRUE(editor);
    const QString picture = dir.filePath(QStringLiteral("blue.png"));
    ClickRow(w, *editor, 0);
    Stroke(w, *editor, 2, 20, 4, TColor(0x00C000));
    Stroke(w, *editor, 2, 20, 9, TColor(0x0000C0));
    const auto drawn = LayersOf(*editor);
    Key(w, *editor, Qt::Key_Z);
    const auto oneStroke = LayersOf(*editor);
    ASSERT_TRUE(w.Enabled("aEditRedo"));

    AddFile(w, picture);
    const auto added = LayersOf(*editor);
    ASSERT_EQ(added.size(), 4u);
    EXPECT_EQ(added[0].pixels[0], 0xFF0000FFu) << "the blue picture on top";
    EXPECT_FALSE(w.Enabled("aEditRedo")) << "a new change leaves nothing to redo";

    Key(w, *editor, Qt::Key_Z);
    EXPECT_EQ(LayersOf(*editor), oneStroke);
    Key(w, *editor, Qt::Key_Z);
    auto blank = oneStroke;
    blank[0].pixels = oneStroke[1].pixels;
    EXPECT_EQ(LayersOf(*editor), blank);
    Key(w, *editor, Qt::Key_Y);
    Key(w, *editor, Qt::Key_Y);
    EXPECT_EQ(LayersOf(*editor), added);
    EXPECT_NE(LayersOf(*editor), drawn);
}

// Histories that mix strokes with layer moves, new, added and deleted layers and visibility
// changes: every undo and redo shows each layer as it was at that point.
struct LayerOp {
    char kind; // 's' stroke (row, image row y, colour), 'm' move (row a to b), 'n' new layer,
               // 'a' add a file, 'd' delete row a, 'h' visibility box of row a, 'u' undo, 'r' redo
    int a = 0, b = 0;
    TColor colour = 0;
};

LayerOp S(int row, int y, TColor colour) { return {'s', row, y, colour}; }
LayerOp M(int from, int to) { return {'m', from, to, 0}; }
LayerOp D(int row) { return {'d', row, 0, 0}; }
LayerOp H(int row) { return {'h', row, 0, 0}; }
const LayerOp N{'n', 0, 0, 0}, A{'a', 0, 0, 0}, U{'u', 0, 0, 0}, R{'r', 0, 0, 0};

struct LayerWalk {
    const char* name;
    std::vector<LayerOp> ops;
};

const LayerWalk LayerWalks[] = {
    {"StrokesAroundAMove", {S(0, 2, 0x00C000), M(0, 2), S(2, 6, 0xC00000), S(0, 9, 0x0000C0), U, U, R}},
    {"MoveUpAndDown", {S(2, 3, 0x00C000), M(2, 0), S(0, 5, 0xC00000), M(0, 1), S(1, 8, 0x0000C0), U, U, U, R, R}},
    {"AddedFilesOnTop", {S(1, 4, 0x00C000), A, S(2, 6, 0xC00000), A, S(0, 10, 0x808000), U, U, U, R}},
    {"DeleteBetweenStrokes", {S(0, 2, 0x00C000), S(1, 4, 0xC00000), D(0), S(0, 7, 0x0000C0), U, U, R, R}},
    {"NewLayersBetween", {S(1, 2, 0x00C000), N, S(0, 5, 0xC00000), S(2, 8, 0x0000C0), M(3, 0), S(0, 11, 0x008080)}},
    {"VisibilityChangesBetween",
     {S(0, 2, 0x00C000), H(1), S(2, 4, 0xC00000), M(1, 2), H(2), S(1, 6, 0x0000C0), U, U, H(0), R}},
    {"EverythingMixed",
     {S(0, 1, 0x00C000), A, M(0, 3), S(1, 3, 0xC00000), D(2), N, S(0, 5, 0x0000C0), H(3), M(0, 2), S(1, 7, 0x808000),
      U, U, U, R, S(2, 9, 0x800080)}},
};

TEST(UndoAndLayers, EveryUndoAndRedoShowsEachLayerAsItWasThen)
{
    for (const LayerWalk& walk : LayerWalks) {
        SCOPED_TRACE(walk.name);
        QTemporaryDir dir;
        MainWindow w;
        TIconEditorWindow* editor = ThreeLayers(w, dir);
        ASSERT_TRUE(editor);
        const QString picture = dir.filePath(QStringLiteral("blue.png"));
        test::AppSettings().Confirm.ConfirmDLFI = false;
        // The history holds the two new layers already: their states come first.
        while (w.Enabled("aEditUndo"))
            w.Trigger("aEditUndo");
        std::vector<std::vector<LayerState>> states{LayersOf(*editor)};
        while (w.Enabled("aEditRedo")) {
            w.Trigger("aEditRedo");
            states.push_back(LayersOf(*editor));
        }
        ASSERT_EQ(states.size(), 3u);
        size_t at = states.size() - 1;
        const auto stepped = [&] {
            states.resize(at + 1);
            states.push_back(LayersOf(*editor));
            ++at;
        };
        int n = 0;
        for (const LayerOp& op : walk.ops) {
            SCOPED_TRACE("op " + std::to_string(n++) + " " + op.kind);
            switch (op.kind) {
            case 's':
                ClickRow(w, *editor, op.a);
                ASSERT_EQ(editor->Canvas().Box().CurrentLayer(), op.a);
                Stroke(w, *editor, 1, 25, op.b, op.colour);
                stepped();
                ASSERT_NE(states[at], states[at - 1]) << "the stroke drew nothing";
                break;
            case 'm':
                editor->List().MoveImageRow(op.a, op.b);
                w.Settle();
                stepped();
                break;
            case 'n':
                editor->DialogRunner = NewLayerNamed(QStringLiteral("New %1").arg(n));
                w.TriggerEnabled("aDrawNew");
                editor->DialogRunner = {};
                stepped();
                break;
            case 'a':
                AddFile(w, picture);
                stepped();
                break;
            case 'd':
                ClickRow(w, *editor, op.a);
                w.TriggerEnabled("aDrawDelete");
                stepped();
                break;
            case 'h':
                QTest::mouseClick(editor->ImageList().viewport(), Qt::LeftButton, {}, GlyphPoint(*editor, op.a));
                w.Settle();
                break;
            case 'u':
                w.TriggerEnabled("aEditUndo");
                --at;
                break;
            default:
                w.TriggerEnabled("aEditRedo");
                ++at;
                break;
            }
            ASSERT_EQ(LayersOf(*editor), states[at]) << Describe(LayersOf(*editor)) << "/ " << Describe(states[at]);
        }
        // All the way back and forth again.
        while (at > 0) {
            SCOPED_TRACE("undo to " + std::to_string(at - 1));
            w.TriggerEnabled("aEditUndo");
            --at;
            ASSERT_EQ(LayersOf(*editor), states[at]) << Describe(LayersOf(*editor)) << "/ " << Describe(states[at]);
        }
        EXPECT_FALSE(w.Enabled("aEditUndo"));
        while (at + 1 < states.size()) {
            SCOPED_TRACE("redo to " + std::to_string(at + 1));
            w.TriggerEnabled("aEditRedo");
            ++at;
            ASSERT_EQ(LayersOf(*editor), states[at]) << Describe(LayersOf(*editor)) << "/ " << Describe(states[at]);
        }
        EXPECT_FALSE(w.Enabled("aEditRedo"));
    }
}

// ---- Hidden layers ----

// Layer Properties as the user opens it, by a double click on the layer's name in the list; the
// dialog's Visible box set as given, then OK. Whether the dialog came.
bool SetVisibleInProperties(MainWindow& w, TIconEditorWindow& editor, int row, bool visible)
{
    bool shown = false;
    editor.DialogRunner = [&](QDialog& d) {
        shown = true;
        static_cast<TLayerPropertiesDialog&>(d).ui->cbVisible->setChecked(visible);
        d.done(QDialog::Accepted);
        return d.result();
    };
    const QRect r = editor.ImageList().visualItemRect(editor.ImageList().item(row));
    const QPoint name(r.left() + editor.List().ThumbColumnWidth + 30, r.top() + 4);
    QTest::mouseClick(editor.ImageList().viewport(), Qt::LeftButton, {}, name);
    QTest::mouseDClick(editor.ImageList().viewport(), Qt::LeftButton, {}, name);
    w.Settle();
    editor.DialogRunner = {};
    return shown;
}

void ClickEye(MainWindow& w, TIconEditorWindow& editor, int row)
{
    QTest::mouseClick(editor.ImageList().viewport(), Qt::LeftButton, {}, GlyphPoint(editor, row));
    w.Settle();
}

bool TopHidden(TIconEditorWindow& editor) { return editor.Canvas().Box().Layers()->GetLayer(0)->Hidden; }

const QString kHidden = QStringLiteral("Layer is hidden. Make it visible to modify.");

// A stroke on the top layer, with what the user was told.
struct StrokeResult {
    QStringList told;
    bool drawn = false; // the top layer's pixels changed
};

StrokeResult StrokeTop(MainWindow& w, TIconEditorWindow& editor, int y, TColor colour)
{
    StrokeResult out;
    SetExceptionHandler([&](const QString& m) { out.told << m; });
    const auto before = LayersOf(editor);
    Stroke(w, editor, 2, 20, y, colour);
    const auto after = LayersOf(editor);
    out.drawn = after[0].pixels != before[0].pixels;
    EXPECT_EQ(std::vector<LayerState>(after.begin() + 1, after.end()),
              std::vector<LayerState>(before.begin() + 1, before.end()))
        << "only the top layer is drawn on";
    SetExceptionHandler({});
    return out;
}

// Undo and redo of hiding a layer by its properties: whatever the history brings back, strokes
// are refused exactly while the layer is hidden.
TEST(HiddenLayers, UndoAndRedoOfHidingDecideWhetherStrokesAreTaken)
{
    QTemporaryDir dir;
    MainWindow w;
    TIconEditorWindow* editor = ThreeLayers(w, dir);
    ASSERT_TRUE(editor);
    ClickRow(w, *editor, 0);
    ASSERT_TRUE(StrokeTop(w, *editor, 2, TColor(0x00C000)).drawn);

    ASSERT_TRUE(SetVisibleInProperties(w, *editor, 0, false));
    ASSERT_TRUE(TopHidden(*editor));
    StrokeResult r = StrokeTop(w, *editor, 6, TColor(0xC00000));
    EXPECT_EQ(r.told, QStringList{kHidden});
    EXPECT_FALSE(r.drawn);

    // Undo shows the layer again: it takes strokes.
    Key(w, *editor, Qt::Key_Z);
    ASSERT_FALSE(TopHidden(*editor));
    r = StrokeTop(w, *editor, 6, TColor(0xC00000));
    EXPECT_TRUE(r.told.isEmpty()) << r.told.join('\n').toStdString();
    EXPECT_TRUE(r.drawn);
    Key(w, *editor, Qt::Key_Z);

    // Hidden by the dialog, the hiding undone, the layer hidden and shown again by its eye box,
    // then the hiding redone: hidden, and nothing is written into it.
    ASSERT_TRUE(SetVisibleInProperties(w, *editor, 0, false));
    Key(w, *editor, Qt::Key_Z);
    ASSERT_FALSE(TopHidden(*editor));
    ClickEye(w, *editor, 0);
    ASSERT_TRUE(TopHidden(*editor));
    ClickEye(w, *editor, 0);
    ASSERT_FALSE(TopHidden(*editor));
    Key(w, *editor, Qt::Key_Y);
    ASSERT_TRUE(TopHidden(*editor));
    r = StrokeTop(w, *editor, 10, TColor(0x0000C0));
    EXPECT_EQ(r.told, QStringList{kHidden});
    EXPECT_FALSE(r.drawn);
}

// The properties of a hidden layer open and their Visible box shows it again (one step, undone
// as one).
TEST(HiddenLayers, PropertiesOfAHiddenLayerShowItAgain)
{
    QTemporaryDir dir;
    MainWindow w;
    TIconEditorWindow* editor = ThreeLayers(w, dir);
    ASSERT_TRUE(editor);
    ClickRow(w, *editor, 0);
    ClickEye(w, *editor, 0);
    ASSERT_TRUE(TopHidden(*editor));

    QStringList told;
    SetExceptionHandler([&](const QString& m) { told << m; });
    EXPECT_TRUE(SetVisibleInProperties(w, *editor, 0, true));
    SetExceptionHandler({});
    EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
    EXPECT_FALSE(TopHidden(*editor));
    StrokeResult r = StrokeTop(w, *editor, 4, TColor(0x00C000));
    EXPECT_TRUE(r.told.isEmpty()) << r.told.join('\n').toStdString();
    EXPECT_TRUE(r.drawn);

    Key(w, *editor, Qt::Key_Z);
    Key(w, *editor, Qt::Key_Z);
    EXPECT_TRUE(TopHidden(*editor)) << "undoing the properties hides the layer again";
    r = StrokeTop(w, *editor, 8, TColor(0xC00000));
    EXPECT_EQ(r.told, QStringList{kHidden});
    EXPECT_FALSE(r.drawn);
}

// ---- Switches ----

// Strokes, undos and redos over switches of image, of layer view and of layer each land on the
// image (and layer) the list shows, and the file saved holds each where it was drawn.
TEST(UndoAndSwitches, EachStepStaysWithTheImageAndLayerItWasDrawnOn)
{
    QTemporaryDir dir;
    const QString path = WriteFilledIcon(dir, {0xFFFF0000u, 0xFF0000FFu});
    MainWindow w;
    TIconEditorWindow* editor = w.Open(path, 8);
    ASSERT_TRUE(editor);
    TPixelCanvas& box = editor->Canvas().Box();
    const TColor red = 0x0000FF, blue = 0xFF0000, green = 0x00C000, dark = 0x0000C0, teal = 0x808000;

    ClickRow(w, *editor, 1);
    Stroke(w, *editor, 2, 12, 3, clBlack);
    ClickRow(w, *editor, 0);
    Stroke(w, *editor, 2, 12, 5, green);
    ASSERT_EQ(CanvasPixel(*editor, 6, 3), red) << "the first image has no black row";
    ClickRow(w, *editor, 1);
    ASSERT_EQ(CanvasPixel(*editor, 6, 5), blue) << "the second image has no green row";
    Key(w, *editor, Qt::Key_Z);
    EXPECT_EQ(CanvasPixel(*editor, 6, 3), blue);
    Key(w, *editor, Qt::Key_Y);
    EXPECT_EQ(CanvasPixel(*editor, 6, 3), TColor(0));

    // Layer view of the second image: a stroke on its own layer, one on a new layer above it,
    // each undone and redone where it was drawn, across a switch of layer.
    w.TriggerEnabled("aViewLayers");
    ASSERT_TRUE(editor->LayerView());
    ASSERT_EQ(box.Layers()->Count(), 1);
    EXPECT_EQ(ReadColor(*box.CurrentImage(), 6, 3) & 0xFFFFFF, TColor(0)) << "the layer is the second image";
    Stroke(w, *editor, 2, 12, 7, dark);
    editor->DialogRunner = NewLayerNamed(QStringLiteral("Top"));
    w.TriggerEnabled("aDrawNew");
    editor->DialogRunner = {};
    ASSERT_EQ(editor->ImageList().count(), 2);
    ClickRow(w, *editor, 0);
    Stroke(w, *editor, 2, 12, 9, teal);
    const auto drawn = LayersOf(*editor);
    ClickRow(w, *editor, 1);
    Key(w, *editor, Qt::Key_Z);
    auto undone = drawn;
    undone[0].pixels.assign(undone[0].pixels.size(), 0);
    EXPECT_EQ(LayersOf(*editor), undone) << "the top layer's stroke goes, from the layer below too";
    Key(w, *editor, Qt::Key_Y);
    EXPECT_EQ(LayersOf(*editor), drawn);
    w.TriggerEnabled("aViewLayers");
    ASSERT_FALSE(editor->LayerView());
    ASSERT_FALSE(box.HasLayers());
    ASSERT_EQ(editor->CurrentIndex(), 1);
    EXPECT_EQ(CanvasPixel(*editor, 6, 9), teal);

    // Back on the first image its own history comes back with it.
    ClickRow(w, *editor, 0);
    EXPECT_EQ(CanvasPixel(*editor, 6, 5), green);
    EXPECT_EQ(CanvasPixel(*editor, 6, 7), red);
    Key(w, *editor, Qt::Key_Z);
    EXPECT_EQ(CanvasPixel(*editor, 6, 5), red);
    EXPECT_FALSE(w.Enabled("aEditUndo"));
    Key(w, *editor, Qt::Key_S);

    const struct {
        int image, y;
        uint32_t rgba;
    } saved[] = {
        {1, 3, 0xFF0000FFu}, {1, 5, 0xFF0000FFu}, {1, 7, 0xFF0000FFu}, {1, 9, 0xFF0000FFu},
        {2, 3, 0x000000FFu}, {2, 5, 0x0000FFFFu}, {2, 7, 0xC00000FFu}, {2, 9, 0x008080FFu},
    };
    for (const auto& p : saved)
        EXPECT_EQ(SavedPixel(path, p.image, 6, p.y), p.rgba) << "image " << p.image << " row " << p.y;
}

} // namespace
} // namespace glint
