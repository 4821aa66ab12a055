// The editor's document, without a widget: it hears the canvas's edit steps as signals, lets the
// canvas go when it goes first, and keeps the file state, the library link and one modified state.
#include "editors/model/uIcon_document.h"

#include "canvas/model/icobox.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/IconLibrary.h"
#include "iconformats/aniproject.h"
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

// One modified state: the histories' save points and the changes that are no steps, cleared
// together when the document is saved.
TEST(IconDocument, IsModifiedByAStepOrByAChangeThatIsNone_AndSavedAsAWhole)
{
    test::EnsureGuiApp();
    TibDrawBox box;
    TIconDocument document(TDocumentKind::Cursor);
    AddBlankImage(document);
    AddBlankImage(document);
    document.Observe(box);
    box.SetSubIcon(document.Icon().Images().Get(0));
    EXPECT_FALSE(document.Modified());
    document.MarkModified(); // e.g. a hot spot moved
    EXPECT_TRUE(document.Modified());
    EXPECT_TRUE(document.File().Modified);
    document.ClearModified();
    EXPECT_FALSE(document.Modified());
    EXPECT_FALSE(document.File().Modified);
    // A step on one image, then the other shown: the first image's history still counts.
    document.Edit(QStringLiteral("Pen"), [&] { box.Image()->ScanLine(0)[0] ^= 0xFF; });
    box.SetSubIcon(document.Icon().Images().Get(1));
    EXPECT_TRUE(document.Modified());
    EXPECT_FALSE(document.File().Modified) << "a step is counted by its history, not by the flag";
    document.MarkModified();
    document.ClearModified();
    EXPECT_FALSE(document.Modified());
    box.SetSubIcon(nullptr);
}

class NamedLibrary : public TEditorLibraryLink {
public:
    TIconList& LibraryItems() override { return items; }
    QString LibraryFileName() const override { return QStringLiteral("/tmp/lib.icl"); }
    QString LibraryCaption() const override { return QStringLiteral("lib.icl"); }
    void ItemWrittenBack() override {}
    TfmChildAbstract* LibraryWindow() override { return nullptr; }
    TIconList items;
};

// What ties the document to its file and to a library's item is the document's, of every kind.
TEST(IconDocument, KeepsItsKindFileAndLibraryItem)
{
    for (const TDocumentKind kind : {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation}) {
        TIconDocument document(kind);
        EXPECT_EQ(document.Kind(), kind);
        EXPECT_EQ(document.AniProject() != nullptr, kind == TDocumentKind::Animation);
        EXPECT_TRUE(document.File().FileName.isEmpty());
        EXPECT_FALSE(document.File().FileNameProposed);
        EXPECT_FALSE(document.Imported);
        EXPECT_EQ(document.CurrentIndex(), -1);
        EXPECT_FALSE(document.LayerView());
        EXPECT_FALSE(document.EditsLibraryItem());
    }
    TIconDocument document(TDocumentKind::Icon);
    NamedLibrary library;
    library.items.AddIcon(QStringLiteral("star"), std::make_unique<TAdvancedIcon>());
    document.LibraryLink = &library;
    EXPECT_FALSE(document.EditsLibraryItem()) << "a link without its item edits nothing";
    document.LibraryItem = library.items.GetIcon(0);
    EXPECT_TRUE(document.EditsLibraryItem());
    // A library that records no sources names its own file and the item's place in it.
    int index = -1;
    QString source, name;
    library.ItemSourceInfo(0, index, source, name);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(source, QStringLiteral("/tmp/lib.icl"));
    EXPECT_EQ(name, QStringLiteral("star"));
}

} // namespace
} // namespace glint
