// The commands' states in the idle pass: every record's rules over the active document, then the
// main window's own rules, applied to the actions; what a new active document shows at once; the
// Edit menu's Apply Selection as the canvas stands when it drops down.
#include "shell/mainwindow.h"

#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "appbase/model/commandstate.h"
#include "appbase/model/texts.h"
#include "dialogs/choice_dialogs.h"

#include "ui_fmMain.h"

#include <QHash>
#include <QMenu>

#include <vector>

namespace glint {

TShellSnapshot TMainWindow::Snapshot() const
{
    TShellSnapshot s;
    s.Document = ActiveChild && !ActiveChild->IsDying();
    s.DocumentCount = GetDocumentCount();
    s.CustomizeWindows = bool(services_.WindowsIconTool);
    for (size_t i = 0; i < kNewCommands.size(); ++i)
        s.Makes[i] = bool(*NewMaker(QLatin1String(kNewCommands[i])));
    return s;
}

TActiveDocument TMainWindow::ActiveDocument() const
{
    TActiveDocument active;
    TDocumentWindow* child = ActiveChild;
    if (!child || child->IsDying())
        return active;
    active.Document = child;
    active.Kind = child->Kind();
    active.Canvas = ActiveBox;
    active.Library = child->LibraryView();
    active.Images = child->EditorImages();
    active.Commands = &services_.Commands;
    return active;
}

std::vector<TCommandState> TMainWindow::RecordStates(const TActiveDocument& active, TRulePass pass) const
{
    const bool all = pass == TRulePass::All;
    std::vector<TCommandState> states;
    auto add = [&](const QString& name, const TCommandRules& rules, bool enabledWhenShown) {
        const bool shows = rules.Visible || rules.Listed;
        if (rules.IsEmpty() || (pass == TRulePass::Wording && !rules.Wording) || (pass == TRulePass::Shown && !shows))
            return;
        TCommandState state;
        state.Name = name;
        state.SetsEnabled = rules.Enabled && (all || (pass == TRulePass::Shown && enabledWhenShown && rules.Visible));
        if (state.SetsEnabled)
            state.Enabled = rules.Enabled(active);
        if (rules.Visible && pass != TRulePass::Wording) {
            state.SetsVisible = true;
            state.Visible = rules.Visible(active);
        }
        if (rules.Listed && pass != TRulePass::Wording)
            state.Listed = int(rules.Listed(active));
        if (rules.Checked && all)
            if (const std::optional<bool> checked = rules.Checked(active))
                state.Checked = int(*checked);
        if (rules.Wording && pass != TRulePass::Shown) {
            TCommandWording current;
            if (const QAction* action = CommandAction(name))
                current = {action->text(), action->toolTip() + QLatin1Char('|') + action->statusTip()};
            const TCommandWording words = rules.Wording(active, current);
            state.Caption = words.Caption;
            state.Hint = words.Hint;
        }
        states.push_back(std::move(state));
    };
    for (const TMainCommand& command : Commands())
        add(QLatin1String(command.Text.Name), command.Rules, false);
    // The menu bar draws a sub-menu of a kind as it is at once: grey until the idle pass would
    // flicker.
    for (const auto& [name, rules] : MenuRules())
        add(name, rules, true);
    for (const auto& [name, rules] : services_.Commands.Rules())
        add(name, rules, false);
    return states;
}

QAction* TMainWindow::CommandAction(const QString& name) const
{
    // A sub-menu's name is no action's: a kept menu spares the search for an action first.
    if (!actionsByName_.contains(name))
        if (QMenu* menu = KeptMenu(name))
            return menu->menuAction();
    if (QAction* action = Action(name))
        return action;
    QMenu* menu = Menu(name);
    return menu ? menu->menuAction() : nullptr;
}

void TMainWindow::UpdateEditCommands(TRulePass pass)
{
    std::vector<TCommandState> states = RecordStates(ActiveDocument(), pass);
    if (pass == TRulePass::All) {
        std::vector<TCommandState> shell = ShellCommandStates(Snapshot());
        states.insert(states.end(), std::make_move_iterator(shell.begin()), std::make_move_iterator(shell.end()));
    }
    // A command the document layers carry runs only where the active document carries it and
    // its entry allows it now: that bounds what the rules say, and the entry's mark is the mark.
    TDocumentWindow* child = ActiveChild && !ActiveChild->IsDying() ? ActiveChild.data() : nullptr;
    QHash<QString, std::vector<size_t>> byName;
    for (size_t i = 0; i < states.size(); ++i)
        byName[states[i].Name].push_back(i);
    for (const QString& name : services_.Commands.Names()) {
        const TDocumentCommand* command = child ? services_.Commands.For(*child, name) : nullptr;
        const bool allowed = command && (!command->Enabled || command->Enabled(*child));
        bool ruled = false;
        const std::vector<size_t> at = byName.value(name);
        for (size_t i : at)
            if (states[i].SetsEnabled) {
                states[i].Enabled = states[i].Enabled && allowed;
                ruled = true;
            }
        if (at.empty()) {
            states.push_back({});
            states.back().Name = name;
        }
        TCommandState* last = at.empty() ? &states.back() : &states[at.back()];
        if (!ruled) {
            last->SetsEnabled = true;
            last->Enabled = allowed;
        }
        if (command && command->Checked)
            last->Checked = int(command->Checked(*child));
    }
    ApplyCommandStates(states);
}

void TMainWindow::ApplyCommandStates(const std::vector<TCommandState>& states)
{
    for (const TCommandState& state : states) {
        QAction* action = CommandAction(state.Name);
        if (!action)
            continue;
        // Shown first: showing an action gives it back the enabled state last set on it, which
        // a hidden action's isEnabled() does not tell.
        if (state.SetsVisible && action->isVisible() != state.Visible)
            action->setVisible(state.Visible);
        if (state.Listed >= 0)
            ListInMenu(action, state.Listed != 0);
        if (state.SetsEnabled && action->isEnabled() != state.Enabled)
            action->setEnabled(state.Enabled);
        if (state.Checked >= 0 && action->isChecked() != bool(state.Checked))
            action->setChecked(state.Checked != 0);
        if (!state.Caption.isEmpty() && action->text() != state.Caption)
            action->setText(state.Caption);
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

void TMainWindow::ListInMenu(QAction* action, bool listed)
{
    for (const auto& [menu, order] : formMenus_) {
        const qsizetype at = order.indexOf(action);
        if (at < 0)
            continue;
        const QList<QAction*> now = menu->actions();
        if (now.contains(action) == listed)
            return;
        if (!listed) {
            menu->removeAction(action);
            return;
        }
        QAction* before = nullptr;
        for (qsizetype i = at + 1; i < order.size() && !before; ++i)
            if (now.contains(order[i]))
                before = order[i];
        menu->insertAction(before, action);
        return;
    }
}

void TMainWindow::BindEditCommands()
{
    // The Edit menu shows Apply Selection as the canvas stands when it drops down.
    connect(ui->mnEdit, &QMenu::aboutToShow, this, Guard([this] {
                if (ActiveBox)
                    UpdateEditCommands();
            }));
}

} // namespace glint
