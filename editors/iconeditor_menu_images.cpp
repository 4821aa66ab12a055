// The image, frame and cursor commands of the editors, and their picture imports (Add File(s)
// included, its text the shell's), layer export, crop and Apply Selection: one record per
// command, each registered only for the editors whose menus offer it. Their rules read the
// active editor's image list (more than one image, layer view, next and previous) and word the
// commands for layers, frames or image formats.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/iconeditor_imagecmds.h"
#include "editors/iconeditor_panes.h"

#include "canvas/pixelcanvas_widget.h"
#include "appbase/commondialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "appbase/model/settings.h"
#include "dialogs/testicon_dialog.h"

namespace glint {

namespace {

using TActive = const TActiveDocument&;

// The active editor's image list, none for other documents.
TEditorImages* ImagesOf(TActive active) { return active.Editor() ? active.Images : nullptr; }
int ImageCount(TActive active) { return ImagesOf(active) ? active.Images->ImageListCount() : 0; }
bool LayerView(TActive active) { return ImagesOf(active) && active.Images->LayerView(); }
bool AnyEditor(TActive active) { return ImagesOf(active) != nullptr; }
bool ImagesShown(TActive active) { return AnyEditor(active) && !LayerView(active); }

// A command's words in layer view, in an animation and for an icon's or a cursor's image
// formats (whose hint may name the file); an empty wording is left as it was.
struct TImageWords {
    TCommandWording Layer, Frame, Image;
    bool NamesTheFile = false;
};

std::function<TCommandWording(TActive, const TCommandWording&)> Worded(const TImageWords& words)
{
    return [words](TActive active, const TCommandWording&) {
        if (!active.Editor())
            return TCommandWording();
        if (active.Images && active.Images->LayerView())
            return words.Layer;
        if (active.Is(TDocumentKind::Animation))
            return words.Frame;
        TCommandWording image = words.Image;
        if (words.NamesTheFile)
            image.Hint += active.Is(TDocumentKind::Cursor) ? QStringLiteral(" the cursor") : QStringLiteral(" the icon");
        return image;
    };
}

TCommandWording Words(const char* caption, const char* hint)
{
    return {QString::fromUtf8(caption), QString::fromUtf8(hint)};
}

} // namespace

void RegisterEditorImageCommands(TCommandRegistry& commands)
{
    using K = TDocumentKind;
    auto add = [&](const TActionDef& text, std::initializer_list<K> kinds, std::function<void(TIconEditorWindow&)> run,
                   const TCommandRules& rules = {}) {
        commands.Add(text, rules, kinds, TCommandRegistry::On<TIconEditorWindow>(std::move(run)));
    };
    const auto editors = {K::Icon, K::Cursor, K::Animation};
    const auto cursors = {K::Cursor, K::Animation};
    const TCommandRules withImages{AnyEditor};
    add({"aDrawNew", u"&New Image Format...", "Ctrl+I", u"New image format|Creates a new image format in the icon"}, editors, [](TIconEditorWindow& e) { e.ImageCommands().NewImage(0); },
        {AnyEditor, {}, {},
         Worded({Words("&Insert New Layer...", "New layer|Creates a new layer"),
                 Words("&Insert New Frame...", "New frame|Creates a new frame in the animation"),
                 Words("&New Image Format...", "New image format|Creates a new image format in"), true})});
    add({"aDrawDelete", u"&Delete Image Format", "Ctrl+Del", u"Delete image format|Deletes the selected image format from the icon"}, editors, [](TIconEditorWindow& e) { e.ImageCommands().DeleteImage(); },
        {[](TActive a) { return ImageCount(a) > 1; }, {}, {},
         Worded({Words("&Delete Layer", "Delete layer|Deletes the selected layer"),
                 Words("&Delete Frame", "Delete frame|Deletes the selected frame from the animation"),
                 Words("&Delete Image Format", "Delete image format|Deletes the selected image format from"), true})});
    // Layers are not converted: the item hides in layer view and keeps its words.
    add({"aDrawConvert", u"Convert Image Format...", "Ctrl+F", u"Convert image format|Converts the selected image format"}, editors, [](TIconEditorWindow& e) { e.ImageCommands().ConvertImageFormat(); },
        {ImagesShown, {}, ImagesShown,
         Worded({{}, Words("Convert All Frames...", "Convert all frames|Converts the entire animation format"),
                 Words("Convert Image Format...", "Convert image format|Converts the selected image format")})});
    add({"aDrawNext", u"Next Image Format", "F3", u"Next image format|Selects the next image format"}, editors, [](TIconEditorWindow& e) { e.ImageCommands().NextImage(); },
        {[](TActive a) { return AnyEditor(a) && a.Images->CanNext(); }, {}, AnyEditor,
         Worded({Words("Next Layer", "Next layer|Selects the next layer"), Words("Next Frame", "Next frame|Selects the next frame"),
                 Words("Next Image Format", "Next image format|Selects the next image format")})});
    const TCommandRules previous{[](TActive a) { return AnyEditor(a) && a.Images->CanPrev(); }};
    add({"aDrawPrev", u"Previous Frame", "", u"Previous frame|Selects the previous frame"}, editors, [](TIconEditorWindow& e) { e.ImageCommands().PrevImage(); }, previous);
    // Shift+F3 of the hidden menu.
    add({"mnHiddenPreviousFrame", u"Previous Frame", "Shift+F3"}, editors, [](TIconEditorWindow& e) { e.ImageCommands().PrevImage(); }, previous);
    add({"aDrawDuplicate", u"D&uplicate Image Format", "Ctrl+D", u"Duplicate image format|Duplicates the selected image format"}, editors, [](TIconEditorWindow& e) { e.ImageCommands().DuplicateImage(); },
        {AnyEditor, {}, {},
         Worded({Words("D&uplicate Layer", "Duplicate layer|Duplicates the selected layer"),
                 Words("D&uplicate Frame", "Duplicate frame|Duplicates the selected frame"),
                 Words("D&uplicate Image Format", "Duplicate image format|Duplicates the selected image format")})});
    // File > Add File(s) adds images as Add Image does.
    auto addImages = TCommandRegistry::On<TIconEditorWindow>([](TIconEditorWindow& e) { e.ImageCommands().AddImageFromFile(); });
    commands.Add({"aDrawAddImage", u"Add  Image...", "", u"Add image|Adds images from files"},
                 {[](TActive) { return true; }}, editors, addImages);
    commands.Add(QStringLiteral("aFileImportFiles"), editors, addImages);
    // Layer view has the layer's properties in place of the canvas size.
    add({"mnToolsCanvasSize", u"Canvas Siz&e..."}, editors, [](TIconEditorWindow& e) { e.ImageCommands().CanvasSize(); },
        {{}, {}, [](TActive a) { return !LayerView(a); }});
    add({"mnToolsLayerProps", u"Layer Properties..."}, editors, [](TIconEditorWindow& e) { e.Layers().LayerProperties(); },
        {LayerView, {}, LayerView});
    add({"mnToolsCaptureImage", u"Capture Image...", "Ctrl+Q", u"Captures a screen area into the current image"}, editors, [](TIconEditorWindow& e) { e.ImageCommands().ImportImage(QString()); }, withImages);
    add({"mnToolsTest", u"Test Image...", "Ctrl+T"}, editors, [](TIconEditorWindow& e) {
        if (TIconImage* image = e.Document().Completed().Image)
            ShowTestImage(*image, {}, e.DataModule());
    }, withImages);
    // The sort menu sorts images, not layers.
    commands.SetRules(QStringLiteral("mnToolsSort"),
                      {ImagesShown, {}, {}, Worded({{}, Words("Sort Frames", ""), Words("Sort Images", "")})});
    // An animation's frames keep their order but for reversing.
    const std::pair<TActionDef, int> sorts[] = {{{"mnToolsSortFramesbySize", u"by &Size"}, 1},
                                                {{"mnToolsSortFramesbyColors", u"by &Color Depth"}, 2},
                                                {{"mnToolsSortFramesforXP", u"for &Windows XP"}, 4},
                                                {{"mnToolsSortFramesforVista", u"for Windows Vista"}, 5}};
    for (const auto& [text, kind] : sorts)
        add(text, {K::Icon, K::Cursor}, [kind = kind](TIconEditorWindow& e) { e.ImageCommands().SortImages(kind); },
            {[](TActive a) { return AnyEditor(a) && !a.Is(K::Animation) && ImageCount(a) > 1; }});
    add({"mnToolsSortFramesBack", u"&Backward"}, editors, [](TIconEditorWindow& e) { e.ImageCommands().ReverseImages(); },
        {[](TActive a) { return ImageCount(a) > 1; }});
    // The frame times show in an animation only.
    auto animation = [](TActive a) { return AnyEditor(a) && a.Is(K::Animation); };
    const TCommandRules frames{animation, {}, animation};
    add({"aAniTime", u"Set Frame Time...", "", u"Frame time|Changes the display time of the selected frame"}, {K::Animation}, [](TIconEditorWindow& e) { e.Panes().SetFrameTime(); }, frames);
    add({"aAniTimeInc", u"Increase Frame Time", "", u"Increase time|Increases the display time of the selected frame"}, {K::Animation}, [](TIconEditorWindow& e) { e.Panes().ChangeFrameTime(+1); }, frames);
    add({"aAniTimeDec", u"Reduce Frame Time", "", u"Reduce time|Reduces the display time of the selected frame"}, {K::Animation}, [](TIconEditorWindow& e) { e.Panes().ChangeFrameTime(-1); }, frames);
    const TCommandRules cursorRules{[](TActive a) { return AnyEditor(a) && !a.Is(K::Icon); }};
    add({"mnCursorSetHotSpot", u"&Hot Spot..."}, cursors, [](TIconEditorWindow& e) { e.Panes().HotSpotDialog(); }, cursorRules);
    add({"mnCursorTest", u"&Test...", "", u"|Tests the cursor"}, cursors, [](TIconEditorWindow& e) { e.Panes().TestCursor(); },
        cursorRules);
    // File menu: a picture into the current image as a floating selection; layer view's layer
    // as a file.
    const TCommandRules shownInEditors{[](TActive a) { return a.Editor(); }, {}, [](TActive a) { return a.Editor(); }};
    add({"mnImportImage", u"Image..."}, editors, [](TIconEditorWindow& e) {
        TCommonDialogs* module = e.DataModule();
        if (!module)
            return;
        TOpenIcoDialog* dialog = module->OpenImageDialog;
        if (dialog->FileName.isEmpty())
            dialog->LoadLastFile(GetConfigFileName(), QStringLiteral("Last"), QStringLiteral("opd"));
        if (dialog->Execute())
            e.ImageCommands().ImportImage(dialog->FileName);
    }, shownInEditors);
    auto inLayerView = [](TActive a) { return a.Editor() && a.Images && a.Images->LayerView(); };
    add({"mnExportLayer", u"Current &Layer..."}, editors, [](TIconEditorWindow& e) { e.Layers().ExportLayer(); },
        {inLayerView, {}, inLayerView});
    // Edit menu: crop to the selection frame, an icon's or a cursor's (never an animation frame).
    TDocumentCommand crop = TCommandRegistry::On<TIconEditorWindow>([](TIconEditorWindow& e) { e.Panes().Crop(); });
    crop.Enabled = [](TDocumentWindow& d) {
        auto* e = dynamic_cast<TIconEditorWindow*>(&d);
        return e && e->Panes().CanCrop();
    };
    // Shown in every editor, and disabled in an animation, which does not carry it.
    commands.Add({"aEditCrop", u"Crop", "", u"Crop|Crops the selection"}, shownInEditors, {K::Icon, K::Cursor}, crop);
    // Edit menu: the floating selection written into the image (one undo step), while the
    // canvas's selection frame is there. The Erase wording reads the same answer.
    TDocumentCommand apply = TCommandRegistry::On<TIconEditorWindow>(
        [](TIconEditorWindow& e) { e.Canvas().Box().Selection().CommitSelection(); });
    apply.Enabled = [](TDocumentWindow& d) {
        auto* e = dynamic_cast<TIconEditorWindow*>(&d);
        return e && e->Canvas().Box().Selection().FrameActive;
    };
    commands.Add({"mnApplyselection", u"Apply Selection"},
                 {[](TActive a) { return a.Editor(); }, {}, [](TActive a) { return a.Is(K::Icon) || a.Is(K::Cursor); }},
                 editors, apply);
}

} // namespace glint
