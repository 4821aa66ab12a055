// Steps that change only some rows keep just those rows for undo. Walks through the history on
// every depth check each undo and redo against the pixels the canvas showed at that point: strokes
// at the image's edges, undo after redo, whole-image steps between row steps, a switch to another
// image and back, and a new step after undo.
#include "ToolCanvas.h"

#include "canvas/model/imageops.h"
#include "graphics/agrutil.h"
#include "iconformats/iconproject.h"
#include "platform/Exception.h"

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

TEST(RowUndo, EveryUndoAndRedoShowsTheStateOfItsPlace)
{
    for (const char* file : Fixtures)
        for (const Walk& walk : Walks) {
            SCOPED_TRACE(std::string(file) + ": " + walk.name);
            ToolCanvas canvas(file);
            canvas.box.SetColorA(Ink(canvas.Image()));
            canvas.box.SetColorB(Other(canvas.Image()));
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
                    ASSERT_TRUE(canvas.box.History()->List().CanUndo());
                    canvas.box.History()->Undo();
                    --at;
                } else if (kind == "redo") {
                    ASSERT_TRUE(canvas.box.History()->List().CanRedo());
                    canvas.box.History()->Redo();
                    ++at;
                } else {
                    canvas.box.SetSubIcon(canvas.icon.Images().Get(1));
                    canvas.box.SetSubIcon(canvas.icon.Images().Get(0));
                }
                ASSERT_EQ(canvas.Pixels(), states[at]);
                EXPECT_EQ(canvas.box.History()->ChangeCount(), int(at));
            }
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

const LayerWalk LayerWalks[] = {
    {"BandsOnTwoLayers",
     {{"s", Middle}, {"layer", nullptr, 1}, {"s", Column}, {"s", FarCorner}, {"layer", nullptr, 0}, {"undo"}, {"undo"},
      {"layer", nullptr, 1}, {"undo"}, {"redo"}, {"redo"}, {"redo"}, {"undo"}}},
    {"WholeStepBetween",
     {{"s", Corner}, {"dup"}, {"layer", nullptr, 2}, {"s", Column}, {"s", Erase}, {"undo"}, {"undo"}, {"undo"},
      {"undo"}, {"redo"}, {"redo"}, {"redo"}, {"redo"}, {"undo"}, {"undo"}, {"redo"}}},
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
                ASSERT_TRUE(canvas.box.History()->List().CanUndo());
                canvas.box.History()->Undo();
                --at;
            } else {
                ASSERT_TRUE(canvas.box.History()->List().CanRedo());
                canvas.box.History()->Redo();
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
    canvas.box.History()->Undo();
    EXPECT_EQ(bits(*list.GetLayer(2)), plain);
    EXPECT_EQ(bits(*list.GetLayer(0)), plain);
    EXPECT_EQ(bits(*list.GetLayer(1)), plain);
    canvas.box.History()->Redo();
    EXPECT_EQ(bits(*list.GetLayer(2)), stroke);
    EXPECT_EQ(bits(*list.GetLayer(0)), plain);

    // A whole step between: the layers it brings back keep their names for the bands after it.
    canvas.box.Road().Edit(TStepKind::DuplicateLayer, [&] { list.DuplicateLayer(1); }, false);
    canvas.box.SetCurrentLayer(3);
    ASSERT_EQ(list.GetLayer(3)->Id(), drawn);
    canvas.Play(Column);
    const QByteArray both = bits(*list.GetLayer(3));
    canvas.box.History()->Undo();
    canvas.box.History()->Undo();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetLayer(2)->Id(), drawn);
    EXPECT_EQ(bits(*list.GetLayer(2)), stroke);
    canvas.box.History()->Redo();
    canvas.box.History()->Redo();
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
    ASSERT_EQ(canvas.box.History()->List().Count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_LT(canvas.box.History()->List().Snapshot(i).size(), int64_t(image.BitsSize()) / 16) << i;
}

} // namespace
} // namespace glint
