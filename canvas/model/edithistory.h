#pragma once
// The edit road and the undo history of an edited image. The history keeps snapshots of the image
// (its pixels in its own depth with its 1-bit mask, or its layer list and current layer), read and
// put back on the image itself (TEditedImage). Which image that is, its owner answers (the
// document, or a canvas without one; TEditedSource); the views are told around each step through
// TEditView.
// What changes pixels, layers or images goes through a TEditRoad: one Edit(step, change) is one
// undo step, put back when the change throws.
#include "iconformats/undolist.h"
#include "platform/types.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

namespace glint {

class TBitmap;
class TEditRoad;
class TIconLayersList;
class TIconImage;

// The bitmaps a step may write, as the edited image holds them now.
struct TEditedBitmaps {
    TBitmap* Image = nullptr; // the image's own bitmap and mask (none in layer mode)
    TBitmap* Mask = nullptr;
    TIconLayersList* Layers = nullptr;
    int Layer = 0;             // the current layer
    TBitmap* Current = nullptr; // the current layer's bitmap in layer mode, else Image
};

// What an edit step does, as far as the canvas tells steps apart. The caption is only shown.
enum class TStepKind {
    Change,         // changes the current image or layer: every step not named below
    NewLayer,       // adds layers
    DuplicateLayer, // copies the current layer
    DeleteLayer,    // removes the current layer
    LayerProperties, // sets the current layer's name, opacity, shadow and visibility
};

// An edit step as its caller names it: by a caption alone, a change of the current image or layer;
// by another kind, with that kind's own caption.
struct TEditStep {
    TEditStep(QString caption) : Caption(std::move(caption)) {}
    TEditStep(TStepKind kind);
    QString Caption;
    TStepKind Kind = TStepKind::Change;
    // Writes in a floating selection that may have moved since the present state was recorded:
    // the step keeps the selection as recorded, before the move, so that its undo takes back
    // the move with the write-in, however the write-in came (a click, a tool, an undo).
    bool WritesInMoved = false;
};

// "Layer is hidden. Make it visible to modify."
extern QString SLayerIsHidden;

// The image a history records, over the image itself: its pixels and mask while it is edited, or
// in layer view its layer list, whose current layer the steps draw on.
struct TEditedImage {
    TIconImage* Image = nullptr;
    TIconLayersList* Layers = nullptr;

    // The bitmaps a step may write now.
    TEditedBitmaps Bitmaps() const;
    // The current layer's bitmap with layers (null when the list stands on none), else the
    // image's pixels; null when nothing is edited.
    TBitmap* Current() const;
    // The layer list's current layer; 0 without one.
    int CurrentLayer() const;
    // Read from the layer each time: an undo, a redo or a dialog may change it.
    bool LayerHidden() const;
    // Throws when a step of this kind may not change the bitmaps now.
    void CheckEditable(TStepKind kind) const;
    // Whole bitmaps read back from a snapshot take the place of the image's (null: kept).
    void PutBack(std::unique_ptr<TBitmap> image, std::unique_ptr<TBitmap> mask) const;
    // The layer list read back from a snapshot stands at this layer.
    void PutBackLayer(int index) const;
    // A step changed the image's own pixels (none in layer view): they are newer than its data.
    void PixelsChanged() const;
};

// Which image is edited and the layer list shown for it: the one place that holds it (the
// document; a canvas without one holds its own). A canvas asks it what it draws and binds another
// image through it.
class TEditedSource {
public:
    virtual TEditedImage Edited() const = 0;
    // The image and layer list edited from now on (either may be null).
    virtual void Bind(const TEditedImage& edited) = 0;

protected:
    ~TEditedSource() = default;
};

// What a canvas without a document draws: the image and layer list its SetIconImage and SetLayers
// bind. An image it lets go for another gives up its pixels, written into its data first, as an
// image the document's switch leaves does.
class TEditedHolder final : public TEditedSource {
public:
    TEditedImage Edited() const override { return held_; }
    void Bind(const TEditedImage& edited) override;
    // Another source takes over what is bound: nothing is let go.
    void HandOver() { held_ = {}; }

private:
    TEditedImage held_;
};

// What an edit history needs of the side that edits an image: which image that is now, and
// being told around each step so that the views follow.
class TEditView {
public:
    virtual TEditedImage Edited() const = 0;
    // The road the side's edits take from now on (null: its own, which records nothing); a
    // history built over the view hands itself.
    virtual void AttachRoad(TEditRoad* road) = 0;
    // A step changed the image's pixels: the views follow.
    virtual void StepDone() = 0;
    // Before an undo or redo: what floats over the image is written into it first.
    virtual void BeforeRestore() = 0;
    // Asked after a snapshot came back, before Restored: whether the view will read the image
    // afresh from its data (its size changed), so that what was kept of the present pixels is
    // made to stand alone first.
    virtual bool RereadsImage() const { return false; }
    // A snapshot came back: the view and what shows the image follow it.
    virtual void Restored() = 0;
    // An undo or redo was asked for, whether or not there was a step.
    virtual void AfterRestore() = 0;
    // A change not yet a step (a selection moved, not committed) that the document counts.
    virtual bool ChangePending() const = 0;
    virtual void PendingSaved() = 0;
    // The floating selection as it stands (empty: none floats), kept beside each snapshot taken
    // while it floats, and put back by an undo or redo to such a snapshot.
    virtual QByteArray FloatingState() const { return {}; }
    virtual void PutFloatingState(const QByteArray& state) { (void)state; }

protected:
    ~TEditView() = default;
};

// The one road by which tools and commands change the image: an undo step, change(),
// then the views follow (left out when imageChanged is false: the change brings them up to date
// itself). With an area (image pixels, edges included) the change writes only those pixels of the
// image (or of the layer drawn on), and the undo keeps only them.
class TEditRoad {
public:
    virtual void Edit(const TEditStep& step, const std::function<void()>& change, bool imageChanged = true,
                      const TRect* area = nullptr) = 0;

protected:
    ~TEditRoad() = default;
};

// The road of a canvas that keeps no history: the change is made, nothing is recorded.
class TPlainRoad final : public TEditRoad {
public:
    explicit TPlainRoad(TEditView& view) : view_(view) {}
    void Edit(const TEditStep& step, const std::function<void()>& change, bool imageChanged = true,
              const TRect* area = nullptr) override;

private:
    TEditView& view_;
};

// The snapshot history: a snapshot holds Image and Mask as bitmap files, or the layer list and
// the current layer, as the edited image holds them when it is taken, and beside them the
// floating selection then afloat (SaveSide).
//
// A step that changes only some pixels of Image and Mask, or of one layer (no size, depth or
// palette), keeps just the bytes of the rows that hold them: as they were before it, and once it is done as it left them,
// so that an undo and a redo each put back one band. A band is measured against the bitmaps it
// was taken from, so before the edited bitmaps are replaced by others (a reload, a switch of
// images) every band becomes a whole snapshot (MakeWhole).
class TIconUndoList : public TUndoList {
public:
    explicit TIconUndoList(TEditView& view) : view_(view) {}
    // Puts the newest snapshot back and forgets it (an edit step that failed half-way).
    void RevertLast();
    // The next snapshot may keep only the pixels of area (edges included, clipped to the image).
    void LimitNextTo(const TRect& area);
    // The newest step is done: its band keeps the rows as the step left them.
    void CloseRows();
    // Every band becomes a whole snapshot, measured from the present bitmaps.
    void MakeWhole();
    bool HoldsRows() const;
    // The newest step left this floating selection (empty: none floats after it).
    void FloatingLeft(QByteArray state) { floatingLeft_ = std::move(state); }
    // The floating selection is the one the present state was recorded with: an undo or redo
    // puts it back rather than writing it into the image first.
    bool FloatingRecorded() const;
    // The view followed an undo or redo (an 8-bit selection takes the image's palette): the
    // selection put back is recorded as the view holds it now.
    void FloatingFollowed();
    // Runs writeIn, which writes into the image a floating selection moved since the present
    // state was recorded (before an undo or redo): its step keeps beside it the selection as
    // recorded, before the move, so that its undo takes back the move and no more.
    void WriteInMoved(const std::function<void()>& writeIn);
    // The selections recorded belong to the image edited before: another one is bound.
    void ForgetFloating();

protected:
    // A band straight into the snapshot; a whole state through SaveState.
    void WriteState(QByteArray& bytes, int value1, int value2) override;
    void SaveState(TMemoryStream& stream, int value1, int value2) override;
    void RestoreState(TMemoryStream& stream) override;
    QByteArray SaveSide(bool presentKept) override;
    void RestoreSide(const QByteArray& side) override;

private:
    bool RowsFit(const TEditedBitmaps& now, int& top, int& rows) const;
    bool PreviousTakesRows(const TEditedBitmaps& now);

    TEditView& view_;
    bool limited_ = false;
    TRect area_{0, 0, -1, -1};
    QByteArray floatingLeft_;
    QByteArray floatingRestored_;
    // Set while WriteInMoved runs: the side of the step it takes.
    bool writingIn_ = false;
    QByteArray writeInSide_;
};

// Where each image's history waits while another one is edited (the document), found by
// the image itself, not by its place among the images.
class THistoryKeeper {
public:
    // The history kept for image: empty when it has none.
    virtual TUndoHistory& KeptHistory(const TIconImage& image) = 0;
    // The history of image is back in the canvas, or gone with the image.
    virtual void ForgetHistory(const TIconImage& image) = 0;

protected:
    ~THistoryKeeper() = default;
};

// The history of the edited image, and the edit road into it. While it lives the view's canvas
// takes its steps through it; each image's history waits with the keeper while another is edited.
class TEditHistory final : public TEditRoad {
public:
    // Records the edits of view from now on (attached to it); without a keeper the history keeps
    // them itself.
    explicit TEditHistory(TEditView& view, THistoryKeeper* keeper = nullptr);
    ~TEditHistory();
    TEditHistory(const TEditHistory&) = delete;
    TEditHistory& operator=(const TEditHistory&) = delete;

    // When change throws, the state before the step comes back (with any steps the change took),
    // the steps are forgotten and the exception passed on.
    void Edit(const TEditStep& step, const std::function<void()>& change, bool imageChanged = true,
              const TRect* area = nullptr) override;
    // A whole snapshot of the present state, before a change made outside Edit.
    void PushUndo(const TEditStep& step);
    void Undo();
    void Redo();
    bool CanUndo() const { return list_.CanUndo(); }
    bool CanRedo() const { return list_.CanRedo(); }
    // The steps between the present state and the one last saved (TUndoList::StepsFromSaved).
    int ChangeCount() const { return list_.StepsFromSaved(); }
    bool Modified() const;
    // The present state is the saved one.
    void ClearModified();
    TIconUndoList& List() { return list_; }
    const TIconUndoList& List() const { return list_; }
    // The canvas leaves image: its steps, made whole, wait with the keeper; the list is empty.
    void SetAside(const TIconImage& image);
    // The canvas takes image up: the steps kept for it come back.
    void TakeUp(const TIconImage& image);
    // The edited image changes from old to image (either may be null) by bind, the canvas's
    // binding: old's steps wait with the keeper and image's come back. What bind writes in (a
    // floating selection) lands in the emptied list, in neither history. The same image bound
    // again starts afresh.
    void Rebind(const TIconImage* old, const TIconImage* image, const std::function<void()>& bind);

private:
    class TOwnKeeper final : public THistoryKeeper {
    public:
        TUndoHistory& KeptHistory(const TIconImage& image) override;
        void ForgetHistory(const TIconImage& image) override;
        std::unordered_map<uint64_t, TUndoHistory> Kept;
    };

    void EditStep(const TEditStep& step, const std::function<void()>& change, bool imageChanged, const TRect* area);

    TEditView& view_;
    TIconUndoList list_;
    TOwnKeeper own_;
    THistoryKeeper& keeper_;
    // Edit steps running now: a write-in inside another step's change keeps that step's side.
    int editing_ = 0;
};

} // namespace glint
