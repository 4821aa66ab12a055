// The image, frame and cursor commands of the editors, and their picture imports (Add File(s)
// included), layer export, crop and Apply Selection: one entry per command. Which of them are enabled for the current list (more than
// one image, layer view, ...) stays the main window's rule; each entry is registered only for
// the editors whose menus offer it.
#include "editors/uIcon.h"
#include "editors/uIcon_imagecmds.h"
#include "editors/uIcon_panes.h"

#include "canvas/icobox_widget.h"
#include "shell/dmu.h"
#include "shell/icodlg.h"
#include "shell/Settings.h"
#include "shell/utesticon.h"

namespace glint {

void RegisterEditorImageCommands(TDocumentCommands& commands)
{
    using K = TDocumentKind;
    auto add = [&](const char* name, std::initializer_list<K> kinds, std::function<void(TfmIconOrAni&)> run) {
        commands.Add(QLatin1String(name), kinds, TDocumentCommands::On<TfmIconOrAni>(std::move(run)));
    };
    const auto editors = {K::Icon, K::Cursor, K::Animation};
    const auto cursors = {K::Cursor, K::Animation};
    add("aDrawNew", editors, [](TfmIconOrAni& e) { e.ImageCommands().NewImage(0); });
    add("aDrawDelete", editors, [](TfmIconOrAni& e) { e.ImageCommands().DeleteImage(); });
    add("aDrawConvert", editors, [](TfmIconOrAni& e) { e.ImageCommands().ConvertImageFormat(); });
    add("aDrawNext", editors, [](TfmIconOrAni& e) { e.ImageCommands().NextImage(); });
    add("aDrawPrev", editors, [](TfmIconOrAni& e) { e.ImageCommands().PrevImage(); });
    // Shift+F3 of the hidden menu.
    add("mnHiddenPreviousFrame", editors, [](TfmIconOrAni& e) { e.ImageCommands().PrevImage(); });
    add("aDrawDuplicate", editors, [](TfmIconOrAni& e) { e.ImageCommands().DuplicateImage(); });
    // File > Add File(s) adds images as Add Image does.
    for (const char* name : {"aDrawAddImage", "aFileImportFiles"})
        add(name, editors, [](TfmIconOrAni& e) { e.ImageCommands().AddImageFromFile(); });
    add("mnToolsCanvasSize", editors, [](TfmIconOrAni& e) { e.ImageCommands().CanvasSize(); });
    add("mnToolsLayerProps", editors, [](TfmIconOrAni& e) { e.Layers().LayerProperties(); });
    add("mnToolsCaptureImage", editors, [](TfmIconOrAni& e) { e.ImageCommands().ImportImage(QString()); });
    add("mnToolsTest", editors, [](TfmIconOrAni& e) {
        e.CommitEdits();
        if (TSubIcon* image = e.CurrentImage())
            ShowTestImage(*image);
    });
    // An animation's frames keep their order but for reversing.
    const std::pair<const char*, int> sorts[] = {{"mnToolsSortFramesbySize", 1},
                                                 {"mnToolsSortFramesbyColors", 2},
                                                 {"mnToolsSortFramesforXP", 4},
                                                 {"mnToolsSortFramesforVista", 5}};
    for (const auto& [name, kind] : sorts)
        add(name, {K::Icon, K::Cursor}, [kind = kind](TfmIconOrAni& e) { e.ImageCommands().SortImages(kind); });
    add("mnToolsSortFramesBack", editors, [](TfmIconOrAni& e) { e.ImageCommands().ReverseImages(); });
    add("aAniTime", {K::Animation}, [](TfmIconOrAni& e) { e.Panes().SetFrameTime(); });
    add("aAniTimeInc", {K::Animation}, [](TfmIconOrAni& e) { e.Panes().ChangeFrameTime(+1); });
    add("aAniTimeDec", {K::Animation}, [](TfmIconOrAni& e) { e.Panes().ChangeFrameTime(-1); });
    add("mnCursorSetHotSpot", cursors, [](TfmIconOrAni& e) { e.Panes().HotSpotDialog(); });
    add("mnCursorTest", cursors, [](TfmIconOrAni& e) {
        e.CommitEdits();
        e.Panes().TestCursor();
    });
    // File menu: a picture into the current image as a floating selection; layer view's layer
    // as a file.
    add("mnImportImage", editors, [](TfmIconOrAni& e) {
        if (!dm)
            return;
        TOpenIcoDialog* dialog = dm->OpenImageDialog;
        if (dialog->FileName.isEmpty())
            dialog->LoadLastFile(GetConfigFileName(), QStringLiteral("Last"), QStringLiteral("opd"));
        if (dialog->Execute())
            e.ImageCommands().ImportImage(dialog->FileName);
    });
    add("mnExportLayer", editors, [](TfmIconOrAni& e) { e.Layers().ExportLayer(); });
    // Edit menu: crop to the selection frame, an icon's or a cursor's (never an animation frame).
    TDocumentCommand crop = TDocumentCommands::On<TfmIconOrAni>([](TfmIconOrAni& e) { e.Panes().Crop(); });
    crop.Enabled = [](TfmChildAbstract& d) {
        auto* e = dynamic_cast<TfmIconOrAni*>(&d);
        return e && e->Panes().CanCrop();
    };
    commands.Add(QStringLiteral("aEditCrop"), {K::Icon, K::Cursor}, crop);
    // Edit menu: the floating selection written into the image (one undo step), while the
    // canvas's selection frame is there. The Erase wording reads the same answer.
    TDocumentCommand apply = TDocumentCommands::On<TfmIconOrAni>(
        [](TfmIconOrAni& e) { e.Canvas().Box().Selection().CommitSelection(); });
    apply.Enabled = [](TfmChildAbstract& d) {
        auto* e = dynamic_cast<TfmIconOrAni*>(&d);
        return e && e->Canvas().Box().Selection().FrameActive;
    };
    commands.Add(QStringLiteral("mnApplyselection"), editors, apply);
}

} // namespace glint
