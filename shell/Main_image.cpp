// The image, frame and cursor commands: they forward to the active editor's image operations.
#include "shell/Main.h"

#include "shell/AppException.h"
#include "shell/Childwin.h"
#include "shell/utesticon.h"

#include "ui_fmMain.h"

#include <QAction>

namespace glint {

namespace {

TEditorImages* ImagesOf(TfmChildAbstract* child)
{
    return child && IsEditorKind(child->Kind()) ? child->EditorImages() : nullptr;
}

} // namespace

void TfmMain::BindImageCommands()
{
    // Each command runs only while an editor lends its image operations.
    auto on = [this](const char* name, std::function<void(TEditorImages&, TDocumentKind)> run) {
        QAction* action = Action(QLatin1String(name));
        if (!action)
            return;
        connect(action, &QAction::triggered, this, Guard([this, run] {
                    if (TEditorImages* images = ImagesOf(ActiveChild))
                        run(*images, ActiveChild->Kind());
                }));
    };
    using K = TDocumentKind;
    on("aDrawNew", [](TEditorImages& e, K) { e.NewImage(0); });
    on("aDrawDelete", [](TEditorImages& e, K) { e.DeleteImage(); });
    on("aDrawConvert", [](TEditorImages& e, K) { e.ConvertImageFormat(); });
    on("aDrawNext", [](TEditorImages& e, K) { e.NextImage(); });
    on("aDrawPrev", [](TEditorImages& e, K) { e.PrevImage(); });
    on("mnHiddenPreviousFrame", [this](TEditorImages&, K) { Action(QStringLiteral("aDrawPrev"))->trigger(); });
    on("aDrawDuplicate", [](TEditorImages& e, K) { e.DuplicateImage(); });
    on("aDrawAddImage", [](TEditorImages& e, K) { e.AddImageFromFile(); });
    on("mnToolsCanvasSize", [](TEditorImages& e, K) { e.CanvasSize(); });
    on("mnToolsLayerProps", [](TEditorImages& e, K) { e.LayerProperties(); });
    on("mnToolsCaptureImage", [](TEditorImages& e, K) { e.ImportImage(QString()); });
    on("mnToolsTest", [](TEditorImages& e, K) {
        e.CommitEdits();
        if (TSubIcon* image = e.CurrentImage())
            ShowTestImage(*image);
    });
    const std::pair<const char*, int> sorts[] = {{"mnToolsSortFramesbySize", 1},
                                                 {"mnToolsSortFramesbyColors", 2},
                                                 {"mnToolsSortFramesforXP", 4},
                                                 {"mnToolsSortFramesforVista", 5}};
    for (const auto& [name, kind] : sorts)
        on(name, [kind = kind](TEditorImages& e, K k) {
            if (k != K::Animation)
                e.SortImages(kind);
        });
    on("mnToolsSortFramesBack", [](TEditorImages& e, K) { e.ReverseImages(); });
    on("aAniTime", [](TEditorImages& e, K k) {
        if (k == K::Animation)
            e.SetFrameTime();
    });
    on("aAniTimeInc", [](TEditorImages& e, K k) {
        if (k == K::Animation)
            e.ChangeFrameTime(+1);
    });
    on("aAniTimeDec", [](TEditorImages& e, K k) {
        if (k == K::Animation)
            e.ChangeFrameTime(-1);
    });
    on("mnCursorSetHotSpot", [](TEditorImages& e, K k) {
        if (k != K::Icon)
            e.HotSpotDialog();
    });
    on("mnCursorTest", [](TEditorImages& e, K k) {
        if (k == K::Icon)
            return;
        e.CommitEdits();
        e.TestCursor();
    });
}

void TfmMain::UpdateImageCommands()
{
    TEditorImages* e = ImagesOf(ActiveChild);
    const TDocumentKind kind = e ? ActiveChild->Kind() : TDocumentKind::Icon;
    const int count = e ? e->ImageListCount() : 0;
    const bool layers = e && e->LayerView();
    auto set = [this](const char* name, bool enabled) {
        if (QAction* a = Action(QLatin1String(name)))
            a->setEnabled(enabled);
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
    if (QAction* a = Action(QStringLiteral("mnToolsCanvasSize")))
        a->setVisible(!layers);
    if (QAction* a = Action(QStringLiteral("mnToolsLayerProps")))
        a->setVisible(layers);
    set("mnToolsLayerProps", layers);
    // The sort menu sorts images, not layers.
    ui->mnToolsSort->menuAction()->setEnabled(e && !layers);
    set("mnToolsCaptureImage", e);
    set("mnToolsTest", e);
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
