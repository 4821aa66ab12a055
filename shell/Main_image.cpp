// The image, frame and cursor commands: they forward to the active editor's image operations.
#include "shell/Main.h"

#include "shell/AppException.h"
#include "shell/Childwin.h"
#include "shell/sinter.h"
#include "shell/utesticon.h"

#include "ui_fmMain.h"

#include <QAction>
#include <QMenu>

#include <span>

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

namespace {

struct TImageWording {
    const char* Action;
    const char16_t* Caption;
    const char16_t* Hint; // %1: "icon" or "cursor"
};

const TImageWording kLayerWording[] = {
    {"aDrawNew", u"&Insert New Layer...", u"New layer|Creates a new layer"},
    {"aDrawDelete", u"&Delete Layer", u"Delete layer|Deletes the selected layer"},
    {"aDrawNext", u"Next Layer", u"Next layer|Selects the next layer"},
    {"aDrawDuplicate", u"D&uplicate Layer", u"Duplicate layer|Duplicates the selected layer"},
};
const TImageWording kFrameWording[] = {
    {"aDrawNew", u"&Insert New Frame...", u"New frame|Creates a new frame in the animation"},
    {"aDrawDelete", u"&Delete Frame", u"Delete frame|Deletes the selected frame from the animation"},
    {"aDrawConvert", u"Convert All Frames...", u"Convert all frames|Converts the entire animation format"},
    {"aDrawNext", u"Next Frame", u"Next frame|Selects the next frame"},
    {"aDrawDuplicate", u"D&uplicate Frame", u"Duplicate frame|Duplicates the selected frame"},
};
const TImageWording kImageWording[] = {
    {"aDrawNew", u"&New Image Format...", u"New image format|Creates a new image format in the %1"},
    {"aDrawDelete", u"&Delete Image Format", u"Delete image format|Deletes the selected image format from the %1"},
    {"aDrawConvert", u"Convert Image Format...", u"Convert image format|Converts the selected image format"},
    {"aDrawNext", u"Next Image Format", u"Next image format|Selects the next image format"},
    {"aDrawDuplicate", u"D&uplicate Image Format", u"Duplicate image format|Duplicates the selected image format"},
};

} // namespace

void TfmMain::UpdateImageActionCaptions()
{
    TEditorImages* e = ImagesOf(ActiveChild);
    if (!e)
        return;
    const TDocumentKind kind = ActiveChild->Kind();
    const QString document = kind == TDocumentKind::Cursor ? QStringLiteral("cursor") : QStringLiteral("icon");
    auto word = [&](std::span<const TImageWording> table) {
        for (const TImageWording& w : table) {
            QAction* a = Action(QLatin1String(w.Action));
            if (!a)
                continue;
            a->setText(QString::fromUtf16(w.Caption));
            QString shortHint, longHint;
            SplitCaptionHint(QString::fromUtf16(w.Hint).arg(document), shortHint, longHint);
            a->setToolTip(shortHint);
            a->setStatusTip(longHint);
        }
    };
    // In layer view the convert and sort items keep the words they had.
    if (e->LayerView()) {
        word(kLayerWording);
        return;
    }
    const bool animation = kind == TDocumentKind::Animation;
    word(animation ? std::span<const TImageWording>(kFrameWording) : std::span<const TImageWording>(kImageWording));
    if (QMenu* sort = findChild<QMenu*>(QStringLiteral("mnToolsSort")))
        sort->setTitle(animation ? QStringLiteral("Sort Frames") : QStringLiteral("Sort Images"));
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
