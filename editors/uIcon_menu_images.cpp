// The image, frame and cursor commands of the editors, and their picture imports (Add File(s)
// included, its text the shell's), layer export, crop and Apply Selection: one record per command. Which of them are enabled for the current list (more than
// one image, layer view, ...) stays the main window's rule; each entry is registered only for
// the editors whose menus offer it.
#include "editors/uIcon.h"
#include "editors/uIcon_imagecmds.h"
#include "editors/uIcon_panes.h"

#include "canvas/icobox_widget.h"
#include "shell/dmu.h"
#include "dialogs/icodlg.h"
#include "shell/model/Settings.h"
#include "dialogs/utesticon.h"

namespace glint {

void RegisterEditorImageCommands(TDocumentCommands& commands)
{
    using K = TDocumentKind;
    auto add = [&](const TActionDef& text, std::initializer_list<K> kinds, std::function<void(TfmIconOrAni&)> run) {
        commands.Add(text, kinds, TDocumentCommands::On<TfmIconOrAni>(std::move(run)));
    };
    const auto editors = {K::Icon, K::Cursor, K::Animation};
    const auto cursors = {K::Cursor, K::Animation};
    add({"aDrawNew", u"&New Image Format...", "Ctrl+I", u"New image format|Creates a new image format in the icon"}, editors, [](TfmIconOrAni& e) { e.ImageCommands().NewImage(0); });
    add({"aDrawDelete", u"&Delete Image Format", "Ctrl+Del", u"Delete image format|Deletes the selected image format from the icon"}, editors, [](TfmIconOrAni& e) { e.ImageCommands().DeleteImage(); });
    add({"aDrawConvert", u"Convert Image Format...", "Ctrl+F", u"Convert image format|Converts the selected image format"}, editors, [](TfmIconOrAni& e) { e.ImageCommands().ConvertImageFormat(); });
    add({"aDrawNext", u"Next Image Format", "F3", u"Next image format|Selects the next image format"}, editors, [](TfmIconOrAni& e) { e.ImageCommands().NextImage(); });
    add({"aDrawPrev", u"Previous Frame", "", u"Previous frame|Selects the previous frame"}, editors, [](TfmIconOrAni& e) { e.ImageCommands().PrevImage(); });
    // Shift+F3 of the hidden menu.
    add({"mnHiddenPreviousFrame", u"Previous Frame", "Shift+F3"}, editors, [](TfmIconOrAni& e) { e.ImageCommands().PrevImage(); });
    add({"aDrawDuplicate", u"D&uplicate Image Format", "Ctrl+D", u"Duplicate image format|Duplicates the selected image format"}, editors, [](TfmIconOrAni& e) { e.ImageCommands().DuplicateImage(); });
    // File > Add File(s) adds images as Add Image does.
    auto addImages = TDocumentCommands::On<TfmIconOrAni>([](TfmIconOrAni& e) { e.ImageCommands().AddImageFromFile(); });
    commands.Add({"aDrawAddImage", u"Add  Image...", "", u"Add image|Adds images from files"}, editors, addImages);
    commands.Add(QStringLiteral("aFileImportFiles"), editors, addImages);
    add({"mnToolsCanvasSize", u"Canvas Siz&e..."}, editors, [](TfmIconOrAni& e) { e.ImageCommands().CanvasSize(); });
    add({"mnToolsLayerProps", u"Layer Properties..."}, editors, [](TfmIconOrAni& e) { e.Layers().LayerProperties(); });
    add({"mnToolsCaptureImage", u"Capture Image...", "Ctrl+Q", u"Captures a screen area into the current image"}, editors, [](TfmIconOrAni& e) { e.ImageCommands().ImportImage(QString()); });
    add({"mnToolsTest", u"Test Image...", "Ctrl+T"}, editors, [](TfmIconOrAni& e) {
        e.CommitEdits();
        if (TSubIcon* image = e.CurrentImage())
            ShowTestImage(*image);
    });
    // An animation's frames keep their order but for reversing.
    const std::pair<TActionDef, int> sorts[] = {{{"mnToolsSortFramesbySize", u"by &Size"}, 1},
                                                {{"mnToolsSortFramesbyColors", u"by &Color Depth"}, 2},
                                                {{"mnToolsSortFramesforXP", u"for &Windows XP"}, 4},
                                                {{"mnToolsSortFramesforVista", u"for Windows Vista"}, 5}};
    for (const auto& [text, kind] : sorts)
        add(text, {K::Icon, K::Cursor}, [kind = kind](TfmIconOrAni& e) { e.ImageCommands().SortImages(kind); });
    add({"mnToolsSortFramesBack", u"&Backward"}, editors, [](TfmIconOrAni& e) { e.ImageCommands().ReverseImages(); });
    add({"aAniTime", u"Set Frame Time...", "", u"Frame time|Changes the display time of the selected frame"}, {K::Animation}, [](TfmIconOrAni& e) { e.Panes().SetFrameTime(); });
    add({"aAniTimeInc", u"Increase Frame Time", "", u"Increase time|Increases the display time of the selected frame"}, {K::Animation}, [](TfmIconOrAni& e) { e.Panes().ChangeFrameTime(+1); });
    add({"aAniTimeDec", u"Reduce Frame Time", "", u"Reduce time|Reduces the display time of the selected frame"}, {K::Animation}, [](TfmIconOrAni& e) { e.Panes().ChangeFrameTime(-1); });
    add({"mnCursorSetHotSpot", u"&Hot Spot..."}, cursors, [](TfmIconOrAni& e) { e.Panes().HotSpotDialog(); });
    add({"mnCursorTest", u"&Test...", "", u"|Tests the cursor"}, cursors, [](TfmIconOrAni& e) {
        e.CommitEdits();
        e.Panes().TestCursor();
    });
    // File menu: a picture into the current image as a floating selection; layer view's layer
    // as a file.
    add({"mnImportImage", u"Image..."}, editors, [](TfmIconOrAni& e) {
        if (!dm)
            return;
        TOpenIcoDialog* dialog = dm->OpenImageDialog;
        if (dialog->FileName.isEmpty())
            dialog->LoadLastFile(GetConfigFileName(), QStringLiteral("Last"), QStringLiteral("opd"));
        if (dialog->Execute())
            e.ImageCommands().ImportImage(dialog->FileName);
    });
    add({"mnExportLayer", u"Current &Layer..."}, editors, [](TfmIconOrAni& e) { e.Layers().ExportLayer(); });
    // Edit menu: crop to the selection frame, an icon's or a cursor's (never an animation frame).
    TDocumentCommand crop = TDocumentCommands::On<TfmIconOrAni>([](TfmIconOrAni& e) { e.Panes().Crop(); });
    crop.Enabled = [](TfmChildAbstract& d) {
        auto* e = dynamic_cast<TfmIconOrAni*>(&d);
        return e && e->Panes().CanCrop();
    };
    commands.Add({"aEditCrop", u"Crop", "", u"Crop|Crops the selection"}, {K::Icon, K::Cursor}, crop);
    // Edit menu: the floating selection written into the image (one undo step), while the
    // canvas's selection frame is there. The Erase wording reads the same answer.
    TDocumentCommand apply = TDocumentCommands::On<TfmIconOrAni>(
        [](TfmIconOrAni& e) { e.Canvas().Box().Selection().CommitSelection(); });
    apply.Enabled = [](TfmChildAbstract& d) {
        auto* e = dynamic_cast<TfmIconOrAni*>(&d);
        return e && e->Canvas().Box().Selection().FrameActive;
    };
    commands.Add({"mnApplyselection", u"Apply Selection"}, editors, apply);
}

} // namespace glint
