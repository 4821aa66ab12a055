// The commands the document layers register: every action runs the active document's entry of
// its name with the mark the user's pick left, and the idle pass disables what the active
// document does not carry.
#include "shell/Main.h"

#include "appbase/AppException.h"

#include <QAction>

#include <set>

namespace glint {

namespace {

TfmChildAbstract* LiveDocument(TfmChildAbstract* child)
{
    return child && !child->IsDying() ? child : nullptr;
}

} // namespace

void TfmMain::BindDocumentCommands()
{
    // Every action: an action the main window handles itself is registered by no document.
    for (const TActionDef& def : CommandTexts()) {
        if (def.Flags & afSeparator)
            continue;
        const QString name = QLatin1String(def.Name);
        if (QAction* action = Action(name))
            connect(action, &QAction::triggered, this,
                    [this, name](bool checked) { Guard([&] { RunDocumentCommand(name, checked); })(); });
    }
}

void TfmMain::RunDocumentCommand(const QString& name, bool checked)
{
    TfmChildAbstract* child = LiveDocument(ActiveChild);
    if (!child)
        return;
    const TDocumentCommand* command = DocumentMakers.Commands.For(*child, name);
    if (!command || !command->Run || (command->Enabled && !command->Enabled(*child)))
        return;
    // What the command changed may show in the status bar.
    RequestStatusRefresh();
    command->Run(*child, checked);
}

void TfmMain::ApplyDocumentCommandStates(const std::vector<TCommandState>& ruled)
{
    // An action this routine took away carries a mark. It gives the action back only when it
    // holds the mark and no rule of the main window decides the action in this pass (on
    // activation none does: the rules wait for the idle pass).
    static const char* const kTakenAway = "glintCommandOff";
    std::set<QString> decided;
    for (const TCommandState& state : ruled)
        if (state.SetsEnabled)
            decided.insert(state.Name);
    TfmChildAbstract* child = LiveDocument(ActiveChild);
    for (const QString& name : DocumentMakers.Commands.Names()) {
        QAction* action = CommandAction(name);
        if (!action)
            continue;
        const TDocumentCommand* command = child ? DocumentMakers.Commands.For(*child, name) : nullptr;
        const bool allowed = command && (!command->Enabled || command->Enabled(*child));
        const bool marked = action->property(kTakenAway).toBool();
        if (!allowed) {
            if (action->isEnabled())
                action->setEnabled(false);
            if (!marked)
                action->setProperty(kTakenAway, true);
        } else if (marked) {
            if (!decided.count(name) && !action->isEnabled())
                action->setEnabled(true);
            action->setProperty(kTakenAway, false);
        }
        if (command && command->Checked) {
            const bool on = command->Checked(*child);
            if (action->isChecked() != on)
                action->setChecked(on);
        }
    }
}

} // namespace glint
