// The snapshot of the active document the command states are computed from, and the states
// applied to the actions; the Edit menu's Apply Selection as the canvas stands when it drops down.
#include "shell/Main.h"

#include "shell/AppException.h"
#include "shell/model/Settings.h"
#include "shell/model/commandstate.h"
#include "shell/model/sinter.h"
#include "dialogs/smalldialogs.h"

#include "ui_fmMain.h"

namespace glint {

// Fills the snapshot in stages, and each stage that does not apply leaves its fields at their
// defaults. The document count, grid settings, frame animation and window customizing are read
// first, so they hold even when the early return is taken for a missing or dying child. What
// follows may then use the child without further checks.
TDocumentSnapshot TfmMain::Snapshot() const
{
    TDocumentSnapshot s;
    s.DocumentCount = GetDocumentCount();
    s.GridSetting = Settings.Grid;
    s.GridPSetting = Settings.GridP;
    s.AnimateFrames = AnimateFrames;
    s.CustomizeWindows = bool(DocumentMakers.CustomizeWindowsIcons);
    TfmChildAbstract* child = ActiveChild;
    if (!child || child->IsDying())
        return s;
    // Indexed by the integer value of the child's Kind(), so the entries must stand in the order
    // of that enumeration. A kind added there needs its entry here at the same position, or the
    // index picks the wrong kind or runs past the end.
    static const TActiveKind kinds[] = {TActiveKind::Icon, TActiveKind::Cursor, TActiveKind::Animation,
                                        TActiveKind::IconLibrary, TActiveKind::CursorLibrary};
    s.Kind = kinds[int(child->Kind())];
    s.CanUndo = child->CanUndo();
    s.CanRedo = child->CanRedo();
    s.CanCopy = child->CanCopy();
    s.CanPaste = child->CanPaste();
    s.CanErase = child->CanErase();
    // Crop and Apply Selection are the editors' entries; their own rules say whether a selection
    // frame is there.
    s.CanCrop = DocumentMakers.Commands.Allows(*child, QStringLiteral("aEditCrop"));
    s.Selection = DocumentMakers.Commands.Allows(*child, QStringLiteral("mnApplyselection"));
    s.CanSelectAll = child->CanSelectAll();
    s.Modified = child->GetModified();
    if (TEditorImages* images = child->EditorImages()) {
        s.LibraryItemEditor = images->EditsLibraryItem();
        s.LayerView = images->LayerView();
    }
    // The canvas is tracked apart from the child and may be null while a document is active.
    // Canvas records which case it was, so a reader can tell real tool values from untouched
    // defaults.
    if (const TCanvasView* box = ActiveBox) {
        s.Canvas = true;
        s.Mode = box->ToolMode();
        s.ImageBits = box->ImageBits();
        s.ImageTransparency = box->ImageTransparency();
        s.Blend = box->BlendImages();
        s.PaintOver = box->PaintOver();
        s.AntiAlias = box->AntiAlias();
        s.LockRGB = box->LockRGB();
        s.LockAlpha = box->LockAlpha();
        s.GradientFill = box->GradientFill();
        s.ResampleFilter = box->ResampleFilter();
        s.PixelPattern = box->PixelPattern();
        s.Zoom = box->ZoomFactor();
        s.ColorA = box->ColorA();
        s.ColorB = box->ColorB();
        s.AutoScale = box->AutoScale();
        s.LargeGrid = box->LargeGrid();
    }
    // The grid look is taken from whatever document offers a library view, while the item counts
    // further down also require the snapshot's kind to pass Library().
    if (const TLibraryView* lib = child->LibraryView()) {
        const TLibraryView::TGridLook look = lib->GridLook();
        s.HasGridLook = true;
        s.ViewSize = look.ViewSize;
        s.ViewDepth = look.ViewDepth;
        s.Captions = look.Captions;
        s.Formats = look.Formats;
        s.Exact = look.Exact;
        s.Proportions = look.Proportions;
        s.Enlarge = look.Enlarge;
    }
    if (s.Library()) {
        if (const TLibraryView* lib = child->LibraryView()) {
            s.LibraryItems = lib->ItemCount();
            s.SelectedItems = lib->SelectedCount();
            s.CurrentItem = lib->HasCurrentItem();
        }
    }
    return s;
}

// A missing or dying child yields the empty value, with no document, canvas or library. Rules that
// receive it have to cope with those null pointers.
TActiveDocument TfmMain::ActiveDocument() const
{
    TActiveDocument active;
    TfmChildAbstract* child = ActiveChild;
    if (!child || child->IsDying())
        return active;
    active.Document = child;
    active.Kind = child->Kind();
    active.Canvas = ActiveBox;
    active.Library = child->LibraryView();
    active.Images = child->EditorImages();
    return active;
}

// Evaluates the rule records into plain states without touching an action. With wordingOnly,
// records lacking a Wording rule are skipped and the others yield only caption and hint, so
// enabling, visibility and check marks stay as they are.
std::vector<TCommandState> TfmMain::RecordStates(const TActiveDocument& active, bool wordingOnly) const
{
    std::vector<TCommandState> states;
    auto add = [&](const QString& name, const TCommandRules& rules) {
        if (rules.IsEmpty() || (wordingOnly && !rules.Wording))
            return;
        TCommandState state;
        state.Name = name;
        // The flag separates "no rule" from "the rule says disabled": with it false,
        // ApplyCommandStates leaves the action's enabled state alone whatever Enabled holds.
        state.SetsEnabled = rules.Enabled && !wordingOnly;
        if (state.SetsEnabled)
            state.Enabled = rules.Enabled(active);
        if (rules.Visible && !wordingOnly) {
            state.SetsVisible = true;
            state.Visible = rules.Visible(active);
        }
        // The rule may decline to answer. An empty optional leaves Checked untouched, while false
        // and true become 0 and 1, the values ApplyCommandStates acts on.
        if (rules.Checked && !wordingOnly)
            if (const std::optional<bool> checked = rules.Checked(active))
                state.Checked = int(*checked);
        if (rules.Wording) {
            // The wording rule sees the texts now on the action, with tooltip and status tip
            // joined by a bar, the same form ApplyCommandStates splits again. Without an action it
            // gets empty texts.
            TCommandWording current;
            if (const QAction* action = CommandAction(name))
                current = {action->text(), action->toolTip() + QLatin1Char('|') + action->statusTip()};
            const TCommandWording words = rules.Wording(active, current);
            state.Caption = words.Caption;
            state.Hint = words.Hint;
        }
        states.push_back(std::move(state));
    };
    // Main window commands come first, then menus, then the documents' rules. States are applied
    // in this order, so for a name found in more than one source the later record has the last
    // word.
    for (const TMainCommand& command : Commands())
        add(QLatin1String(command.Text.Name), command.Rules);
    for (const auto& [name, rules] : MenuRules())
        add(name, rules);
    for (const auto& [name, rules] : DocumentMakers.Commands.Rules())
        add(name, rules);
    return states;
}

// Lets a rule name a whole submenu as well as a command: the menu's own action stands in for it,
// so both are enabled, hidden or reworded the same way. Null when neither exists.
QAction* TfmMain::CommandAction(const QString& name) const
{
    if (QAction* action = Action(name))
        return action;
    QMenu* menu = Menu(name);
    return menu ? menu->menuAction() : nullptr;
}

// Runs the rule sets one after another over a single snapshot taken at the start. Each set is
// applied before the next is computed, so a later set overrides an earlier one for the same
// action, and all states are collected for the closing document pass.
void TfmMain::UpdateEditCommands()
{
    const TDocumentSnapshot snapshot = Snapshot();
    std::vector<TCommandState> ruled;
    // A rule may not turn on what the active document does not register: turned on here and off
    // again below, the action would wake the event loop on every pass and the program never sleeps.
    const QStringList registered = DocumentMakers.Commands.Names();
    // Only states that would enable a registered command are checked again; a state that disables
    // passes unchanged. With no live child a registered command ends up disabled, even if its rule
    // allowed it.
    auto apply = [&](std::vector<TCommandState> states) {
        TfmChildAbstract* child = ActiveChild && !ActiveChild->IsDying() ? ActiveChild.data() : nullptr;
        for (TCommandState& state : states) {
            if (!state.SetsEnabled || !state.Enabled || !registered.contains(state.Name))
                continue;
            state.Enabled = child && DocumentMakers.Commands.Allows(*child, state.Name);
        }
        // Applied before the move, since moving hands the strings over to the collected list and
        // leaves these states without dependable names.
        ApplyCommandStates(states);
        ruled.insert(ruled.end(), std::make_move_iterator(states.begin()), std::make_move_iterator(states.end()));
    };
    apply(RecordStates(ActiveDocument(), false));
    apply(EditCommandStates(snapshot));
    apply(FileCommandStates(snapshot));
    // The pattern captions are read from the actions after the earlier sets were applied, so the
    // tool states are built from the texts now showing.
    std::array<QString, 6> fills;
    for (size_t i = 0; i < fills.size(); ++i)
        fills[i] = Action(QLatin1String(PixelPatternItems()[i]))->text();
    apply(ToolCommandStates(snapshot, fills));
    apply(ViewCommandStates(snapshot));
    apply(ImageCaptionStates(snapshot));
    // Last: what the active document does not register is disabled whatever the rules above say.
    ApplyDocumentCommandStates(ruled);
}

// Compares before each write, so a pass in which nothing changed calls no setter and sets off no
// change signals. Names that match neither an action nor a menu are skipped, and an empty caption
// or hint means keep the present text.
void TfmMain::ApplyCommandStates(const std::vector<TCommandState>& states)
{
    for (const TCommandState& state : states) {
        QAction* action = CommandAction(state.Name);
        if (!action)
            continue;
        if (state.SetsEnabled && action->isEnabled() != state.Enabled)
            action->setEnabled(state.Enabled);
        if (state.SetsVisible && action->isVisible() != state.Visible)
            action->setVisible(state.Visible);
        if (state.Checked >= 0 && action->isChecked() != bool(state.Checked))
            action->setChecked(state.Checked != 0);
        if (!state.Caption.isEmpty() && action->text() != state.Caption)
            action->setText(state.Caption);
        // The first bar divides tooltip from status tip: "Undo|Undo last step" has it at 4, giving
        // "Undo" and "Undo last step". Without a bar the whole hint serves as both.
        if (!state.Hint.isEmpty()) {
            const qsizetype bar = state.Hint.indexOf(QLatin1Char('|'));
            const QString tip = bar < 0 ? state.Hint : state.Hint.left(bar);
            const QString status = bar < 0 ? state.Hint : state.Hint.mid(bar + 1);
            if (action->toolTip() != tip)
                action->setToolTip(tip);
            if (action->statusTip() != status)
                action->setStatusTip(status);
        }
    }
}

// Brings the one entry up to date at the moment the menu opens, without waiting for the next full
// pass. With no canvas or no live document the handler leaves the entry as it was.
void TfmMain::BindEditCommands()
{
    // The Edit menu shows Apply Selection as the canvas stands when it drops down.
    connect(ui->mnEdit, &QMenu::aboutToShow, this, Guard([this] {
                TfmChildAbstract* child = ActiveChild;
                if (ActiveBox && child && !child->IsDying())
                    ui->mnApplyselection->setEnabled(
                        DocumentMakers.Commands.Allows(*child, QStringLiteral("mnApplyselection")));
            }));
}

} // namespace glint
