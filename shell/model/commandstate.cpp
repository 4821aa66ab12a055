/*
 * Turns a snapshot of the active document into lists of command states: whether each command is
 * enabled, visible or checked, and how it is worded. Each public function covers one group of
 * commands and reads only its arguments, so it can be called in any order and as often as needed.
 * Entries carry flags such as SetsEnabled and SetsVisible that tell which parts of the state they
 * mean to set. The helpers at the top append the entries the groups are built from.
 */
#include "shell/model/commandstate.h"

#include "shell/model/sinter.h"

namespace glint {

namespace {
// The returned pointer leads into the vector, and the next push_back may move the elements. Finish
// changing an entry before adding another.
TCommandState* AddState(std::vector<TCommandState>& states, const char* name, bool enabled)
{
    TCommandState state;
    state.Name = QLatin1String(name);
    state.Enabled = enabled;
    states.push_back(state);
    return &states.back();
}
TCommandState* AddWording(std::vector<TCommandState>& states, const char* name, const char* caption, const QString& hint)
{
    TCommandState* state = AddState(states, name, true);
    // The true passed to AddState is only a filler; this flag marks the entry as leaving the
    // enabled state alone, so wording does not clash with the functions that decide it.
    state->SetsEnabled = false;
    state->Caption = QString::fromUtf8(caption);
    state->Hint = hint;
    return state;
}
} // namespace

std::vector<TCommandState> ImageCaptionStates(const TDocumentSnapshot& s)
{
    std::vector<TCommandState> states;
    if (!s.Editor())
        return states;
    auto word = [&](const char* name, const char* caption, const char* hint) {
        AddWording(states, name, caption, QString::fromUtf8(hint));
    };
    // Layer view is tested before the document kind, so an animation shown in layers gets layer
    // wording. Convert and sort receive no entry in this case.
    if (s.LayerView) {
        word("aDrawNew", "&Insert New Layer...", "New layer|Creates a new layer");
        word("aDrawDelete", "&Delete Layer", "Delete layer|Deletes the selected layer");
        word("aDrawNext", "Next Layer", "Next layer|Selects the next layer");
        word("aDrawDuplicate", "D&uplicate Layer", "Duplicate layer|Duplicates the selected layer");
        return states;
    }
    if (s.Kind == TActiveKind::Animation) {
        word("aDrawNew", "&Insert New Frame...", "New frame|Creates a new frame in the animation");
        word("aDrawDelete", "&Delete Frame", "Delete frame|Deletes the selected frame from the animation");
        word("aDrawConvert", "Convert All Frames...", "Convert all frames|Converts the entire animation format");
        word("aDrawNext", "Next Frame", "Next frame|Selects the next frame");
        word("aDrawDuplicate", "D&uplicate Frame", "Duplicate frame|Duplicates the selected frame");
        word("mnToolsSort", "Sort Frames", "");
        return states;
    }
    // Only the cursor has its own ending; the remaining editor kinds use the icon text. For a
    // cursor the first hint ends in "Creates a new image format in the cursor".
    const QString of = s.Kind == TActiveKind::Cursor ? QStringLiteral(" the cursor") : QStringLiteral(" the icon");
    AddWording(states, "aDrawNew", "&New Image Format...", QStringLiteral("New image format|Creates a new image format in") + of);
    AddWording(states, "aDrawDelete", "&Delete Image Format",
               QStringLiteral("Delete image format|Deletes the selected image format from") + of);
    word("aDrawConvert", "Convert Image Format...", "Convert image format|Converts the selected image format");
    word("aDrawNext", "Next Image Format", "Next image format|Selects the next image format");
    word("aDrawDuplicate", "D&uplicate Image Format", "Duplicate image format|Duplicates the selected image format");
    word("mnToolsSort", "Sort Images", "");
    return states;
}

std::vector<TCommandState> EditCommandStates(const TDocumentSnapshot& s)
{
    std::vector<TCommandState> states;
    states.reserve(32);
    auto add = [&](const char* name, bool enabled) { return AddState(states, name, enabled); };
    TCommandState* crop = add("aEditCrop", s.Editor() && s.CanCrop);
    // Visibility needs just an editor, while enabling also needs CanCrop, so in an editor with
    // nothing to crop the command shows but is greyed.
    crop->Visible = s.Editor();
    crop->SetsVisible = true;
    add("mnApplyselection", s.Editor() && s.Selection);
    add("aWindowNext", s.DocumentCount > 1);
    add("aWindowPrev", s.DocumentCount > 1);
    add("mnHiddenNextWindow", s.DocumentCount > 1);
    add("mnHiddenPreviousWindow", s.DocumentCount > 1);
    return states;
}

std::vector<TCommandState> FileCommandStates(const TDocumentSnapshot& s)
{
    const bool doc = s.Kind != TActiveKind::None;
    std::vector<TCommandState> states;
    auto add = [&](const char* name, bool enabled) { return AddState(states, name, enabled); };
    // For commands that are hidden when they do not apply, not merely disabled. SetsVisible must
    // be set along with Visible for the value to count.
    auto shown = [&](const char* name, bool visible, bool enabled) {
        TCommandState* state = add(name, enabled);
        state->Visible = visible;
        state->SetsVisible = true;
        return state;
    };
    shown("mnImportImage", s.Editor(), s.Editor());
    shown("mnExport", doc, doc);
    shown("mnExportImage", s.Editor(), s.Editor());
    shown("mnExportLayer", s.Editor() && s.LayerView, s.Editor() && s.LayerView);
    for (const char* name : kCommandsNotHere)
        shown(name, false, false);
    shown("mnCustomizeWin", s.CustomizeWindows, s.CustomizeWindows);
    return states;
}

std::vector<TCommandState> ViewCommandStates(const TDocumentSnapshot& s)
{
    std::vector<TCommandState> states;
    auto add = [&](const char* name, bool enabled, int checked) {
        TCommandState* state = AddState(states, name, enabled);
        state->Checked = checked;
        return state;
    };
    const bool canvas = s.Canvas;
    // Zoom runs from 1 to 64, and each command is disabled at its own end of the range. A check
    // value of -1 leaves the mark as it was.
    add("aDisplayZoomIn", canvas && s.Zoom < 64, -1);
    add("mnHiddenZoomIn", canvas && s.Zoom < 64, -1);
    add("aDisplayZoomOut", canvas && s.Zoom > 1, -1);
    add("mnHiddenZoomOut", canvas && s.Zoom > 1, -1);
    add("aDisplayAutoZoom", canvas, canvas ? int(s.AutoScale) : -1);
    // The two grid settings give their check mark even without a canvas, unlike auto zoom and
    // large grid, which then use -1.
    add("aDisplayGrid", canvas, s.GridSetting);
    add("aDisplayLargeGrid", canvas, canvas ? int(s.LargeGrid) : -1);
    add("aDisplayGridP", canvas, s.GridPSetting);
    add("aViewLayers", s.Editor(), s.Editor() ? int(s.LayerView) : -1);
    add("mnPreviewPaneColor", s.Editor(), -1);
    return states;
}

const std::array<const char*, 20>& ToolActionNames()
{
    // The position in the array is the tool's mode number, compared with Mode in
    // ToolCommandStates. Mode 16 has no command, and its empty text keeps the later ones in place,
    // so do not remove or reorder entries.
    static const std::array<const char*, 20> names = {
        "aToolSelector", "aToolColorPick", "aToolColorReplace", "aToolSpray",    "aToolPencil",
        "aToolBrush",    "aToolFlood",     "aToolText",         "aToolLine",     "aToolCurve",
        "aToolRect",     "aToolRectF",     "aToolEllipse",      "aToolEllipseF", "aToolRoundRect",
        "aToolRoundRectF", "",             "aToolHotSpot",      "aToolErase",    "aToolArc"};
    return names;
}

const std::array<const char*, 6>& PixelPatternItems()
{
    // The order is that of the PixelPattern values and of the captions passed to
    // ToolCommandStates.
    static const std::array<const char*, 6> items = {"mnFillEveryPixel", "mnFillOtherpixel",  "mnFillEvenpixel",
                                                     "mnFillOddpixel",   "mnFillOtherHPixel", "mnFillOtherVPixel"};
    return items;
}

std::vector<TCommandState> ToolCommandStates(const TDocumentSnapshot& s, const std::array<QString, 6>& fillCaptions)
{
    constexpr int kMsgPaints = 14;
    std::vector<TCommandState> states;
    const bool canvas = s.Canvas;
    const bool editor = s.Editor() && canvas;
    const bool bits32 = canvas && s.ImageBits == 32;
    auto add = [&](const char* name, bool enabled, int checked) {
        TCommandState* state = AddState(states, name, enabled);
        state->Checked = checked;
        return state;
    };
    // Without a canvas the check marks stay as they were.
    auto check = [&](bool on) { return canvas ? int(on) : -1; };
    add("aDrawTrOn", canvas, check(s.ImageTransparency));
    // Checked only when neither transparency nor blending is on.
    add("aDrawTrOff", canvas, check(!s.ImageTransparency && !s.Blend));
    add("aDrawTrBlend", editor, check(s.Blend));
    add("aDrawBlendPixels", editor && bits32, check(s.PaintOver));
    add("aDrawSmooth", canvas, check(s.ResampleFilter != 0));
    add("aLineWidth", canvas, -1);
    add("aAntiAlias", bits32, check(s.AntiAlias));
    add("aLockRGB", editor && (s.ImageBits == 8 || s.ImageBits == 32), check(s.LockRGB));
    add("aLockAlpha", editor && bits32, check(s.LockAlpha));
    const bool hotSpot = editor && (s.Kind == TActiveKind::Cursor || s.Kind == TActiveKind::Animation);
    // Checked by mode where a hot spot is possible, unchecked on other canvases, and left alone
    // without a canvas.
    TCommandState* hot = add("aToolHotSpot", hotSpot, hotSpot ? int(s.Mode == 17) : canvas ? 0 : -1);
    hot->Visible = hotSpot;
    hot->SetsVisible = true;
    const auto& tools = ToolActionNames();
    for (int mode = 0; mode < int(tools.size()); ++mode) {
        // Skips the gap at 16 and the hot spot tool at 17, which already has its entry above with
        // its own enabling rule. The others get only a check mark.
        if (!*tools[size_t(mode)] || mode == 17)
            continue;
        TCommandState* tool = add(tools[size_t(mode)], true, check(s.Mode == mode));
        tool->SetsEnabled = false;
    }
    add("mnGradientFill", editor, check(s.GradientFill));
    const auto& fills = PixelPatternItems();
    for (int i = 0; i < int(fills.size()); ++i) {
        TCommandState* fill = add(fills[size_t(i)], editor, check(s.PixelPattern == i));
        QString caption = fillCaptions[size_t(i)];
        // Drops the first ampersand, the menu's shortcut mark. Without one, indexOf gives -1 but
        // the length is 0, so nothing is removed. "&Every Pixel" ends up as "every pixel" after
        // the message text; the leading bar leaves the short part of the hint empty.
        caption.remove(caption.indexOf(u'&'), caption.contains(u'&') ? 1 : 0);
        fill->Hint = QStringLiteral("|") + MsgText(kMsgPaints) + u' ' + caption.toLower();
    }
    return states;
}

} // namespace glint
