// The editor's document, without a widget: it hears the canvas's edit steps as signals, lets the
// canvas go when it goes first, and keeps the file state, the library link and one modified state.
#include "editors/model/iconeditor_document.h"

#include "canvas/model/pixelcanvas.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "support/GuiApp.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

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
    TPixelCanvas box;
    const TEditRoad* handed = nullptr;
    {
        TIconDocument document(TDocumentKind::Icon);
        AddBlankImage(document);
        document.Observe(box);
        handed = document.History();
        int changes = 0, hotSpots = 0;
        QObject::connect(&document, &TIconDocument::Changed, [&] { ++changes; });
        QObject::connect(&document, &TIconDocument::HotSpotChanged, [&] { ++hotSpots; });
        document.ShowImage(0);
        EXPECT_EQ(changes, 0) << "showing an image is no edit step";
        document.Edit(QStringLiteral("Pen"), [&] { box.Image()->ScanLine(0)[0] = 0xFF; });
        EXPECT_EQ(changes, 1);
        box.Road().Edit(QStringLiteral("Pen"), [&] { box.Image()->ScanLine(1)[0] = 0xFF; });
        EXPECT_EQ(changes, 2);
        box.Notify(&TCanvasObserver::CanvasHotSpotChanged);
        EXPECT_EQ(hotSpots, 1);
        EXPECT_EQ(changes, 2);
        document.ShowNoImage();
    }
    // An edit after the document went must not call into it.
    EXPECT_EQ(box.ObserverCount(), 0);
    EXPECT_NE(&box.Road(), handed);
}

// The document's road and the canvas's tools write into one history, which the document's undo
// and redo walk; a canvas left alone edits without one.
TEST(IconDocument, KeepsTheHistoryOfTheCanvasItObserves)
{
    test::EnsureGuiApp();
    TPixelCanvas box;
    {
        TIconDocument document(TDocumentKind::Icon);
        AddBlankImage(document);
        document.Observe(box);
        ASSERT_NE(document.History(), nullptr);
        EXPECT_EQ(&box.Road(), static_cast<TEditRoad*>(document.History()));
        document.ShowImage(0);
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
        document.ShowNoImage();
        // The image keeps its history aside, and the document still counts it.
        EXPECT_FALSE(document.History()->Modified());
        EXPECT_TRUE(document.Modified());
        document.ClearModified();
        EXPECT_FALSE(document.Modified());
    }
    TIcon icon;
    TBitmap colour(4, 4, pf24bit), mask(4, 4, pf1bit);
    icon.Images().AddBitmapKeepDepth(colour, &mask, 255);
    box.SetIconImage(icon.Images().Get(0));
    box.Road().Edit(QStringLiteral("Pen"), [&] { box.Image()->ScanLine(0)[0] = 0x5A; });
    EXPECT_EQ(box.Image()->ScanLine(0)[0], 0x5A);
    box.SetIconImage(nullptr);
}

// The image the document's switch leaves gives up its pixels, the edit written into its data; the
// floating selection over it is written in first.
TEST(IconDocument, TheImageLeftKeepsItsEditsInItsData)
{
    test::EnsureGuiApp();
    TPixelCanvas box;
    TIconDocument document(TDocumentKind::Icon);
    AddBlankImage(document);
    AddBlankImage(document);
    document.Observe(box);
    document.ShowImage(0);
    TIconImage& left = *document.Icon().Images().Get(0);
    document.Edit(QStringLiteral("Pen"), [&] { WriteColor(*box.Image(), 0, 0, 0x123456); });
    box.Selection().SelectAll();
    box.Selection().MoveSelection(1, 0);
    ASSERT_TRUE(box.Selection().FrameActive);
    document.ShowNoImage();
    EXPECT_FALSE(box.Selection().FrameActive);
    EXPECT_EQ(left.EditImage(), nullptr);
    EXPECT_FALSE(left.PixelsNewer());
    TBitmap colour;
    left.Render(nullptr, &colour, ColorNone, nullptr);
    EXPECT_EQ(ReadColor(colour, 1, 0) & 0xFFFFFF, 0x123456u) << "the selection moved right by one";
    document.ShowImage(1);
    document.Edit(QStringLiteral("Pen"), [&] { WriteColor(*box.Image(), 3, 3, 0x654321); });
    TIconImage& second = *document.Icon().Images().Get(1);
    document.ShowImage(0);
    EXPECT_EQ(second.EditImage(), nullptr);
    second.Render(nullptr, &colour, ColorNone, nullptr);
    EXPECT_EQ(ReadColor(colour, 3, 3) & 0xFFFFFF, 0x654321u);
    document.ShowNoImage();
}

// Undo never crosses a switch of the layer view, either way; the steps before it still count.
TEST(IconDocument, TheLayerViewSwitchStartsTheHistoryAfresh)
{
    test::EnsureGuiApp();
    TPixelCanvas box;
    TIconDocument document(TDocumentKind::Icon);
    AddBlankImage(document);
    document.Observe(box);
    document.ShowImage(0);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "entered" : "left");
        document.Edit(QStringLiteral("Pen"), [&] { box.Image()->ScanLine(0)[0] ^= 0xFF; });
        ASSERT_TRUE(document.CanUndo());
        document.SetLayerView(on);
        EXPECT_FALSE(document.CanUndo());
        EXPECT_FALSE(document.CanRedo());
        EXPECT_TRUE(document.Modified());
    }
    document.ShowNoImage();
}

// A moved selection stays afloat while the project is merely read (drawing, lists); the entry for
// readers of the whole project writes it in as one step, and only the canvas's registered one.
TEST(IconDocument, CompletesThePendingSelectionOnlyWhenAskedBeforeAWholeRead)
{
    test::EnsureGuiApp();
    for (const bool registered : {true, false}) {
        SCOPED_TRACE(registered ? "registered" : "not registered");
        TPixelCanvas box;
        TIconDocument document(TDocumentKind::Icon);
        AddBlankImage(document);
        document.Observe(box);
        if (registered)
            document.SetPendingEdit(&box.Selection());
        document.ShowImage(0);
        box.Selection().SelectAll();
        box.Selection().MoveSelection(1, 0);
        ASSERT_TRUE(box.Selection().FrameActive);
        (void)document.Icon().Images().Get(0)->GetBitsPerPixel();
        (void)document.Modified();
        EXPECT_TRUE(box.Selection().FrameActive) << "a read commits nothing";
        EXPECT_EQ(document.History()->List().Count(), 0);
        document.CompleteEdits();
        EXPECT_EQ(box.Selection().FrameActive, !registered);
        ASSERT_EQ(document.History()->List().Count(), registered ? 1 : 0);
        if (registered)
            EXPECT_EQ(document.History()->List().Caption(0), QStringLiteral("Area"));
        // The canvas's pending edit goes with the canvas: once the next canvas observed edits an
        // image, completing its edits leaves the first canvas's selection afloat.
        document.StopObserving();
        box.Selection().SelectAll();
        box.Selection().MoveSelection(1, 0);
        AddBlankImage(document);
        TPixelCanvas next;
        document.Observe(next);
        document.ShowImage(1);
        document.CompleteEdits();
        EXPECT_TRUE(box.Selection().FrameActive);
        document.ShowNoImage();
        document.StopObserving();
        box.SetIconImage(nullptr);
    }
}

// Whoever reads the document whole, or changes which images it holds, gets the moved selection
// written in without asking; the plain reads for drawing and the lists leave it afloat.
TEST(IconDocument, WholeReadsAndImageCommandsWriteThePendingSelectionIn)
{
    test::EnsureGuiApp();
    struct Case {
        const char* name;
        std::function<void(TIconDocument&)> read;
        bool completes;
    };
    const auto image = [] {
        TBitmap colour(4, 4, pf24bit), mask(4, 4, pf1bit);
        TIcon icon;
        icon.Images().AddBitmapKeepDepth(colour, &mask, 255);
        return icon.Images().Get(0)->CreateCopy();
    };
    const Case cases[] = {
        {"Project", [](TIconDocument& d) { (void)d.Project().Icon().Images().Count(); }, false},
        {"Icon", [](TIconDocument& d) { (void)d.Icon().Images().Get(0)->Entry(); }, false},
        {"AniProject", [](TIconDocument& d) { (void)d.AniProject(); }, false},
        {"Edited", [](TIconDocument& d) { (void)d.Edited().Image->Entry(); }, false},
        {"CompletedProject", [](TIconDocument& d) { (void)d.CompletedProject(); }, true},
        {"CompletedIcon", [](TIconDocument& d) { (void)d.CompletedIcon(); }, true},
        {"CompletedAniProject", [](TIconDocument& d) { (void)d.CompletedAniProject(); }, true},
        {"Completed", [](TIconDocument& d) { (void)d.Completed(); }, true},
        {"the same image shown again", [](TIconDocument& d) { d.ShowImage(0); }, true},
        {"another image shown", [](TIconDocument& d) { d.ShowImage(1); }, true},
        {"layer view entered", [](TIconDocument& d) { d.SetLayerView(true); }, true},
        {"an image added", [&](TIconDocument& d) { d.AddImage(image()); }, true},
        {"an image inserted", [&](TIconDocument& d) { d.InsertImage(0, image()); }, true},
        {"an image moved", [](TIconDocument& d) { d.MoveImage(1, 0); }, true},
        {"the images ordered", [](TIconDocument& d) { d.ApplyImageOrder({1, 0}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPixelCanvas box;
        TIconDocument document(TDocumentKind::Icon);
        AddBlankImage(document);
        AddBlankImage(document);
        document.Observe(box);
        document.SetPendingEdit(&box.Selection());
        document.ShowImage(0);
        box.Selection().SelectAll();
        box.Selection().MoveSelection(1, 0);
        ASSERT_TRUE(box.Selection().FrameActive);
        c.read(document);
        EXPECT_EQ(box.Selection().FrameActive, !c.completes);
        document.ShowNoImage();
        document.StopObserving();
        box.SetIconImage(nullptr);
    }
}

// One modified state: the histories' save points and the changes that are no steps, cleared
// together when the document is saved.
TEST(IconDocument, IsModifiedByAStepOrByAChangeThatIsNone_AndSavedAsAWhole)
{
    test::EnsureGuiApp();
    TPixelCanvas box;
    TIconDocument document(TDocumentKind::Cursor);
    AddBlankImage(document);
    AddBlankImage(document);
    document.Observe(box);
    document.ShowImage(0);
    EXPECT_FALSE(document.Modified());
    document.MarkModified(); // e.g. a hot spot moved
    EXPECT_TRUE(document.Modified());
    EXPECT_TRUE(document.File().Modified);
    document.ClearModified();
    EXPECT_FALSE(document.Modified());
    EXPECT_FALSE(document.File().Modified);
    // A step on one image, then the other shown: the first image's history still counts.
    document.Edit(QStringLiteral("Pen"), [&] { box.Image()->ScanLine(0)[0] ^= 0xFF; });
    document.ShowImage(1);
    EXPECT_TRUE(document.Modified());
    EXPECT_FALSE(document.File().Modified) << "a step is counted by its history, not by the flag";
    document.MarkModified();
    document.ClearModified();
    EXPECT_FALSE(document.Modified());
    document.ShowNoImage();
}

// Three images told apart by their widths (4, 5, 6), each with as many steps as its width minus
// three, the last one shown: the first two keep their histories with the document.
struct TThreeImages {
    TPixelCanvas box;
    std::unique_ptr<TIconDocument> document;

    explicit TThreeImages(TDocumentKind kind = TDocumentKind::Icon)
    {
        test::EnsureGuiApp();
        document = std::make_unique<TIconDocument>(kind);
        for (int width = 4; width <= 6; ++width)
            document->AddImage(Blank(width));
        document->Observe(box);
        for (int i = 0; i < 3; ++i) {
            Show(i);
            for (int step = 0; step <= i; ++step)
                document->Edit(QStringLiteral("Pen"), [&] { box.Image()->ScanLine(0)[0] ^= 0xFF; });
        }
        document->ClearModified();
    }
    ~TThreeImages() { document->ShowNoImage(); }

    static std::unique_ptr<TIconImage> Blank(int width)
    {
        TIconImageList made;
        TBitmap colour(width, 4, pf24bit), mask(width, 4, pf1bit);
        made.AddBitmapKeepDepth(colour, &mask, 255);
        return made.Get(0)->CreateCopy();
    }
    void Show(int index) { document->ShowImage(index); }
    // The widths of the images in their order.
    std::vector<int> Widths() const
    {
        std::vector<int> widths;
        for (const auto& image : document->Icon().Images())
            widths.push_back(image->GetWidth());
        return widths;
    }
    // How many steps each image's history holds, in the images' order (each shown in turn).
    std::vector<int> Steps()
    {
        std::vector<int> steps;
        for (int i = 0; i < document->Icon().Images().Count(); ++i) {
            Show(i);
            steps.push_back(document->History()->List().Count());
        }
        return steps;
    }
};

struct TImageChange {
    const char* Name;
    std::function<void(TIconDocument&)> Change;
    std::vector<int> Widths; // the widths after the change
    int Current;             // the current index after it (the image of width 6 stays current)
};

// Each image's steps stay with the image wherever sorting, moving, adding or deleting puts it;
// a deleted image's history goes with it, and an image added later starts with none.
TEST(IconDocument, HistoriesFollowTheirImages)
{
    const TImageChange cases[] = {
        {"reversed", [](TIconDocument& d) { d.ApplyImageOrder({2, 1, 0}); }, {6, 5, 4}, 0},
        {"sorted", [](TIconDocument& d) { d.ApplyImageOrder({1, 2, 0}); }, {5, 6, 4}, 1},
        {"moved", [](TIconDocument& d) { d.MoveImage(0, 2); }, {5, 6, 4}, 1},
        {"inserted", [](TIconDocument& d) { d.InsertImage(0, TThreeImages::Blank(7)); }, {7, 4, 5, 6}, 3},
        {"added", [](TIconDocument& d) { d.AddImage(TThreeImages::Blank(7)); }, {4, 5, 6, 7}, 2},
        {"first deleted", [](TIconDocument& d) { d.DeleteImage(0); }, {5, 6}, 1},
        {"middle deleted", [](TIconDocument& d) { d.DeleteImage(1); }, {4, 6}, 1},
    };
    for (const TImageChange& c : cases) {
        SCOPED_TRACE(c.Name);
        TThreeImages three;
        c.Change(*three.document);
        EXPECT_EQ(three.Widths(), c.Widths);
        EXPECT_EQ(three.document->CurrentIndex(), c.Current);
        std::vector<int> expected;
        for (const int width : c.Widths)
            expected.push_back(width <= 6 ? width - 3 : 0);
        EXPECT_EQ(three.Steps(), expected);
        // Only the images not shown keep a history aside, and none of a deleted image.
        EXPECT_EQ(three.document->KeptHistoryCount(), int(c.Widths.size()) - 1);
    }
}

// A deleted image's place taken by a new one: the newcomer gets no steps of the image it replaced.
TEST(IconDocument, ANewImageNeverInheritsADeletedOnesHistory)
{
    TThreeImages three;
    three.document->DeleteImage(1);
    three.document->InsertImage(1, TThreeImages::Blank(5));
    EXPECT_EQ(three.Widths(), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(three.Steps(), (std::vector<int>{1, 0, 3}));
}

// The document is modified exactly when some image stands away from its saved step, whether that
// image is in the canvas or waits aside, or when a change that is no step was made.
TEST(IconDocument, ModifiedIsEachHistorysSavePoint)
{
    TThreeImages three;
    TIconDocument& document = *three.document;
    EXPECT_FALSE(document.Modified());
    three.Show(1);
    document.Undo();
    three.Show(0);
    EXPECT_TRUE(document.Modified()) << "an image waiting aside stands one step before its save point";
    three.Show(1);
    document.Redo();
    three.Show(2);
    EXPECT_FALSE(document.Modified()) << "back at the save point";
    document.Undo();
    EXPECT_TRUE(document.Modified());
    document.ClearModified();
    EXPECT_FALSE(document.Modified());
    document.Redo();
    EXPECT_TRUE(document.Modified()) << "the save point moved to where the history stood";
    document.Undo();
    EXPECT_FALSE(document.Modified());
    // Deleting an image is a change that is no step.
    document.DeleteImage(0);
    EXPECT_TRUE(document.Modified());
}

struct TAnnounced {
    int Images = 0, FrameTimes = 0, Layers = 0, LayerView = 0, HotSpots = 0, Restored = 0, Changed = 0;
};

struct TAnnouncedChange {
    const char* Name;
    std::function<void(TThreeImages&)> Change;
    TAnnounced Expected;
};

// Every change of the project is announced once by its kind, an undo or redo by StepRestored
// alone (no Changed with it); a batch announces each kind once, when it ends.
TEST(IconDocument, AnnouncesEveryChangeOfTheProject)
{
    const TAnnouncedChange cases[] = {
        {"image added", [](TThreeImages& t) { t.document->AddImage(TThreeImages::Blank(7)); }, {.Images = 1}},
        {"image inserted", [](TThreeImages& t) { t.document->InsertImage(1, TThreeImages::Blank(7)); }, {.Images = 1}},
        {"frame inserted with its time", [](TThreeImages& t) { t.document->InsertImage(1, TThreeImages::Blank(7), 40); },
         {.Images = 1}},
        {"image deleted", [](TThreeImages& t) { t.document->DeleteImage(0); }, {.Images = 1}},
        {"image moved", [](TThreeImages& t) { t.document->MoveImage(0, 1); }, {.Images = 1}},
        {"images sorted", [](TThreeImages& t) { t.document->ApplyImageOrder({2, 0, 1}); }, {.Images = 1}},
        {"frames reversed", [](TThreeImages& t) { t.document->ReverseFrames(); }, {.Images = 1}},
        {"frame time", [](TThreeImages& t) { t.document->SetFrameTime(1, 30); }, {.FrameTimes = 1}},
        {"hot spot", [](TThreeImages& t) { t.document->SetHotSpot(*t.document->Icon().Images().Get(0), 2, 3); },
         {.HotSpots = 1}},
        {"hot spot by the canvas", [](TThreeImages& t) { t.box.Notify(&TCanvasObserver::CanvasHotSpotChanged); },
         {.HotSpots = 1}},
        {"layer view", [](TThreeImages& t) { t.document->SetLayerView(true); }, {.LayerView = 1}},
        {"layer view unchanged", [](TThreeImages& t) { t.document->SetLayerView(false); }, {}},
        {"layer step", [](TThreeImages& t) { t.document->Edit(TStepKind::NewLayer, [] {}, false); }, {.Layers = 1}},
        {"pixel step", [](TThreeImages& t) { t.document->Edit(QStringLiteral("Pen"), [] {}, false); }, {}},
        {"pixel step shown", [](TThreeImages& t) { t.document->Edit(QStringLiteral("Pen"), [] {}); }, {.Changed = 1}},
        {"undo and redo", [](TThreeImages& t) {
             t.document->Undo();
             t.document->Redo();
         }, {.Restored = 2}},
        {"a batch of changes", [](TThreeImages& t) {
             TIconDocument::TBatch batch(*t.document);
             {
                 TIconDocument::TBatch inner(*t.document);
                 t.document->AddImage(TThreeImages::Blank(7));
                 t.document->SetFrameTime(0, 20);
             }
             t.document->AddImage(TThreeImages::Blank(8));
             t.document->DeleteImage(0);
             t.document->SetFrameTime(1, 20);
         }, {.Images = 1, .FrameTimes = 1}},
    };
    for (const TAnnouncedChange& c : cases) {
        SCOPED_TRACE(c.Name);
        TThreeImages three(TDocumentKind::Animation);
        TAnnounced heard;
        TIconDocument* d = three.document.get();
        QObject::connect(d, &TIconDocument::ImagesChanged, [&] { ++heard.Images; });
        QObject::connect(d, &TIconDocument::FrameTimesChanged, [&] { ++heard.FrameTimes; });
        QObject::connect(d, &TIconDocument::LayersChanged, [&] { ++heard.Layers; });
        QObject::connect(d, &TIconDocument::LayerViewChanged, [&] { ++heard.LayerView; });
        QObject::connect(d, &TIconDocument::HotSpotChanged, [&] { ++heard.HotSpots; });
        QObject::connect(d, &TIconDocument::StepRestored, [&] { ++heard.Restored; });
        QObject::connect(d, &TIconDocument::Changed, [&] { ++heard.Changed; });
        c.Change(three);
        EXPECT_EQ(heard.Images, c.Expected.Images);
        EXPECT_EQ(heard.FrameTimes, c.Expected.FrameTimes);
        EXPECT_EQ(heard.Layers, c.Expected.Layers);
        EXPECT_EQ(heard.LayerView, c.Expected.LayerView);
        EXPECT_EQ(heard.HotSpots, c.Expected.HotSpots);
        EXPECT_EQ(heard.Restored, c.Expected.Restored);
        EXPECT_EQ(heard.Changed, c.Expected.Changed);
    }
}

// What the announcements change: the frame time and the hot spot are stored, reversing keeps the
// current frame current, and each counts as a change.
TEST(IconDocument, AnnouncedChangesAreMadeAndCounted)
{
    TThreeImages three(TDocumentKind::Animation);
    TIconDocument& document = *three.document;
    document.InsertImage(0, TThreeImages::Blank(7), 40);
    EXPECT_EQ(document.AniProject()->Rates.GetItem(0), 40);
    EXPECT_EQ(document.CurrentIndex(), 3) << "the frame shown stays current";
    document.DeleteImage(0);
    EXPECT_EQ(document.CurrentIndex(), 2);
    document.SetFrameTime(1, 30);
    EXPECT_EQ(document.AniProject()->Rates.GetItem(1), 30);
    EXPECT_TRUE(document.Modified());
    document.ClearModified();
    TIconImage& first = *document.Icon().Images().Get(0);
    document.SetHotSpot(first, 2, 3);
    EXPECT_EQ(first.HotSpotX, 2);
    EXPECT_EQ(first.HotSpotY, 3);
    EXPECT_TRUE(document.Modified());
    document.ReverseFrames();
    EXPECT_EQ(three.Widths(), (std::vector<int>{6, 5, 4}));
    EXPECT_EQ(document.AniProject()->Rates.GetItem(1), 30);
    EXPECT_EQ(document.CurrentIndex(), 0) << "the frame shown stays current";
}

class NamedLibrary : public TEditorLibraryLink {
public:
    TIconList& LibraryItems() override { return items; }
    QString LibraryFileName() const override { return QStringLiteral("/tmp/lib.icl"); }
    QString LibraryCaption() const override { return QStringLiteral("lib.icl"); }
    void ItemWrittenBack() override {}
    TDocumentWindow* LibraryWindow() override { return nullptr; }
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
    library.items.AddIcon(QStringLiteral("star"), std::make_unique<TIcon>());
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
