/*
 * Creates the project type that matches the document kind and registers the document with one
 * canvas at a time, whose edits then leave as signals.
 */
#include "editors/uIcon_document.h"

#include "canvas/model/icobox.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconproject.h"

namespace glint {

TIconDocument::TIconDocument(TDocumentKind kind)
{
    if (kind == TDocumentKind::Animation)
        project_ = std::make_unique<TAniProject>();
    else
        project_ = std::make_unique<TIconProject>();
}

TIconDocument::~TIconDocument()
{
    // Uses the raw box pointer, so an observed box must still exist at this point.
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
    StopObserving();
    box_ = &box;
    box.AddObserver(this);
}

void TIconDocument::StopObserving()
{
    if (!box_)
        return;
    box_->RemoveObserver(this);
    box_ = nullptr;
}

} // namespace glint
