// Steps that change only some rows keep just those rows for undo. Walks through the history on
// every depth check each undo and redo against the pixels the canvas showed at that point: strokes
// at the image's edges, undo after redo, whole-image steps between row steps, a switch to another
// image and back, a new step after undo, and more steps than the history keeps.
#include "ToolCanvas.h"

#include "canvas/model/imageops.h"
#include "graphics/bitmapops.h"
#include "iconformats/iconproject.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace glint {
namespace {

// Colours each depth stores exactly.
TColor Ink(const TBitmap& image)
{
    return image.PaletteSize() > 0 ? image.PaletteColor(image.PaletteSize() - 1) & 0xFFFFFF : 0x123456;
}
TColor Other(const TBitmap& image) { return image.PaletteSize() > 0 ? image.PaletteColor(0) & 0xFFFFFF : 0x654321; }
// A colour that is not Ink.
TColor NotInk(const TBitmap& image)
{
    for (int i = 0; i < image.PaletteSize(); ++i)
        if ((image.PaletteColor(i) & 0xFFFFFF) != Ink(image))
            return image.PaletteColor(i) & 0xFFFFFF;
    return 0x654321;
}

const char* const Fixtures[] = {"folder-music-16-1bit.ico", "folder-music-16-4bit.ico", "folder-32-8bit.ico",
                                "edit-copy-24-24bit.ico", "folder-32-32bit.ico"};

// One move of a walk: a step that makes a new state ("s" with a script, or "flip", a whole-image
// step), "undo", "redo", or "away" (the canvas shows the icon's other image, then this one again).
struct Move {
    const char* kind;
    const char* script = nullptr;
};

struct Walk {
    const char* name;
    std::vector<Move> moves;
};

Move S(const char* script) { return {"s", script}; }
const Move Undo{"undo"}, Redo{"redo"}, Flip{"flip"}, Away{"away"};

const char* const Corner = "mode 5\nbrush 3\ndown 0 0\nup 0 0";
const char* const BottomRow = "mode 4\ndown 3 15\nmove 40 15\nup 40 15";
const char* const FarCorner = "mode 5\nbrush 5\ndown 15 15\nmove 30 30\nup 30 30";
const char* const Middle = "mode 4\ndown 2 6\nmove 9 8\nup 9 8";
const char* const Column = "mode 4\ndown 5 0\nmove 5 15\nup 5 15";
const char* const Erase = "mode 18\nbrush 3\ndown 6 7\nmove 8 7\nup 8 7";
const char* const Line = "mode 8\ndown 1 2\nmove 7 9\nup 7 9";
const char* const Filled = "mode 11\ndown 3 1\nmove 12 5\nup 12 5";

// A pencil run down column x (0 to 31, rows 0 to 15), with colour B when right.
const char* ColumnAt(int x, bool right)
{
    static const std::vector<std::string> scripts = [] {
        std::vector<std::string> out;
        for (int i = 0; i < 64; ++i) {
            const std::string at = std::to_string(i % 32), button = i < 32 ? "" : " right";
            out.push_back("mode 4\ndown " + at + " 0" + button + "\nmove " + at + " 15" + button + "\nup " + at + " 15" + button);
        }
        return out;
    }();
    return scripts[size_t(x % 32 + (right ? 32 : 0))].c_str();
}

// More steps than the history keeps, so that it drops its oldest while it turns: column bands on
// an image of this width, colour A over the first 16 columns, then B over them, with whole steps
// (flips; the columns after one follow it to the other side) and image switches among them,
// undone as far as it goes and redone.
std::vector<Move> PastCapacity(int width)
{
    std::vector<Move> moves;
    bool flipped = false;
    const auto column = [&](int x, bool right) { return S(ColumnAt(flipped ? width - 1 - x : x, right)); };
    for (int i = 0; i < 40; ++i) {
        moves.push_back(column(i % 16, i / 16 % 2 == 1));
        if (i == 4 || i == 13 || i == 22 || i == 30) {
            moves.push_back(Flip);
            flipped = !flipped;
        }
        if (i == 20 || i == 37)
            moves.push_back(Away);
    }
    for (int i = 0; i < TUndoList::DefaultCapacity - 1; ++i) {
        moves.push_back(Undo);
        if (i == 12)
            moves.push_back(Away);
    }
    for (int i = 0; i < TUndoList::DefaultCapacity - 1; ++i)
        moves.push_back(Redo);
    for (int i = 0; i < 10; ++i)
        moves.push_back(Undo);
    // Ten undos come back to the 34th step: 31 strokes, column 15 still A, 3 flips.
    flipped = true;
    for (const Move& m : {column(0, false), column(15, true), Undo, Undo, Redo, Away, Undo, Undo, Redo})
        moves.push_back(m);
    return moves;
}

const Walk Walks[] = {
    {"StrokesAcrossTheEdges", {S(Corner), S(BottomRow), S(FarCorner), Undo, Undo, Undo, Redo, Redo, Redo, Undo, Redo}},
    {"UndoAfterRedo", {S(Middle), S(Column), S(Erase), Undo, Undo, Redo, Undo, Redo, Redo, Undo, Undo, Undo, Redo}},
    {"WholeStepsBetween",
     {S(Middle), Flip, S(Column), S(Line), Flip, S(Filled), Undo, Undo, Undo, Undo, Undo, Redo, Redo, Redo, Redo, Redo, Undo, Undo,
      Redo}},
    {"NewStepAfterUndo", {S(Filled), S(Middle), S(Column), Undo, S(Erase), Undo, Redo, Undo, Undo, Redo, Redo}},
    {"ImageSwitch", {S(Middle), S(Column), Away, Undo, Away, Undo, Redo, Away, Redo, S(Erase), Undo, Undo, Undo, Redo}},
    {"SwitchWithStepsUndone", {S(Corner), S(Middle), S(Column), Undo, Undo, Away, Redo, Redo, Undo, Undo, Undo, Redo}},
};

void CheckWalk(const char* file, const Walk& walk, TColor (*colorB)(const TBitmap&) = Other)
{
    SCOPED_TRACE(std::string(file) + ": " + walk.name);
    ToolCanvas canvas(file);
    canvas.box.SetColorA(Ink(canvas.Image()));
    canvas.box.SetColorB(colorB(canvas.Image()));
    {
        TBitmap other;
        SetupBitmap32Filled(other, 8, 8, 0xFF00FF00u);
        canvas.icon.Images().AddBitmap(other, nullptr, 0);
    }
    std::vector<std::vector<uint64_t>> states{canvas.Pixels()};
    size_t at = 0;
    int n = 0;
    for (const Move& m : walk.moves) {
        SCOPED_TRACE("move " + std::to_string(n++) + " " + m.kind);
        const std::string kind = m.kind;
        if (kind == "s" || kind == "flip") {
            if (kind == "s")
                canvas.Play(m.script);
            else
                FlipHorizontal(canvas.box);
            states.resize(at + 1);
            states.push_back(canvas.Pixels());
            ++at;
            ASSERT_NE(states[at], states[at - 1]) << "the step changed nothing";
        } else if (kind == "undo") {
            ASSERT_TRUE(canvas.history.List().CanUndo());
            canvas.history.Undo();
            --at;
        } else if (kind == "redo") {
            ASSERT_TRUE(canvas.history.List().CanRedo());
            canvas.history.Redo();
            ++at;
        } else {
            canvas.Show(canvas.icon.Images().Get(1));
            canvas.Show(canvas.icon.Images().Get(0));
        }
        ASSERT_EQ(canvas.Pixels(), states[at]);
        EXPECT_EQ(canvas.history.ChangeCount(), int(at));
    }
}

TEST(RowUndo, EveryUndoAndRedoShowsTheStateOfItsPlace)
{
    for (const char* file : Fixtures)
        for (const Walk& walk : Walks)
            CheckWalk(file, walk);
}

TEST(RowUndo, PastTheHistorysCapacityEveryUndoAndRedoShowsTheStateOfItsPlace)
{
    for (const char* file : Fixtures) {
        const int width = ToolCanvas(file).Image().Width();
        CheckWalk(file, {"PastCapacity", PastCapacity(width)}, NotInk);
    }
}

// The same on a layer list: a band belongs to the layer it was drawn on, whichever layer is
// current when it is undone; duplicating a layer is a whole step between bands.
struct LayerMove {
    const char* kind; // "s" script, "layer" (choose layer n, no step), "dup", "undo", "redo"
    const char* script = nullptr;
    int layer = 0;
};

struct LayerWalk {
    const char* name;
    std::vector<LayerMove> moves;
};

// Bands on two layers in turn, more than the history keeps, undone as far as it goes and redone.
std::vector<LayerMove> LayersPastCapacity()
{
    std::vector<LayerMove> moves;
    for (int i = 0; i < 36; ++i) {
        if (i % 3 == 0)
            moves.push_back({"layer", nullptr, i / 3 % 2});
        moves.push_back({"s", ColumnAt(i % 32, i >= 32)});
    }
    for (int i = 0; i < TUndoList::DefaultCapacity - 1; ++i)
        moves.push_back({"undo"});
    for (int i = 0; i < TUndoList::DefaultCapacity - 1; ++i)
        moves.push_back({"redo"});
    for (int i = 0; i < 7; ++i)
        moves.push_back({"undo"});
    for (const LayerMove& m : std::initializer_list<LayerMove>{
             {"layer", nullptr, 0}, {"s", ColumnAt(5, true)}, {"undo"}, {"undo"}, {"redo"}, {"redo"}})
        moves.push_back(m);
    return moves;
}

const LayerWalk LayerWalks[] = {
    {"BandsOnTwoLayers",
     {{"s", Middle}, {"layer", nullptr, 1}, {"s", Column}, {"s", FarCorner}, {"layer", nullptr, 0}, {"undo"}, {"undo"},
      {"layer", nullptr, 1}, {"undo"}, {"redo"}, {"redo"}, {"redo"}, {"undo"}}},
    {"WholeStepBetween",
     {{"s", Corner}, {"dup"}, {"layer", nullptr, 2}, {"s", Column}, {"s", Erase}, {"undo"}, {"undo"}, {"undo"},
      {"undo"}, {"redo"}, {"redo"}, {"redo"}, {"redo"}, {"undo"}, {"undo"}, {"redo"}}},
    {"PastCapacity", LayersPastCapacity()},
};

TEST(RowUndo, LayerBandsFollowTheirLayers)
{
    for (const LayerWalk& walk : LayerWalks) {
        SCOPED_TRACE(walk.name);
        ToolCanvas canvas("folder-32-32bit.ico");
        TIconLayersList list;
        list.Assign(*canvas.icon.Images().Get(0));
        list.AddLayerFrom(*canvas.icon.Images().Get(0));
        canvas.box.SetLayers(&list, canvas.icon.Images().Get(0));
        canvas.box.SetColorA(0x123456);
        canvas.box.SetColorB(0x654321);
        const auto layers = [&] {
            std::vector<QByteArray> out;
            for (int i = 0; i < list.Count(); ++i) {
                const TBitmap& b = list.GetLayer(i)->Bitmap();
                out.push_back(QByteArray(reinterpret_cast<const char*>(b.Bits()), qsizetype(b.BitsSize())));
            }
            return out;
        };
        std::vector<std::vector<QByteArray>> states{layers()};
        size_t at = 0;
        int n = 0;
        for (const LayerMove& m : walk.moves) {
            SCOPED_TRACE("move " + std::to_string(n++) + " " + m.kind);
            const std::string kind = m.kind;
            if (kind == "s" || kind == "dup") {
                if (kind == "s") {
                    canvas.Play(m.script);
                } else {
                    const int current = canvas.box.CurrentLayer();
                    canvas.box.Road().Edit(TStepKind::DuplicateLayer, [&] { list.DuplicateLayer(current); }, false);
                }
                states.resize(at + 1);
                states.push_back(layers());
                ++at;
                ASSERT_NE(states[at], states[at - 1]) << "the step changed nothing";
            } else if (kind == "layer") {
                canvas.box.SetCurrentLayer(m.layer);
                ASSERT_EQ(canvas.box.CurrentLayer(), m.layer);
            } else if (kind == "undo") {
                ASSERT_TRUE(canvas.history.List().CanUndo());
                canvas.history.Undo();
                --at;
            } else {
                ASSERT_TRUE(canvas.history.List().CanRedo());
                canvas.history.Redo();
                ++at;
            }
            ASSERT_EQ(layers(), states[at]);
        }
        canvas.box.SetLayers(nullptr, canvas.icon.Images().Get(0));
    }
}

// A band names its layer, not the layer's place: layers reordered while the steps wait (and then
// undone past) leave every undo and redo on the layer it was drawn on.
TEST(RowUndo, BandsFindTheirLayerWhereverItMoved)
{
    ToolCanvas canvas("folder-32-32bit.ico");
    TIconLayersList list;
    list.Assign(*canvas.icon.Images().Get(0));
    list.AddLayerFrom(*canvas.icon.Images().Get(0));
    list.AddLayerFrom(*canvas.icon.Images().Get(0));
    canvas.box.SetLayers(&list, canvas.icon.Images().Get(0));
    canvas.box.SetColorA(0x123456);
    const auto bits = [](const TIconLayer& layer) {
        const TBitmap& b = layer.Bitmap();
        return QByteArray(reinterpret_cast<const char*>(b.Bits()), qsizetype(b.BitsSize()));
    };
    const QByteArray plain = bits(*list.GetLayer(0));
    // Undo and redo may bring a layer back as a new object: it keeps its number.
    const int32_t drawn = list.GetLayer(0)->Id();
    canvas.Play(Middle);
    const QByteArray stroke = bits(*list.GetLayer(0));
    ASSERT_NE(stroke, plain);

    // The top layer goes to the bottom by a change the history did not see.
    list.MoveLayer(0, 2);
    ASSERT_EQ(list.GetLayer(2)->Id(), drawn);
    canvas.history.Undo();
    EXPECT_EQ(bits(*list.GetLayer(2)), plain);
    EXPECT_EQ(bits(*list.GetLayer(0)), plain);
    EXPECT_EQ(bits(*list.GetLayer(1)), plain);
    canvas.history.Redo();
    EXPECT_EQ(bits(*list.GetLayer(2)), stroke);
    EXPECT_EQ(bits(*list.GetLayer(0)), plain);

    // A whole step between: the layers it brings back keep their names for the bands after it.
    canvas.box.Road().Edit(TStepKind::DuplicateLayer, [&] { list.DuplicateLayer(1); }, false);
    canvas.box.SetCurrentLayer(3);
    ASSERT_EQ(list.GetLayer(3)->Id(), drawn);
    canvas.Play(Column);
    const QByteArray both = bits(*list.GetLayer(3));
    canvas.history.Undo();
    canvas.history.Undo();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetLayer(2)->Id(), drawn);
    EXPECT_EQ(bits(*list.GetLayer(2)), stroke);
    canvas.history.Redo();
    canvas.history.Redo();
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(bits(*list.GetLayer(3)), both);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bits(*list.GetLayer(i)), plain) << i;
    canvas.box.SetLayers(nullptr, canvas.icon.Images().Get(0));
}

// The point of keeping rows: a pencil step on a large image holds a few rows, not the image.
TEST(RowUndo, APencilStepKeepsItsRowsOnly)
{
    TBitmap image;
    SetupBitmap32Filled(image, 256, 256, 0xFF102030u);
    ToolCanvas canvas(image);
    canvas.Play("mode 4\ndown 10 100\nmove 60 102\nup 60 102");
    canvas.Play("mode 4\ndown 10 200\nup 10 200");
    ASSERT_EQ(canvas.history.List().Count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_LT(canvas.history.List().Snapshot(i).size(), int64_t(image.BitsSize()) / 16) << i;
}

// Within its rows a step keeps only the bytes that hold its pixels: a dot on a wide image holds
// less than one of its rows, before and after.
TEST(RowUndo, ADotKeepsLessThanItsRow)
{
    TBitmap image;
    SetupBitmap32Filled(image, 256, 256, 0xFF102030u);
    ToolCanvas canvas(image);
    canvas.Play("mode 4\ndown 130 200\nup 130 200");
    ASSERT_EQ(canvas.history.List().Count(), 1);
    EXPECT_LT(canvas.history.List().Snapshot(0).size(), image.RowBytes());
    canvas.history.Undo();
    EXPECT_EQ(GetPixel32(*canvas.box.CurrentImage(), 130, 200), 0xFF102030u);
    canvas.history.Redo();
    EXPECT_NE(GetPixel32(*canvas.box.CurrentImage(), 130, 200), 0xFF102030u);
}

} // namespace
} // namespace glint
