/*
 * Holds an icon or animation project together with the undo history of the image being edited, and
 * ties both to the canvas that draws it. ShowImage leads through Switch to the history's Rebind,
 * while the histories of images outside the canvas wait in kept_ under their serials. Commands
 * that reorder images write the pending edit in, remember the shown image by pointer, change the
 * list, find the image again, then mark the document modified and announce. Announcements pass
 * through one function that holds them back while a batch is open. Edits are recorded only between
 * Observe and StopObserving; otherwise they are just made.
 */
#include "editors/model/iconeditor_document.h"

#include "canvas/model/pixelcanvas.h"
#include "canvas/model/pendingedit.h"
#include "editors/model/iconeditor_layers_model.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"

#include <algorithm>

namespace glint {

void TEditorLibraryLink::ItemSourceInfo(int index, int& indexInSource, QString& sourceName, QString& itemName)
{
    indexInSource = index;
    sourceName = LibraryFileName();
    itemName = LibraryItems().Name(index);
}

TIconDocument::TIconDocument(TDocumentKind kind) : kind_(kind)
{
    // The project's class is settled here once; AniProject finds it out by dynamic_cast and so
    // gives null for an icon or cursor.
    if (kind == TDocumentKind::Animation)
        project_ = std::make_unique<TAniProject>();
    else
        project_ = std::make_unique<TIconProject>();
}

TIconDocument::~TIconDocument()
{
    // The canvas holds pointers to this document as its source and observer, so they must be taken
    // back before the members go. The canvas therefore has to outlive the document, or
    // StopObserving must be called earlier.
    StopObserving();
}

TIcon& TIconDocument::Icon()
{
    return project_->Icon();
}

TAniProject* TIconDocument::AniProject()
{
    return dynamic_cast<TAniProject*>(project_.get());
}

TIconProject& TIconDocument::CompletedProject()
{
    CompleteEdits();
    return *project_;
}

TIcon& TIconDocument::CompletedIcon()
{
    return CompletedProject().Icon();
}

TAniProject* TIconDocument::CompletedAniProject()
{
    CompleteEdits();
    return AniProject();
}

TEditedImage TIconDocument::Completed()
{
    CompleteEdits();
    return edited_;
}

void TIconDocument::Observe(TPixelCanvas& box)
{
    StopObserving();
    // box_ is set before the history is made, because the view calls the history makes on this
    // document are passed on through it.
    box_ = &box;
    box.SetSource(static_cast<TEditedSource*>(this));
    history_ = std::make_unique<TEditHistory>(static_cast<TEditView&>(*this), static_cast<THistoryKeeper*>(this));
    box.AddObserver(this);
}

void TIconDocument::StopObserving()
{
    // Doing nothing without a canvas lets the destructor and Observe call this at any time.
    if (!box_)
        return;
    box_->RemoveObserver(this);
    // The history goes while box_ is still set, so a call it makes on its view while ending can
    // still reach the canvas. The kept histories of the other images stay.
    history_.reset();
    // The canvas keeps what it draws in its own holder.
    box_->SetSource(nullptr);
    edited_ = {};
    box_ = nullptr;
    // What was pending was the canvas's.
    pending_ = nullptr;
}

void TIconDocument::AttachRoad(TEditRoad* road)
{
    if (box_)
        box_->SetRoad(road);
}

// This and the forwarders down to PutFloatingState use box_ unchecked: they serve the history,
// which exists only while a canvas is observed.
void TIconDocument::StepDone()
{
    box_->EditView().StepDone();
}

void TIconDocument::BeforeRestore()
{
    box_->EditView().BeforeRestore();
}

bool TIconDocument::RereadsImage() const
{
    return box_->EditView().RereadsImage();
}

void TIconDocument::Restored()
{
    box_->EditView().Restored();
}

void TIconDocument::AfterRestore()
{
    box_->EditView().AfterRestore();
}

bool TIconDocument::ChangePending() const
{
    return box_->EditView().ChangePending();
}

void TIconDocument::PendingSaved()
{
    box_->EditView().PendingSaved();
}

QByteArray TIconDocument::FloatingState() const
{
    return box_->EditView().FloatingState();
}

void TIconDocument::PutFloatingState(const QByteArray& state)
{
    box_->EditView().PutFloatingState(state);
}

void TIconDocument::CompleteEdits()
{
    if (!edited_.Image)
        return;
    // The pending edit goes in before the layers are composed; the other way round the composed
    // image would lack it.
    if (pending_)
        pending_->CommitPending();
    ComposeLayerView();
}

void TIconDocument::ComposeLayerView()
{
    // Only the image in layer view: other images keep what they hold (their layer lists may be
    // older than edits made to them since).
    if (layerView_ && edited_.Image && edited_.Layers)
        ComposeLayersInto(*edited_.Layers, *edited_.Image, layerViewBits_);
}

void TIconDocument::Edit(const TEditStep& step, const std::function<void()>& change, bool imageChanged,
                         const TRect* area)
{
    if (history_)
        history_->Edit(step, change, imageChanged, area);
    else
        change();
    // Steps of another kind than Change touch the layer list. The notice follows the change, so it
    // is not sent when the change throws.
    if (step.Kind != TStepKind::Change)
        Announce(kLayers);
}

void TIconDocument::Undo()
{
    Restore(&TEditHistory::Undo);
}

void TIconDocument::Redo()
{
    Restore(&TEditHistory::Redo);
}

// Undo and Redo differ only in the member function passed as walk. While it runs, restoring_ mutes
// Changed, and StepRestored goes out afterwards, but not when the walk throws.
void TIconDocument::Restore(void (TEditHistory::*walk)())
{
    if (history_) {
        restoring_ = true;
        try {
            (history_.get()->*walk)();
        } catch (...) {
            // Left at true, the flag would silence Changed for later edits too.
            restoring_ = false;
            throw;
        }
        restoring_ = false;
    }
    Q_EMIT StepRestored();
}

bool TIconDocument::CanUndo() const
{
    return history_ && history_->CanUndo();
}

bool TIconDocument::CanRedo() const
{
    return history_ && history_->CanRedo();
}

void TIconDocument::DropRedo()
{
    if (history_)
        history_->List().DropRedo();
}

bool TIconDocument::Modified() const
{
    if (file_.Modified)
        return true;
    if (history_ && history_->Modified())
        return true;
    // The images not in the canvas keep their histories here, each knowing where its saved state is.
    for (const auto& image : project_->Icon().Images()) {
        // The walk goes over the project's images and not over kept_, so a history whose image is
        // gone does not count.
        const TUndoHistory* kept = KeptHistoryOf(*image);
        if (kept && kept->Modified())
            return true;
    }
    return false;
}

void TIconDocument::ClearModified()
{
    file_.Modified = false;
    if (history_)
        history_->ClearModified();
    for (auto& entry : kept_)
        entry.second.MarkSaved();
}

const TUndoHistory* TIconDocument::KeptHistoryOf(const TIconImage& image) const
{
    // A lookup with find adds no entry, so asking about an image leaves the map alone; KeptHistory
    // below creates an empty history when there is none.
    const auto found = kept_.find(image.Serial());
    return found == kept_.end() ? nullptr : &found->second;
}

TUndoHistory& TIconDocument::KeptHistory(const TIconImage& image)
{
    return kept_[image.Serial()];
}

void TIconDocument::ForgetHistory(const TIconImage& image)
{
    kept_.erase(image.Serial());
}

void TIconDocument::DropLostHistories()
{
    if (kept_.empty())
        return;
    // The survivors are moved into a new map and the rest die with the old one. Pointers obtained
    // from KeptHistoryOf are no longer valid after this.
    std::unordered_map<uint64_t, TUndoHistory> kept;
    for (const auto& image : project_->Icon().Images()) {
        const auto found = kept_.find(image->Serial());
        if (found != kept_.end())
            kept.emplace(found->first, std::move(found->second));
    }
    kept_.swap(kept);
}

// ---- Changes of the project ----

void TIconDocument::Announce(unsigned kinds)
{
    // The kinds are bits, so repeats merge: two image changes and a layer-view switch wait as 1 |
    // 1 | 8 = 9 and give one signal of each kind.
    if (batch_ > 0) {
        waiting_ |= kinds;
        return;
    }
    if (kinds & kImages) {
        // Histories of removed images go before the signal, so its receivers already find the map
        // cleared of them.
        DropLostHistories();
        Q_EMIT ImagesChanged();
    }
    if (kinds & kFrameTimes)
        Q_EMIT FrameTimesChanged();
    if (kinds & kLayers)
        Q_EMIT LayersChanged();
    if (kinds & kLayerView)
        Q_EMIT LayerViewChanged();
    if (kinds & kHotSpot)
        Q_EMIT HotSpotChanged();
}

void TIconDocument::EndBatch(bool unwinding)
{
    if (--batch_ > 0 || !waiting_)
        return;
    const unsigned kinds = waiting_;
    // Cleared before announcing: a receiver may open a batch of its own, and at its end the old
    // kinds would be announced again.
    waiting_ = 0;
    if (!unwinding) {
        Announce(kinds);
        return;
    }
    // What was changed before the failure is still shown; the failure itself is what is reported.
    try {
        Announce(kinds);
    } catch (...) {
    }
}

// The image is found by pointer because its index may have shifted. When it is null or no longer
// in the list, current_ stays as it is.
void TIconDocument::CurrentFollows(const TIconImage* shown)
{
    if (!shown)
        return;
    const TIconImageList& images = project_->Icon().Images();
    for (int i = 0; i < images.Count(); ++i)
        if (images.Get(i) == shown)
            current_ = i;
}

namespace {

const TIconImage* ImageAt(const TIconImageList& images, int index)
{
    // An index of -1 or past the end gives null, which CurrentFollows takes as nothing to follow.
    return index >= 0 && index < images.Count() ? images.Get(index) : nullptr;
}

} // namespace

void TIconDocument::ShowImage(int index)
{
    TIconImageList& images = project_->Icon().Images();
    if (index < 0 || index >= images.Count())
        return;
    // After SetCurrentIndex(-1) this is skipped, so nothing pending is written into an image about
    // to be read afresh.
    if (current_ >= 0)
        CompleteEdits();
    TIconImage* image = images.Get(index);
    // Noted before current_ is overwritten; it forces the switch even when the canvas already
    // edits this very image.
    const bool afresh = current_ < 0;
    current_ = index;
    if (image == edited_.Image && !afresh)
        return;
    Switch(image);
}

void TIconDocument::ShowNoImage()
{
    current_ = -1;
    Switch(nullptr);
}

void TIconDocument::Switch(TIconImage* image)
{
    // The pointer is taken now because binding the new image to the canvas replaces edited_.
    TIconImage* const old = edited_.Image;
    if (!box_) {
        edited_.Image = image;
        return;
    }
    history_->Rebind(old, image, [&] {
        // What floats over the image left is written into it; the step lands in neither history.
        box_->Selection().CommitSelection();
        // The pixels are released after the selection was written into them, and kept when the
        // same image is merely read again.
        if (old && old != image)
            old->ReleasePixels();
        box_->SetIconImage(image);
    });
}

void TIconDocument::ReloadImage()
{
    // The bands fit the pixels about to be replaced; without an image there are none to fit.
    if (history_ && edited_.Image)
        history_->List().MakeWhole();
    if (box_)
        box_->ReloadIconImage();
}

void TIconDocument::ForgetHistories()
{
    kept_.clear();
    if (history_)
        history_->List().Clear();
    // With the histories gone none of them can report a change any more, so the document itself is
    // marked.
    MarkModified();
}

void TIconDocument::SetLayerView(bool on)
{
    if (on == layerView_)
        return;
    TIconImage* const image = edited_.Image;
    // Entering needs an edited image and a current index; leaving goes on without them.
    if (on && (!image || current_ < 0))
        return;
    // The views follow the switch once it is whole.
    TBatch batch(*this);
    if (on) {
        // layerView_ is still false here, so this writes the pending edit in without composing any
        // layers.
        CompleteEdits();
    } else if (box_) {
        // What floats is written into the layer it floats over, a step of the history that goes.
        box_->Selection().CommitSelection();
    }
    // Undo never crosses the switch; what was changed before it still counts.
    if (history_)
        history_->List().Clear();
    layerView_ = on;
    if (on)
        layerViewBits_ = image->GetBitsPerPixel();
    // The batch above holds this back until the function ends, so the views see the canvas already
    // handed over, on the early returns as well.
    Announce(kLayerView);
    if (!box_)
        return;
    if (on) {
        // The canvas is handed the layers with nothing afloat.
        box_->Selection().CommitSelection();
        EnterLayerView(*project_, current_, *box_);
        return;
    }
    // The image may have moved (sorting); its layers go back into it wherever it is.
    const TIconImageList& images = project_->Icon().Images();
    int row = -1;
    for (int i = 0; i < images.Count(); ++i)
        if (images.Get(i) == image)
            row = i;
    if (image) {
        // No stored history comes back with the image.
        ForgetHistory(*image);
        // The image was rebuilt from its layers, and the history that could have told of the
        // change is gone, so the document is marked instead.
        if (LeaveLayerView(*box_, layerViewBits_))
            MarkModified();
    }
    // An image that is no longer in the list leaves current_ alone.
    if (row >= 0)
        current_ = row;
}

bool TIconDocument::ShowLayer(int index)
{
    if (!box_)
        return false;
    const TIconLayersList* layers = edited_.Layers;
    // The selection is written in when the clamped index names a layer. With 3 layers, index 5
    // becomes 2 and commits; -1 stays negative and the selection keeps floating, as with an empty
    // list.
    if (layers && index != layers->Current() && std::min(index, layers->Count() - 1) >= 0)
        box_->Selection().CommitSelection();
    return box_->SetCurrentLayer(index);
}

void TIconDocument::AddImage(std::unique_ptr<TIconImage> image)
{
    CompleteEdits();
    // The image goes to the end, so the current index needs no correction.
    project_->AddImage(std::move(image));
    MarkModified();
    Announce(kImages);
}

void TIconDocument::InsertImage(int index, std::unique_ptr<TIconImage> image, std::optional<int> frameTime)
{
    CompleteEdits();
    const TIconImage* shown = ImageAt(project_->Icon().Images(), current_);
    project_->InsertImage(index, std::move(image));
    // The time is set after the insertion, which makes the frame's entry, and the index is held to
    // the last entry. Other projects ignore frameTime.
    if (TAniProject* ani = AniProject(); ani && frameTime)
        ani->Rates.SetItem(std::min(index, ani->Rates.Count() - 1), *frameTime);
    // With image 2 current, an insertion at 1 moves it to 3.
    CurrentFollows(shown);
    MarkModified();
    Announce(kImages);
}

void TIconDocument::DeleteImage(int index)
{
    TIconImageList& images = project_->Icon().Images();
    const TIconImage* gone = ImageAt(images, index);
    if (!gone)
        return;
    const TIconImage* shown = current_ == index ? nullptr : ImageAt(images, current_);
    // The history is looked up by the image's serial, so it must go before the image is destroyed.
    ForgetHistory(*gone);
    project_->DeleteImage(index);
    // When the current image itself was deleted, the index stays and names its successor. Past the
    // end it steps back: deleting index 2 of 3 gives 1, and deleting the sole image gives -1.
    if (shown)
        CurrentFollows(shown);
    else if (current_ >= images.Count())
        current_ = images.Count() - 1;
    MarkModified();
    Announce(kImages);
}

void TIconDocument::MoveImage(int from, int to)
{
    CompleteEdits();
    const TIconImage* shown = ImageAt(project_->Icon().Images(), current_);
    project_->MoveImage(from, to); // an animation's frame time moves along
    CurrentFollows(shown);
    MarkModified();
    Announce(kImages);
}

void TIconDocument::ApplyImageOrder(const std::vector<int>& order)
{
    CompleteEdits();
    TIconImageList& images = project_->Icon().Images();
    // Only the length is checked. The order must name each old index once, since its image is
    // moved out of the holding list.
    if (order.size() != size_t(images.Count()))
        return;
    const TIconImage* shown = ImageAt(images, current_);
    project_->SaveImageOrder();
    std::vector<std::unique_ptr<TIconImage>> old;
    // Taking from the front keeps old[i] the image that stood at i, and the vector owns the images
    // meanwhile. Order {2, 0, 1} turns A, B, C into C, A, B.
    while (images.Count() > 0)
        old.push_back(images.DeleteAt(0, false));
    for (const int i : order)
        images.Add(std::move(old[size_t(i)]));
    project_->ApplyImageOrder();
    CurrentFollows(shown);
    MarkModified();
    Announce(kImages);
}

void TIconDocument::ReverseFrames()
{
    TAniProject* ani = AniProject();
    if (!ani)
        return;
    CompleteEdits();
    const TIconImage* shown = ImageAt(project_->Icon().Images(), current_);
    ani->ReverseFrames();
    // Of 5 frames, current frame 1 becomes frame 3.
    CurrentFollows(shown);
    MarkModified();
    Announce(kImages);
}

void TIconDocument::SetFrameTime(int index, int time)
{
    TAniProject* ani = AniProject();
    if (!ani)
        return;
    // The rates are ensured first, so that there is an entry to set.
    ani->EnsureRates();
    ani->Rates.SetItem(index, time);
    MarkModified();
    Announce(kFrameTimes);
}

void TIconDocument::SetHotSpot(TIconImage& image, int x, int y)
{
    // Hot spots are kept in 16 bits, so x and y must lie between -32768 and 32767 to arrive
    // unchanged.
    image.HotSpotX = int16_t(x);
    image.HotSpotY = int16_t(y);
    MarkModified();
    Announce(kHotSpot);
}

} // namespace glint
