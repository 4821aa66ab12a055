/*
 * Works out, from a snapshot of the active document, which edit, library and file commands are
 * enabled, and for some their caption, hint or visibility. The three public functions read only
 * the snapshot and their arguments and touch no action, so the caller has to apply the lists they
 * return. Each list is built through AddState, and an entry that needs more than a name and an
 * enabled flag is completed through the pointer it returns. An entry that also decides visibility
 * sets SetsVisible along with Visible.
 */
#include "shell/commandstate.h"

#include "shell/sinter.h"

namespace glint {

namespace {
// The three wordings of Erase: caption and hint positions of the message texts.
constexpr int kMsgDelete = 3, kMsgErase = 5, kMsgClearImage = 7;

// The pointer leads into the vector, and a later push_back may move the elements. Finish with a
// returned entry before adding the next one, as the callers here do; FileCommandStates reserves no
// room at all.
TCommandState* AddState(std::vector<TCommandState>& states, const char* name, bool enabled)
{
    TCommandState state;
    state.Name = QLatin1String(name);
    state.Enabled = enabled;
    states.push_back(state);
    return &states.back();
}
} // namespace

std::vector<TCommandState> EditCommandStates(const TDocumentSnapshot& s)
{
    const bool doc = s.Kind != TActiveKind::None;
    std::vector<TCommandState> states;
    states.reserve(32);
    auto add = [&](const char* name, bool enabled) { return AddState(states, name, enabled); };
    add("aEditUndo", doc && s.CanUndo);
    add("mnHiddenUndo", doc && s.CanUndo);
    add("aEditRedo", doc && s.CanRedo);
    add("aEditCut", doc && s.CanCopy);
    add("aEditCopy", doc && s.CanCopy);
    add("mnHiddenCopy", doc && s.CanCopy);
    add("aEditPaste", doc && s.CanPaste);
    add("mnHiddenPaste", doc && s.CanPaste);
    TCommandState* erase = add("aEditErase", doc && s.CanErase);
    // The number picks a caption, and the message after it is the hint: a library gives 3 and 4,
    // an editor with a selection 5 and 6, one without 7 and 8. For any other kind the value is 0
    // and caption and hint stay unset.
    const int wording = s.Library() ? kMsgDelete : s.Editor() ? (s.Selection ? kMsgErase : kMsgClearImage) : 0;
    if (wording) {
        erase->Caption = MsgText(wording);
        erase->Hint = MsgText(wording + 1);
    }
    // Visibility follows the kind of document alone, so in an editor that cannot crop now the
    // command stays in view but disabled.
    TCommandState* crop = add("aEditCrop", s.Editor() && s.CanCrop);
    crop->Visible = s.Editor();
    crop->SetsVisible = true;
    add("aEditSelectAll", doc && s.CanSelectAll);
    add("mnEditInvertSelection", s.Library() && s.LibraryItems > 0);
    add("mnApplyselection", s.Editor() && s.Selection);
    add("aWindowNext", s.DocumentCount > 1);
    add("aWindowPrev", s.DocumentCount > 1);
    add("mnHiddenNextWindow", s.DocumentCount > 1);
    add("mnHiddenPreviousWindow", s.DocumentCount > 1);
    return states;
}

std::vector<TCommandState> LibraryCommandStates(const TDocumentSnapshot& s)
{
    const bool lib = s.Library();
    const bool iconLib = s.Kind == TActiveKind::IconLibrary;
    std::vector<TCommandState> states;
    states.reserve(32);
    auto add = [&](const char* name, bool enabled) { return AddState(states, name, enabled); };
    // These do not depend on the snapshot, so they are enabled even with no document open.
    for (const char* always : {"aLibScanFolder", "aLibScanComputer", "aLibNewIcon", "mnLibLocatebyName",
                               "mnLibLocateBySource"})
        add(always, true);
    for (const char* iconOnly : {"mnLibAddAssotiated", "aLibFindInet", "alibDownload"}) {
        TCommandState* st = add(iconOnly, iconLib);
        st->Visible = iconLib;
        st->SetsVisible = true;
    }
    // The current item and the selection are separate conditions. With one item selected but none
    // current, renaming is enabled and editing is not; combining needs at least two selected.
    const bool current = lib && s.CurrentItem;
    const bool selected = lib && s.SelectedItems > 0;
    add("aLibEditIcon", current);
    add("aLibCreateCopy", current);
    add("mnLibIconProps", current);
    add("mnLibSplitIcon", current);
    add("aLibRename", selected);
    add("aLibConvert", selected);
    add("aLibCanvasSize", selected);
    add("mnLibCombineIcons", lib && s.SelectedItems > 1);
    add("mnLibDeleteDups", lib && s.LibraryItems > 1);
    add("mnLibCorrectNames", lib && s.LibraryItems > 0);
    add("mnLibSort", lib && s.LibraryItems > 0);
    return states;
}

std::vector<TCommandState> FileCommandStates(const TDocumentSnapshot& s, const QString& currentSaveHint)
{
    const bool doc = s.Kind != TActiveKind::None;
    const bool iconLib = s.Kind == TActiveKind::IconLibrary;
    std::vector<TCommandState> states;
    auto add = [&](const char* name, bool enabled) { return AddState(states, name, enabled); };
    auto shown = [&](const char* name, bool visible, bool enabled) {
        TCommandState* state = add(name, enabled);
        state->Visible = visible;
        state->SetsVisible = true;
        return state;
    };
    TCommandState* save = add("aFileSave", doc && s.Modified);
    save->Caption = s.Editor() && s.LibraryItemEditor ? QStringLiteral("&Update") : QStringLiteral("&Save");
    // The short part of the hint follows the new caption and the long part is kept from the
    // current hint, bar included. With the caption "&Update", "Save|Write the file" becomes
    // "Update|Write the file"; without a bar only "Update" is left. The result is cut to 255
    // characters.
    const qsizetype bar = currentSaveHint.indexOf(u'|');
    save->Hint = (QString(save->Caption).remove(u'&') + (bar < 0 ? QString() : currentSaveHint.mid(bar))).left(255);
    add("aFileSaveAs", doc);
    shown("aFileSaveIconAs", s.Library(), s.Library() && s.CurrentItem);
    add("aFileProps", doc);
    add("aFileClose", doc);
    // An editor can print whenever it is active, a library only when it has a current item.
    add("aFilePrint", s.Editor() || (s.Library() && s.CurrentItem));
    add("aFileImportFiles", doc);
    shown("mnImportImage", s.Editor(), s.Editor());
    shown("mnExport", doc, doc);
    shown("mnExportImage", s.Editor(), s.Editor());
    shown("mnExportLayer", s.Editor() && s.LayerView, s.Editor() && s.LayerView);
    // This entry decides visibility only: SetsEnabled is cleared right after, so the true passed
    // here is not meant as an enabled state.
    TCommandState* single = shown("mnExportSingleImage", s.Library(), true);
    single->SetsEnabled = false;
    shown("mnExportMaskImage", iconLib, iconLib);
    shown("mnExportIcons", s.Library(), s.Library());
    shown("mnExport16bitdll", iconLib, iconLib);
    shown("mnExportForDevelopmentTools", s.Library(), s.Library());
    shown("mnExportPortfolioImage", doc, doc);
    // No such tool and no web site here.
    for (const char* name : {"mnIconReplacer", "aHelpHomePage", "mnProgramHomePage", "aReadyIcons", "mnFeedback"})
        shown(name, false, false);
    shown("mnCustomizeWin", s.CustomizeWindows, s.CustomizeWindows);
    return states;
}

} // namespace glint
