/*
 * Keeps an editor's project and links it to the canvas that edits it. Observe sets the canvas
 * pointer and the history together and StopObserving clears both, so undo and redo do nothing in
 * between. The modified state is gathered from the file's flag, the canvas history and the
 * histories of the images.
 */
#include "editors/model/uIcon_document.h"

#include "canvas/model/icobox.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/IconLibrary.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconproject.h"

namespace glint {

void TEditorLibraryLink::ItemSourceInfo(int index, int& indexInSource, QString& sourceName, QString& itemName)
{
    indexInSource = index;
    sourceName = LibraryFileName();
    itemName = LibraryItems().Name(index);
}

TIconDocument::TIconDocument(TDocumentKind kind) : kind_(kind)
{
    // The kind fixes the project's class for the document's whole life; AniProject relies on it
    // and yields null for icons and cursors.
    if (kind == TDocumentKind::Animation)
        project_ = std::make_unique<TAniProject>();
    else
        project_ = std::make_unique<TIconProject>();
}

TIconDocument::~TIconDocument()
{
    // An observed canvas must still be alive here, as the document takes itself off its observer
    // list.
    StopObserving();
}

TAdvancedIcon& TIconDocument::Icon()
{
    return project_->Icon();
}

TAniProject* TIconDocument::AniProject()
{
    return dynamic_cast<TAniProject*>(project_.get());
}

void TIconDocument::Observe(TibDrawBox& box)
{
    // Leaves the former canvas first, so the document observes one canvas at a time and its
    // history starts afresh.
    StopObserving();
    box_ = &box;
    history_ = std::make_unique<TEditHistory>(box);
    box.AddObserver(this);
}

void TIconDocument::StopObserving()
{
    if (!box_)
        return;
    box_->RemoveObserver(this);
    history_.reset();
    box_ = nullptr;
}

void TIconDocument::Edit(const TEditStep& step, const std::function<void()>& change, bool imageChanged,
                         const TRect* area)
{
    if (history_)
        history_->Edit(step, change, imageChanged, area);
    else
        change();
}

void TIconDocument::Undo()
{
    if (history_)
        history_->Undo();
}

void TIconDocument::Redo()
{
    if (history_)
        history_->Redo();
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
    // The images not in the canvas keep their histories, each knowing where its saved state is.
    for (const auto& image : project_->Icon().Images())
        if (image->UndoHistory().Modified())
            return true;
    return false;
}

void TIconDocument::ClearModified()
{
    file_.Modified = false;
    if (history_)
        history_->ClearModified();
    // Histories outside the canvas must be marked too, or Modified would still report their
    // images.
    for (const auto& image : project_->Icon().Images())
        image->UndoHistory().MarkSaved();
}

} // namespace glint
