#pragma once
// The document of an icon, cursor or animation editor: the layered project (images, layers, hot
// spots, frame times), its file and whether it changed, the library item it edits, which image is
// current and edited (with its layer list in layer view) and whether its layers are shown, and the
// edit road with the undo history of the edited image. The canvas draws the image the document
// names; the canvas, the panes, the image and layer list and the palette panel follow it through
// its signals.
#include "canvas/model/edithistory.h"
#include "canvas/model/canvasobserver.h"
#include "appbase/model/documentfile.h"
#include "appbase/model/documentkind.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace glint {

class TIcon;
class TAniProject;
class TDocumentWindow;
class TIconList;
class TIconProject;
class TIconImage;
class TPixelCanvas;
class TPendingEdit;

// What an editor needs of the library window whose item it edits.
class TEditorLibraryLink {
public:
    virtual ~TEditorLibraryLink() = default;
    // The library's items and their names.
    virtual TIconList& LibraryItems() = 0;
    // The library's file (empty while unsaved) and its window's caption.
    virtual QString LibraryFileName() const = 0;
    virtual QString LibraryCaption() const = 0;
    // The file item index came from, its index inside that file and its name; a library that
    // records no sources names its own file and the item's place in it.
    virtual void ItemSourceInfo(int index, int& indexInSource, QString& sourceName, QString& itemName);
    // Throws while the library's window walks its items in a long operation (a scan, a save that
    // takes events meanwhile): an item written back then would change under it.
    virtual void CheckItemsFree() const {}
    // An item took over the editor's images: repaint the grid, mark the library modified.
    virtual void ItemWrittenBack() = 0;
    // The library's window, whose tab comes back when the editor closes.
    virtual TDocumentWindow* LibraryWindow() = 0;

    // Whether an editor ever took an item of the library: until one does, no open document is
    // looked at for the editors of its items.
    bool ItemsEverEdited() const { return itemsEverEdited_; }
    void ItemTakenByEditor() { itemsEverEdited_ = true; }

private:
    bool itemsEverEdited_ = false;
};

class TIconDocument : public QObject,
                      private TCanvasObserver,
                      private THistoryKeeper,
                      private TEditedSource,
                      private TEditView {
    Q_OBJECT
public:
    explicit TIconDocument(TDocumentKind kind);
    ~TIconDocument() override;
    TIconDocument(const TIconDocument&) = delete;
    TIconDocument& operator=(const TIconDocument&) = delete;

    TDocumentKind Kind() const { return kind_; }
    // The file read or written; the window's FileName, FileNameProposed and Modified name it.
    TDocumentFile& File() { return file_; }
    const TDocumentFile& File() const { return file_; }
    // Made by an image-strip import: Save asks for a name, recent entries get the suffix.
    bool Imported = false;
    // The library item edited here, if any, and its name there.
    TEditorLibraryLink* LibraryLink = nullptr;
    TIcon* LibraryItem = nullptr;
    QString LibraryItemName;
    bool EditsLibraryItem() const { return LibraryLink && LibraryItem; }

    TIconProject& Project() { return *project_; }
    const TIconProject& Project() const { return *project_; }
    TIcon& Icon();
    // The animation's project; none for icons and cursors.
    TAniProject* AniProject();
    // The same for a reader that takes the project, the icon or the edited image whole (save,
    // export, copy, test, properties, a drag, new frames, every frame converted or resized): the
    // pending edit is written in first (CompleteEdits). Reads for drawing and the lists use the
    // plain accessors, which leave a moving selection afloat.
    TIconProject& CompletedProject();
    TIcon& CompletedIcon();
    TAniProject* CompletedAniProject();
    TEditedImage Completed();

    // The image shown in the canvas; -1 before the first is shown (or to show one afresh).
    int CurrentIndex() const { return current_; }
    void SetCurrentIndex(int index) { current_ = index; }
    // Makes image index the current and edited one; the pending edit of the image shown so far is
    // written in first (CompleteEdits). The image the canvas edits already stays as
    // it is, with its history; after SetCurrentIndex(-1) it is read afresh and its history starts
    // anew. Each other image's history waits here while it is not edited.
    void ShowImage(int index);
    // The canvas edits no image.
    void ShowNoImage();
    // Every image was rewritten outside the histories (an animation's frames resized or
    // converted): no image's undo may bring back a state from before.
    void ForgetHistories();
    // The edited image was rewritten outside its pixels (its format converted): the canvas reads
    // it afresh, the steps of its history kept whole.
    void ReloadImage();
    // The list shows the current image's layers, which the canvas edits. Entering writes the
    // pending edit and the canvas's floating selection in and hands the canvas the layers of the
    // edited image (none edited: nothing changes); leaving writes the selection in, composes the
    // layers back into their image at the depth layer view began with (modified when that is not
    // 32 bits), forgets the image's kept history and hands the canvas the image, which stays
    // current wherever it moved. Either way the history starts afresh.
    bool LayerView() const { return layerView_; }
    void SetLayerView(bool on);
    // The depth the layers are composed into their image at: the image's own when layer view began.
    int LayerViewBits() const { return layerViewBits_; }
    // In layer view the canvas edits layer index of the list (clamped to the last; a negative index
    // keeps the current one); a selection floating over the layer left is written into it first.
    // True when the layer edited is hidden.
    bool ShowLayer(int index);

    // A change the observed canvas holds that is not in its image yet (its floating selection);
    // the canvas's owner sets it, null clears it.
    void SetPendingEdit(TPendingEdit* edit) { pending_ = edit; }
    // The pending edit is written in (an edit step) and, in layer view, the layers composed into
    // their image. The Completed accessors, the switch of image and the commands that add, move,
    // order or reverse images do it themselves.
    void CompleteEdits();
    // In layer view the layers composed into their image; a pending edit stays as it is.
    void ComposeLayerView();

    // ---- Changes of the project, each announced ----
    // Images added (at the end, or at index: an animation's frame time is made for it), removed
    // (with its history), moved, put in an order (order[i]: the old index of the image now at i)
    // or reversed (an animation's frames with their times). The current index follows its image.
    // Each but the delete writes the pending edit in first.
    void AddImage(std::unique_ptr<TIconImage> image);
    // An animation's new frame may come with the time of the frame it copies.
    void InsertImage(int index, std::unique_ptr<TIconImage> image, std::optional<int> frameTime = std::nullopt);
    void DeleteImage(int index);
    void MoveImage(int from, int to);
    void ApplyImageOrder(const std::vector<int>& order);
    void ReverseFrames();
    // The images were replaced or changed by the project's own routines (a file read, an icon
    // assigned, every frame converted or resized, an image's size or depth changed by a step).
    void ImagesReplaced() { Announce(kImages); }
    // An animation frame's time (jiffies).
    void SetFrameTime(int index, int time);
    // A command set the frame times through the project itself.
    void FrameTimesSet() { Announce(kFrameTimes); }
    // The hot spot of image.
    void SetHotSpot(TIconImage& image, int x, int y);

    // While a batch lives the announcements wait, and each kind is made once when the outermost
    // batch ends: a command that makes many changes refreshes the views once.
    class TBatch {
    public:
        explicit TBatch(TIconDocument& document) : document_(document), unwinding_(std::uncaught_exceptions())
        {
            ++document_.batch_;
        }
        // A view that fails while a change unwinds must not end the program.
        ~TBatch() noexcept(false) { document_.EndBatch(std::uncaught_exceptions() > unwinding_); }
        TBatch(const TBatch&) = delete;
        TBatch& operator=(const TBatch&) = delete;

    private:
        TIconDocument& document_;
        int unwinding_;
    };

    // The canvas that edits the current image tells the document of every edit step and hot-spot
    // move through these signals, once; its edits are recorded in the document's history from then
    // on (the canvas's tools take the same road), and it draws the image the document names as
    // edited (what it had bound comes over).
    void Observe(TPixelCanvas& box);
    void StopObserving();

    // One edit step of the current image (TEditRoad::Edit); without a canvas observed the change is
    // made and nothing recorded.
    void Edit(const TEditStep& step, const std::function<void()>& change, bool imageChanged = true,
              const TRect* area = nullptr);
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    // A change that is no undo step (a hot spot): the steps undone before it can no longer be redone.
    void DropRedo();
    // The history of the edited image; null while no canvas is observed.
    TEditHistory* History() const { return history_.get(); }
    // The image the canvas edits (null: none) and, in layer view, its layer list; the canvas's
    // SetIconImage and SetLayers bind them here.
    TEditedImage Edited() const override { return edited_; }
    // Whether any image's history stands away from the state last saved, the canvas holds a
    // change not yet a step, or a change that is no step was made (MarkModified).
    bool Modified() const;
    // A change that is no undo step (images added, removed or reordered, a hot spot moved).
    void MarkModified() { file_.Modified = true; }
    // The present state of every image is the saved one.
    void ClearModified();
    // The history image keeps while the canvas edits another one; null when it keeps none.
    const TUndoHistory* KeptHistoryOf(const TIconImage& image) const;
    // The history kept for image goes (the image is back in the canvas, or its steps may not come back).
    void ForgetHistory(const TIconImage& image) override;
    int KeptHistoryCount() const { return int(kept_.size()); }

Q_SIGNALS:
    // An edit step changed the current image's pixels, layers or size.
    void Changed();
    // The current image's hot spot moved.
    void HotSpotChanged();
    // Images were added, removed, moved or reordered.
    void ImagesChanged();
    // An animation's frame times changed.
    void FrameTimesChanged();
    // An edit step added, copied or removed layers of the current image.
    void LayersChanged();
    // The list switched between the images and the current image's layers.
    void LayerViewChanged();
    // An undo or redo was asked for (whether or not a step was there): the current image may
    // stand at another step, with other layers, size or palette. The one notice of it: no
    // Changed comes with it.
    void StepRestored();

private:
    enum : unsigned { kImages = 1, kFrameTimes = 2, kLayers = 4, kLayerView = 8, kHotSpot = 16 };
    void Announce(unsigned kinds);
    void EndBatch(bool unwinding);
    // The histories of images no longer in the project go.
    void DropLostHistories();
    void CurrentFollows(const TIconImage* shown);
    // One undo or redo of the history, announced once.
    void Restore(void (TEditHistory::*walk)());
    // The canvas edits image from now on (null: none), each image with its own history; the image
    // left gives up its pixels.
    void Switch(TIconImage* image);

    // An undo or redo is announced once, by StepRestored.
    void CanvasChanged() override
    {
        if (!restoring_)
            Q_EMIT Changed();
    }
    void CanvasHotSpotChanged() override { Announce(kHotSpot); }
    TUndoHistory& KeptHistory(const TIconImage& image) override;
    void Bind(const TEditedImage& edited) override { edited_ = edited; }
    // The history is the road the canvas's edits take.
    void AttachRoad(TEditRoad* road) override;
    void StepDone() override;
    void BeforeRestore() override;
    bool RereadsImage() const override;
    void Restored() override;
    void AfterRestore() override;
    bool ChangePending() const override;
    void PendingSaved() override;
    QByteArray FloatingState() const override;
    void PutFloatingState(const QByteArray& state) override;

    TDocumentKind kind_;
    TDocumentFile file_;
    std::unique_ptr<TIconProject> project_;
    TPixelCanvas* box_ = nullptr;
    TEditedImage edited_;
    std::unique_ptr<TEditHistory> history_;
    int current_ = -1;
    bool layerView_ = false;
    int layerViewBits_ = 32;
    TPendingEdit* pending_ = nullptr;
    // The histories of the images not in the canvas, by image serial.
    std::unordered_map<uint64_t, TUndoHistory> kept_;
    int batch_ = 0;
    unsigned waiting_ = 0;
    bool restoring_ = false;
};

} // namespace glint
