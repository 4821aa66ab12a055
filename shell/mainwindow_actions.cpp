// The main window's own commands, one record each: text and body, in menu order. The commands
// that editors and libraries both carry keep their text here, their entries being the documents'
// (TCommandRegistry); every other document command is a record beside its code in its layer.
// The menu tree itself is the form's (forms/fmMain.ui).
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"

#include "dialogs/about_dialog.h"
#include "appbase/commondialogs.h"
#include "dialogs/fileassociations_dialog.h"
#include "appbase/model/texts.h"
#include "graphics/bitmapops.h"
#include "dialogs/choice_dialogs.h"

#include "ui_fmMain.h"

namespace glint {

namespace {

// The active document while it is not being freed.
TDocumentWindow* Live(const TMainWindow& main)
{
    // A closing document can still be the active child, so both the pointer and the dying flag are
    // tested. Bodies that go through here do nothing in that state, and callers must expect null.
    TDocumentWindow* child = main.ActiveChild;
    return child && !child->IsDying() ? child : nullptr;
}

// The active document's operation, only when its query allows it.
std::function<void(TMainWindow&, bool)> OnDocument(bool (TDocumentWindow::*query)(), void (TDocumentWindow::*run)())
{
    // The query is asked again at the moment of the click or shortcut, because the action's
    // enabled state dates from the last idle pass and the document may have changed since. A null
    // query means that a live document is enough, as for Save As and Properties. Both member
    // pointers are captured by value, so the closure can outlive this call in the static command
    // table.
    return [query, run](TMainWindow& main, bool) {
        TDocumentWindow* child = Live(main);
        if (child && (!query || (child->*query)()))
            (child->*run)();
    };
}

// The commands editors and libraries both carry: text and rules.
TMainCommand Shared(const TActionDef& text, const TCommandRules& rules = {})
{
    // The empty body is what routes the command: BindCommands connects an action without a body to
    // RunDocumentCommand, which looks up the active document's entry by name. With the default
    // empty rules RecordStates adds no state for the record, and UpdateEditCommands then enables
    // the action from that entry alone.
    return {text, {}, rules};
}

using TActive = const TActiveDocument&;

bool AnyDocument(TActive active)
{
    // ActiveDocument() leaves this pointer null for a document that is being freed, so such a
    // document counts as none here and in the other rules.
    return active.Document != nullptr;
}

// The icon and cursor editors zoom from the View menu; the animation editor's zoom has keys and
// buttons only.
bool ZoomedInView(TActive active)
{
    return active.Is(TDocumentKind::Icon) || active.Is(TDocumentKind::Cursor);
}

// Enabled while a document is open and its query allows it.
std::function<bool(TActive)> Query(bool (TDocumentWindow::*query)())
{
    // The pointer test must come first, since with no document open the query would be called
    // through null. Pairing this rule with the same query in OnDocument keeps the enabled state
    // and the body in agreement.
    return [query](TActive active) { return active.Document && (active.Document->*query)(); };
}

bool SelectedItems(TActive active)
{
    // The view pointer is tested besides the kind, so a library document that gives no view counts
    // as having nothing selected.
    return active.IsLibrary() && active.Library && active.Library->SelectedCount() > 0;
}

// Print uses this for libraries: it needs a current item, not a selection, so the test differs
// from the one the effects use.
bool CurrentItem(TActive active)
{
    return active.IsLibrary() && active.Library && active.Library->HasCurrentItem();
}

// An effect suits an editor's image when the test says so, a library while items are selected.
TCommandRules Effect(std::function<bool(const TCanvasView&)> suits)
{
    // The canvas decides whenever there is one, and the selection is consulted only without it.
    // With the 32-bit test, a 24-bit canvas gives false, while a library with two selected items
    // gives true whatever their depth, as the test never sees them. Only the enabled rule is
    // filled in, so an unsuitable effect turns grey but stays in the menu.
    return {[suits](TActive active) { return active.Canvas ? suits(*active.Canvas) : SelectedItems(active); }};
}

// This accepts any canvas, but Effect(Always) is still no unconditional rule: without a canvas it
// needs selected items.
bool Always(const TCanvasView&) { return true; }
bool Image32(const TCanvasView& canvas) { return canvas.ImageBits() == 32; }
// The predefined palettes but "Default" (which is never changed).
bool Image8OrMore(const TCanvasView& canvas) { return canvas.ImageBits() >= 8; }
// Transparent and inverted are special values of the colour type rather than colours to paint
// with. Stroke needs a plain ColorA. Merge needs a plain ColorB unless the canvas is 32-bit: an
// 8-bit canvas with a transparent ColorB leaves it disabled, a 32-bit one enables it.
bool PlainColor(TColor color) { return color != ColorTransparent && color != ColorInverted; }

// The three wordings of Erase: caption and hint positions of the message texts.
constexpr int kMsgDelete = 3, kMsgErase = 5, kMsgClearImage = 7;

// The current wording is ignored because each case brings its own full caption and hint.
TCommandWording EraseWording(TActive active, const TCommandWording&)
{
    // The library test comes first, then an editor is split by whether mnApplyselection is allowed
    // now. If it is, the command reads as erasing the selection, otherwise as clearing the image.
    // Zero stands for neither kind of document.
    const int wording = active.IsLibrary() ? kMsgDelete
                        : active.Editor()
                            ? (active.Allows(QStringLiteral("mnApplyselection"))
                                   ? kMsgErase
                                   : kMsgClearImage)
                            : 0;
    // ApplyCommandStates skips an empty caption and an empty hint, so with no document the action
    // keeps the words it last had.
    if (!wording)
        return {};
    // Each caption is directly followed by its hint in the message texts: 3 and 4, 5 and 6, 7 and
    // 8. Inserting a text between them would shift the pairs.
    return {MsgText(wording), MsgText(wording + 1)};
}

// Save writes an item edited from a library back to it: Update.
TCommandWording SaveWording(TActive active, const TCommandWording& current)
{
    const bool update = active.Editor() && active.Images && active.Images->EditsLibraryItem();
    // Both captions are spelled out because the action keeps its last text: after a library item
    // was edited, the next ordinary document has to bring Save back explicitly.
    const QString caption = update ? QStringLiteral("&Update") : QStringLiteral("&Save");
    // The hint arrives as tool tip, bar, status tip, and only the part before the bar is to
    // change.
    const qsizetype bar = current.Hint.indexOf(u'|');
    // The caption without its ampersand replaces the tool tip, and the rest is kept from the bar
    // on. "Save|Saves/Updates the current file" has its bar at 4, so Update gives
    // "Update|Saves/Updates the current file". Without a bar the hint is the bare word, which
    // ApplyCommandStates then uses for both tips. The copy is needed because remove() changes the
    // string it is called on, and the result is cut at 255 characters.
    return {caption, (QString(caption).remove(u'&') + (bar < 0 ? QString() : current.Hint.mid(bar))).left(255)};
}

} // namespace

// The single list behind three uses: BindCommands takes the bodies, RecordStates the rules and
// CommandTexts the texts. A name must match its action in the form, since actions are found by it.
// A record with a body wins over any document entry of the same name, because BindCommands
// connects each name once and looks for a body here first.
const std::vector<TMainCommand>& TMainWindow::Commands()
{
    using M = TMainWindow;
    // The name is held as a view without a copy, which is sound for string literals as they last
    // as long as the program. A temporary string must not be passed here.
    auto create = [](const char* name) {
        return [command = QLatin1String(name)](M& m, bool) { m.CreateDocument(command); };
    };
    // The copy and paste bodies are named because each serves two records: the Edit menu's and a
    // hidden one that carries the second shortcut, Ctrl+Ins or Shift+Ins.
    auto copy = OnDocument(&TDocumentWindow::CanCopy, &TDocumentWindow::Copy);
    auto paste = OnDocument(&TDocumentWindow::CanPaste, &TDocumentWindow::Paste);
    // Shared by Ctrl+Tab in the Window menu and the hidden Ctrl+F6, as previousTab is by their
    // Shift forms.
    auto nextTab = [](M& m, bool) { m.SelectNextTab(); };
    // Cut uses this rule as well as Copy, and its body asks CanCopy too, so the two are enabled
    // together.
    const TCommandRules whileCopy{Query(&TDocumentWindow::CanCopy)};
    const TCommandRules whilePaste{Query(&TDocumentWindow::CanPaste)};
    const TCommandRules withDocument{AnyDocument};
    // The third rule governs visibility, so the command vanishes without a document instead of
    // turning grey as it does under withDocument.
    const TCommandRules shownWithDocument{AnyDocument, {}, AnyDocument};
    const TCommandRules anyImage = Effect(Always), image32 = Effect(Image32), palette = Effect(Image8OrMore);
    auto previousTab = [](M& m, bool) { m.SelectPreviousTab(); };
    // Built on the first call and kept for the rest of the run. The bodies and rules above are
    // copied into the records; a lambda here must not capture those locals by reference, since
    // they are gone when the first call returns.
    static const std::vector<TMainCommand> commands{
        {{"aFileNewIcon", u"New Icon...", "Ctrl+N", u"New icon|Creates a new icon", 0, 0}, create("aFileNewIcon")},
        {{"aFileNewCursor", u"New Cursor...", "", u"New cursor|Creates a new cursor"}, create("aFileNewCursor")},
        {{"aFileNewAni", u"New Animation...", "", u"New animation|Creates a new animated cursor"}, create("aFileNewAni")},
        {{"aFileNewIconLib", u"New Icon Library", "Ctrl+L", u"New icon library|Creates a new icon library", 0, 24},
         create("aFileNewIconLib")},
        {{"aFileNewCursorLib", u"New Cursor Library", "", u"New cursor library|Creates a new cursor library"},
         create("aFileNewCursorLib")},
        {{"aFileNewIL", u"New Image List...", "", u"New image list|Creates a new image list"}, create("aFileNewIL")},
        {{"aFileMakeIcon", u"Make Icon from Image(s)...", "", u"Make icon from image|Makes an icon from one or more pictures", 0, 29},
         [](M& m, bool) { m.aFileMakeIconExecute(); }},
        {{"aFileOpen", u"Open...", "Ctrl+O", u"Open|Opens an existing file", 0, 2}, [](M& m, bool) { m.opening_->aFileOpenExecute(); }},
        {{"mnFileOpenIL", u"Open Image List...", "",
          u"Import items from image list|Creates a new icon library from image list"},
         [](M& m, bool) { m.opening_->OpenImageListAs(TDocumentKind::IconLibrary, QString()); }},
        {{"mnFileOpenClib", u"Open Cursor Library..."}, [](M& m, bool) { m.opening_->OpenCursorLibraryFiles(); }},
        {{"aFileSave", u"&Save", "Ctrl+S", u"Save|Saves/Updates the current file", 0, 27},
         [](M& m, bool) {
             m.RequestStatusRefresh();
             if (TDocumentWindow* child = Live(m))
                 child->Save();
         },
         {Query(&TDocumentWindow::GetModified), {}, {}, SaveWording}},
        {{"aFileSaveAs", u"Save as...", "", u"Save as|Saves the current file under a new name"},
         OnDocument(nullptr, &TDocumentWindow::SaveAs), withDocument},
        Shared({"mnExportPortfolioImage", u"Portfolio Image..."}, shownWithDocument),
        {{"mnImportILasIco", u"Image List as New Icon..."},
         [](M& m, bool) { m.opening_->OpenImageListAs(TDocumentKind::Icon, QString()); }},
        {{"mnImportILasAni", u"Image List as New Animation..."},
         [](M& m, bool) { m.opening_->OpenImageListAs(TDocumentKind::Animation, QString()); }},
        Shared({"aFileImportFiles", u"Add File(s)...", "", u"Add file(s)|Adds image(s) from the file(s)"}, withDocument),
        {{"aFileProps", u"&Properties...", "", u"Properties|Shows the properties of the current file"},
         OnDocument(nullptr, &TDocumentWindow::Properties), withDocument},
        {{"mnIconReplacer", u"Icon Replacer..."}, {}},
        {{"aFilePrint", u"Print...", "", u"Print|Prints the current image"}, [](M& m, bool) { m.PrintImage(); },
         {[](TActive active) { return active.Editor() || CurrentItem(active); }}},
        {{"aFilePrinterSetup", u"Printer Setup..."}, [](M& m, bool) { ShowPrinterSetup(&m, m.DialogRunner); }},
        {{"aFileClose", u"&Close", "Ctrl+F4", u"Close|Closes the current file", 0, 28}, [](M& m, bool) {
             if (m.ActiveChild)
                 m.ActiveChild->CloseDocument();
         },
         withDocument},
        {{"aFileExit", u"Exit", "", u"Exit|Closes the program"}, [](M& m, bool) { m.close(); }},
        {{"mnFileReopenBreak", u"", "", u"", afSeparator}, {}},
        // Only the editors keep a history: Undo and Redo are their entries.
        Shared({"aEditUndo", u"&Undo", "Ctrl+Z", u"Undo|Undoes the last change", 0, 5}),
        Shared({"aEditRedo", u"&Redo", "Ctrl+Y", u"Redo|Redoes the last undone change", 0, 6}),
        {{"aEditCut", u"Cu&t", "Ctrl+X", u"Cut|Cuts the selection to the clipboard", 0, 3},
         OnDocument(&TDocumentWindow::CanCopy, &TDocumentWindow::Cut), whileCopy},
        {{"aEditCopy", u"&Copy", "Ctrl+C", u"Copy|Copies the selection to the clipboard", 0, 1}, copy, whileCopy},
        {{"aEditPaste", u"&Paste", "Ctrl+V", u"Paste|Pastes from the clipboard", 0, 4}, paste, whilePaste},
        {{"aEditErase", u"&Erase", "Del", u"Erase|Erases the selection", 0, 7},
         OnDocument(&TDocumentWindow::CanErase, &TDocumentWindow::Erase),
         {Query(&TDocumentWindow::CanErase), {}, {}, EraseWording}},
        {{"aEditSelectAll", u"Select &All", "Ctrl+A", u"Select all|Selects everything"},
         [](M& m, bool) {
             // Written out instead of using OnDocument because the status bar has to be brought up
             // to date after the selection, and only if something was done. The query is repeated
             // for the same reason as there.
             TDocumentWindow* child = Live(m);
             if (!child || !child->CanSelectAll())
                 return;
             child->SelectAll();
             m.UpdateStatusBar();
         },
         {Query(&TDocumentWindow::CanSelectAll)}},
        {{"aDisplayPlay", u"Animate", "", u"Animate|Plays the animation in the preview", afCheckable | afChecked},
         [](M& m, bool) {
             // The flag is shared by all animation editors and is flipped here without looking at
             // the action's own mark. The checked rule below reads it back in the idle pass, so
             // the mark follows the flag: from true, one click gives false and the mark goes.
             AnimateFrames = !AnimateFrames;
             TDocumentWindow* ani = m.ActiveOf(TDocumentKind::Animation);
             // The flag has changed even when no live animation is active; this only makes the
             // visible preview follow at once.
             if (TEditorImages* images = ani && !ani->IsDying() ? ani->EditorImages() : nullptr)
                 images->RefreshPreview();
         },
         {[](TActive active) { return active.Is(TDocumentKind::Animation); },
          [](TActive) { return std::optional<bool>(AnimateFrames); }}},
        // Their marks are the entries' of the icon library and the icon editor; other documents
        // leave them.
        Shared({"mnPreviewUsualView", u"Usual View", "", u"", afChecked | afRadio}, withDocument),
        Shared({"mnPreviewiOSTabBar", u"iOS - Tab Bar  Icons", "", u"", afRadio}, withDocument),
        {{"mnDisplayStandardToolbar", u"&Standard Toolbar", "", u"", afCheckable | afChecked},
         [](M& m, bool checked) { m.ui->pnBar->setVisible(checked); }},
        {{"mnDisplayWinBar", u"&Windows Bar", "", u"", afCheckable | afChecked},
         [](M& m, bool checked) { m.ui->pnWin->setVisible(checked); }},
        {{"mnDisplayLocalToolBar", u"&Local Toolbar", "", u"", afCheckable | afChecked},
         [](M& m, bool checked) {
             // The setting applies to every open document, not just the active one. GetDocument
             // may give null for an index, and such a position is passed over.
             for (int i = 0; i < m.GetDocumentCount(); ++i)
                 if (TDocumentWindow* document = m.GetDocument(i))
                     document->SetLocalToolbarVisible(checked);
         }},
        {{"mnViewPreviewArea", u"&Preview Area", "", u"", afCheckable | afChecked},
         [](M& m, bool checked) {
             // The flag is set before the loop so that the previews are refreshed with the new
             // value already in place.
             PreviewAreaShown = checked;
             for (int i = 0; i < m.GetDocumentCount(); ++i) {
                 TDocumentWindow* document = m.GetDocument(i);
                 // Libraries are skipped by kind and documents being freed by their flag; the
                 // inner test covers an editor that gives no images object.
                 if (document && !document->IsDying() && IsEditorKind(document->Kind()))
                     if (TEditorImages* editor = document->EditorImages())
                         editor->RefreshPreview();
             }
         }},
        {{"mnDisplayStatusbar", u"Status &Bar", "", u"", afCheckable | afChecked},
         [](M& m, bool checked) { m.ui->sBar->setVisible(checked); }},
        {{"mnCustomizeWin", u"Customize &Windows...", "", u"Changes and exports standard Windows icons"},
         [](M& m, bool) {
             // The handler of the Esc command runs before the tool is opened, and also when no
             // tool is set.
             m.mnHiddenTerminateClick();
             // The tool is an optional service, so its presence is tested before the call.
             // Snapshot() reports the same presence to the shell's command states.
             if (const TWindowsIconTool& tool = m.Services().WindowsIconTool)
                 tool(&m, m.DataModule());
         }},
        {{"mnFileAss", u"&File Associations..."}, [](M& m, bool) { ShowFileAssociations(m.DialogRunner); }},
        {{"mnOptions", u"O&ptions..."}, [](M& m, bool) { m.RunOptions(); }},
        // The same change to the current image in an editor, to the selected items in a library:
        // an effect suits the image's depth and the drawing colours, or a library's selection.
        Shared({"aRotate90", u"&Right", "", u"Rotate right|Allows 90 degree rotation clockwise"}),
        Shared({"aRotate270", u"&Left", "", u"Rotate left|Allows 270 degree rotation clockwise"}),
        Shared({"aRotate180", u"&Transpose"}),
        Shared({"mnRotateExt", u"&Arbitrary...", "", u"Allows custom canvas rotation"}),
        Shared({"aFlipH", u"&Horizontally"}),
        Shared({"aFlipV", u"&Vertically"}),
        Shared({"aRollR", u"&Right"}),
        Shared({"aRollL", u"&Left"}),
        Shared({"aRollU", u"&Up"}),
        Shared({"aRollD", u"&Down"}),
        Shared({"mnEffectsDropShadow", u"Drop Shadow..."}, image32),
        Shared({"mnEffectsSmoothSharp", u"Smooth/Sharpen..."}, Effect([](const TCanvasView& c) { return c.ImageBits() == 24 || c.ImageBits() == 32; })),
        Shared({"mnEffectsHueSaturation", u"Hue/Saturation..."}, anyImage),
        Shared({"mnEffectsContrast", u"Brightness/Contrast..."}, anyImage),
        Shared({"mnEffectsAqua", u"Aqua..."}, image32),
        Shared({"mnEffectsOpacity", u"Opacity..."}, image32),
        Shared({"mnEffectsInvertOpacity", u"Invert Opacity"}, image32),
        Shared({"mnEffectsColorize", u"Colorize..."}, anyImage),
        Shared({"mnEffectsMonochrome", u"Monochrome..."}, anyImage),
        Shared({"mnEffectsGrayscale", u"Grayscale"}, anyImage),
        Shared({"mnEffectsNegative", u"Negative..."}, anyImage),
        Shared({"mnEffectsReplaceColor", u"Replace Color..."}, anyImage),
        Shared({"mnEffectsStroke", u"Stroke"}, Effect([](const TCanvasView& c) { return PlainColor(c.ColorA()); })),
        Shared({"mnEffectsRoundCorners", u"Round Corners..."}, image32),
        Shared({"mnEffectsHot", u"Hot"}, anyImage),
        Shared({"mnEffectsDisabledImage", u"Disabled"}, anyImage),
        Shared({"mnEffectsCircleShape", u"Circle Shape"}, image32),
        Shared({"mnEffectsMergeBC", u"Merge with Background Color"}, Effect([](const TCanvasView& c) { return Image32(c) || PlainColor(c.ColorB()); })),
        Shared({"mnPalDef", u"Default"}),
        Shared({"mnPalSys", u"System"}, palette),
        Shared({"mnPalWin", u"Windows"}, palette),
        Shared({"mnPalWinXP", u"Windows XP"}, palette),
        Shared({"mnPalMac", u"Mac OS"}, palette),
        Shared({"mnPalWeb", u"Web"}, palette),
        Shared({"mnPalBlackBody", u"BlackBody"}, palette),
        Shared({"mnPalSpectrum", u"Spectrum"}, palette),
        Shared({"mnPalGrayScale", u"Gray Scale"}, palette),
        Shared({"aPalOpen", u"Open...", "", u"Open palette|Loads a palette from a file"}),
        {{"aWindowNext", u"&Next File", "Ctrl+Tab", u"Next window|Activates the next file"}, nextTab},
        {{"aWindowPrev", u"&Previous File", "Ctrl+Shift+Tab", u"Previous window|Activates the previous file"},
         previousTab},
        {{"mnWindowBreak1", u"", "", u"", afSeparator}, {}},
        // All windows: the captions in tab order, the chosen document shown.
        {{"aWindowAll", u"&All Files...", "", u"All windows|Lists every open file"},
         [](M& m, bool) {
             QStringList captions;
             // A missing document still adds an empty caption. Leaving it out would shift the
             // later rows, and the chosen row would then name the wrong document.
             for (int i = 0; i < m.GetDocumentCount(); ++i)
                 captions << (m.GetDocument(i) ? m.GetDocument(i)->Caption() : QString());
             const int chosen = SelectFromList(MsgText(msgWindowSelection), QString(), captions, 0, m.DialogRunner);
             // The chosen row is used directly as the document index. The document is looked up
             // again after the dialog, and an answer with no document, or with one being freed,
             // does nothing.
             if (TDocumentWindow* document = m.GetDocument(chosen); document && !document->IsDying())
                 document->ShowActive();
         }},
        {{"aHelpContents", u"&Contents", "F1", u"Help|Shows the help", 0, 26}, [](M& m, bool) { ShowHelpFile(m.DialogRunner); }},
        {{"aHelpHomePage", u"Brightvale Home Page"}, {}},
        {{"mnProgramHomePage", u"&Home Page"}, {}},
        {{"aReadyIcons", u"Ready-Made Stock Icons"}, {}},
        {{"mnFeedback", u"Feedback"}, {}},
        {{"aHelpAbout", u"&About...", "", u"About|Shows the program's version"}, [](M&, bool) { ShowAbout(); }},
        Shared({"mnHiddenUndo", u"Undo", "Alt+Backspace"}),
        {{"mnHiddenCopy", u"Copy", "Ctrl+Ins"}, copy, whileCopy},
        {{"mnHiddenPaste", u"Paste", "Shift+Ins"}, paste, whilePaste},
        {{"mnHiddenNextWindow", u"Next Window", "Ctrl+F6"}, nextTab},
        {{"mnHiddenPreviousWindow", u"Previous Window", "Ctrl+Shift+F6"}, previousTab},
        {{"mnHiddenTerminate", u"Terminate", "Esc"}, [](M& m, bool) { m.mnHiddenTerminateClick(); }},
    };
    return commands;
}

// Rules for sub-menus, keyed by menu name, which CommandAction resolves to the menu's own action.
// RecordStates treats them differently from commands: in the Shown pass a menu with a visibility
// rule also gets its enabled state at once, whereas commands wait for the full pass.
const std::vector<std::pair<QString, TCommandRules>>& TMainWindow::MenuRules()
{
    // The menus of a kind show, and are enabled, only with a document of it.
    auto ofKind = [](std::function<bool(TActive)> kind) { return TCommandRules{kind, {}, kind}; };
    // With no enabled rule these menus are shown or hidden without their enabled state being set
    // from here.
    auto shownFor = [](std::function<bool(TActive)> kind) { return TCommandRules{{}, {}, kind}; };
    auto library = [](TActive a) { return a.IsLibrary(); };
    // The palette menu asks for less than its entries do. A 4-bit canvas opens it, as 4 is more
    // than 1, but leaves System, Web and the like grey because they need 8 bits; a 1-bit canvas
    // disables the whole menu. In a library the selection decides, as for the other menus using
    // Effect.
    static const std::vector<std::pair<QString, TCommandRules>> rules{
        {QStringLiteral("mnRotate"), Effect(Always)},
        {QStringLiteral("mnFlip"), Effect(Always)},
        {QStringLiteral("mnRoll"), Effect(Always)},
        {QStringLiteral("mnPal"), Effect([](const TCanvasView& canvas) { return canvas.ImageBits() > 1; })},
        {QStringLiteral("mnLib"), ofKind(library)},
        {QStringLiteral("mnCursor"),
         ofKind([](TActive a) { return a.Is(TDocumentKind::Cursor) || a.Is(TDocumentKind::Animation); })},
        {QStringLiteral("mnTools"), ofKind([](TActive a) { return a.Editor(); })},
        {QStringLiteral("mnEffects"), ofKind(AnyDocument)},
        {QStringLiteral("mnViewZoomFactor"), shownFor(ZoomedInView)},
        {QStringLiteral("mnViewIcons"), shownFor(library)},
    };
    return rules;
}

// The main window's texts come before the registry's, and this order matters to a search that
// stops at its first hit. The vector is a fresh copy on each call, so callers may keep or change
// it.
std::vector<TActionDef> CommandTexts(const TCommandRegistry& documents)
{
    std::vector<TActionDef> texts;
    for (const TMainCommand& command : TMainWindow::Commands())
        texts.push_back(command.Text);
    const std::vector<TActionDef>& registered = documents.Texts();
    texts.insert(texts.end(), registered.begin(), registered.end());
    return texts;
}

int MainActionGlyph(const TCommandRegistry& documents, const QString& name)
{
    // Records without a glyph are passed over even when the name matches, so a later text of that
    // name can still supply one. Zero is a real glyph, the one of New Icon, hence the test for at
    // least zero.
    for (const TActionDef& text : CommandTexts(documents))
        if (text.Glyph >= 0 && name == QLatin1String(text.Name))
            return text.Glyph;
    // A negative answer means that no text of this name has a glyph; callers must test for it
    // before using the result as an index.
    return -1;
}

} // namespace glint
