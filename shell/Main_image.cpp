// The states of the image, frame and cursor commands, which the editors register as entries:
// enabled by the active editor's image list, never beyond what the editor registers.
#include "shell/Main.h"

#include "shell/Childwin.h"

#include "ui_fmMain.h"

#include <QAction>


namespace glint {

namespace {

// Null stands for both no document and a document that is not an editor, so callers need test only
// one pointer before asking about images.
TEditorImages* ImagesOf(TfmChildAbstract* child)
{
    return child && IsEditorKind(child->Kind()) ? child->EditorImages() : nullptr;
}

// Whether the document carries the command and its entry allows it now.
bool Allows(TfmChildAbstract* child, const char* name)
{
    return child && !child->IsDying() && DocumentMakers.Commands.Allows(*child, QLatin1String(name));
}

} // namespace

// The captions come from a snapshot of the active document, while UpdateImageCommands asks the
// editor's image list directly; the two can be called separately.
void TfmMain::UpdateImageActionCaptions()
{
    ApplyCommandStates(ImageCaptionStates(Snapshot()));
}

// Works from the active editor's image list and from what its document kind registers. With no
// editor, e is null and the count is 0, so the editor-bound commands go disabled.
void TfmMain::UpdateImageCommands()
{
    TEditorImages* e = ImagesOf(ActiveChild);
    // Icon is only a filler when there is no editor; each later test of kind checks e first, so
    // the filler never enables anything.
    const TDocumentKind kind = e ? ActiveChild->Kind() : TDocumentKind::Icon;
    const int count = e ? e->ImageListCount() : 0;
    const bool layers = e && e->LayerView();
    // A command is enabled only if its condition here and the document's own entry both agree. A
    // name without an action is skipped. Only the enabled state changes, so visibility is set
    // separately below.
    auto set = [this](const char* name, bool enabled) {
        if (QAction* a = Action(QLatin1String(name)))
            a->setEnabled(enabled && Allows(ActiveChild, name));
    };
    set("aDrawNew", e);
    set("aDrawDelete", e && count > 1);
    set("aDrawConvert", e && !layers);
    if (QAction* convert = Action(QStringLiteral("aDrawConvert")))
        convert->setVisible(e && !layers);
    set("aDrawNext", e && e->CanNext());
    if (QAction* next = Action(QStringLiteral("aDrawNext")))
        next->setVisible(e);
    set("aDrawPrev", e && e->CanPrev());
    set("mnHiddenPreviousFrame", e && e->CanPrev());
    set("aDrawDuplicate", e);
    set("aDrawAddImage", true);
    // Canvas size and layer properties take turns: layers is false without an editor, so then the
    // canvas size item shows and the layer item is hidden.
    if (QAction* a = Action(QStringLiteral("mnToolsCanvasSize")))
        a->setVisible(!layers);
    if (QAction* a = Action(QStringLiteral("mnToolsLayerProps")))
        a->setVisible(layers);
    set("mnToolsLayerProps", layers);
    // The sort menu sorts images, not layers.
    ui->mnToolsSort->menuAction()->setEnabled(e && !layers);
    set("mnToolsCaptureImage", e);
    set("mnToolsTest", e);
    // An icon with 3 images can be sorted; an animation with 3 frames cannot, yet its
    // mnToolsSortFramesBack still passes, as that asks only for more than one image.
    const bool sortable = e && kind != TDocumentKind::Animation && count > 1;
    for (const char* name : {"mnToolsSortFramesbySize", "mnToolsSortFramesbyColors", "mnToolsSortFramesforXP",
                             "mnToolsSortFramesforVista"})
        set(name, sortable);
    set("mnToolsSortFramesBack", e && count > 1);
    const bool animation = e && kind == TDocumentKind::Animation;
    for (const char* name : {"aAniTime", "aAniTimeInc", "aAniTimeDec"}) {
        set(name, animation);
        if (QAction* a = Action(QLatin1String(name)))
            a->setVisible(animation);
    }
    set("mnCursorSetHotSpot", e && kind != TDocumentKind::Icon);
    set("mnCursorTest", e && kind != TDocumentKind::Icon);
}

} // namespace glint
