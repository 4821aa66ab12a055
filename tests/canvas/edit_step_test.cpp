// Every change of the canvas is one edit step that puts everything back when the change fails
// half-way: the pixels, the history (steps the change took itself included) and the change count.
#include "canvas/model/pixelcanvas.h"

#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/exception.h"

#include <functional>

#include <gtest/gtest.h>

namespace glint {
namespace {

constexpr uint32_t Blue = 0xFF0000FFu, Red = 0xFFFF0000u;

struct Bound {
    TIcon icon;
    TPixelCanvas box;
    TEditHistory history{box};
    Bound()
    {
        TBitmap b;
        SetupBitmap32Filled(b, 16, 16, Blue);
        icon.Images().AddBitmap(b, nullptr, 0);
        box.SetIconImage(icon.Images().Get(0));
    }
    uint32_t At(int x, int y) { return GetPixel32(*box.CurrentImage(), x, y); }
    TIconImage& Image() { return *icon.Images().Get(0); }
};

// A selection of the top-left 4 x 4 pixels moved 8 pixels right, still floating, while a
// drawing tool is chosen: the operation takes selector mode first, which writes the selection
// as a step of its own.
void FloatMovedSelection(TPixelCanvas& box)
{
    box.SetMode(tmPencil);
    SetPixel32(*box.CurrentImage(), 0, 0, Red);
    box.Selection().SourceRect = {0, 0, 4, 4};
    box.Selection().LiftSelection();
    box.Selection().DestRect = {8, 0, 12, 4};
    box.Selection().FrameActive = true;
}

struct FailingStep {
    const char* name;
    std::function<void(TPixelCanvas&)> run;
};

class FailingEditStep : public testing::TestWithParam<FailingStep> {};

TEST_P(FailingEditStep, LeavesImageHistoryAndCountAsBefore)
{
    Bound b;
    FloatMovedSelection(b.box);
    const int steps = b.history.List().Count(), changes = b.history.ChangeCount();
    EXPECT_THROW(GetParam().run(b.box), Exception);
    EXPECT_EQ(b.history.List().Count(), steps);
    EXPECT_EQ(b.history.ChangeCount(), changes);
    EXPECT_EQ(b.At(0, 0), Red);
    EXPECT_EQ(b.At(8, 0), Blue);
    EXPECT_EQ(b.At(15, 15), Blue);
    // The document follows the canvas.
    TBitmap colour;
    b.Image().Render(nullptr, &colour, ColorNone, nullptr);
    EXPECT_EQ(GetPixel32(colour, 8, 0), Blue);
    EXPECT_EQ(GetPixel32(colour, 15, 15), Blue);
}

INSTANTIATE_TEST_SUITE_P(
    All, FailingEditStep,
    testing::Values(
        FailingStep{"Operation",
                    [](TPixelCanvas& box) {
                        box.Operate(QStringLiteral("Fails"), [](TBitmap& image, TBitmap*) {
                            SetPixel32(image, 15, 15, Red);
                            throw Exception(QStringLiteral("failed"));
                        });
                    }},
        FailingStep{"Edit", [](TPixelCanvas& box) {
                        box.Road().Edit(QStringLiteral("Fails"), [&] {
                            box.SetMode(tmSelector);
                            SetPixel32(*box.CurrentImage(), 15, 15, Red);
                            throw Exception(QStringLiteral("failed"));
                        });
                    }},
        // Steps that keep only their rows put those rows back.
        FailingStep{"Rows", [](TPixelCanvas& box) {
                        const TRect area{0, 14, 15, 15};
                        box.Road().Edit(QStringLiteral("Fails"), [&] {
                            SetPixel32(*box.CurrentImage(), 15, 15, Red);
                            throw Exception(QStringLiteral("failed"));
                        }, true, &area);
                    }},
        FailingStep{"RowsAfterTheSelection", [](TPixelCanvas& box) {
                        const TRect area{0, 15, 15, 15};
                        box.Road().Edit(QStringLiteral("Fails"), [&] {
                            box.SetMode(tmSelector);
                            SetPixel32(*box.CurrentImage(), 15, 15, Red);
                            throw Exception(QStringLiteral("failed"));
                        }, true, &area);
                    }}),
    [](const testing::TestParamInfo<FailingStep>& info) { return std::string(info.param.name); });

// The same operation when it works: two steps (the operation's, then the selection's written
// inside it), and an undo brings back the image as it was before the operation.
TEST(EditStep, OperationThatWritesTheSelectionFirst)
{
    Bound b;
    FloatMovedSelection(b.box);
    const int steps = b.history.List().Count();
    b.box.Operate(QStringLiteral("Mark"), [](TBitmap& image, TBitmap*) { SetPixel32(image, 15, 15, Red); });
    EXPECT_EQ(b.history.List().Count(), steps + 2);
    EXPECT_EQ(b.history.ChangeCount(), 2);
    EXPECT_EQ(b.At(8, 0), Red);
    EXPECT_EQ(b.At(15, 15), Red);
    b.history.Undo();
    EXPECT_EQ(b.At(15, 15), Blue);
    EXPECT_EQ(b.At(8, 0), Blue);
}

TEST(EditStep, EraseIsOneUndoableStep)
{
    Bound b;
    b.box.SetColorB(clBlack);
    const int steps = b.history.List().Count();
    b.box.Erase();
    EXPECT_EQ(b.history.List().Count(), steps + 1);
    EXPECT_EQ(b.At(3, 3), 0xFF000000u);
    b.history.Undo();
    EXPECT_EQ(b.At(3, 3), Blue);
}

} // namespace
} // namespace glint
