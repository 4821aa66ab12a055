// The editor's document hears the canvas's edit steps as signals, and lets the canvas go when it
// goes first.
#include "editors/uIcon_document.h"

#include "canvas/model/icobox.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/iconproject.h"
#include "platform/TBitmap.h"
#include "support/GuiApp.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

void AddBlankImage(TIconDocument& document)
{
    TBitmap colour(4, 4, pf24bit), mask(4, 4, pf1bit);
    document.Icon().Images().AddBitmapKeepDepth(colour, &mask, 255);
}

TEST(IconDocument, AnnouncesEachEditStepOnce_AndEmptiesTheCanvasHooksWhenItGoes)
{
    test::EnsureGuiApp();
    TibDrawBox box;
    {
        TIconDocument document(TDocumentKind::Icon);
        AddBlankImage(document);
        document.Observe(box);
        int changes = 0, hotSpots = 0;
        QObject::connect(&document, &TIconDocument::Changed, [&] { ++changes; });
        QObject::connect(&document, &TIconDocument::HotSpotChanged, [&] { ++hotSpots; });
        box.SetSubIcon(document.Icon().Images().Get(0));
        EXPECT_EQ(changes, 0) << "showing an image is no edit step";
        document.Edit(QStringLiteral("Pen"), [&] { box.Image()->ScanLine(0)[0] = 0xFF; });
        EXPECT_EQ(changes, 1);
        box.Road().Edit(QStringLiteral("Pen"), [&] { box.Image()->ScanLine(1)[0] = 0xFF; });
        EXPECT_EQ(changes, 2);
        box.Notify(&TCanvasObserver::CanvasHotSpotChanged);
        EXPECT_EQ(hotSpots, 1);
        EXPECT_EQ(changes, 2);
        box.SetSubIcon(nullptr);
    }
    // An edit after the document went must not call into it.
    EXPECT_EQ(box.ObserverCount(), 0);
    EXPECT_EQ(box.History(), nullptr);
}

// The document's road and the canvas's tools write into one history, which the document's undo
// and redo walk; a canvas left alone edits without one.
TEST(IconDocument, KeepsTheHistoryOfTheCanvasItObserves)
{
    test::EnsureGuiApp();
    TibDrawBox box;
    {
        TIconDocument document(TDocumentKind::Icon);
        AddBlankImage(document);
        document.Observe(box);
        ASSERT_NE(document.History(), nullptr);
        EXPECT_EQ(box.History(), document.History());
        box.SetSubIcon(document.Icon().Images().Get(0));
        const uint8_t before = box.Image()->ScanLine(2)[0];
        EXPECT_FALSE(document.Modified());
        document.Edit(QStringLiteral("Pen"), [&] { box.Image()->ScanLine(2)[0] = uint8_t(before ^ 0xFF); });
        box.Road().Edit(QStringLiteral("Spray"), [&] { box.Image()->ScanLine(3)[0] ^= 0xFF; });
        ASSERT_EQ(document.History()->List().Count(), 2);
        EXPECT_EQ(document.History()->List().Caption(1), QStringLiteral("Spray"));
        EXPECT_TRUE(document.Modified());
        EXPECT_TRUE(document.CanUndo());
        document.Undo();
        document.Undo();
        EXPECT_EQ(box.Image()->ScanLine(2)[0], before);
        EXPECT_FALSE(document.Modified());
        EXPECT_TRUE(document.CanRedo());
        document.Redo();
        EXPECT_EQ(box.Image()->ScanLine(2)[0], uint8_t(before ^ 0xFF));
        document.ClearModified();
        EXPECT_FALSE(document.Modified());
        // A hot spot is no step, but what was undone can no longer be redone after it.
        document.DropRedo();
        EXPECT_FALSE(document.CanRedo());
        document.Edit(QStringLiteral("Pen"), [&] { box.Image()->ScanLine(1)[1] ^= 0xFF; });
        box.SetSubIcon(nullptr);
        // The image keeps its history aside, and the document still counts it.
        EXPECT_FALSE(document.History()->Modified());
        EXPECT_TRUE(document.Modified());
        document.ClearModified();
        EXPECT_FALSE(document.Modified());
    }
    TAdvancedIcon icon;
    TBitmap colour(4, 4, pf24bit), mask(4, 4, pf1bit);
    icon.Images().AddBitmapKeepDepth(colour, &mask, 255);
    box.SetSubIcon(icon.Images().Get(0));
    box.Road().Edit(QStringLiteral("Pen"), [&] { box.Image()->ScanLine(0)[0] = 0x5A; });
    EXPECT_EQ(box.Image()->ScanLine(0)[0], 0x5A);
    box.SetSubIcon(nullptr);
}

} // namespace
} // namespace glint
