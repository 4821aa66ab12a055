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
        box.Edit(QStringLiteral("Pen"), [&] { box.Image()->ScanLine(0)[0] = 0xFF; });
        EXPECT_EQ(changes, 1);
        box.Edit(QStringLiteral("Pen"), [&] { box.Image()->ScanLine(1)[0] = 0xFF; });
        EXPECT_EQ(changes, 2);
        box.Notify(&TCanvasObserver::CanvasHotSpotChanged);
        EXPECT_EQ(hotSpots, 1);
        EXPECT_EQ(changes, 2);
        box.SetSubIcon(nullptr);
    }
    // An edit after the document went must not call into it.
    EXPECT_EQ(box.ObserverCount(), 0);
}

} // namespace
} // namespace glint
